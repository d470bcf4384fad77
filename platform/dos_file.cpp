/*
 * Implements DosFile, a reader over one open regular file. Open and OpenHost reset all state
 * through Close, then Adopt the result of OpenRegularFile. Read and ReadLine both draw bytes
 * through Fill, so raw reads and line reads can be mixed on the same buffer and position. Once
 * Fill meets the physical end or a read error, it makes no further host reads until the next
 * Close.
 */
#include "platform/dos_file.h"

#include <algorithm>
#include <cerrno>

#include "platform/text_lines.h"
#include "platform/whole_io.h"

namespace platform {

namespace {
// Fill reads up to this many bytes per host call, and Read reserves no more than this up front, so
// a huge count allocates nothing ahead of time.
constexpr std::size_t kReadChunk = 64 * 1024;
}  // namespace

DosFile::~DosFile() { Close(); }

// Copies the open's handle and flags; the returned DOS number, 0 on success, becomes the result of
// Open.
int DosFile::Adopt(const RegularFileOpen& opened) {
    fd_ = opened.fd;
    notRegular_ = opened.notRegular;
    openHostError_ = opened.error.reason;
    return opened.error.dos;
}

int DosFile::Open(std::string_view dosPath) {
    // Closes any earlier file first, so no buffered bytes, end flag or error carry over to the new
    // one.
    Close();
    const ResolvedPath resolved = ResolveDosPath(dosPath);
    if (resolved.dosError != 0) return resolved.dosError;
    return Adopt(OpenRegularFile(resolved.hostPath, OpenMode::Read));
}

int DosFile::OpenHost(const std::string& hostPath) {
    Close();
    return Adopt(OpenRegularFile(hostPath, OpenMode::Read));
}

void DosFile::Close() {
    CloseHandle(fd_);
    fd_ = -1;
    error_ = 0;
    openHostError_ = 0;
    notRegular_ = false;
    physicalEnd_ = false;
    shortRead_ = false;
    lineTooLong_ = false;
    buffer_.clear();
    position_ = 0;
}

// Makes sure a byte is waiting in the buffer; false at the physical end (or
// after a read error).
bool DosFile::Fill() {
    if (position_ < buffer_.size()) return true;
    if (physicalEnd_ || fd_ < 0) return false;
    // Read ahead in large pieces: small records and lines cost no call each.
    buffer_.resize(kReadChunk);
    position_ = 0;
    const std::ptrdiff_t n = ReadSome(fd_, buffer_.data(), kReadChunk);
    // A negative result records the read error. Zero means end of file, and both cases end reading
    // for good.
    if (n < 0) error_ = DosErrorFromErrno(errno, false, true);
    if (n <= 0) {
        physicalEnd_ = true;
        buffer_.clear();
        return false;
    }
    buffer_.resize(static_cast<std::size_t>(n));
    return true;
}

std::string DosFile::Read(std::size_t count) {
    std::string bytes;
    bytes.reserve(std::min(count, kReadChunk));
    while (bytes.size() < count && Fill()) {
        const std::size_t take = std::min(count - bytes.size(), buffer_.size() - position_);
        bytes.append(buffer_, position_, take);
        position_ += take;
    }
    // Hitting the end or an error before count bytes arrived marks the short read; a later full
    // read does not clear it.
    if (bytes.size() < count) shortRead_ = true;
    return bytes;
}

bool DosFile::AtTextEnd() {
    if (lineTooLong_ || !Fill()) return true;
    return buffer_[position_] == kTextEndByte;
}

std::string DosFile::ReadLine(std::size_t maxLength) {
    std::string line;
    if (lineTooLong_) return line;
    while (Fill()) {
        const char* begin = buffer_.data() + position_;
        const std::size_t available = buffer_.size() - position_;
        std::size_t length = 0;
        while (length < available && !EndsLineCharacters(begin[length])) ++length;
        // Written as a subtraction so that kNoLineLimit cannot overflow; line.size() never exceeds
        // maxLength. For example, maxLength 5 and the text "abcdefg\n" give "abcde", leave
        // position_ at 'f' and set lineTooLong_.
        if (length > maxLength - line.size()) {
            const std::size_t room = maxLength - line.size();
            line.append(begin, room);
            position_ += room;
            lineTooLong_ = true;
            return line;
        }
        line.append(begin, length);
        position_ += length;
        // No line end in this chunk, so Fill fetches the next one and the line keeps growing.
        if (length == available) continue;  // the line goes on in the next piece
        const char end = begin[length];
        if (end == kTextEndByte) return line;  // it stays in place, so that AtTextEnd sees it
        ++position_;
        // The Fill here may read a new chunk, so a CR LF pair split across two chunks still counts
        // as one line end.
        if (end == '\r' && Fill() && buffer_[position_] == '\n') ++position_;
        return line;
    }
    return line;
}

}  // namespace platform

#include "platform/dos_file.h"

#include <cerrno>
#include <algorithm>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

namespace {

constexpr char kCtrlZ = 26;
constexpr std::size_t kReadChunk = 64 * 1024;

// Opens a host path for reading, refusing folders as DOS does. The open does
// not wait on a pipe or device that has no writer.
int OpenForReading(const std::string& hostPath, int& fd) {
    fd = ::open(hostPath.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0) return DosErrorFromErrno(errno);
    struct stat st {};
    if (::fstat(fd, &st) != 0 || S_ISDIR(st.st_mode)) {
        const int error = S_ISDIR(st.st_mode) ? kDosAccessDenied : DosErrorFromErrno(errno);
        ::close(fd);
        fd = -1;
        return error;
    }
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags >= 0) ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
    return 0;
}

int OpenDosPath(std::string_view dosPath, int& fd) {
    const ResolvedPath resolved = ResolveDosPath(dosPath);
    if (resolved.dosError != 0) return resolved.dosError;
    return OpenForReading(resolved.hostPath, fd);
}

ssize_t ReadSome(int fd, char* data, std::size_t count) {
    for (;;) {
        const ssize_t n = ::read(fd, data, count);
        if (n >= 0 || errno != EINTR) return n;
    }
}

}  // namespace

int DosErrorFromErrno(int hostError, bool pathFolderMissing, bool reading) {
    switch (hostError) {
    case ENOENT: return pathFolderMissing ? kDosPathNotFound : kDosFileNotFound;
    case ENOTDIR:
    case ENAMETOOLONG:
    case ELOOP: return kDosPathNotFound;
    case EMFILE:
    case ENFILE: return kDosTooManyFiles;
    case EACCES:
    case EPERM:
    case EISDIR:
    case ETXTBSY: return kDosAccessDenied;
    case ENOMEM: return kDosOutOfMemory;
    case EIO: return reading ? kDosReadFault : kDosGeneralFailure;
    case ENOSPC:
    case EFBIG:
    case EDQUOT: return kDosDiskFull;
    case EROFS: return kDosWriteProtected;
    default: return kDosGeneralFailure;
    }
}

const char* DosErrorText(int dosError) {
    switch (dosError) {
    case kDosFileNotFound: return "File not found";
    case kDosPathNotFound: return "Path not found";
    case kDosTooManyFiles: return "Too many files";
    case kDosAccessDenied: return "Path/File access error";
    case kDosOutOfMemory: return "Out of memory";
    case kDosDiskFull: return "Disk full";
    case kDosWriteProtected: return "Permission denied";
    default: return "Device I/O error";
    }
}

// --- raw bytes ---

DosBinaryFile::~DosBinaryFile() { Close(); }

int DosBinaryFile::Open(std::string_view dosPath) {
    Close();
    return OpenDosPath(dosPath, fd_);
}

int DosBinaryFile::OpenHost(const std::string& hostPath) {
    Close();
    return OpenForReading(hostPath, fd_);
}

std::string DosBinaryFile::Read(std::size_t count) {
    std::string bytes;
    bytes.reserve(count);
    while (bytes.size() < count) {
        if (position_ == buffer_.size()) {
            if (physicalEnd_ || fd_ < 0) break;
            // Read ahead in large pieces: small records cost no call each.
            buffer_.resize(kReadChunk);
            position_ = 0;
            const ssize_t n = ReadSome(fd_, buffer_.data(), kReadChunk);
            if (n < 0) error_ = DosErrorFromErrno(errno, false, true);
            if (n <= 0) {
                physicalEnd_ = true;
                buffer_.clear();
                break;
            }
            buffer_.resize(static_cast<std::size_t>(n));
        }
        const std::size_t take = std::min(count - bytes.size(), buffer_.size() - position_);
        bytes.append(buffer_, position_, take);
        position_ += take;
    }
    if (bytes.size() < count) atEnd_ = true;
    return bytes;
}

void DosBinaryFile::Close() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
    atEnd_ = false;
    error_ = 0;
    physicalEnd_ = false;
    buffer_.clear();
    position_ = 0;
}

// --- text ---

DosTextFile::~DosTextFile() { Close(); }

int DosTextFile::Open(std::string_view dosPath) {
    Close();
    return OpenDosPath(dosPath, fd_);
}

int DosTextFile::OpenHost(const std::string& hostPath) {
    Close();
    return OpenForReading(hostPath, fd_);
}

void DosTextFile::Close() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
    error_ = 0;
    physicalEnd_ = false;
    buffer_.clear();
    position_ = 0;
}

bool DosTextFile::Fill() {
    if (position_ < buffer_.size()) return true;
    if (physicalEnd_ || fd_ < 0) return false;
    buffer_.resize(kReadChunk);
    const ssize_t n = ReadSome(fd_, buffer_.data(), kReadChunk);
    if (n < 0) error_ = DosErrorFromErrno(errno, false, true);
    if (n <= 0) {
        physicalEnd_ = true;
        buffer_.clear();
        position_ = 0;
        return false;
    }
    buffer_.resize(static_cast<std::size_t>(n));
    position_ = 0;
    return true;
}

bool DosTextFile::AtEnd() {
    if (!Fill()) return true;
    return buffer_[position_] == kCtrlZ;
}

std::string DosTextFile::ReadLine() {
    std::string line;
    while (Fill()) {
        const char* begin = buffer_.data() + position_;
        const std::size_t available = buffer_.size() - position_;
        const void* cr = std::memchr(begin, '\r', available);
        const void* eof = std::memchr(begin, kCtrlZ, available);
        if (eof != nullptr && (cr == nullptr || eof < cr)) {
            // Ctrl-Z ends the file; it stays in place so that AtEnd() sees it.
            const auto length = static_cast<std::size_t>(static_cast<const char*>(eof) - begin);
            line.append(begin, length);
            position_ += length;
            return line;
        }
        if (cr == nullptr) {
            line.append(begin, available);
            position_ = buffer_.size();
            continue;
        }
        const auto length = static_cast<std::size_t>(static_cast<const char*>(cr) - begin);
        line.append(begin, length);
        position_ += length + 1;
        if (Fill() && buffer_[position_] == '\n') ++position_;
        return line;
    }
    return line;
}

// --- folder entries ---

EntryFacts ExamineEntry(FolderIndex& folder, std::string_view name) {
    EntryFacts facts;
    const std::optional<std::string> hostName = folder.Find(name);
    if (!hostName) {
        facts.kind = EntryKind::Missing;
        return facts;
    }
    struct stat st {};
    if (::stat(folder.Join(*hostName).c_str(), &st) != 0) {
        const int error = errno;
        facts.kind = error == ENOENT ? EntryKind::Missing
                   : (error == EACCES || error == EPERM) ? EntryKind::Refused
                   : EntryKind::Failed;
        return facts;
    }
    if (S_ISDIR(st.st_mode)) {
        facts.kind = EntryKind::Folder;
        return facts;
    }
    facts.kind = EntryKind::File;
    if (S_ISREG(st.st_mode)) facts.size = static_cast<std::uint64_t>(st.st_size);
    return facts;
}

int DeleteHostFile(const std::string& hostPath) {
    if (::unlink(hostPath.c_str()) == 0) return 0;
    return DosErrorFromErrno(errno);
}

}  // namespace platform

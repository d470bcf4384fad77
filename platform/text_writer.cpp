/*
 * Buffers output, CP437 text turned into UTF-8, in buffer_ and sends it with WriteAll once it
 * reaches 64 KiB, on Flush and on destruction. After the first failed write, later output is
 * cleared without being written, and the first error's errno is kept.
 */
#include "platform/text_writer.h"

#include <cerrno>

#include "platform/cp437.h"

namespace platform {

namespace {
constexpr std::size_t kFlushAt = 64 * 1024;
}

TextWriter::TextWriter(int fd) : fd_(fd) { buffer_.reserve(kFlushAt + 1024); }

TextWriter::~TextWriter() { Flush(); }

void TextWriter::Write(std::string_view cp437) {
    AppendCp437AsUtf8(buffer_, cp437);
    FlushIfFull();
}

void TextWriter::EndLine() {
    buffer_.push_back('\n');
    FlushIfFull();
}

void TextWriter::WriteLines(std::string_view cp437) {
    while (!cp437.empty()) {
        const auto nl = cp437.find('\n');
        Write(cp437.substr(0, nl));
        // A last piece without '\n' gets no line end; a trailing '\n' leaves an empty view, which
        // ends the loop.
        if (nl == std::string_view::npos) break;
        EndLine();
        cp437.remove_prefix(nl + 1);
    }
}

void TextWriter::WriteControl(std::string_view raw) {
    buffer_.append(raw);
    FlushIfFull();
}

void TextWriter::FlushIfFull() {
    if (buffer_.size() >= kFlushAt) Flush();
}

bool TextWriter::Flush() {
    if (!buffer_.empty()) {
        if (!failed_) {
            if (const HostError error = WriteAll(fd_, buffer_)) {
                failed_ = true;
                error_ = error.reason;
            }
        }
        buffer_.clear();
    }
    return !failed_;
}

}  // namespace platform

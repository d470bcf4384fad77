/*
 * Gathers written bytes in `pending_` and hands them to WriteAll once 8 KiB have piled up, on a
 * flush or when the buffer is destroyed. A failed write leaves `failed_` set for good, so every
 * later sync returns -1.
 */
#include "platform/handle_stream.h"

#include <string_view>

#include "platform/whole_io.h"

namespace platform {

namespace {
constexpr std::size_t kFlushAt = 8 * 1024;
}

HandleStreamBuffer::HandleStreamBuffer(HostHandle handle) : handle_(handle) {}

HandleStreamBuffer::~HandleStreamBuffer() { sync(); }

HandleStreamBuffer::int_type HandleStreamBuffer::overflow(int_type c) {
    // An eof argument is a bare flush request: it reports success with not_eof rather than eof.
    if (traits_type::eq_int_type(c, traits_type::eof())) return sync() == 0 ? traits_type::not_eof(c) : traits_type::eof();
    pending_.push_back(traits_type::to_char_type(c));
    if (pending_.size() >= kFlushAt && sync() != 0) return traits_type::eof();
    return c;
}

std::streamsize HandleStreamBuffer::xsputn(const char* data, std::streamsize count) {
    // A large chunk is appended whole, so `pending_` may pass kFlushAt before it is written.
    pending_.append(data, static_cast<std::size_t>(count));
    if (pending_.size() >= kFlushAt && sync() != 0) return 0;
    return count;
}

int HandleStreamBuffer::sync() {
    if (!pending_.empty()) {
        if (!failed_ && WriteAll(handle_, std::string_view(pending_))) failed_ = true;
        // Cleared even after a failure, so a failed stream does not keep growing its buffer.
        pending_.clear();
    }
    return failed_ ? -1 : 0;
}

}  // namespace platform

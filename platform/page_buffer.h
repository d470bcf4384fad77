#pragma once

// Room for a whole file read at once, its pages given by the host in one
// go: a fault for each page on first touch would cost about as much as the
// work done on the bytes.

#include <cstddef>

namespace platform {

class PageBuffer {
public:
    explicit PageBuffer(std::size_t size);
    ~PageBuffer();
    PageBuffer(const PageBuffer&) = delete;
    PageBuffer& operator=(const PageBuffer&) = delete;
    // Null when there was no room (errno says why).
    unsigned char* Data() const { return data_; }

private:
    std::size_t size_;
    unsigned char* data_ = nullptr;
};

}  // namespace platform

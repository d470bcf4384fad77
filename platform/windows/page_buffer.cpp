/*
 * Holds a committed, zero-filled read-write region from VirtualAlloc, which is left null when
 * allocation fails and is released whole by the destructor.
 */
#include "platform/page_buffer.h"

#include <windows.h>

namespace platform {

PageBuffer::PageBuffer(std::size_t size) : size_(size) {
    data_ = static_cast<unsigned char*>(::VirtualAlloc(nullptr, size, MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE));
}

PageBuffer::~PageBuffer() {
    if (data_ != nullptr) ::VirtualFree(data_, 0, MEM_RELEASE);
}

}  // namespace platform

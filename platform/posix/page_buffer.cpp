/*
 * Maps private anonymous memory, pre-faulted by MAP_POPULATE; a failed mapping leaves data_ null,
 * and the destructor unmaps only a real one.
 */
#include "platform/page_buffer.h"

#include <sys/mman.h>

namespace platform {

PageBuffer::PageBuffer(std::size_t size) : size_(size) {
    void* at = ::mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_POPULATE, -1, 0);
    data_ = at == MAP_FAILED ? nullptr : static_cast<unsigned char*>(at);
}

PageBuffer::~PageBuffer() {
    if (data_ != nullptr) ::munmap(data_, size_);
}

}  // namespace platform

// The bytes a serial line has taken from its device and not handed out yet:
// one read from the device fills the whole queue once it is empty, and the
// caller takes the bytes in pieces of any size, oldest first.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstring>

#include "platform/serial_port.h"

namespace platform {

struct SerialQueue {
    std::size_t head = 0;  // next byte to hand out
    std::size_t tail = 0;  // end of the bytes read
    unsigned char bytes[kSerialQueueBytes];

    bool Empty() const { return head == tail; }
    void Clear() { head = tail = 0; }

    // Where one read from the device puts its bytes (all kSerialQueueBytes
    // of room): only while the queue is empty.
    unsigned char* Room() { return bytes; }
    // That read brought `count` bytes.
    void Filled(std::size_t count) {
        head = 0;
        tail = count;
    }

    // Copies the oldest bytes, at most `most`, to `to`; gives their number.
    std::size_t Take(unsigned char* to, std::size_t most) {
        const std::size_t count = std::min(most, tail - head);
        std::memcpy(to, bytes + head, count);
        head += count;
        return count;
    }
};

}  // namespace platform

// The speeds a serial line can be set to, each known by its speed index
// (the index platform::SerialLine::Setup takes).
#pragma once

#include <cstdint>
#include <iterator>

namespace platform {

// Bits per second, in speed-index order: index 0 is 110 bit/s.
inline constexpr std::int32_t kSerialSpeeds[] = {110,  150,   300,   600,   1200,  2400,
                                                 4800, 9600, 19200, 38400, 57600, 115200};
inline constexpr int kSerialSpeedCount = static_cast<int>(std::size(kSerialSpeeds));

// The speed index of `bitsPerSecond`, or -1 when a line cannot be set to it.
constexpr int SerialSpeedIndex(std::int64_t bitsPerSecond) {
    for (int i = 0; i < kSerialSpeedCount; ++i)
        if (kSerialSpeeds[i] == bitsPerSecond) return i;
    return -1;
}

}  // namespace platform

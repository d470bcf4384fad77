// The line speeds pelk offers: the speed list's order, the values PELK.CFG
// may hold.
#pragma once

#include <cstdint>
#include <iterator>

namespace pelk {

// In the speed list's order: key 1 is the first. The serial line's speed
// index of each is platform::SerialSpeedIndex's.
inline constexpr std::int32_t kLineSpeeds[] = {300, 1200, 2400, 4800, 9600, 19200, 38400, 57600, 115200};
inline constexpr int kLineSpeedCount = static_cast<int>(std::size(kLineSpeeds));

// True for a speed of the list.
constexpr bool IsLineSpeed(std::int32_t bitsPerSecond) {
    for (const std::int32_t speed : kLineSpeeds)
        if (speed == bitsPerSecond) return true;
    return false;
}

}  // namespace pelk

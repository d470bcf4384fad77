// The line speeds pelk offers: the speed list's order, the values PELK.CFG
// may hold, and the kit's speed index of each.
#pragma once

#include <cstdint>
#include <iterator>

namespace pelk {

struct LineSpeed {
    std::int32_t bitsPerSecond;
    int speedIndex;  // the serial line's speed index (platform::SerialLine::Setup)
};

// In the speed list's order: key 1 is the first.
inline constexpr LineSpeed kLineSpeeds[] = {
    {300, 2},   {1200, 4},  {2400, 5},  {4800, 6},      {9600, 7},
    {19200, 8}, {38400, 9}, {57600, 10}, {115200, 11},
};
inline constexpr int kLineSpeedCount = static_cast<int>(std::size(kLineSpeeds));

// True for a speed of the list.
constexpr bool IsLineSpeed(std::int32_t bitsPerSecond) {
    for (const LineSpeed& speed : kLineSpeeds)
        if (speed.bitsPerSecond == bitsPerSecond) return true;
    return false;
}

}  // namespace pelk

// The transfer screen's status box and the arithmetic of its progress.
#pragma once

#include <cstdint>

#include "importer/pelk_state.h"
#include "platform/screen_console.h"

namespace pelk {

// The nearest whole number to a value of 0 or more, halves rounded up (as
// std::llround does for such values, without the maths library that pelk
// would otherwise load at every start).
constexpr std::int64_t RoundHalfUp(double value) { return static_cast<std::int64_t>(value + 0.5); }

// expectedSize for a type code and an ADF size.
std::int32_t ExpectedSizeFor(std::int16_t typeCode, std::int32_t imageSize);

// The kit's speed index for a line speed: 300 -> 2, 1200 -> 4, 2400 -> 5,
// 4800 -> 6, 9600 -> 7, 19200 -> 8, 38400 -> 9, 57600 -> 10, 115200 -> 11;
// -1 for any other.
int SpeedIndexFor(std::int32_t baudRate);

// The six lines of the status box, each 74 characters.
const char* const* StatusBoxLines();

// Rewrites the status text, the progress scale and blocks, the percentage
// and the byte count for state.bytesReceived of state.expectedSize, and puts
// the cursor at (1, 25): what the screen shows after every batch.
void ShowProgress(platform::ScreenConsole& console, const PelkState& state);

}  // namespace pelk

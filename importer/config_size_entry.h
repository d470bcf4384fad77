// The configuration menu's size entry: the number of bytes of an ADF image,
// typed as up to nine digits.
#pragma once

#include "importer/pelk_state.h"
#include "platform/screen_console.h"

namespace pelk {

inline constexpr int kSizeDigitsAtMost = 9;
inline constexpr int kSizeRow = 14;
inline constexpr int kFirstSizeColumn = 19;  // digit k stands in column 18 + k
inline constexpr int kNormalAdfSize = 901120;

// Runs the size entry until Enter: Enter as the first key sets 901120; a
// first key of 1 to 9 starts the number, 0 or any other first key starts the
// entry again; later digits are taken while fewer than 9 stand, Backspace
// takes the last one back (the entry starts again when none is left), other
// keys are ignored. Sets `imageSize` and `actionStatus` OK. Touches no
// file.
void SizeEntry(platform::ScreenConsole& console, PelkState& state);

// Backspace in the size entry: drops the last digit and blanks its column,
// leaving the cursor there.
void EraseLastDigit(platform::ScreenConsole& console, SizeEntryState& sizeEntry);

}  // namespace pelk

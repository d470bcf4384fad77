// The console's line input: a line typed at the cursor with echo.
//
// | key                                  | effect                                          |
// | a character of code 32 to 255        | stored and echoed, while fewer than the limit   |
// |                                      | are stored; otherwise ignored                   |
// | Backspace                            | removes the last character and erases it on     |
// |                                      | screen (back, space, back); nothing when none   |
// | Esc                                  | removes every stored character the same way     |
// | Enter                                | ends the entry; the cursor goes to column 1 of  |
// |                                      | the next row                                    |
// | other control codes, two-code keys   | ignored                                         |
#pragma once

#include <cstddef>
#include <string>

#include "platform/screen_console.h"

namespace platform {

constexpr std::size_t kLineInputLimit = 126;

// Reads one line on `console`; returns the stored characters (CP437 bytes).
std::string ReadLine(ScreenConsole& console, std::size_t limit = kLineInputLimit);

}  // namespace platform

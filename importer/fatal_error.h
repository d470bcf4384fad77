// The fatal-error stop, the program's one way out on a failure: every failed
// file or console operation that the program does not handle in place ends
// it at once. The clean-up runs (exit hooks, latest first; the terminal is
// restored), then "Runtime error N" goes to standard error and N is the exit
// code. N is a DOS error number (platform/dos_file.h) or one of the
// program's own below.
#pragma once

#include "platform/dos_error.h"
#include "platform/screen_console.h"

namespace pelk {

// A number in a text file that is not a number.
inline constexpr int kErrorNotANumber = 106;

// `console` tells where the last screen leaves the cursor.
[[noreturn]] void FatalStop(const platform::ScreenConsole& console, int errorNumber);

// The stop for a failed host call: its DOS error number is N.
[[noreturn]] void FatalStop(const platform::ScreenConsole& console, const platform::HostError& error);

}  // namespace pelk

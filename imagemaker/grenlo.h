// One run of Grenlo: reads the arguments and makes at most one image.
#pragma once

#include <span>
#include <string_view>

namespace imagemaker {

inline constexpr int kExitDone = 0;           // usage text shown, or image made
inline constexpr int kExitSizeRefused = 1;    // the size rounds to a negative number
inline constexpr int kExitImageFailed = 255;  // the image could not be created, written or closed

// Runs Grenlo with the arguments after the program name; the usage text goes
// to `outFd`, the error lines to `errFd`. Returns the exit code.
int RunGrenlo(std::span<const std::string_view> arguments, int outFd, int errFd);

}  // namespace imagemaker

// The viewer's whole run, from the command tail to the exit code.
#pragma once

#include <string_view>

#include "platform/stream_console.h"
#include "viewer/zol_state.h"

namespace zol {

inline constexpr const char* kNotAVolume = "This is not a KOA virtual volume!";

// True when volumePath + "#koa.vfs" can be opened for text reading.
bool CheckVolume(const StartupState& state);

// Runs the viewer and gives its exit code (0). A fatal error leaves as a
// FatalError (std::bad_alloc as itself) for main to report.
int RunZol(std::string_view commandTail, platform::LineConsole& console);

}  // namespace zol

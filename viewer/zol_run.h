// The viewer's whole run, from the command tail to the exit code.
#pragma once

#include <string>
#include <string_view>

#include "platform/stream_console.h"
#include "viewer/zol_state.h"

namespace zol {

inline constexpr const char* kNotAVolume = "This is not a KOA virtual volume!";

struct VolumeCheck {
    bool isVolume = false;
    // When it is not: the folder looked at and why it is no volume, as one
    // line without its line end ("/home/ann/vol: no #KOA.VFS in it").
    std::string why;
};

// Whether volumePath + "#KOA.VFS" can be opened for text reading: a regular
// file (a FIFO, device or socket is refused without waiting for it).
VolumeCheck CheckVolume(const StartupState& state);

// Runs the viewer and gives its exit code (0). A fatal error leaves as a
// FatalError (std::bad_alloc as itself) for main to report. When the folder
// is not a volume, `whyNotAVolume` says why (see VolumeCheck::why), for
// standard error.
int RunZol(std::string_view commandTail, platform::LineConsole& console, std::string& whyNotAVolume);

}  // namespace zol

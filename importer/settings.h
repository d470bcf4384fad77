// PELK's configuration file ".\PELK.CFG": loaded at start-up, saved from the
// configuration menu. It lives in PelkState::configFolder.
#pragma once

#include <string>
#include <string_view>

#include "importer/config_text.h"
#include "importer/pelk_state.h"
#include "platform/screen_console.h"

namespace pelk {

// The configuration file as the program always names it.
inline constexpr std::string_view kConfigFileName = ".\\PELK.CFG";

// The host path of the configuration file in `folder`: an entry whose name
// matches "PELK.CFG" without regard to letter case, or that name as written.
// A folder that cannot be looked up is a fatal error.
std::string ConfigHostPath(const platform::ScreenConsole& console, const std::string& folder);

// Reads the configuration file at `hostPath` as far as its four values need
// (at most kConfigBytesNeeded bytes): whatever else the file holds is never
// read. Anything but a regular file is
// refused; a failed open or read is a fatal error.
ConfigReading ReadConfigFile(const platform::ScreenConsole& console, const std::string& hostPath);

// Reads the configuration file into `state.settings` at start-up, with the
// loading screens, after removing the temporary files that killed saves
// left in its folder; a missing or invalid file is replaced by the default
// file, whose screen waits for a key. Ends the program through the
// fatal-error stop when a value is not a number (106) or a file operation
// fails.
void LoadSettings(platform::ScreenConsole& console, PelkState& state);

// Writes `state.settings` to the configuration file, replacing it as a
// whole: the file holds either its old bytes or all of the new ones. A
// read-only file is never replaced. Fatal-error stop on failure (101 for a
// write that falls short), the old file kept. A file that the user may
// write in a folder that the user may not is rewritten in place (flushed
// as well; a failure then leaves it part-written).
void SaveSettings(const platform::ScreenConsole& console, const PelkState& state);

// Writes the configuration file in `folder` with the default values, in
// place of any there (whose name's letter case goes), as SaveSettings
// writes. Fatal-error stop on failure.
void WriteDefaultFile(const platform::ScreenConsole& console, const std::string& folder);

}  // namespace pelk

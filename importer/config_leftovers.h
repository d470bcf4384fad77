// The temporary files a save of the configuration file writes beside it,
// ".PELK.CFG.<pid>.<n>.new": their names, and the clean-up at start-up of
// those that a killed PELK left behind.
#pragma once

#include <string>
#include <string_view>

#include "platform/child_process.h"

namespace pelk {

// The name of the `serial`th temporary file of the process `pid`.
std::string TemporaryConfigName(platform::ProcessId pid, unsigned serial);

// Whether `name` is a temporary file name of that form exactly (decimal
// numbers without leading zeros); the process id goes to `pid`.
bool IsTemporaryConfigName(std::string_view name, platform::ProcessId& pid);

// Removes from `folder` the temporary files that no running process is
// writing: regular files of that name whose process no longer exists (or is
// this one, which has not saved yet). Links, folders and every other name
// are left alone, and so is the file of a PELK that is running now, perhaps
// in the middle of a save. A folder that cannot be read or a file that
// cannot be removed is passed over: the clean-up never stops the program.
void RemoveLeftoverConfigFiles(const std::string& folder);

}  // namespace pelk

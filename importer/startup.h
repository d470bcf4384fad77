// PELK's start-up in its fixed order: break handling, the console, the
// serial-port kit, the configuration, then the main menu.
#pragma once

#include <string>

namespace pelk {

// Runs the program with its configuration file in `configFolder`; returns
// only when it cannot start (no terminal), with the exit code.
int RunPelk(const std::string& configFolder = ".");

}  // namespace pelk

// The Windows build's programs run under Wine from this host's tests, end to
// end: in a tmux terminal, or with their output captured. The Windows step
// of the test command (scripts/windows_tests.sh) runs these tests with
// KOA_WINDOWS_BIN_DIR naming the windows build's bin folder and WINEPREFIX
// its prefix; in a run without them the tests are skipped.
#pragma once

#include <string>
#include <vector>

namespace testsupport {

// The Windows build's bin folder, "" when KOA_WINDOWS_BIN_DIR is not set.
std::string WindowsBinDir();

// The path of the Windows program `name` (zol, grenlo, ...: name.exe) in
// that folder.
std::string WindowsProgram(const std::string& name);

// Shell text that runs `exe` with `shellArgs` (shell text) under Wine, with
// Wine's own messages off.
std::string UnderWine(const std::string& exe, const std::string& shellArgs);

// `argv` (argv[0] a Windows program's path) as a command line for Run: the
// program under Wine.
std::vector<std::string> WineCommand(std::vector<std::string> argv);

}  // namespace testsupport

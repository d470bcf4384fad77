/*
 * Builds the commands that run the Windows build's programs under Wine: a program's path from the
 * folder KOA_WINDOWS_BIN_DIR names, and Wine with WINEDEBUG=-all in front, as shell text or as an
 * argv.
 */
#include "tests/support/posix/wine.h"

#include <cstdlib>

#include "tests/support/posix/tmux_session.h"

namespace testsupport {

std::string WindowsBinDir() {
    const char* folder = std::getenv("KOA_WINDOWS_BIN_DIR");
    return folder != nullptr ? std::string(folder) : std::string();
}

std::string WindowsProgram(const std::string& name) { return WindowsBinDir() + "/" + name + ".exe"; }

std::string UnderWine(const std::string& exe, const std::string& shellArgs) {
    return "env WINEDEBUG=-all wine " + Quoted(exe) + (shellArgs.empty() ? "" : " " + shellArgs);
}

std::vector<std::string> WineCommand(std::vector<std::string> argv) {
    // The three words go in front, so the Windows program's path becomes Wine's first argument and
    // env sets WINEDEBUG for Wine alone.
    argv.insert(argv.begin(), {"/usr/bin/env", "WINEDEBUG=-all", "wine"});
    return argv;
}

}  // namespace testsupport

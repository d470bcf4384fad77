// pelk in a real terminal: a private tmux server whose window runs pelk in a
// scratch folder, for the tests that drive it as a user does.
#pragma once

#include <chrono>
#include <filesystem>
#include <map>
#include <string>

#include "tests/support/posix/tmux_session.h"

struct PelkWindowOptions {
    int columns = 80;
    int rows = 25;
    // Set for pelk besides the test's own ("PELK_COM2", ...).
    std::map<std::string, std::string> environment;
    // The notes on the run (terminal settings, process id, exit code) are
    // kept in the folder under this stem, so that several runs can share it.
    std::string notes = ".";
    // `ulimit -f` for pelk; empty: unchanged.
    std::string fileSizeLimit;
    // How long the WaitFor... calls wait when not told.
    std::chrono::milliseconds wait = std::chrono::seconds(10);
};

class PelkWindow : public testsupport::ProgramInTmux {
public:
    explicit PelkWindow(const std::filesystem::path& folder, const PelkWindowOptions& options = {});

    // Write requests pelk has made so far (from /proc/PID/io); -1 when unknown.
    long WriteCalls() const;

    // From the main menu: I, the name, Enter. False, with a test failure,
    // when a screen did not come.
    bool Import(const std::string& fileName) const;
};

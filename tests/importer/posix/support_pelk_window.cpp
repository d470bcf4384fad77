/*
 * Runs pelk in a private tmux window built from PelkWindowOptions. The window also exposes a count
 * of pelk's write calls, read from procfs, and the key presses that lead from the main menu to the
 * import name prompt.
 */
#include "tests/importer/posix/support_pelk_window.h"

#include <gtest/gtest.h>

#include "tests/support/test_support.h"

namespace {

testsupport::ProgramOptions Notes(const std::filesystem::path& folder, const PelkWindowOptions& options) {
    testsupport::ProgramOptions notes = testsupport::NotesIn(folder, options.notes);
    notes.fileSizeLimit = options.fileSizeLimit;
    return notes;
}

testsupport::TmuxOptions Terminal(const std::filesystem::path& folder, const PelkWindowOptions& options) {
    testsupport::TmuxOptions terminal = testsupport::TerminalIn(folder, options.columns, options.rows);
    // Entries are assigned by key, so an option replaces a variable of the same name that
    // TerminalIn already set.
    for (const auto& [name, value] : options.environment) terminal.environment[name] = value;
    terminal.wait = options.wait;
    return terminal;
}

}  // namespace

PelkWindow::PelkWindow(const std::filesystem::path& folder, const PelkWindowOptions& options)
    : ProgramInTmux(testsupport::Quoted(testsupport::BinPath("pelk")), Notes(folder, options),
                    Terminal(folder, options)) {}

long PelkWindow::WriteCalls() const {
    const std::string pid = Pid();
    if (pid.empty()) return -1;
    // The round trip through stol and to_string reduces the id to its digits and drops surrounding
    // whitespace; an id with no number in it throws.
    const std::string io = testsupport::ReadFile("/proc/" + std::to_string(std::stol(pid)) + "/io");
    const auto at = io.find("syscw: ");
    // The 7 skips the text "syscw: ", and stol stops at the line end: for example, "syscw: 42\n"
    // gives 42.
    return at == std::string::npos ? -1 : std::stol(io.substr(at + 7));
}

bool PelkWindow::Import(const std::string& fileName) const {
    if (!WaitForText("<E>xit the program.")) {
        ADD_FAILURE() << "no main menu:\n" << ScreenText();
        return false;
    }
    SendKeys("i");
    if (!WaitForText("Enter filename to save")) {
        ADD_FAILURE() << "no name entry:\n" << ScreenText();
        return false;
    }
    return SendKeys(fileName + " Enter");
}

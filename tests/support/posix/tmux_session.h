// The programs end to end in a real terminal: a window of a private tmux
// server, driven by keys as a user types them, its screen read back.
#pragma once

#include <chrono>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "tests/support/test_support.h"

namespace testsupport {

// Runs `command` with /bin/sh and returns what it wrote to standard output.
std::string Shell(const std::string& command);

// `text` in single quotes for the shell, quotes inside it kept.
std::string Quoted(const std::string& text);

// `text` cut at its line ends; a last line end gives no empty line after it.
std::vector<std::string> Lines(const std::string& text);

// Asks `done` every 50 ms until it holds (true) or `timeout` has passed
// (false, after asking once more).
bool WaitUntil(const std::function<bool()>& done, std::chrono::milliseconds timeout);

// Whether tmux can be found on PATH.
bool TmuxInstalled();

struct TmuxOptions {
    int columns = 80;
    int rows = 25;
    std::filesystem::path workDir;  // where the script starts; empty: the test's own folder
    // Set for the script besides what the test has (tmux new-session -e).
    std::map<std::string, std::string> environment = {{"LANG", "C.UTF-8"}, {"LC_ALL", "C.UTF-8"}};
    // How long the WaitFor... calls wait when not told.
    std::chrono::milliseconds wait = std::chrono::seconds(10);
};

// A terminal of `columns` x `rows` whose script starts in `workDir`.
TmuxOptions TerminalIn(const std::filesystem::path& workDir, int columns = 80, int rows = 25);

// A tmux server of its own (a socket named for this process and object,
// no configuration file, UTF-8) with one window running `script` under
// /bin/sh. The server is killed, the window with it, and its socket file
// removed when the object goes.
class TmuxSession {
public:
    explicit TmuxSession(const std::string& script, const TmuxOptions& options = {});
    virtual ~TmuxSession();
    TmuxSession(const TmuxSession&) = delete;
    TmuxSession& operator=(const TmuxSession&) = delete;

    // Whether the window was started.
    bool Started() const { return started_; }
    const std::string& Socket() const { return socket_; }

    // `args` to this server's tmux ("send-keys", "x", ...).
    RunResult Command(const std::vector<std::string>& args) const;

    // The screen as tmux shows it, a line end after each row; with
    // `withColours` the escape sequences of the colours and attributes too.
    std::string ScreenText(bool withColours = false) const;
    // The screen's rows.
    std::vector<std::string> Screen(bool withColours = false) const;
    // Row `row` (from 1), trailing blanks removed; "" past the last row.
    std::string Row(int row) const;
    // Row `row` (from 1) with its colour sequences, as tmux gives it.
    std::string RowWithColours(int row) const;

    // Keys by tmux's names or as text, one to a word: "C", "Enter", "BSpace",
    // "C-c", "SMALL.ADF Enter". True when tmux took them.
    bool SendKeys(const std::string& keys) const;
    // `text` typed exactly as it is, blanks and key names included.
    bool SendText(const std::string& text) const;
    // The window made `columns` x `rows`.
    bool Resize(int columns, int rows) const;

    bool WaitFor(const std::function<bool()>& done) const { return WaitFor(done, wait_); }
    bool WaitFor(const std::function<bool()>& done, std::chrono::milliseconds timeout) const;
    // Until `text` is anywhere on the screen.
    bool WaitForText(const std::string& text) const { return WaitForText(text, wait_); }
    bool WaitForText(const std::string& text, std::chrono::milliseconds timeout) const;
    // Until row `row`, trailing blanks removed, is `text`.
    bool WaitForRow(int row, const std::string& text) const { return WaitForRow(row, text, wait_); }
    bool WaitForRow(int row, const std::string& text, std::chrono::milliseconds timeout) const;

protected:
    std::chrono::milliseconds wait_;

private:
    std::string socket_;
    std::string socketPath_;  // the server's socket file, removed at the end
    bool started_ = false;
};

struct ProgramOptions {
    std::filesystem::path folder;     // where the notes on the run are kept
    std::string stem = ".";           // the notes are folder / (stem + "rc"), ...
    std::string setup;                // shell text run first ("unset NO_COLOR")
    std::string fileSizeLimit;        // `ulimit -f` for the program; empty: unchanged
};

// Notes on a run kept in `folder` under `stem`.
ProgramOptions NotesIn(const std::filesystem::path& folder, const std::string& stem = ".");

// `command` (shell text: a program, its arguments, redirections) run in a
// tmux window. The window's shell ignores Ctrl-C itself (the program gets
// it), notes in the folder the terminal's settings before and after the run
// (<stem>before, <stem>after), the program's process id (<stem>pid) and its
// exit code (<stem>rc, written last), then stays so the last screen can be
// read. Notes of an earlier run under the same stem are removed first.
class ProgramInTmux : public TmuxSession {
public:
    ProgramInTmux(const std::string& command, const ProgramOptions& program, const TmuxOptions& options = {});
    // A program still running when the test is done is killed outright
    // before its terminal goes: the test has what it wanted, and a hang-up
    // at that point would only start an exit nobody waits for (under the
    // leak checker, one that can spin on).
    ~ProgramInTmux();

    std::filesystem::path Note(const std::string& name) const { return folder_ / (stem_ + name); }
    // Whether the program has ended and its exit code is noted.
    bool Ended() const;
    // The program's exit code once it has ended; -1 if it did not end in time.
    int ExitCode() const { return ExitCode(wait_); }
    int ExitCode(std::chrono::milliseconds timeout) const;
    // The terminal's settings (stty -g) before and after the run.
    std::string SettingsBefore() const;
    std::string SettingsAfter() const;
    bool TerminalRestored() const { return SettingsBefore() == SettingsAfter(); }
    // The program's process id, once it has started.
    std::string Pid() const;

private:
    static std::string Script(const std::string& command, const ProgramOptions& program);

    std::filesystem::path folder_;
    std::string stem_;
};

}  // namespace testsupport

/*
 * Drives programs inside detached tmux servers, so that tests can type keys and read the screen.
 * Each TmuxSession starts a server of its own under a private socket name and runs a /bin/sh
 * script in one window of a fixed size. Every later query, whether a capture, keys or a resize, is
 * a separate tmux command run through Run against that socket. ProgramInTmux wraps a command in a
 * script that leaves note files in a folder: the process id, terminal settings before and after,
 * and the exit code. Its accessors poll those files with WaitUntil. Destruction kills a program
 * that has not ended, then the server, then removes the socket file.
 */
#include "tests/support/posix/tmux_session.h"

#include <csignal>
#include <sys/types.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <thread>
#include <unistd.h>

namespace testsupport {

namespace fs = std::filesystem;

namespace {

// tmux's path from PATH; "" if there is none.
const std::string& TmuxPath() {
    // Searched once per process and kept; with PATH unset, /usr/bin and /bin are searched. Empty
    // PATH entries are skipped.
    static const std::string path = [] {
        const char* list = std::getenv("PATH");
        std::istringstream folders(list != nullptr ? list : "/usr/bin:/bin");
        std::string folder;
        while (std::getline(folders, folder, ':')) {
            if (folder.empty()) continue;
            const std::string candidate = folder + "/tmux";
            if (::access(candidate.c_str(), X_OK) == 0) return candidate;
        }
        return std::string();
    }();
    return path;
}

// Lets Row compare a captured row without depending on the blanks after its text.
std::string WithoutTrailingBlanks(std::string row) {
    while (!row.empty() && row.back() == ' ') row.pop_back();
    return row;
}

// Splits on whitespace, so no single key name given to SendKeys can contain a blank.
std::vector<std::string> Words(const std::string& text) {
    std::vector<std::string> words;
    std::istringstream in(text);
    std::string word;
    while (in >> word) words.push_back(word);
    return words;
}

}  // namespace

// Runs `command` through popen's shell and returns only its standard output; the exit status is
// dropped, and a failed popen gives "".
std::string Shell(const std::string& command) {
    std::string out;
    FILE* p = ::popen(command.c_str(), "r");
    if (p == nullptr) return out;
    char buffer[4096];
    std::size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, p)) > 0) out.append(buffer, n);
    ::pclose(p);
    return out;
}

// Quotes for sh: each single quote closes the quoting, adds an escaped quote and reopens, e.g.
// it's becomes 'it'\''s'.
std::string Quoted(const std::string& text) {
    std::string q = "'";
    for (const char c : text) {
        if (c == '\'') q += "'\\''";
        else q += c;
    }
    return q + "'";
}

// A final newline adds no empty last line: "a\nb\n" gives {"a","b"}, while "a\n\nb" gives
// {"a","","b"} and "" gives none.
std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (start < text.size()) {
        const auto nl = text.find('\n', start);
        lines.push_back(text.substr(start, nl == std::string::npos ? std::string::npos : nl - start));
        if (nl == std::string::npos) break;
        start = nl + 1;
    }
    return lines;
}

// Polls every 50 ms, then checks once more after the timeout, so a condition that became true
// during the last sleep still counts.
bool WaitUntil(const std::function<bool()>& done, std::chrono::milliseconds timeout) {
    const auto until = std::chrono::steady_clock::now() + timeout;
    while (std::chrono::steady_clock::now() < until) {
        if (done()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return done();
}

bool TmuxInstalled() { return !TmuxPath().empty(); }

TmuxOptions TerminalIn(const fs::path& workDir, int columns, int rows) {
    TmuxOptions options;
    options.columns = columns;
    options.rows = rows;
    options.workDir = workDir;
    return options;
}

TmuxSession::TmuxSession(const std::string& script, const TmuxOptions& options) : wait_(options.wait) {
    // Tests run side by side (ctest -j2) and one test may start several
    // windows: the process id and a count keep every server apart.
    static std::atomic<int> sessions{0};
    // e.g. the third session of process 4242 is named koa-test-4242-2; the name goes to -L on
    // every command.
    socket_ = "koa-test-" + std::to_string(::getpid()) + "-" + std::to_string(sessions++);
    // A server left behind by an earlier process of the same id goes first.
    Command({"kill-server"});
    std::vector<std::string> args = {"new-session", "-d", "-x", std::to_string(options.columns), "-y",
                                     std::to_string(options.rows)};
    if (!options.workDir.empty()) args.insert(args.end(), {"-c", options.workDir.string()});
    for (const auto& [name, value] : options.environment) args.insert(args.end(), {"-e", name + "=" + value});
    args.insert(args.end(), {"/bin/sh", "-c", script});
    // If the server did not start, socketPath_ stays empty and the destructor removes no file.
    started_ = Command(args).exitCode == 0;
    if (started_) {
        // The server is asked for its socket's path so that the destructor can remove the file.
        const auto path = Lines(Command({"display-message", "-p", "#{socket_path}"}).out);
        if (!path.empty()) socketPath_ = path.front();
    }
}

TmuxSession::~TmuxSession() {
    Command({"kill-server"});
    // tmux leaves the socket file behind.
    std::error_code ignored;
    if (!socketPath_.empty()) fs::remove(socketPath_, ignored);
}

// -L selects this session's server, -f /dev/null keeps any user configuration out and -u makes
// tmux use UTF-8. Without tmux, a default RunResult is returned.
RunResult TmuxSession::Command(const std::vector<std::string>& args) const {
    if (TmuxPath().empty()) return {};
    std::vector<std::string> argv = {TmuxPath(), "-L", socket_, "-f", "/dev/null", "-u"};
    argv.insert(argv.end(), args.begin(), args.end());
    return Run(argv);
}

// -p prints the pane to standard output; -e adds the escape sequences for colours.
std::string TmuxSession::ScreenText(bool withColours) const {
    std::vector<std::string> args = {"capture-pane", "-p"};
    if (withColours) args.push_back("-e");
    return Command(args).out;
}

std::vector<std::string> TmuxSession::Screen(bool withColours) const { return Lines(ScreenText(withColours)); }

// Rows count from 1; a row outside the screen gives "".
std::string TmuxSession::Row(int row) const {
    const auto rows = Screen();
    if (row < 1 || row > static_cast<int>(rows.size())) return "";
    return WithoutTrailingBlanks(rows[static_cast<std::size_t>(row - 1)]);
}

// Unlike Row, keeps the trailing blanks along with the escape sequences.
std::string TmuxSession::RowWithColours(int row) const {
    const auto rows = Screen(true);
    return row >= 1 && row <= static_cast<int>(rows.size()) ? rows[static_cast<std::size_t>(row - 1)] : "";
}

// Each word is one tmux key name, e.g. "C-c Enter" sends Ctrl-C and then Enter; SendText's -l
// sends its text literally instead.
bool TmuxSession::SendKeys(const std::string& keys) const {
    std::vector<std::string> args = {"send-keys"};
    for (auto& key : Words(keys)) args.push_back(std::move(key));
    return Command(args).exitCode == 0;
}

bool TmuxSession::SendText(const std::string& text) const { return Command({"send-keys", "-l", text}).exitCode == 0; }

bool TmuxSession::Resize(int columns, int rows) const {
    return Command({"resize-window", "-x", std::to_string(columns), "-y", std::to_string(rows)}).exitCode == 0;
}

bool TmuxSession::WaitFor(const std::function<bool()>& done, std::chrono::milliseconds timeout) const {
    return WaitUntil(done, timeout);
}

// The screen is captured again on each poll; a match may lie anywhere in the capture.
bool TmuxSession::WaitForText(const std::string& text, std::chrono::milliseconds timeout) const {
    return WaitFor([&] { return ScreenText().find(text) != std::string::npos; }, timeout);
}

// Compares whole rows exactly, after trailing blanks are removed.
bool TmuxSession::WaitForRow(int row, const std::string& text, std::chrono::milliseconds timeout) const {
    return WaitFor([&] { return Row(row) == text; }, timeout);
}

ProgramOptions NotesIn(const fs::path& folder, const std::string& stem) {
    ProgramOptions notes;
    notes.folder = folder;
    notes.stem = stem;
    return notes;
}

ProgramInTmux::ProgramInTmux(const std::string& command, const ProgramOptions& program, const TmuxOptions& options)
    : TmuxSession(Script(command, program), options), folder_(program.folder), stem_(program.stem) {}

// Old notes are removed first, so a file from an earlier run is not taken for this one. `trap :
// INT` keeps Ctrl-C from ending the outer script, so it can still note the exit code and settings.
// The final sleep keeps the window, and so the screen, open after the program ends.
std::string ProgramInTmux::Script(const std::string& command, const ProgramOptions& program) {
    const auto note = [&](const std::string& name) { return Quoted((program.folder / (program.stem + name)).string()); };
    for (const char* name : {"rc", "rc.tmp", "before", "after", "pid"}) {
        std::error_code ignored;
        fs::remove(program.folder / (program.stem + name), ignored);
    }
    // The program runs under a shell of its own, which notes its process id
    // and becomes the program; Ctrl-C reaches it with the default action.
    const std::string run = "echo $$ > " + note("pid") + "; " +
                            (program.fileSizeLimit.empty() ? "" : "ulimit -f " + program.fileSizeLimit + "; ") + "exec " +
                            command;
    // The exit code goes in last, by a rename, so that once it is there
    // everything else is too.
    return "trap : INT\n" + program.setup + "\nstty -g > " + note("before") + "\nsh -c " + Quoted(run) + "\necho $? > " +
           note("rc.tmp") + "\nstty -g > " + note("after") + "\nmv " + note("rc.tmp") + " " + note("rc") + "\nsleep 600\n";
}

ProgramInTmux::~ProgramInTmux() {
    try {
        std::error_code error;
        // Nothing to kill once the exit code is noted, or if no process id was ever written.
        if (fs::exists(Note("rc"), error) || !fs::exists(Note("pid"), error)) return;
        // stol throws on an empty or unreadable note. pid > 1 keeps kill away from 0, which would
        // signal the whole process group, and from init.
        const pid_t pid = static_cast<pid_t>(std::stol(ReadFile(Note("pid"))));
        if (pid > 1) ::kill(pid, SIGKILL);
    } catch (const std::exception&) {
        // No usable process id: the terminal's end stops the program.
    }
}

// True once the renamed exit code note exists; by then the settings after the run are noted too.
bool ProgramInTmux::Ended() const { return fs::exists(Note("rc")); }

// -1 if the program has not ended within `timeout`.
int ProgramInTmux::ExitCode(std::chrono::milliseconds timeout) const {
    if (!WaitFor([&] { return Ended(); }, timeout)) return -1;
    return std::stoi(ReadFile(Note("rc")));
}

// Both settings are stty -g text, so comparing them shows whether the program left the terminal as
// it found it.
std::string ProgramInTmux::SettingsBefore() const { return ReadFile(Note("before")); }

std::string ProgramInTmux::SettingsAfter() const { return ReadFile(Note("after")); }

std::string ProgramInTmux::Pid() const {
    // Waits until the note holds something, then strips the newline that echo wrote; if no note
    // appears in time, the result is empty.
    WaitFor([&] { return fs::exists(Note("pid")) && !ReadFile(Note("pid")).empty(); });
    std::string pid = ReadFile(Note("pid"));
    while (!pid.empty() && (pid.back() == '\n' || pid.back() == ' ')) pid.pop_back();
    return pid;
}

}  // namespace testsupport

// PELK end to end in a real terminal: tmux, 80 x 25 (and 80 x 24), UTF-8.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

#include "tests/support/test_support.h"

namespace fs = std::filesystem;
using testsupport::ReadFile;
using testsupport::ScratchDir;
using testsupport::WriteFile;

namespace {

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

// Wraps `s` in single quotes for `sh`, so nothing inside is expanded or split. Each embedded quote
// becomes `'\''`: the quoting is closed, an escaped quote is added, and the quoting is reopened.
// For example, `it's` becomes `'it'\''s'`.
std::string Quoted(const std::string& s) {
    std::string q = "'";
    for (const char c : s) {
        if (c == '\'') q += "'\\''";
        else q += c;
    }
    return q + "'";
}

// One private tmux server with one window running PELK in `dir`. The
// window's shell notes the terminal settings before and after, PELK's
// process id and its exit code, then stays so the screen can be read.
class PelkInTmux {
public:
    // The socket name joins this process's id with a per-instance counter, so tests running side
    // by side never share a tmux server. `trap : INT` keeps the outer shell alive through Ctrl-C,
    // so it still records the exit code. The inner `sh` writes its own `$$` and then execs PELK,
    // so `.pid` holds PELK's id. The code goes to `.rc.tmp` and is then renamed, so `.rc` never
    // appears half written. `-f /dev/null` keeps any user tmux configuration out of the test.
    PelkInTmux(const ScratchDir& dir, int columns, int rows) : dir_(dir.path()) {
        socket_ = "pelk-e2e-" + std::to_string(::getpid()) + "-" + std::to_string(counter_++);
        const std::string pelk = testsupport::BinPath("pelk");
        const std::string script = "trap : INT; cd " + Quoted(dir_.string()) + " && stty -g > .before && sh -c 'echo $$ > .pid; exec " +
                                   pelk + "'; echo $? > .rc.tmp; mv .rc.tmp .rc; stty -g > .after; sleep 600";
        Shell("tmux -L " + socket_ + " -f /dev/null -u new-session -d -x " + std::to_string(columns) + " -y " +
              std::to_string(rows) + " -e LANG=C.UTF-8 -e LC_ALL=C.UTF-8 " + Quoted("sh -c " + Quoted(script)) +
              " 2>&1");
    }
    // Killing the private server also ends the pane's `sleep 600`, and PELK too if it is still
    // running.
    ~PelkInTmux() { Shell("tmux -L " + socket_ + " kill-server 2>/dev/null"); }

    // `capture-pane -p` prints the visible pane, one row per line. Because the loop stops once
    // `start` reaches the end of the text, a final newline does not add an empty extra row.
    std::vector<std::string> Screen() const {
        const std::string text = Shell("tmux -L " + socket_ + " capture-pane -p 2>/dev/null");
        std::vector<std::string> rows;
        std::size_t start = 0;
        while (start < text.size()) {
            const auto nl = text.find('\n', start);
            rows.push_back(text.substr(start, nl == std::string::npos ? std::string::npos : nl - start));
            if (nl == std::string::npos) break;
            start = nl + 1;
        }
        return rows;
    }
    // Rows are joined with newlines, so a search for text without a newline only matches inside
    // one row. The result also serves as the failure message in the tests.
    std::string ScreenText() const {
        std::string all;
        for (const auto& r : Screen()) all += r + "\n";
        return all;
    }
    // Row `row` (from 1) of the terminal, trailing blanks removed.
    std::string Row(int row) const {
        // A row outside the captured screen gives an empty string rather than an error.
        const auto rows = Screen();
        if (row < 1 || row > static_cast<int>(rows.size())) return "";
        std::string r = rows[static_cast<std::size_t>(row - 1)];
        while (!r.empty() && r.back() == ' ') r.pop_back();
        return r;
    }

    // Polls every 50 ms until the deadline. After the deadline it checks once more, so a condition
    // that became true during the last sleep still counts.
    bool WaitFor(const std::function<bool()>& done, int seconds = 10) const {
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
        while (std::chrono::steady_clock::now() < until) {
            if (done()) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        return done();
    }
    bool WaitForText(const std::string& text, int seconds = 10) const {
        return WaitFor([&] { return ScreenText().find(text) != std::string::npos; }, seconds);
    }
    // The key names go to the shell unquoted, so tmux receives them as separate words and reads
    // names such as `C-c` or `Space` as keys.
    void Keys(const std::string& tmuxKeys) const { Shell("tmux -L " + socket_ + " send-keys " + tmuxKeys); }
    void Resize(int columns, int rows) const {
        Shell("tmux -L " + socket_ + " resize-window -x " + std::to_string(columns) + " -y " + std::to_string(rows));
    }

    // PELK's exit code once it has ended; -1 if it did not end in time.
    int ExitCode(int seconds = 10) const {
        // `.after` is written after `.rc`, so waiting for both means the shell has reached its
        // closing `stty`. The redirection creates `.after` before `stty` writes into it, and the
        // pause gives the write time to finish. `stoi` stops at the trailing newline of `.rc`.
        if (!WaitFor([&] { return fs::exists(dir_ / ".rc") && fs::exists(dir_ / ".after"); }, seconds)) return -1;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        return std::stoi(ReadFile(dir_ / ".rc"));
    }
    std::string SettingsBefore() const { return ReadFile(dir_ / ".before"); }
    std::string SettingsAfter() const { return ReadFile(dir_ / ".after"); }
    std::string Pid() const {
        // Waits up to the default 10 seconds for the inner shell to write `.pid`. The newline is
        // then trimmed so the id can go straight into a `kill` command.
        WaitFor([&] { return fs::exists(dir_ / ".pid"); });
        std::string pid = ReadFile(dir_ / ".pid");
        while (!pid.empty() && (pid.back() == '\n' || pid.back() == ' ')) pid.pop_back();
        return pid;
    }

private:
    // Shared by all instances and incremented by each constructor, so every instance gets a
    // distinct socket name.
    static inline int counter_ = 0;
    fs::path dir_;
    std::string socket_;
};

// The border is 4 blanks, a corner, 68 `═` and a corner, which makes 74 columns. Each `═` is
// several bytes in UTF-8, so it is repeated with a loop rather than `std::string(count, char)`.
const std::string kTop = "    ╔" + [] { std::string s; for (int i = 0; i < 68; ++i) s += "═"; return s; }() + "╗";
const std::string kBottom = "    ╚" + [] { std::string s; for (int i = 0; i < 68; ++i) s += "═"; return s; }() + "╝";
// The exact bytes of the default configuration file: four values separated by CR LF, with no line
// end after the last.
const std::string kDefaults = "2\r\n19200\r\n901120\r\n120";

class PelkTerminal : public ::testing::Test {
protected:
    void SetUp() override {
        // `command -v` prints nothing when `tmux` is not on the path, and then the test is skipped
        // instead of failed.
        if (Shell("command -v tmux").empty()) GTEST_SKIP() << "tmux is not installed";
    }
    ScratchDir dir;
};

// With no PELK.CFG, PELK first writes the default file and shows the default-settings screen. The
// test then goes through the menu, the quick help and the exit. At the end the terminal settings
// must match those taken before PELK started.
TEST_F(PelkTerminal, DefaultsMenuQuickHelpAndExit) {
    PelkInTmux t(dir, 80, 25);
    ASSERT_TRUE(t.WaitForText("Press any key to continue..")) << t.ScreenText();
    EXPECT_EQ(t.Row(3), "Loading configuration....Not found!");
    EXPECT_EQ(t.Row(5), "Configuration file not found, creating new file with default settings....Done");
    EXPECT_EQ(t.Row(8), "Default Settings are:");
    EXPECT_EQ(t.Row(19), "Press any key to continue..");
    EXPECT_EQ(ReadFile(dir / "PELK.CFG"), kDefaults);

    t.Keys("x");
    ASSERT_TRUE(t.WaitForText("<E>xit the program.")) << t.ScreenText();
    EXPECT_EQ(t.Row(3), kTop);
    EXPECT_EQ(t.Row(4), "    ║                            PELK for DOS                            ║");
    EXPECT_EQ(t.Row(8), kBottom);
    EXPECT_EQ(t.Row(11), " Please select from the menu:");
    EXPECT_EQ(t.Row(19), "   <E>xit the program.");

    t.Keys("Q");
    ASSERT_TRUE(t.WaitForText("Press any key to continue....")) << t.ScreenText();
    EXPECT_EQ(t.Row(1), "PELK 2.1 was written to improve upon the earlier PELK program, whose");
    EXPECT_EQ(t.Row(25), "Press any key to continue....");
    t.Keys("Space");
    ASSERT_TRUE(t.WaitForText("<E>xit the program.")) << t.ScreenText();
    EXPECT_EQ(t.Row(3), kTop);

    t.Keys("e");
    EXPECT_EQ(t.ExitCode(), 0);
    EXPECT_EQ(t.Row(1), "Thank you for using PELK 2.1;");
    EXPECT_EQ(t.Row(6), "Have a nice day..!");
    EXPECT_EQ(t.SettingsAfter(), t.SettingsBefore());
}

// With an 80 x 25 window the menu's top border starts on row 3. After Ctrl-C, PELK ends with 255.
// Echoing "^C" on the last row and the line break after it scroll everything up one row, which is
// why the border is then checked on row 2.
TEST_F(PelkTerminal, CtrlCAtTheMainMenuEndsWith255) {
    WriteFile(dir / "PELK.CFG", kDefaults);
    PelkInTmux t(dir, 80, 25);
    ASSERT_TRUE(t.WaitForText("<E>xit the program.")) << t.ScreenText();
    t.Keys("C-c");
    EXPECT_EQ(t.ExitCode(), 255);
    // "^C" on row 25, and the line break after it scrolled the screen.
    EXPECT_EQ(t.Row(24), "^C") << t.ScreenText();
    EXPECT_EQ(t.Row(2), kTop);
    EXPECT_EQ(t.SettingsAfter(), t.SettingsBefore());
}

// The shell reports 128 + 15 = 143 for a process ended by SIGTERM. The terminal settings must
// still be restored.
TEST_F(PelkTerminal, TerminationSignalRestoresTheTerminal) {
    WriteFile(dir / "PELK.CFG", kDefaults);
    PelkInTmux t(dir, 80, 25);
    ASSERT_TRUE(t.WaitForText("<E>xit the program.")) << t.ScreenText();
    Shell("kill -TERM " + t.Pid());
    EXPECT_EQ(t.ExitCode(), 128 + 15);
    EXPECT_EQ(t.SettingsAfter(), t.SettingsBefore());
}

// With 24 rows the whole menu sits one row higher than with 25: the top border is on row 2 instead
// of row 3.
TEST_F(PelkTerminal, TwentyFourRowsShowTheMenuWhole) {
    WriteFile(dir / "PELK.CFG", kDefaults);
    PelkInTmux t(dir, 80, 24);
    ASSERT_TRUE(t.WaitForText("<E>xit the program.")) << t.ScreenText();
    EXPECT_EQ(t.Row(2), kTop) << t.ScreenText();
    EXPECT_EQ(t.Row(7), kBottom);
    EXPECT_EQ(t.Row(10), " Please select from the menu:");
    EXPECT_EQ(t.Row(12), "   <C>onfigure serial port, size of ADF File, etc.");
    EXPECT_EQ(t.Row(18), "   <E>xit the program.");
    t.Keys("E");
    EXPECT_EQ(t.ExitCode(), 0);
    // On the way out the exit screen is shown from its first row.
    EXPECT_EQ(t.Row(1), "Thank you for using PELK 2.1;");
    EXPECT_EQ(t.SettingsAfter(), t.SettingsBefore());
}

TEST_F(PelkTerminal, ATooSmallTerminalSaysSoAndWaits) {
    WriteFile(dir / "PELK.CFG", kDefaults);
    // A 70 x 20 window is under the 80 x 24 minimum, so PELK shows its notice and waits.
    PelkInTmux t(dir, 70, 20);
    ASSERT_TRUE(t.WaitForText("at least 80 x 24")) << t.ScreenText();
    t.Keys("E");  // dropped while the terminal is too small
    // The pause lets the `E` reach PELK while the window is still too small. Without it, the
    // resize could come first and the key would then exit.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    t.Resize(80, 25);
    ASSERT_TRUE(t.WaitForText("<E>xit the program.")) << t.ScreenText();
    EXPECT_EQ(t.Row(3), kTop);
    // No `.rc` means the earlier `E` did not end PELK.
    EXPECT_FALSE(fs::exists(dir / ".rc"));
    t.Keys("E");
    EXPECT_EQ(t.ExitCode(), 0);
}

// A directory named PELK.CFG is reported as not found, and writing the default file over it fails.
// PELK stops with runtime error 5.
TEST_F(PelkTerminal, AFolderNamedPelkCfgEndsInTheFatalErrorStop) {
    fs::create_directory(dir / "PELK.CFG");
    PelkInTmux t(dir, 80, 25);
    EXPECT_EQ(t.ExitCode(), 5);
    EXPECT_TRUE(t.WaitForText("Runtime error 5")) << t.ScreenText();
    EXPECT_EQ(t.Row(3), "Loading configuration....Not found!");
    EXPECT_EQ(t.SettingsAfter(), t.SettingsBefore());
}

// A value with letters right after the digits is not a number, so PELK stops with 106 and leaves
// the file as it was.
TEST_F(PelkTerminal, ANumberThatIsNotANumberStopsWith106) {
    WriteFile(dir / "PELK.CFG", "2\r\n19200baud\r\n901120\r\n120");
    PelkInTmux t(dir, 80, 25);
    EXPECT_EQ(t.ExitCode(), 106);
    EXPECT_TRUE(t.WaitForText("Runtime error 106")) << t.ScreenText();
    EXPECT_EQ(ReadFile(dir / "PELK.CFG"), "2\r\n19200baud\r\n901120\r\n120");
}

TEST(PelkWithoutTerminal, SaysItNeedsOneAndEndsWith1) {
    ScratchDir dir;
    testsupport::RunOptions options;
    options.workDir = dir.path();
    options.input = "e";
    // PELK is run without a terminal, and the extra arguments must make no difference. It must end
    // with 1, print nothing on stdout and print exactly one line on stderr that mentions the
    // terminal. The first newline being the last character proves there is only one line.
    const auto r = testsupport::Run({testsupport::BinPath("pelk"), "ignored", "args"}, options);
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(r.out, "");
    ASSERT_FALSE(r.err.empty());
    EXPECT_EQ(r.err.find('\n'), r.err.size() - 1) << "one line: " << r.err;
    EXPECT_NE(r.err.find("terminal"), std::string::npos) << r.err;
    EXPECT_FALSE(fs::exists(dir / "PELK.CFG")) << "nothing was done";
}

}  // namespace

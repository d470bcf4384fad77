// The configuration menu end to end: PELK in a real terminal (a private tmux
// server, 80 x 25, UTF-8), driven by keys as a user types them.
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
#include "tests/tools/test_amigasend_child.h"

namespace fs = std::filesystem;
using testsupport::ReadFile;
using testsupport::ScratchDir;
using testsupport::WriteFile;

namespace {

// The command runs through popen's shell and its standard output is returned. The exit status is
// dropped, and a command that cannot be started yields an empty string.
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

std::string Quoted(const std::string& s) {
    std::string q = "'";
    // Each single quote becomes '\'' (close, escaped quote, reopen), so for example it's becomes
    // 'it'\''s'.
    for (const char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return q + "'";
}

// The text is split on '\n'. A final newline adds no empty line, so "a\nb\n" gives {"a", "b"},
// while "a\n\nb" keeps the empty middle line. Empty text gives no lines.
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

// One run of PELK in its own tmux server, in `folder`. The window's shell
// keeps PELK's exit code in ".rc" and then stays, so the last screen can be
// read.
class PelkRun {
public:
    explicit PelkRun(const fs::path& folder, const std::string& environment = "") : folder_(folder) {
        // The socket name includes the process id and a run counter, so concurrent test processes
        // and successive runs each get their own tmux server.
        socket_ = "pelk-config-e2e-" + std::to_string(::getpid()) + "-" + std::to_string(runs_++);
        // The exit code file is removed first, so ExitCode cannot read the previous run's value.
        fs::remove(folder_ / ".rc");
        // `environment` is placed before the program as shell assignments, for example
        // PELK_COM2='...'. The code is written to .rc.tmp and then renamed, so .rc only ever
        // appears complete. The sleep keeps the window open for reading.
        const std::string script = "cd " + Quoted(folder_.string()) + " && " + environment + " " + Quoted(testsupport::BinPath("pelk")) +
                                   "; echo $? > .rc.tmp; mv .rc.tmp .rc; sleep 600";
        // -f /dev/null ignores any user tmux configuration, -u forces UTF-8, and -d starts
        // detached at 80 x 25. The script is quoted twice because it passes through sh -c inside a
        // single tmux argument.
        Shell("tmux -L " + socket_ + " -f /dev/null -u new-session -d -x 80 -y 25 -e LANG=C.UTF-8 -e LC_ALL=C.UTF-8 " +
              Quoted("sh -c " + Quoted(script)) + " 2>&1");
    }
    // Killing the server also ends PELK and the sleep if they are still running.
    ~PelkRun() { Shell("tmux -L " + socket_ + " kill-server 2>/dev/null"); }
    PelkRun(const PelkRun&) = delete;
    PelkRun& operator=(const PelkRun&) = delete;

    std::string ScreenText() const { return Shell("tmux -L " + socket_ + " capture-pane -p 2>/dev/null"); }
    // Row `row` (from 1), trailing blanks removed.
    std::string Row(int row) const {
        // A row outside the captured pane yields "", which no expected row equals.
        const auto rows = Lines(ScreenText());
        if (row < 1 || row > static_cast<int>(rows.size())) return "";
        std::string r = rows[static_cast<std::size_t>(row - 1)];
        while (!r.empty() && r.back() == ' ') r.pop_back();
        return r;
    }
    // Row `row` with the colour sequences tmux shows for it.
    std::string RowWithColours(int row) const {
        // capture-pane -e keeps the attribute escape sequences, so tests can look for blink.
        const auto rows = Lines(Shell("tmux -L " + socket_ + " capture-pane -e -p 2>/dev/null"));
        return row >= 1 && row <= static_cast<int>(rows.size()) ? rows[static_cast<std::size_t>(row - 1)] : "";
    }
    // The condition is polled every 50 ms for up to 10 seconds and checked once more at the
    // deadline, so a late success still counts.
    bool WaitFor(const std::function<bool()>& done) const {
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (std::chrono::steady_clock::now() < until) {
            if (done()) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        return done();
    }
    bool WaitForText(const std::string& text) const {
        return WaitFor([&] { return ScreenText().find(text) != std::string::npos; });
    }
    bool WaitForRow(int row, const std::string& text) const {
        return WaitFor([&] { return Row(row) == text; });
    }
    // Keys by tmux's names ("C", "Enter", "BSpace").
    void Keys(const std::string& keys) const { Shell("tmux -L " + socket_ + " send-keys " + keys); }
    int ExitCode() const {
        // The result is -1 if PELK has not exited within the wait. Otherwise stoi reads the
        // number, for example "0\n" gives 0.
        if (!WaitFor([&] { return fs::exists(folder_ / ".rc"); })) return -1;
        return std::stoi(ReadFile(folder_ / ".rc"));
    }

private:
    static inline int runs_ = 0;
    fs::path folder_;
    std::string socket_;
};

// The configuration file holds four CRLF-separated values in the order port, speed, size and type,
// which the settings screen shows as port 2, speed 19200, size 901120 and ADF.
const std::string kDefaults = "2\r\n19200\r\n901120\r\n120";
const std::string kMainMenuLast = "   <E>xit the program.";
const std::string kSettingsTitle = " PELK is currently Configured as Shown:";
const std::string kKeepRow = "   <K>eep these Settings and Save them to the Configuration File";

class ConfigMenuTerminal : public ::testing::Test {
protected:
    void SetUp() override {
        // Without tmux, the test is skipped rather than failed.
        if (Shell("command -v tmux").empty()) GTEST_SKIP() << "tmux is not installed";
        // Each test gets a fresh scratch folder with the default file written into it.
        WriteFile(dir.path() / "PELK.CFG", kDefaults);
    }
    ScratchDir dir;
};

TEST_F(ConfigMenuTerminal, SpeedSavedWithKIsThereAtTheNextStart) {
    {
        PelkRun run(dir.path());
        // The main menu's last row being drawn is the signal that PELK is ready for keys.
        ASSERT_TRUE(run.WaitForRow(19, kMainMenuLast)) << run.ScreenText();
        run.Keys("C");
        ASSERT_TRUE(run.WaitForRow(11, kSettingsTitle)) << run.ScreenText();
        EXPECT_EQ(run.Row(13), "   <C>om Port: 2");
        EXPECT_EQ(run.Row(15), "   <B>aud Rate: 19200");
        EXPECT_EQ(run.Row(17), "   <T>ype of incoming File: ADF");
        EXPECT_EQ(run.Row(19), "   <S>ize of ADF File: 901120 byte(s)");
        EXPECT_EQ(run.Row(21), kKeepRow);
        EXPECT_EQ(run.Row(23), " Select a setting from the menu to change it, Press <Enter> to use these");
        EXPECT_EQ(run.Row(24), " settings and return to the Main Menu.");

        run.Keys("B");
        ASSERT_TRUE(run.WaitForText("Select a Baud rate:")) << run.ScreenText();
        EXPECT_EQ(run.Row(13), " <1> 300");
        EXPECT_EQ(run.Row(19), " <7> 38400");
        run.Keys("7");
        ASSERT_TRUE(run.WaitForRow(15, "   <B>aud Rate: 38400")) << run.ScreenText();
        // Choosing a speed changes only the screen, not the file.
        EXPECT_EQ(ReadFile(dir.path() / "PELK.CFG"), kDefaults) << "nothing saved before K";

        run.Keys("K");
        ASSERT_TRUE(run.WaitForRow(21, "    Settings Saved!")) << run.ScreenText();
        // The notice blinks; the text below it does not.
        EXPECT_NE(run.RowWithColours(21).find("\x1b[5m"), std::string::npos) << run.RowWithColours(21);
        EXPECT_EQ(run.RowWithColours(23).find("\x1b[5m"), std::string::npos) << run.RowWithColours(23);
        // K rewrites the file in the same CRLF layout, with the new speed in second place.
        EXPECT_EQ(ReadFile(dir.path() / "PELK.CFG"), "2\r\n38400\r\n901120\r\n120");

        run.Keys("Enter");
        ASSERT_TRUE(run.WaitForRow(19, kMainMenuLast)) << run.ScreenText();
        run.Keys("E");
        EXPECT_EQ(run.ExitCode(), 0);
    }
    {
        // The second run reads the saved file. Lowercase c and e work like C and E.
        PelkRun run(dir.path());
        ASSERT_TRUE(run.WaitForRow(19, kMainMenuLast)) << run.ScreenText();
        run.Keys("c");
        ASSERT_TRUE(run.WaitForRow(11, kSettingsTitle)) << run.ScreenText();
        EXPECT_EQ(run.Row(15), "   <B>aud Rate: 38400");
        EXPECT_EQ(run.Row(21), kKeepRow);
        run.Keys("Enter");
        ASSERT_TRUE(run.WaitForRow(19, kMainMenuLast)) << run.ScreenText();
        run.Keys("e");
        EXPECT_EQ(run.ExitCode(), 0);
    }
    // The second run's Enter without K leaves the saved file as the first run wrote it.
    EXPECT_EQ(ReadFile(dir.path() / "PELK.CFG"), "2\r\n38400\r\n901120\r\n120");
}

TEST_F(ConfigMenuTerminal, SizeEntryLeavesTempDatAloneAndAChangeWithoutKIsNotKept) {
    WriteFile(dir.path() / "~TEMP.DAT", "the user's own file");
    {
        PelkRun run(dir.path());
        ASSERT_TRUE(run.WaitForRow(19, kMainMenuLast)) << run.ScreenText();
        run.Keys("C");
        ASSERT_TRUE(run.WaitForRow(11, kSettingsTitle)) << run.ScreenText();
        run.Keys("S");
        ASSERT_TRUE(run.WaitForRow(14, " Size in byte(s):")) << run.ScreenText();
        // A letter first starts again; a letter later is ignored; Backspace
        // takes the last digit back.
        run.Keys("x");
        // send-keys takes space-separated key names. Trace: after the x restart, 1 and 2 are
        // typed, q is ignored, 3 makes 123, BSpace makes 12, and 4 makes 124.
        run.Keys("1 2 q 3 BSpace 4");
        ASSERT_TRUE(run.WaitForRow(14, " Size in byte(s): 124")) << run.ScreenText();
        run.Keys("Enter");
        ASSERT_TRUE(run.WaitForRow(19, "   <S>ize of ADF File: 124 byte(s)")) << run.ScreenText();
        run.Keys("Enter");
        ASSERT_TRUE(run.WaitForRow(19, kMainMenuLast)) << run.ScreenText();
        run.Keys("E");
        EXPECT_EQ(run.ExitCode(), 0);
    }
    // PELK runs in this folder, so a file of its own would overwrite the user's file here.
    EXPECT_EQ(ReadFile(dir.path() / "~TEMP.DAT"), "the user's own file");
    EXPECT_EQ(ReadFile(dir.path() / "PELK.CFG"), kDefaults);
    {
        PelkRun run(dir.path());
        ASSERT_TRUE(run.WaitForRow(19, kMainMenuLast)) << run.ScreenText();
        run.Keys("C");
        ASSERT_TRUE(run.WaitForRow(11, kSettingsTitle)) << run.ScreenText();
        // The new run shows the file's size again, so the 124 from the unsaved change was lost.
        EXPECT_EQ(run.Row(19), "   <S>ize of ADF File: 901120 byte(s)");
        run.Keys("Enter");
        ASSERT_TRUE(run.WaitForRow(19, kMainMenuLast)) << run.ScreenText();
        run.Keys("E");
        EXPECT_EQ(run.ExitCode(), 0);
    }
}

TEST_F(ConfigMenuTerminal, ChangeWithoutKIsWhatTheNextTransferUses) {
    // The simulated Amiga on COM2 sends 4096 bytes; the file says 19200 and
    // 901120.
    testsupport::SenderProcess sender({"--count", "4096", "--link", (dir.path() / "com2").string()});
    // PELK is started only after the sender has printed a non-empty first line.
    ASSERT_FALSE(sender.ReadLine().empty());
    // The file selects port 2, and this variable points COM2 at the sender's link.
    PelkRun run(dir.path(), "PELK_COM2=" + Quoted((dir.path() / "com2").string()));
    ASSERT_TRUE(run.WaitForRow(19, kMainMenuLast)) << run.ScreenText();
    run.Keys("C");
    ASSERT_TRUE(run.WaitForRow(11, kSettingsTitle)) << run.ScreenText();
    run.Keys("B");
    ASSERT_TRUE(run.WaitForText("Select a Baud rate:")) << run.ScreenText();
    run.Keys("7");
    ASSERT_TRUE(run.WaitForRow(15, "   <B>aud Rate: 38400")) << run.ScreenText();
    run.Keys("S");
    ASSERT_TRUE(run.WaitForRow(14, " Size in byte(s):")) << run.ScreenText();
    run.Keys("4 0 9 6 Enter");
    ASSERT_TRUE(run.WaitForRow(19, "   <S>ize of ADF File: 4096 byte(s)")) << run.ScreenText();
    run.Keys("Enter");
    ASSERT_TRUE(run.WaitForRow(19, kMainMenuLast)) << run.ScreenText();

    run.Keys("I");
    ASSERT_TRUE(run.WaitForText("Enter filename to save")) << run.ScreenText();
    // "SMALL.ADF" is sent as literal text, followed by the Enter key.
    run.Keys("SMALL.ADF Enter");
    // The line is set to the speed chosen, and exactly the size typed is taken.
    EXPECT_EQ(sender.WaitForLine("ready"), "ready 38400 8N1");
    ASSERT_TRUE(run.WaitForText("Status: Transfer Complete....")) << run.ScreenText();
    EXPECT_NE(run.ScreenText().find("Bytes received: 4096 out of 4096 Bytes"), std::string::npos) << run.ScreenText();
    // The received file has exactly the 4096 bytes typed as the size, not the file's 901120.
    EXPECT_EQ(fs::file_size(dir.path() / "SMALL.ADF"), 4096u);
    run.Keys("x");
    ASSERT_TRUE(run.WaitForRow(19, kMainMenuLast)) << run.ScreenText();
    run.Keys("E");
    EXPECT_EQ(run.ExitCode(), 0);
    // The unsaved changes took effect for the transfer but never reached the file.
    EXPECT_EQ(ReadFile(dir.path() / "PELK.CFG"), kDefaults);
}

}  // namespace

// PELK end to end in a real terminal: tmux, 80 x 25 (and 80 x 24), UTF-8.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "tests/importer/posix/support_pelk_window.h"
#include "tests/support/test_support.h"
#include "tests/support/posix/tmux_session.h"

namespace fs = std::filesystem;
using testsupport::ReadFile;
using testsupport::ScratchDir;
using testsupport::WriteFile;

namespace {

// A terminal of `columns` x `rows` for pelk.
PelkWindowOptions Sized(int columns, int rows) {
    PelkWindowOptions options;
    options.columns = columns;
    options.rows = rows;
    return options;
}

// How often pelk has woken up from a wait so far (its voluntary context
// switches, from /proc/PID/status).
long Wakeups(const PelkWindow& window) {
    // Pid() is text, so it goes through stol and back to plain digits for the /proc path. Where
    // the key is found, stol skips the tab after it, so "voluntary_ctxt_switches:\t42" gives 42;
    // without the key the result is -1.
    const std::string status = ReadFile("/proc/" + std::to_string(std::stol(window.Pid())) + "/status");
    const std::string key = "voluntary_ctxt_switches:";
    const auto at = status.find(key);
    return at == std::string::npos ? -1 : std::stol(status.substr(at + key.size()));
}

// The box's top row is four spaces, a corner, 68 double-line glyphs and a corner: 74 columns. The
// lambda repeats the glyph because it is several bytes in UTF-8 and cannot be a single char fill.
const std::string kTop = "    ╔" + [] { std::string s; for (int i = 0; i < 68; ++i) s += "═"; return s; }() + "╗";
const std::string kBottom = "    ╚" + [] { std::string s; for (int i = 0; i < 68; ++i) s += "═"; return s; }() + "╝";
// The file the loader writes when none exists: four values separated by CR LF, with no line end
// after the last.
const std::string kDefaults = "2\r\n19200\r\n901120\r\n120";

class PelkTerminal : public ::testing::Test {
protected:
    void SetUp() override {
        if (!testsupport::TmuxInstalled()) GTEST_SKIP() << "tmux is not installed";
    }
    ScratchDir dir;
};

// Without PELK.CFG, the loader shows its default-settings screen and writes kDefaults. A key then
// leads to the menu, and Q to quick help, which fills rows 1 to 25. Exit leaves the terminal
// settings as they were before the start.
TEST_F(PelkTerminal, DefaultsMenuQuickHelpAndExit) {
    PelkWindow t(dir.path(), Sized(80, 25));
    ASSERT_TRUE(t.WaitForText("Press any key to continue..")) << t.ScreenText();
    EXPECT_EQ(t.Row(3), "Loading configuration....Not found!");
    EXPECT_EQ(t.Row(5), "Configuration file not found, creating new file with default settings....Done");
    EXPECT_EQ(t.Row(8), "Default Settings are:");
    EXPECT_EQ(t.Row(19), "Press any key to continue..");
    EXPECT_EQ(ReadFile(dir / "PELK.CFG"), kDefaults);

    t.SendKeys("x");
    ASSERT_TRUE(t.WaitForText("<E>xit the program.")) << t.ScreenText();
    EXPECT_EQ(t.Row(3), kTop);
    EXPECT_EQ(t.Row(4), "    ║                            PELK for DOS                            ║");
    EXPECT_EQ(t.Row(8), kBottom);
    EXPECT_EQ(t.Row(11), " Please select from the menu:");
    EXPECT_EQ(t.Row(19), "   <E>xit the program.");

    t.SendKeys("Q");
    ASSERT_TRUE(t.WaitForText("Press any key to continue....")) << t.ScreenText();
    EXPECT_EQ(t.Row(1), "PELK 2.1 was written to improve upon the earlier PELK program, whose");
    EXPECT_EQ(t.Row(25), "Press any key to continue....");
    t.SendKeys("Space");
    ASSERT_TRUE(t.WaitForText("<E>xit the program.")) << t.ScreenText();
    EXPECT_EQ(t.Row(3), kTop);

    t.SendKeys("e");
    EXPECT_EQ(t.ExitCode(), 0);
    ASSERT_TRUE(t.WaitForRow(6, "Have a nice day..!")) << t.ScreenText();
    EXPECT_EQ(t.Row(1), "Thank you for using PELK 2.1;");
    EXPECT_EQ(t.SettingsAfter(), t.SettingsBefore());
}

TEST_F(PelkTerminal, CtrlCAtTheMainMenuEndsWith255) {
    WriteFile(dir / "PELK.CFG", kDefaults);
    PelkWindow t(dir.path(), Sized(80, 25));
    ASSERT_TRUE(t.WaitForText("<E>xit the program.")) << t.ScreenText();
    t.SendKeys("C-c");
    EXPECT_EQ(t.ExitCode(), 255);
    // "^C" on row 25, and the line break after it scrolled the screen.
    EXPECT_TRUE(t.WaitForRow(24, "^C")) << t.ScreenText();
    // The box's top row was row 3; after the one-line scroll it is row 2.
    EXPECT_EQ(t.Row(2), kTop);
    EXPECT_EQ(t.SettingsAfter(), t.SettingsBefore());
}

TEST_F(PelkTerminal, TerminationSignalRestoresTheTerminal) {
    WriteFile(dir / "PELK.CFG", kDefaults);
    PelkWindow t(dir.path(), Sized(80, 25));
    ASSERT_TRUE(t.WaitForText("<E>xit the program.")) << t.ScreenText();
    testsupport::Shell("kill -TERM " + t.Pid());
    // 128 + 15 = 143, the status of a process ended by SIGTERM rather than by its own exit.
    EXPECT_EQ(t.ExitCode(), 128 + 15);
    EXPECT_EQ(t.SettingsAfter(), t.SettingsBefore());
}

// With one row fewer, every menu row sits one higher than at 25 rows: the top row at 2 instead of
// 3, Exit at 18 instead of 19.
TEST_F(PelkTerminal, TwentyFourRowsShowTheMenuWhole) {
    WriteFile(dir / "PELK.CFG", kDefaults);
    PelkWindow t(dir.path(), Sized(80, 24));
    ASSERT_TRUE(t.WaitForText("<E>xit the program.")) << t.ScreenText();
    EXPECT_EQ(t.Row(2), kTop) << t.ScreenText();
    EXPECT_EQ(t.Row(7), kBottom);
    EXPECT_EQ(t.Row(10), " Please select from the menu:");
    EXPECT_EQ(t.Row(12), "   <C>onfigure serial port, size of ADF File, etc.");
    EXPECT_EQ(t.Row(18), "   <E>xit the program.");
    t.SendKeys("E");
    EXPECT_EQ(t.ExitCode(), 0);
    // On the way out the exit screen is shown from its first row.
    EXPECT_TRUE(t.WaitForRow(1, "Thank you for using PELK 2.1;")) << t.ScreenText();
    EXPECT_EQ(t.SettingsAfter(), t.SettingsBefore());
}

TEST_F(PelkTerminal, ATooSmallTerminalSaysSoAndWaits) {
    WriteFile(dir / "PELK.CFG", kDefaults);
    PelkWindow t(dir.path(), Sized(70, 20));
    ASSERT_TRUE(t.WaitForText("at least 80 x 24")) << t.ScreenText();
    // Idle at the message, pelk wakes up for nothing but the key, which it
    // drops while the terminal is too small.
    const long wakeups = Wakeups(t);
    t.SendKeys("E");
    // The count must rise, but the screen must not change, so this proves that the key was read
    // and dropped rather than never delivered.
    ASSERT_TRUE(t.WaitFor([&] { return Wakeups(t) > wakeups; })) << "the key did not reach pelk";
    // Only after growing to 80 x 25 is the menu drawn; a second E is then needed, since the first
    // was dropped.
    t.Resize(80, 25);
    ASSERT_TRUE(t.WaitForText("<E>xit the program.")) << t.ScreenText();
    EXPECT_EQ(t.Row(3), kTop);
    EXPECT_FALSE(fs::exists(dir / ".rc"));
    t.SendKeys("E");
    EXPECT_EQ(t.ExitCode(), 0);
}

TEST_F(PelkTerminal, AFolderNamedPelkCfgEndsInTheFatalErrorStop) {
    fs::create_directory(dir / "PELK.CFG");
    PelkWindow t(dir.path(), Sized(80, 25));
    // Row 3 shows that the folder counted as no file; the stop with 5 follows when pelk tries to
    // create the default file under that name.
    EXPECT_EQ(t.ExitCode(), 5);
    EXPECT_TRUE(t.WaitForText("Runtime error 5")) << t.ScreenText();
    EXPECT_EQ(t.Row(3), "Loading configuration....Not found!");
    EXPECT_EQ(t.SettingsAfter(), t.SettingsBefore());
}

TEST_F(PelkTerminal, ANumberThatIsNotANumberStopsWith106) {
    WriteFile(dir / "PELK.CFG", "2\r\n19200baud\r\n901120\r\n120");
    PelkWindow t(dir.path(), Sized(80, 25));
    EXPECT_EQ(t.ExitCode(), 106);
    EXPECT_TRUE(t.WaitForText("Runtime error 106")) << t.ScreenText();
    // An unreadable number stops pelk with 106 and leaves the file byte for byte as it was,
    // without replacing it with defaults.
    EXPECT_EQ(ReadFile(dir / "PELK.CFG"), "2\r\n19200baud\r\n901120\r\n120");
}

TEST(PelkWithoutTerminal, SaysItNeedsOneAndEndsWith1) {
    ScratchDir dir;
    testsupport::RunOptions options;
    options.workDir = dir.path();
    options.input = "e";
    // Run gives pelk captured input instead of a terminal, and the extra arguments change nothing.
    const auto r = testsupport::Run({testsupport::BinPath("pelk"), "ignored", "args"}, options);
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(r.out, "");
    ASSERT_FALSE(r.err.empty());
    // The first line end is the last byte, so stderr holds exactly one line, ended by a line end.
    EXPECT_EQ(r.err.find('\n'), r.err.size() - 1) << "one line: " << r.err;
    EXPECT_NE(r.err.find("terminal"), std::string::npos) << r.err;
    // No PELK.CFG means pelk stopped before loading any settings.
    EXPECT_FALSE(fs::exists(dir / "PELK.CFG")) << "nothing was done";
}

}  // namespace

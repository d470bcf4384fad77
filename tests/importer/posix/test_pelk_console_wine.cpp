// pelk.exe, the Windows build, under Wine in an 80 x 25 terminal: its
// console screens through the main menu judged against this host's pelk
// given the same keys (glyphs and cursor), a blinking attribute, and its end
// by the menu and by Ctrl-C with the last screen left. (The terminal's own
// settings are Wine's console's to put back, after the program has ended;
// the console as the program found it is the Windows tests' to check.)
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>

#include "tests/support/posix/tmux_session.h"
#include "tests/support/posix/wine.h"
#include "tests/support/test_support.h"

namespace {

namespace fs = std::filesystem;
using testsupport::ProgramInTmux;
using testsupport::ScratchDir;

class WinePelkConsole : public ::testing::Test {
protected:
    void SetUp() override {
        if (testsupport::WindowsBinDir().empty()) GTEST_SKIP() << "no Windows build named (KOA_WINDOWS_BIN_DIR)";
        if (!testsupport::TmuxInstalled()) GTEST_SKIP() << "tmux is not installed";
        ASSERT_TRUE(fs::exists(exe)) << exe;
        fs::create_directories(dir / "windows");
        fs::create_directories(dir / "linux");
    }
    // pelk.exe under Wine, and this host's pelk, each in a folder of its own
    // without a PELK.CFG, in 80 x 25 terminals.
    std::unique_ptr<ProgramInTmux> Windows() const {
        return std::make_unique<ProgramInTmux>(testsupport::UnderWine(exe, ""), testsupport::NotesIn(dir.path(), "windows."),
                                               testsupport::TerminalIn(dir / "windows"));
    }
    std::unique_ptr<ProgramInTmux> Linux() const {
        return std::make_unique<ProgramInTmux>(testsupport::Quoted(testsupport::BinPath("pelk")),
                                               testsupport::NotesIn(dir.path(), "linux."), testsupport::TerminalIn(dir / "linux"));
    }
    static std::string Cursor(const ProgramInTmux& program) {
        return program.Command({"display-message", "-p", "#{cursor_x},#{cursor_y}"}).out;
    }
    // Both show `text`, and then (each terminal may still be drawing) the
    // same screen with the cursor in the same place.
    static void ExpectSameScreen(const ProgramInTmux& windows, const ProgramInTmux& linux, const std::string& text) {
        ASSERT_TRUE(windows.WaitForText(text, std::chrono::seconds(30))) << windows.ScreenText();
        ASSERT_TRUE(linux.WaitForText(text)) << linux.ScreenText();
        windows.WaitFor([&] { return windows.Screen() == linux.Screen() && Cursor(windows) == Cursor(linux); });
        EXPECT_EQ(windows.Screen(), linux.Screen()) << windows.ScreenText();
        EXPECT_EQ(Cursor(windows), Cursor(linux));
    }

    const std::string exe = testsupport::WindowsProgram("pelk");
    ScratchDir dir;
};

TEST_F(WinePelkConsole, TheMainMenuAndItsExitAreThisHostsScreens) {
    const auto windows = Windows();
    const auto linux = Linux();
    ExpectSameScreen(*windows, *linux, "Press any key to continue..");
    EXPECT_EQ(testsupport::ReadFile(dir / "windows" / "PELK.CFG"), testsupport::ReadFile(dir / "linux" / "PELK.CFG"));
    for (const auto* program : {windows.get(), linux.get()}) program->SendKeys("x");
    ExpectSameScreen(*windows, *linux, "<E>xit the program.");
    for (const auto* program : {windows.get(), linux.get()}) program->SendKeys("c");
    ExpectSameScreen(*windows, *linux, "Configured as Shown");
    // Saved, " Settings Saved!" blinks; a console cannot blink and shows the
    // attribute's blink bit as a bright background, as the PC does with
    // blinking off.
    for (const auto* program : {windows.get(), linux.get()}) program->SendKeys("k");
    ExpectSameScreen(*windows, *linux, "Settings Saved!");
    EXPECT_NE(windows->RowWithColours(21).find("\x1b[100m Settings Saved!"), std::string::npos)
        << windows->RowWithColours(21);
    for (const auto* program : {windows.get(), linux.get()}) program->SendKeys("Enter");
    ExpectSameScreen(*windows, *linux, "<E>xit the program.");
    for (const auto* program : {windows.get(), linux.get()}) program->SendKeys("e");
    ASSERT_EQ(windows->ExitCode(std::chrono::seconds(30)), 0) << windows->ScreenText();
    ASSERT_EQ(linux->ExitCode(), 0) << linux->ScreenText();
    // The exit screen stays, as the console's own text.
    const auto exitScreenShown = [&] {
        for (int row = 1; row <= 6; ++row) {
            if (windows->Row(row) != linux->Row(row)) return false;
        }
        return true;
    };
    EXPECT_TRUE(windows->WaitFor(exitScreenShown)) << windows->ScreenText() << "\n" << linux->ScreenText();
    EXPECT_EQ(linux->Row(6), "Have a nice day..!");
}

// Ctrl-C in the main menu: "^C" where the cursor stood, and the end with 255.
TEST_F(WinePelkConsole, CtrlCEndsItWithTheConsolePutBack) {
    const auto windows = Windows();
    ASSERT_TRUE(windows->WaitForText("Press any key to continue..", std::chrono::seconds(30))) << windows->ScreenText();
    windows->SendKeys("x");
    ASSERT_TRUE(windows->WaitForText("<E>xit the program.")) << windows->ScreenText();
    windows->SendKeys("C-c");
    EXPECT_EQ(windows->ExitCode(std::chrono::seconds(30)), 255) << windows->ScreenText();
    EXPECT_TRUE(windows->WaitForText("^C")) << windows->ScreenText();
}

}  // namespace

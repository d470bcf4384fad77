// The configuration menu end to end: PELK in a real terminal (a private tmux
// server, 80 x 25, UTF-8), driven by keys as a user types them.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "tests/importer/posix/support_pelk_window.h"
#include "tests/support/test_support.h"
#include "tests/support/posix/tmux_session.h"
#include "tests/tools/posix/test_amigasend_child.h"

namespace fs = std::filesystem;
using testsupport::ReadFile;
using testsupport::ScratchDir;
using testsupport::WriteFile;

namespace {

// PELK.CFG as SetUp writes it: four lines joined by CRLF with no ending newline, COM port 2, speed
// 19200, size 901120, then 120; tests compare the file with it byte for byte to show that nothing
// was saved.
const std::string kDefaults = "2\r\n19200\r\n901120\r\n120";
// The main menu's last line; waiting for it on row 19 shows that the menu is fully drawn and ready
// for keys.
const std::string kMainMenuLast = "   <E>xit the program.";
const std::string kSettingsTitle = " PELK is currently Configured as Shown:";
const std::string kKeepRow = "   <K>eep these Settings and Save them to the Configuration File";

// Each test gets its own scratch folder holding the default PELK.CFG, and a PelkWindow started
// there runs PELK in that folder.
class ConfigMenuTerminal : public ::testing::Test {
protected:
    void SetUp() override {
        // The terminal runs under tmux, so without it there is nothing to drive and the test is
        // skipped rather than failed.
        if (!testsupport::TmuxInstalled()) GTEST_SKIP() << "tmux is not installed";
        WriteFile(dir.path() / "PELK.CFG", kDefaults);
    }
    ScratchDir dir;
};

// A speed chosen from the list is held in memory until K writes it; a second start in the same
// folder reads it back.
TEST_F(ConfigMenuTerminal, SpeedSavedWithKIsThereAtTheNextStart) {
    {
        PelkWindow run(dir.path());
        ASSERT_TRUE(run.WaitForRow(19, kMainMenuLast)) << run.ScreenText();
        run.SendKeys("C");
        ASSERT_TRUE(run.WaitForRow(11, kSettingsTitle)) << run.ScreenText();
        EXPECT_EQ(run.Row(13), "   <C>om Port: 2");
        EXPECT_EQ(run.Row(15), "   <B>aud Rate: 19200");
        EXPECT_EQ(run.Row(17), "   <T>ype of incoming File: ADF");
        EXPECT_EQ(run.Row(19), "   <S>ize of ADF File: 901120 byte(s)");
        EXPECT_EQ(run.Row(21), kKeepRow);
        EXPECT_EQ(run.Row(23), " Select a setting from the menu to change it, Press <Enter> to use these");
        EXPECT_EQ(run.Row(24), " settings and return to the Main Menu.");

        run.SendKeys("B");
        ASSERT_TRUE(run.WaitForText("Select a Baud rate:")) << run.ScreenText();
        EXPECT_EQ(run.Row(13), " <1> 300");
        EXPECT_EQ(run.Row(19), " <7> 38400");
        // Key 7 picks the seventh rate, 38400, and returns to the settings screen; the file check
        // below shows that choosing alone saves nothing.
        run.SendKeys("7");
        ASSERT_TRUE(run.WaitForRow(15, "   <B>aud Rate: 38400")) << run.ScreenText();
        EXPECT_EQ(ReadFile(dir.path() / "PELK.CFG"), kDefaults) << "nothing saved before K";

        // K writes the file in the same CRLF form, with only the speed line changed.
        run.SendKeys("K");
        ASSERT_TRUE(run.WaitForRow(21, "    Settings Saved!")) << run.ScreenText();
        // The notice blinks; the text below it does not.
        EXPECT_NE(run.RowWithColours(21).find("\x1b[5m"), std::string::npos) << run.RowWithColours(21);
        // "\x1b[5m" is the blink attribute in tmux's coloured capture, so its absence on row 23
        // means the blink stops with the notice.
        EXPECT_EQ(run.RowWithColours(23).find("\x1b[5m"), std::string::npos) << run.RowWithColours(23);
        EXPECT_EQ(ReadFile(dir.path() / "PELK.CFG"), "2\r\n38400\r\n901120\r\n120");

        run.SendKeys("Enter");
        ASSERT_TRUE(run.WaitForRow(19, kMainMenuLast)) << run.ScreenText();
        run.SendKeys("E");
        EXPECT_EQ(run.ExitCode(), 0);
    }
    {
        // Second run, same folder: lowercase c opens the same screen as C did, and the K row shows
        // its plain text again.
        PelkWindow run(dir.path());
        ASSERT_TRUE(run.WaitForRow(19, kMainMenuLast)) << run.ScreenText();
        run.SendKeys("c");
        ASSERT_TRUE(run.WaitForRow(11, kSettingsTitle)) << run.ScreenText();
        EXPECT_EQ(run.Row(15), "   <B>aud Rate: 38400");
        EXPECT_EQ(run.Row(21), kKeepRow);
        run.SendKeys("Enter");
        ASSERT_TRUE(run.WaitForRow(19, kMainMenuLast)) << run.ScreenText();
        run.SendKeys("e");
        EXPECT_EQ(run.ExitCode(), 0);
    }
    // The second run left with Enter and no K, so the file still holds what the first run saved.
    EXPECT_EQ(ReadFile(dir.path() / "PELK.CFG"), "2\r\n38400\r\n901120\r\n120");
}

// A file named ~TEMP.DAT already in the folder must come through the size entry untouched, and a
// size typed without K is gone at the next start.
TEST_F(ConfigMenuTerminal, SizeEntryLeavesTempDatAloneAndAChangeWithoutKIsNotKept) {
    WriteFile(dir.path() / "~TEMP.DAT", "the user's own file");
    {
        PelkWindow run(dir.path());
        ASSERT_TRUE(run.WaitForRow(19, kMainMenuLast)) << run.ScreenText();
        run.SendKeys("C");
        ASSERT_TRUE(run.WaitForRow(11, kSettingsTitle)) << run.ScreenText();
        run.SendKeys("S");
        ASSERT_TRUE(run.WaitForRow(14, " Size in byte(s):")) << run.ScreenText();
        // A letter first starts again; a letter later is ignored; Backspace
        // takes the last digit back.
        run.SendKeys("x");
        // Each word is one key. Traced: x clears, 1 and 2 give "12", q is ignored, 3 gives "123",
        // BSpace gives "12", 4 gives "124".
        run.SendKeys("1 2 q 3 BSpace 4");
        ASSERT_TRUE(run.WaitForRow(14, " Size in byte(s): 124")) << run.ScreenText();
        run.SendKeys("Enter");
        ASSERT_TRUE(run.WaitForRow(19, "   <S>ize of ADF File: 124 byte(s)")) << run.ScreenText();
        run.SendKeys("Enter");
        ASSERT_TRUE(run.WaitForRow(19, kMainMenuLast)) << run.ScreenText();
        run.SendKeys("E");
        EXPECT_EQ(run.ExitCode(), 0);
    }
    EXPECT_EQ(ReadFile(dir.path() / "~TEMP.DAT"), "the user's own file");
    // Left with Enter and no K, so PELK.CFG still holds the defaults.
    EXPECT_EQ(ReadFile(dir.path() / "PELK.CFG"), kDefaults);
    {
        PelkWindow run(dir.path());
        ASSERT_TRUE(run.WaitForRow(19, kMainMenuLast)) << run.ScreenText();
        run.SendKeys("C");
        ASSERT_TRUE(run.WaitForRow(11, kSettingsTitle)) << run.ScreenText();
        // The new start shows the size from the file, not the 124 typed before.
        EXPECT_EQ(run.Row(19), "   <S>ize of ADF File: 901120 byte(s)");
        run.SendKeys("Enter");
        ASSERT_TRUE(run.WaitForRow(19, kMainMenuLast)) << run.ScreenText();
        run.SendKeys("E");
        EXPECT_EQ(run.ExitCode(), 0);
    }
}

// A save that cannot write a byte (a file-size limit of 0, as a full disk)
// ends in the fatal-error stop with 101; PELK.CFG keeps the user's values and
// nothing else is left in the folder.
TEST_F(ConfigMenuTerminal, ASaveThatCannotBeWrittenKeepsTheFile) {
    // LF line ends and a final newline, unlike the CRLF a save writes, so any rewrite of the file
    // would show in the comparison below.
    const std::string mine = "1\n38400\n4711\n913\n";
    WriteFile(dir.path() / "PELK.CFG", mine);
    PelkWindowOptions options;
    options.fileSizeLimit = "0";
    PelkWindow run(dir.path(), options);
    ASSERT_TRUE(run.WaitForRow(19, kMainMenuLast)) << run.ScreenText();
    run.SendKeys("C");
    ASSERT_TRUE(run.WaitForRow(11, kSettingsTitle)) << run.ScreenText();
    EXPECT_EQ(run.Row(13), "   <C>om Port: 1");
    EXPECT_EQ(run.Row(15), "   <B>aud Rate: 38400");
    run.SendKeys("K");
    // ExitCode waits for the program to end; the screen is printed if the code is not 101.
    EXPECT_EQ(run.ExitCode(), 101) << run.ScreenText();
    EXPECT_TRUE(run.WaitForText("Runtime error 101")) << run.ScreenText();
    EXPECT_TRUE(run.TerminalRestored());
    EXPECT_EQ(ReadFile(dir.path() / "PELK.CFG"), mine);
    // Only PELK.CFG may remain, apart from dot-names that do not contain "PELK.CFG"; any other
    // entry fails and is named.
    for (const auto& entry : fs::directory_iterator(dir.path())) {
        const std::string name = entry.path().filename().string();
        EXPECT_TRUE(name == "PELK.CFG" || (name.rfind(".", 0) == 0 && name.find("PELK.CFG") == std::string::npos))
            << "left behind: " << name;
    }
}

// Speed and size changed without K are still the ones the next transfer in the same run uses.
TEST_F(ConfigMenuTerminal, ChangeWithoutKIsWhatTheNextTransferUses) {
    // The simulated Amiga on COM2 sends 4096 bytes; the file says 19200 and
    // 901120.
    testsupport::SenderProcess sender({"--count", "4096", "--link", (dir.path() / "com2").string()});
    // The sender's first line is awaited so that it is running before PELK starts.
    ASSERT_FALSE(sender.ReadLine().empty());
    PelkWindowOptions options;
    // PELK_COM2 points COM2, the port in kDefaults, at the sender's link.
    options.environment["PELK_COM2"] = (dir.path() / "com2").string();
    PelkWindow run(dir.path(), options);
    ASSERT_TRUE(run.WaitForRow(19, kMainMenuLast)) << run.ScreenText();
    run.SendKeys("C");
    ASSERT_TRUE(run.WaitForRow(11, kSettingsTitle)) << run.ScreenText();
    run.SendKeys("B");
    ASSERT_TRUE(run.WaitForText("Select a Baud rate:")) << run.ScreenText();
    run.SendKeys("7");
    ASSERT_TRUE(run.WaitForRow(15, "   <B>aud Rate: 38400")) << run.ScreenText();
    run.SendKeys("S");
    ASSERT_TRUE(run.WaitForRow(14, " Size in byte(s):")) << run.ScreenText();
    // 4096, the sender's count, replaces 901120 as the size to receive.
    run.SendKeys("4 0 9 6 Enter");
    ASSERT_TRUE(run.WaitForRow(19, "   <S>ize of ADF File: 4096 byte(s)")) << run.ScreenText();
    run.SendKeys("Enter");
    ASSERT_TRUE(run.WaitForRow(19, kMainMenuLast)) << run.ScreenText();

    run.SendKeys("I");
    ASSERT_TRUE(run.WaitForText("Enter filename to save")) << run.ScreenText();
    run.SendKeys("SMALL.ADF Enter");
    // The line is set to the speed chosen, and exactly the size typed is taken.
    EXPECT_EQ(sender.WaitForLine("ready"), "ready 38400 8N1");
    ASSERT_TRUE(run.WaitForText("Status: Transfer Complete....")) << run.ScreenText();
    EXPECT_NE(run.ScreenText().find("Bytes received: 4096 out of 4096 Bytes"), std::string::npos) << run.ScreenText();
    EXPECT_EQ(fs::file_size(dir.path() / "SMALL.ADF"), 4096u);
    // x leaves the finished transfer screen for the main menu.
    run.SendKeys("x");
    ASSERT_TRUE(run.WaitForRow(19, kMainMenuLast)) << run.ScreenText();
    run.SendKeys("E");
    EXPECT_EQ(run.ExitCode(), 0);
    // The transfer used the values held in memory; the file still holds the defaults.
    EXPECT_EQ(ReadFile(dir.path() / "PELK.CFG"), kDefaults);
}

}  // namespace

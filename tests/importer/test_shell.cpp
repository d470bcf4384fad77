// PELK's shell: the banner, the main menu and its keys, the quick-help, exit
// and error screens, each against the screen model position by position.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "importer/settings.h"
#include "importer/banner.h"
#include "importer/shell.h"
#include "importer/transfer_file.h"
#include "platform/exit_hooks.h"
#include "platform/line_input.h"
#include "platform/screen_model.h"
#include "tests/importer/support_pelk.h"

using namespace pelk;

namespace {

using ShellTest = PelkScreenTest;

std::string Boxed(const std::string& inside) { return "    \xBA" + inside + "\xBA"; }

// The banner's inside: the text with half of the blanks to 68 on the left,
// the odd one on the right.
std::string CentredIn68(const std::string& text) {
    const std::size_t left = (68 - text.size()) / 2;
    return std::string(left, ' ') + text + std::string(68 - left - text.size(), ' ');
}

TEST_F(ShellTest, BannerBytesAndCentring) {
    console.SetCursor(30, 20);
    console.WriteText("kept");
    console.SetCursor(1, 1);
    console.WriteText("row one stays");
    DrawBanner(console);
    EXPECT_EQ(console.CursorColumn(), 1);
    EXPECT_EQ(console.CursorRow(), 9);
    EXPECT_EQ(Row(1), "row one stays") << "the banner does not clear the screen";
    EXPECT_EQ(Row(20), std::string(29, ' ') + "kept");
    EXPECT_EQ(Row(2), "");
    EXPECT_EQ(screen.RowText(3), "    \xC9" + std::string(68, '\xCD') + "\xBB" + std::string(6, ' '));
    EXPECT_EQ(Row(4), Boxed(std::string(28, ' ') + "PELK for DOS" + std::string(28, ' ')));
    EXPECT_EQ(Row(5), Boxed(std::string(22, ' ') + "Version 2.1  - 05/02/99" + std::string(23, ' ')));
    EXPECT_EQ(Row(8), "    \xC8" + std::string(68, '\xCD') + "\xBC");
    // The two copyright lines: our own wording, centred the same way, naming
    // no person.
    for (const int row : {6, 7}) {
        const std::string line = Row(row);
        ASSERT_EQ(line.size(), 74u);
        const std::string inside = line.substr(5, 68);
        const auto first = inside.find_first_not_of(' ');
        const auto last = inside.find_last_not_of(' ');
        const std::string text = inside.substr(first, last - first + 1);
        EXPECT_EQ(line, Boxed(CentredIn68(text))) << "row " << row;
        EXPECT_NE(text.find("the PELK developers"), std::string::npos) << text;
    }
}

void ExpectMainMenu(const platform::ScreenModel& s) {
    EXPECT_EQ(s.RowTextTrimmed(1), "");
    EXPECT_EQ(s.RowTextTrimmed(2), "");
    for (int i = 0; i < 6; ++i) EXPECT_EQ(s.RowTextTrimmed(3 + i), BannerLines()[i]);
    EXPECT_EQ(s.RowTextTrimmed(9), "");
    EXPECT_EQ(s.RowTextTrimmed(10), "");
    EXPECT_EQ(s.RowTextTrimmed(11), " Please select from the menu:");
    EXPECT_EQ(s.RowTextTrimmed(12), "");
    EXPECT_EQ(s.RowTextTrimmed(13), "   <C>onfigure serial port, size of ADF File, etc.");
    EXPECT_EQ(s.RowTextTrimmed(14), "");
    EXPECT_EQ(s.RowTextTrimmed(15), "   <I>mport an ADF file or ROM from your Amiga to this PC.");
    EXPECT_EQ(s.RowTextTrimmed(16), "");
    EXPECT_EQ(s.RowTextTrimmed(17), "   <Q>uick help and information about this program.");
    EXPECT_EQ(s.RowTextTrimmed(18), "");
    EXPECT_EQ(s.RowTextTrimmed(19), "   <E>xit the program.");
    for (int r = 20; r <= 25; ++r) EXPECT_EQ(s.RowTextTrimmed(r), "") << "row " << r;
    EXPECT_EQ(s.CursorColumn(), 1);
    EXPECT_EQ(s.CursorRow(), 25);
}

TEST_F(ShellTest, MainMenuScreenAndResetOfTheSharedState) {
    console.WriteText("old screen");
    state.actionStatus = pelk::ActionStatus::Just_Saved;
    state.outputFileName = "OLD.ADF";
    keys.Add({'x'});
    MainMenuPass(console, Ports(), state);
    ASSERT_EQ(screensAtReads.size(), 1u);
    ExpectMainMenu(screensAtReads[0]);
    EXPECT_EQ(state.actionStatus, pelk::ActionStatus::OK);
    EXPECT_EQ(state.outputFileName, "");
}

TEST_F(ShellTest, KeysThatAreNoChoiceOnlyRedrawTheMenu) {
    // Enter, Esc, a two-code key's codes, Ctrl-C typed as code 3, other
    // letters: each is one pass that reads one key and does nothing else.
    const int nothing[] = {13, 27, 0, 72, 3, 'x', 'K', ' ', 0x84};
    for (const int k : nothing) keys.Add({k});
    keys.Add({'e'});
    EXPECT_EQ(ExitCodeOf([&] { MainMenu(console, Ports(), state); }), 0);
    ASSERT_EQ(screensAtReads.size(), std::size(nothing) + 1);
    for (const auto& shot : screensAtReads) ExpectMainMenu(shot);
}

TEST_F(ShellTest, QuickHelpInEitherCaseAndBack) {
    keys.Add({'q', 'z', 'Q', 13, 'E'});
    EXPECT_EQ(ExitCodeOf([&] { MainMenu(console, Ports(), state); }), 0);
    ASSERT_EQ(screensAtReads.size(), 5u);
    ExpectMainMenu(screensAtReads[0]);
    EXPECT_EQ(RowAtRead(1, 25), "Press any key to continue....");
    ExpectMainMenu(screensAtReads[2]);
    EXPECT_EQ(RowAtRead(3, 25), "Press any key to continue....");
    ExpectMainMenu(screensAtReads[4]);
}

TEST_F(ShellTest, QuickHelpRowsScrollAndWraps) {
    keys.Add({'x'});
    QuickHelp(console);
    ASSERT_EQ(screensAtReads.size(), 1u);
    const platform::ScreenModel& s = screensAtReads[0];
    // 26 rows of text: the final line break scrolled "Quick Help and
    // Information:" off the top.
    const std::vector<std::string> rows = {
        "PELK 2.1 was written to improve upon the earlier PELK program, whose",
        "authors are the PELK developers as well.",
        "This aim of this program is to help transfer disk images or ROMs from your",
        "Amiga(TM) to your PC via a null modem serial link, just like the original PELK!",
        "Please read PELK.DOC for detailed instructions and information.",
        "The serial port access of this program is done with the interrupt-driven serial",
        "port kit written by the PELK developers; many thanks to them for sharing it.",
        "",
        "DISCLAIMER:",
        "The programmer of this program makes no warranties either express or implied as",
        "to the quality, performance, fitness or suitability of this program for any",
        "persons or purposes.",
        "This program is supplied \"as is\".",
        "In no event will the programmer of this program be liable for direct, indirect,",
        "incidental or consequential damages resulting from the use of, or any defects",
        "in this program, even if the programmer has been advised of the possibilities of",
        "such damages.",
        "By using this program you are agreeing with this Disclaimer.",
        "If you disagree with this Disclaimer, do not use this program.",
        "",
        "NOTE: If you transfer copyrighted software or ROMs, you must not distribute the",
        "      resulting files since that would be a violation of copyright law.",
        "      Please read the license that came with your software for details.",
        "",
        "Press any key to continue....",
    };
    for (int r = 1; r <= 25; ++r) EXPECT_EQ(s.RowTextTrimmed(r), rows[static_cast<std::size_t>(r - 1)]) << "row " << r;
    // Rows filled to column 80 end in the blank that the wrap fell on.
    EXPECT_EQ(s.RowText(10).back(), ' ');
    EXPECT_EQ(s.RowText(21), rows[20] + " ");
    EXPECT_EQ(s.CursorColumn(), 30);
    EXPECT_EQ(s.CursorRow(), 25);
}

TEST_F(ShellTest, ExitScreenEndsWithCodeZeroAndStaysOnScreen) {
    bool cleanedUp = false;
    platform::RegisterExitHook([&] { cleanedUp = true; });
    console.WriteText("old");
    EXPECT_EQ(ExitCodeOf([&] { RunChoice(console, Ports(), state, 'E'); }), 0);
    EXPECT_TRUE(cleanedUp);
    EXPECT_EQ(Row(1), "Thank you for using PELK 2.1;");
    EXPECT_NE(Row(2).find("the PELK developers"), std::string::npos) << Row(2);
    EXPECT_EQ(Row(3), "Make sure you have read the Disclaimer available by presing <Q>");
    EXPECT_EQ(Row(4), "from the Main Menu.");
    EXPECT_EQ(Row(5), "(Just covering myself :-))");
    EXPECT_EQ(Row(6), "Have a nice day..!");
    for (int r = 7; r <= 25; ++r) EXPECT_EQ(Row(r), "") << "row " << r;
    EXPECT_EQ(console.CursorColumn(), 1);
    EXPECT_EQ(console.CursorRow(), 8);
    EXPECT_EQ(keys.ReadsDone(), 0);
}

TEST_F(ShellTest, RunChoiceDoesNothingForOtherKeys) {
    console.WriteText("unchanged");
    const auto before = screen.Generation();
    // RunChoice takes the upper-cased key: lower-case letters are no choice.
    for (const int k : {int{'e'}, int{'q'}, int{'c'}, int{'i'}, 13, 27, 0, int{'X'}, int{'1'}}) RunChoice(console, Ports(), state, k);
    EXPECT_EQ(screen.Generation(), before);
    EXPECT_EQ(keys.ReadsDone(), 0);
}

// The error screen goes on behind the transfer screen's opening message on
// row 14, wherever the name made it end.
TEST_F(ShellTest, ErrorScreenStandsBehindTheOpeningMessage) {
    for (const std::string name : {"ABCDEFGH.ADF", "A"}) {
        SCOPED_TRACE(name);
        screen = platform::ScreenModel();  // a blank console again
        screensAtReads.clear();
        console.SetCursor(1, 14);
        console.WriteText("Opening \"" + name + "\" For Output....");
        const int column = console.CursorColumn();
        ASSERT_EQ(column, static_cast<int>(name.size()) + 26);
        keys.Add({'x'});
        FileError(console, column);
        ASSERT_EQ(screensAtReads.size(), 1u);
        const platform::ScreenModel& s = screensAtReads[0];
        EXPECT_EQ(s.RowTextTrimmed(14), "Opening \"" + name + "\" For Output....Error occured!");
        EXPECT_EQ(s.At(column, 14).code, 'E');
        EXPECT_EQ(s.RowTextTrimmed(15), "");
        EXPECT_EQ(s.RowTextTrimmed(16), "ERROR: Invalid drive or file name.");
        EXPECT_EQ(s.RowTextTrimmed(17), "       Please make sure that you have not entered an invalid drive name,");
        EXPECT_EQ(s.RowTextTrimmed(18), "       or a file name that is not valid under DOS.");
        EXPECT_EQ(s.RowTextTrimmed(19), "");
        EXPECT_EQ(s.RowTextTrimmed(20), "Press any key to continue....");
        EXPECT_EQ(s.CursorColumn(), 1);
        EXPECT_EQ(s.CursorRow(), 21);
        EXPECT_EQ(keys.CodesLeft(), 0u);
    }
}

// Any key leaves the error screen; a cursor or function key leaves nothing
// behind for the name that is asked for next.
TEST_F(ShellTest, ErrorScreenTakesAWholeKeyAndTheNextNameIsClean) {
    const std::vector<std::vector<int>> answers = {{'x'}, {13}, {27}, {0, 72}, {0, 59}, {0, 83}, {0, 134}};
    for (const auto& answer : answers) {
        SCOPED_TRACE(answer.back());
        screen = platform::ScreenModel();  // a blank console again
        for (const int code : answer) keys.Add({code});
        keys.AddText("AB");
        keys.Add({13});
        FileError(console, 27);
        EXPECT_EQ(Row(20), "Press any key to continue....");
        EXPECT_EQ(platform::ReadLine(console), "AB");
        EXPECT_EQ(keys.CodesLeft(), 0u);
    }
}

}  // namespace

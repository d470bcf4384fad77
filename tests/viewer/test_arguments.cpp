// The command line: argument text, pause switch, listing suffix, volume
// path, the help request and the help screen.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/command_tail.h"
#include "tests/viewer/recording_console.h"
#include "viewer/arguments.h"

using namespace zol;

namespace {

TEST(Arguments, StartupStateFromTheCommandTail) {
    struct Case {
        std::string tail;
        bool pause;
        ListingMode mode;
        std::string volumePath;
    };
    const std::vector<Case> cases = {
        {"", false, ListingMode::DirMerge, ""},
        {"   ", false, ListingMode::DirMerge, ""},
        {".", false, ListingMode::ShowAll, ""},
        {"#", false, ListingMode::ExistingOnly, ""},
        {"c:\\koa\\temp#", false, ListingMode::ExistingOnly, "C:\\KOA\\TEMP\\"},
        {"C:\\KOA\\TEMP.", false, ListingMode::ShowAll, "C:\\KOA\\TEMP\\"},
        {"C:\\KOA\\TEMP\\", false, ListingMode::DirMerge, "C:\\KOA\\TEMP\\\\"},
        {"/p", true, ListingMode::DirMerge, ""},
        {"/P C:\\KOA\\TEMP", true, ListingMode::DirMerge, ""},
        {"C:\\KOA\\TEMP# /P", true, ListingMode::ExistingOnly, "C:\\KOA\\TEMP\\"},
        {"C:\\KOA\\TEMP /P junk", true, ListingMode::DirMerge, "C:\\KOA\\TEMP\\"},
        // "/" also separates folders here: a "/P" that goes on with a name is a path.
        {"/home/me/pictures/vol#", false, ListingMode::ExistingOnly, "/HOME/ME/PICTURES/VOL\\"},
        {"/p/vol.", false, ListingMode::ShowAll, "/P/VOL\\"},
        {"/home/me/pictures/vol# /p", true, ListingMode::ExistingOnly, "/HOME/ME/PICTURES/VOL\\"},
        {"vol#/p", true, ListingMode::ExistingOnly, "VOL\\"},
        {"/p/vol /p", true, ListingMode::DirMerge, "/P/VOL\\"},
        // Without the switch nothing is trimmed: a trailing blank stays in the path.
        {"C:\\KOA\\TEMP ", false, ListingMode::DirMerge, "C:\\KOA\\TEMP \\"},
        {"  C:\\KOA\\TEMP", false, ListingMode::DirMerge, "C:\\KOA\\TEMP\\"},
        {"C:", false, ListingMode::DirMerge, "C:\\"},
        // The text ends before a carriage return.
        {"VOL#\rjunk /P", false, ListingMode::ExistingOnly, "VOL\\"},
        // Only a-z are upper-cased.
        {"gr\xFC\xDF" "e#", false, ListingMode::ExistingOnly, "GR\xFC\xDF" "E\\"},
        // "/?" with anything after it is a path.
        {"/? /P", true, ListingMode::DirMerge, "/?\\"},
        {"/? ", false, ListingMode::DirMerge, "/? \\"},
    };
    for (const auto& c : cases) {
        // The brackets make leading and trailing blanks visible in a failure message.
        SCOPED_TRACE("tail [" + c.tail + "]");
        const StartupState state = ParseArguments(c.tail);
        EXPECT_EQ(state.pauseEnabled, c.pause);
        EXPECT_EQ(state.listingMode, c.mode);
        EXPECT_EQ(state.volumePath, c.volumePath);
    }
}

TEST(Arguments, HelpOnlyForExactlySlashQuestionMark) {
    struct Case {
        const char* tail;
        bool help;
    };
    // Leading blanks and a final carriage return still count as help. A trailing blank, a
    // following word or a prefix each make the text something other than a help request.
    const Case cases[] = {
        {"/?", true}, {"  /?", true}, {"/?\r", true}, {"/? ", false}, {"/? /P", false}, {"x/?", false}, {"/", false},
    };
    // The check is made on prepared text, as the parser would see it.
    for (const auto& c : cases) EXPECT_EQ(IsHelpRequest(PrepareArgumentText(c.tail)), c.help) << "[" << c.tail << "]";
}

TEST(Arguments, CommandTailJoinsWordsWithOneBlank) {
    const char* none[] = {"zol"};
    const char* words[] = {"zol", "C:\\KOA\\TEMP ", "/p"};
    const char* empty[] = {"zol", "", "#"};
    // With only the program name, the tail is empty.
    EXPECT_EQ(platform::CommandTail(1, none), "");
    // Words are kept as given and joined by one blank, so the word's own trailing blank plus the
    // joining blank give two blanks.
    EXPECT_EQ(platform::CommandTail(3, words), "C:\\KOA\\TEMP  /p");
    // An empty word still takes its joining blank, which gives a leading blank.
    EXPECT_EQ(platform::CommandTail(3, empty), " #");
}

TEST(Arguments, HelpScreen) {
    zoltest::RecordingConsole console;
    ShowHelp(console);
    const auto lines = console.Texts();
    ASSERT_EQ(lines.size(), 18u);
    EXPECT_EQ(lines[0], "Directory Viewer for KOA-Virtual-Volumes.                  ZOL 0.81b");
    // Column 59, counted from 0, puts the version's last character at column 67.
    EXPECT_EQ(lines[0].find("ZOL 0.81b"), 59u);
    // Line 2: the copyright notice in the column of the name above, within 80 columns.
    EXPECT_EQ(lines[1].find_first_not_of(' '), 59u);
    EXPECT_NE(lines[1].find("the ZOL developers"), std::string::npos);
    EXPECT_LE(lines[1].size(), 80u);
    EXPECT_EQ(lines[2], "ZOL [drive:][path][.][#] [/P]");
    EXPECT_EQ(lines[4], "Example: ZOL c:\\koa\\temp");
    EXPECT_EQ(lines[11], "Example: ZOL c:\\koa\\temp#");
    EXPECT_EQ(lines[15], "Example: ZOL c:\\koa\\temp.");
    EXPECT_EQ(lines[17], "/P is equal to the DIR switch /P");
    // The message gives 1-based line numbers to match the screen.
    for (int empty : {3, 5, 8, 12, 16}) EXPECT_EQ(lines[empty], "") << "line " << empty + 1;
}

}  // namespace

// The DIR-merged listing against a stand-in interpreter (a shell script
// named by COMSPEC) that writes chosen bytes into the redirection target.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "tests/support/test_support.h"
#include "tests/viewer/index_builder.h"
#include "tests/viewer/recording_console.h"
#include "viewer/dir_listing.h"
#include "viewer/volume_index.h"

namespace fs = std::filesystem;
using namespace zol;
using platform::TextAttribute;
using testsupport::ReadFile;
using testsupport::WriteFile;

namespace {

const TextAttribute kNormal{7, 0}, kDarkGrey{8, 0}, kWhiteOnCyan{15, 3}, kCyan{3, 0};

// The stand-in interpreter. It records its arguments, then, by FAKE_MODE:
// "write" copies FAKE_OUTPUT into the file after "dir >", "delete" removes
// that file, "nothing" leaves it alone.
constexpr const char* kFakeInterpreter = R"(#!/bin/sh
printf '%s\n%s\n' "$1" "$2" > "$FAKE_LOG"
target=${2#dir >}
target=${target%% *}
target=$(printf '%s' "$target" | tr '\\' '/')
printf '%s\n' "$target" >> "$FAKE_LOG"
case "$FAKE_MODE" in
  write) cat "$FAKE_OUTPUT" > "$target" ;;
  delete) rm -f "$target" ;;
esac
exit 0
)";

class DirListing : public ::testing::Test {
protected:
    void SetUp() override {
        fs::create_directories(dir / "temp");
        WriteFile(dir / "fakecmd", kFakeInterpreter);
        fs::permissions(dir / "fakecmd", fs::perms::owner_all);
        testsupport::SetEnvironment("COMSPEC", (dir / "fakecmd").c_str());
        testsupport::SetEnvironment("TEMP", (dir / "temp").c_str());
        testsupport::SetEnvironment("FAKE_LOG", (dir / "log").c_str());
        testsupport::SetEnvironment("FAKE_OUTPUT", (dir / "output").c_str());
        testsupport::SetEnvironment("FAKE_MODE", "write");
    }
    void TearDown() override {
        for (const char* name : {"COMSPEC", "TEMP", "TMPDIR", "FAKE_LOG", "FAKE_OUTPUT", "FAKE_MODE"}) testsupport::UnsetEnvironment(name);
    }

    // Runs the listing; the fatal error's text, or "" after a listing.
    std::string List(const EntryTable& table, const std::string& volumePath = "VOL\\", bool pause = false) {
        StartupState state;
        state.volumePath = volumePath;
        state.pauseEnabled = pause;
        try {
            ListWithDir(state, table, console);
        } catch (const FatalError& error) {
            return error.text;
        }
        return "";
    }
    std::vector<std::string> Log() const {
        std::vector<std::string> lines;
        if (!fs::exists(dir / "log")) return lines;
        std::string text = ReadFile(dir / "log");
        for (std::size_t start = 0; start < text.size();) {
            const auto nl = text.find('\n', start);
            lines.push_back(text.substr(start, nl - start));
            start = nl + 1;
        }
        return lines;
    }
    bool TempFolderEmpty() const { return fs::is_empty(dir / "temp"); }

    testsupport::ScratchDir dir;
    zoltest::RecordingConsole console;
};

EntryTable MergeTable() {
    EntryTable table;
    const auto add = [&](char marker, const std::string& amiga, const std::string& dos) {
        table.rows.push_back(BuildEntryRow({marker, '1', 0}, amiga, dos));
    };
    add(' ', "Sound Effects", "SOUNDS");
    add('!', "Brief an J\x81rgen.txt", "LETTER01.TXT");
    add('!', "first", "DUP.TXT");
    add('!', "second", "DUP.TXT");
    add('!', "A very long Amiga name that goes on beyond thirty", "LONG.TXT");
    add('!', "plain", "-");
    add('!', "  padded  ", "NOEXT");
    add('#', "gone away", "GONE.TXT");
    table.rows.push_back("");  // a row the reader never filled
    return table;
}

TEST_F(DirListing, MergeRules) {
    struct Case {
        std::string dirLine;     // as written into the file, without its line end
        std::string shown;       // what stands on the listed line before an appended name
        TextAttribute lineColour;
        std::string appended;    // the Amiga name appended after three blanks ("" none)
        TextAttribute nameColour;
    };
    const std::string tail = "12-11-26   9:05a";
    const std::vector<Case> cases = {
        {" Volume in drive C has no label", " Volume in drive C has no label", kNormal, "", {}},
        {"", "", kNormal, "", {}},
        {".            <DIR>         " + tail, ".            <DIR>         " + tail, kNormal, "", {}},
        {"..           <DIR>         " + tail, "..           <DIR>         " + tail, kNormal, "", {}},
        {"SOUNDS       <DIR>         " + tail, "SOUNDS       <DIR>         " + tail, kNormal, "Sound Effects", kWhiteOnCyan},
        {"LETTER01 TXT         1,234 " + tail, "LETTER01 TXT         1,234 " + tail, kNormal, "Brief an J\x81rgen.txt", kCyan},
        {"letter01 txt         1,234 " + tail, "letter01 txt         1,234 " + tail, kNormal, "Brief an J\x81rgen.txt", kCyan},
        {"DUP      TXT            10 " + tail, "DUP      TXT            10 " + tail, kNormal, "first", kCyan},
        {"LONG     TXT            10 " + tail, "LONG     TXT            10 " + tail, kNormal, "A very long Amiga name that go", kCyan},
        {"-                       12 " + tail, "-                       12 " + tail, kNormal, "plain", kCyan},
        {"NOEXT                   12 " + tail, "NOEXT                   12 " + tail, kNormal, "padded", kCyan},
        {"#KOA     VFS            55 " + tail, "#KOA     VFS            55 " + tail + "   KOA Virtual File System", kDarkGrey, "", {}},
        {"GONE     TXT" , "GONE     TXT", kNormal, "", {}},                      // 12 characters: too short
        {"GONE     TXT ", "GONE     TXT ", kNormal, "gone away", kCyan},         // 13: names an entry (any row matches)
        {"LETTER01XTXT  1", "LETTER01XTXT  1", kNormal, "", {}},                 // character 9 not blank
        {"LETTER01 TXTX 1", "LETTER01 TXTX 1", kNormal, "", {}},                 // character 13 not blank
        {" LETTER01 TXT 1", " LETTER01 TXT 1", kNormal, "", {}},                 // character 1 blank
        {"        5 file(s)          1,289 bytes", "        5 file(s)          1,289 bytes", kNormal, "", {}},
        {"ESC\x1b[2J in a line", "ESC\x1b[2J in a line", kNormal, "", {}},
    };
    std::string output;
    for (const auto& c : cases) output += c.dirLine + "\r\n";
    output += "CR only\rLF\nstays inside\r\n";
    output += "last line\x1a" "after the end\r\nSOUNDS       <DIR>\r\n";
    WriteFile(dir / "output", output);

    ASSERT_EQ(List(MergeTable()), "");
    const std::size_t fixed = cases.size();
    ASSERT_EQ(console.lines.size(), fixed + 4);
    for (std::size_t i = 0; i < fixed; ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE("line " + std::to_string(i + 1) + ": " + c.dirLine);
        const auto& pieces = console.lines[i].pieces;
        if (c.appended.empty()) {
            EXPECT_EQ(console.lines[i].Text(), c.shown);
            if (!pieces.empty()) {
                ASSERT_EQ(pieces.size(), 1u);
                EXPECT_EQ(pieces[0].colour, c.lineColour);
            }
        } else {
            ASSERT_EQ(pieces.size(), 2u);
            EXPECT_EQ(pieces[0].text, c.shown + "   ");
            EXPECT_EQ(pieces[0].colour, c.lineColour);
            EXPECT_EQ(pieces[1].text, c.appended);
            EXPECT_EQ(pieces[1].colour, c.nameColour);
        }
    }
    // CR alone and LF alone end a line too; Ctrl-Z ends the file.
    EXPECT_EQ(console.lines[fixed].Text(), "CR only");
    EXPECT_EQ(console.lines[fixed + 1].Text(), "LF");
    EXPECT_EQ(console.lines[fixed + 2].Text(), "stays inside");
    EXPECT_EQ(console.lines[fixed + 3].Text(), "last line");
    EXPECT_TRUE(console.open.pieces.empty());
    EXPECT_EQ(console.Colour(), kNormal);
    EXPECT_TRUE(TempFolderEmpty());
}

// With the real interpreter and the index read for the DIR-merged listing
// (no sizes): an appended name's colour is what the entry's own DOS name finds in the folder, and
// never what DIR's line says of the entry it lists. Odd names: a folder with
// a generated short name, a file named like DIR's column, case variants of
// either kind first, links, a file named "-", an entry the index lacks.
TEST_F(DirListing, ColoursOfTheEntriesAsTheirNamesFindThem) {
    if (!fs::exists(testsupport::BinPath("koacmd"))) GTEST_SKIP() << "koacmd is not built";
    testsupport::SetEnvironment("COMSPEC", testsupport::BinPath("koacmd").c_str());
    const fs::path vol = dir / "VOL";
    fs::create_directories(vol / "SOUNDS");
    fs::create_directories(vol / "lower");                 // LOWER: found in another case
    fs::create_directories(vol / "long folder name");      // DIR shows LONGFO~1 <DIR>
    WriteFile(vol / "<DIR>", "x");                          // DIR shows _DIR_~1, a file
    fs::create_directories(vol / "FOO");                   // FOO: the exact name, a folder
    WriteFile(vol / "foo", "abc");                          // DIR shows FOO~1, a file
    WriteFile(vol / "Bar", "abcdefg");                      // BAR: the first in byte order, a file
    fs::create_directories(vol / "bar");                   // DIR shows BAR~1 <DIR>
    fs::create_symlink("SOUNDS", vol / "TODIR");           // a link to a folder: a folder
    fs::create_symlink("nowhere", vol / "DANGLE");         // a link to nothing: listed as a file, missing
    WriteFile(vol / "-", "dash");                           // a file that DIR shows as "-"
    WriteFile(vol / "EXTRA.TXT", "not in the index");
    WriteFile(vol / "#KOA.VFS", zoltest::IndexBytesOf({
        {"SOUNDS", "Sound Effects"}, {"LOWER", "Lower folder"}, {"LONGFO~1", "Generated folder"},
        {"_DIR_~1", "Generated file"}, {"FOO", "Foo folder"}, {"FOO~1", "Foo file"}, {"BAR", "Bar file"},
        {"BAR~1", "Bar folder"}, {"TODIR", "Link to folder"}, {"DANGLE", "Dangling"},
        {"SUBDIR", ""},  // no Amiga name of its own: its DOS field is "-", its marker a folder's
        {".", "Dot"},
    }));
    fs::create_directories(vol / "SUBDIR");

    StartupState state;
    state.volumePath = vol.string() + "\\";
    EntryTable table;
    try {
        ReadVolumeIndex(state, table);
        ListWithDir(state, table, console);
    } catch (const FatalError& error) {
        FAIL() << error.text;
    }
    ASSERT_EQ(table.entryCount(), 12u);

    struct Expected {
        std::string appended;
        TextAttribute colour;
    };
    const std::map<std::string, Expected> expected = {
        {"SOUNDS", {"Sound Effects", kWhiteOnCyan}},   {"LOWER", {"Lower folder", kWhiteOnCyan}},
        {"LONGFO~1", {"Generated folder", kCyan}},     {"_DIR_~1", {"Generated file", kCyan}},
        {"FOO", {"Foo folder", kWhiteOnCyan}},         {"FOO~1", {"Foo file", kCyan}},
        {"BAR", {"Bar file", kCyan}},                  {"BAR~1", {"Bar folder", kCyan}},
        {"TODIR", {"Link to folder", kWhiteOnCyan}},   {"DANGLE", {"Dangling", kCyan}},
        {"-", {"SUBDIR", kWhiteOnCyan}},               {".", {"Dot", kCyan}},
        {"..", {"", {}}},                              {"EXTRA.TXT", {"", {}}},
        {"SUBDIR", {"", {}}},                          {"#KOA.VFS", {"", {}}},
    };
    std::set<std::string> seen;
    for (const auto& line : console.lines) {
        const std::string text = line.Text();
        const std::string name = LineDosName(text.substr(0, line.pieces.empty() ? 0 : line.pieces[0].text.size()));
        if (name.empty()) continue;
        SCOPED_TRACE(text);
        const auto it = expected.find(name);
        ASSERT_NE(it, expected.end()) << name;
        seen.insert(name);
        if (it->second.appended.empty()) {
            EXPECT_EQ(line.pieces.size(), 1u);
            continue;
        }
        ASSERT_EQ(line.pieces.size(), 2u);
        EXPECT_EQ(line.pieces[1].text, it->second.appended);
        EXPECT_EQ(line.pieces[1].colour, it->second.colour);
    }
    EXPECT_EQ(seen.size(), expected.size());
    EXPECT_TRUE(TempFolderEmpty());
}

TEST_F(DirListing, CommandGivenToTheInterpreter) {
    WriteFile(dir / "output", "");
    struct Case {
        std::string volumePath;
        std::string directory;
    };
    for (const Case& c : {Case{"C:\\KOA\\TEMP\\", "C:\\KOA\\TEMP"}, Case{"", ""}, Case{"C:\\", "C:"}, Case{"X\\", "X"}}) {
        SCOPED_TRACE(c.volumePath);
        ASSERT_EQ(List(EntryTable{}, c.volumePath), "");
        const auto log = Log();
        ASSERT_EQ(log.size(), 3u);
        EXPECT_EQ(log[0], "/C");
        const std::string prefix = "dir >" + (dir / "temp").string() + "\\ZOL";
        ASSERT_EQ(log[1].substr(0, prefix.size()), prefix);
        EXPECT_EQ(log[1].substr(prefix.size() + 5), ".TMP " + c.directory + " /-p /-b /-w /-s");
        // The file DIR is to write exists, as an empty file of ours, when the interpreter runs.
        EXPECT_EQ(log[2].substr(0, (dir / "temp").string().size()), (dir / "temp").string());
        EXPECT_TRUE(TempFolderEmpty());
        EXPECT_TRUE(console.lines.empty());
    }
}

TEST(BuildDirCommand, WordsWithMoreThanNameCharactersAreQuoted) {
    struct Case {
        std::string temp;
        std::string directory;
        std::string command;
    };
    const std::vector<Case> cases = {
        // Every character that the interpreter would act on, in TEMP's
        // folder, in the volume's folder and in a parent folder.
        {"/T>X\\Z.TMP", "V", "dir >\"/T>X\\Z.TMP\" V /-p /-b /-w /-s"},
        {"/T>>X\\Z.TMP", "V", "dir >\"/T>>X\\Z.TMP\" V /-p /-b /-w /-s"},
        {"/T<X\\Z.TMP", "V", "dir >\"/T<X\\Z.TMP\" V /-p /-b /-w /-s"},
        {"/T|X\\Z.TMP", "V", "dir >\"/T|X\\Z.TMP\" V /-p /-b /-w /-s"},
        {"/T\tX\\Z.TMP", "V", "dir >\"/T\tX\\Z.TMP\" V /-p /-b /-w /-s"},
        {"T", "../GAMES>NOTES.TXT", "dir >T \"../GAMES>NOTES.TXT\" /-p /-b /-w /-s"},
        {"T", "VOL>>LOG", "dir >T \"VOL>>LOG\" /-p /-b /-w /-s"},
        {"T", "A>/VOL", "dir >T \"A>/VOL\" /-p /-b /-w /-s"},
        {"T", "A</VOL", "dir >T \"A</VOL\" /-p /-b /-w /-s"},
        {"T", "A|/VOL", "dir >T \"A|/VOL\" /-p /-b /-w /-s"},
        {"T", "A\t/VOL", "dir >T \"A\t/VOL\" /-p /-b /-w /-s"},
        {"T", "A&B;C,D=E%F^G*H?I", "dir >T \"A&B;C,D=E%F^G*H?I\" /-p /-b /-w /-s"},
        {"T", "\xE4RGER", "dir >T \"\xE4RGER\" /-p /-b /-w /-s"},
        {"T", "A\x1b" "B", "dir >T \"A\x1b" "B\" /-p /-b /-w /-s"},
        // A directory that starts with '/' could read as a switch; the word after '>' cannot.
        {"/TMP\\Z.TMP", "/P", "dir >/TMP\\Z.TMP \"/P\" /-p /-b /-w /-s"},
        {"T", "/HOME/ANN/VOL", "dir >T \"/HOME/ANN/VOL\" /-p /-b /-w /-s"},
        // Plain name characters go as they are.
        {"T", "C:\\KOA\\A_B-C~1.$$$", "dir >T C:\\KOA\\A_B-C~1.$$$ /-p /-b /-w /-s"},
        {"T", "X#@!+()[]{}'", "dir >T X#@!+()[]{}' /-p /-b /-w /-s"},
        {"C:\\TMP\\ZOL1.TMP", "C:\\KOA\\TEMP", "dir >C:\\TMP\\ZOL1.TMP C:\\KOA\\TEMP /-p /-b /-w /-s"},
        {"T", "", "dir >T  /-p /-b /-w /-s"},
        {"/my temp\\Z.TMP", "/HOME/AMIGA VOL", "dir >\"/my temp\\Z.TMP\" \"/HOME/AMIGA VOL\" /-p /-b /-w /-s"},
        // A blank at either end is part of the folder's name: quoted with it,
        // so that DIR lists that folder and not its namesake without the blank.
        {"T", "C:\\KOA\\TEMP ", "dir >T \"C:\\KOA\\TEMP \" /-p /-b /-w /-s"},
        {"T", "MY VOL ", "dir >T \"MY VOL \" /-p /-b /-w /-s"},
        {"T", "P/ ", "dir >T \"P/ \" /-p /-b /-w /-s"},
        {"T", "VOL  ", "dir >T \"VOL  \" /-p /-b /-w /-s"},
        {"T", " VOL", "dir >T \" VOL\" /-p /-b /-w /-s"},
        {"T", " ", "dir >T \" \" /-p /-b /-w /-s"},
    };
    for (const auto& c : cases) EXPECT_EQ(BuildDirCommand(c.temp, c.directory), c.command) << c.directory;
}

// A '"' would end the quotes: such a path is refused before anything is
// created and before the interpreter starts.
TEST_F(DirListing, PathsWithAQuoteAreRefused) {
    WriteFile(dir / "output", "x\r\n");
    fs::create_directories(dir / "t\"x");
    struct Case {
        const char* what;
        std::string volumePath;
        std::string temp;
    };
    const std::vector<Case> cases = {
        {"volume folder", "VOL\"X\\", (dir / "temp").string()},
        {"parent folder", "A\"\\VOL\\", (dir / "temp").string()},
        {"TEMP", "VOL\\", (dir / "t\"x").string()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove(dir / "log");
        testsupport::SetEnvironment("TEMP", c.temp.c_str());
        EXPECT_EQ(List(EntryTable{}, c.volumePath), "Path not found");
        EXPECT_FALSE(fs::exists(dir / "log")) << "the interpreter must not be started";
        EXPECT_TRUE(TempFolderEmpty());
        EXPECT_TRUE(fs::is_empty(dir / "t\"x"));
        EXPECT_TRUE(console.lines.empty());
    }
}

TEST_F(DirListing, TemporaryFolderWithoutTemp) {
    WriteFile(dir / "output", "one\r\n");
    testsupport::UnsetEnvironment("TEMP");
    fs::create_directories(dir / "tmpdir");
    testsupport::SetEnvironment("TMPDIR", (dir / "tmpdir").c_str());
    ASSERT_EQ(List(EntryTable{}), "");
    EXPECT_EQ(Log()[1].substr(0, 5 + (dir / "tmpdir").string().size()), "dir >" + (dir / "tmpdir").string());
    EXPECT_EQ(console.Texts(), std::vector<std::string>{"one"});
    EXPECT_TRUE(fs::is_empty(dir / "tmpdir"));
}

TEST_F(DirListing, CommandLengthLimit) {
    WriteFile(dir / "output", "listed\r\n");
    // "dir >" + TEMP + "\ZOLxxxxx.TMP" + " " + directory + " /-p /-b /-w /-s"
    const std::size_t fixed = 5 + (dir / "temp").string().size() + 13 + 1 + 16;
    ASSERT_LT(fixed, 124u);
    const std::string fits(124 - fixed, 'D');
    EXPECT_EQ(List(EntryTable{}, fits + "\\"), "");
    EXPECT_EQ(Log()[1].size(), 124u);
    fs::remove(dir / "log");
    EXPECT_EQ(List(EntryTable{}, fits + "D\\"), "Illegal function call");
    EXPECT_FALSE(fs::exists(dir / "log")) << "the interpreter must not be started";
    EXPECT_TRUE(TempFolderEmpty());
}

TEST_F(DirListing, FatalErrors) {
    struct Case {
        const char* what;
        std::string comspec;
        std::string temp;
        const char* mode;
        const char* fatal;
        bool interpreterRan;
    };
    const std::vector<Case> cases = {
        {"interpreter missing", (dir / "no-such-program").string(), (dir / "temp").string(), "write", "Illegal function call", false},
        {"interpreter not executable", (dir / "output").string(), (dir / "temp").string(), "write", "Illegal function call", false},
        {"TEMP folder missing", (dir / "fakecmd").string(), (dir / "no-such-folder").string(), "write", "Path not found", false},
        {"TEMP names a file", (dir / "fakecmd").string(), (dir / "output").string(), "write", "Path not found", false},
        {"DIR output gone", (dir / "fakecmd").string(), (dir / "temp").string(), "delete", "File not found", true},
    };
    WriteFile(dir / "output", "x\r\n");
    fs::permissions(dir / "output", fs::perms::owner_read | fs::perms::owner_write);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove(dir / "log");
        testsupport::SetEnvironment("COMSPEC", c.comspec.c_str());
        testsupport::SetEnvironment("TEMP", c.temp.c_str());
        testsupport::SetEnvironment("FAKE_MODE", c.mode);
        EXPECT_EQ(List(EntryTable{}), c.fatal);
        EXPECT_EQ(fs::exists(dir / "log"), c.interpreterRan);
        EXPECT_TRUE(TempFolderEmpty());
    }
}

TEST_F(DirListing, FirstPauseAfterTwentyThreeLines) {
    std::string output;
    for (int i = 1; i <= 50; ++i) output += " line " + std::to_string(i) + "\r\n";
    WriteFile(dir / "output", output);
    ASSERT_EQ(List(EntryTable{}, "VOL\\", true), "");
    EXPECT_EQ(console.lines.size(), 50u);
    EXPECT_EQ(console.PauseAfterLines(), (std::vector<int>{23, 46}));

    console = zoltest::RecordingConsole{};
    ASSERT_EQ(List(EntryTable{}, "VOL\\", false), "");
    EXPECT_TRUE(console.PauseAfterLines().empty());
}

TEST(LineDosName, ColumnTest) {
    struct Case {
        const char* line;
        const char* name;
    };
    const Case cases[] = {
        {"LETTER01 TXT         1,234", "LETTER01.TXT"},
        {"sounds       <DIR>", "SOUNDS"},
        {"A        B   ", "A.B"},
        {"#KOA     VFS   55", "#KOA.VFS"},
        {".            <DIR>", "."},
        {"LETTER01 TXT", ""},
        {" ETTER01 TXT  x", ""},
        {"LETTER01_TXT  x", ""},
        {"LETTER01 TXT_ x", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(LineDosName(c.line), c.name) << c.line;
}

TEST(FindAmigaName, FirstRowInIndexOrderWins) {
    const EntryTable table = MergeTable();
    const AmigaNameFinder finder(table);
    EXPECT_EQ(finder.FindAmigaName("DUP.TXT"), "!first" + std::string(25, ' '));
    EXPECT_EQ(finder.FindAmigaName("SOUNDS").substr(0, 14), " Sound Effects");
    EXPECT_EQ(finder.FindAmigaName("SOUNDS").size(), 31u);
    EXPECT_EQ(finder.FindAmigaName("NOTHERE"), "");
    EXPECT_EQ(finder.FindAmigaName(""), "");
}

}  // namespace

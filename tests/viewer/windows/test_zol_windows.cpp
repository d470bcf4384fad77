// zol.exe under Windows lists a volume in all three modes; the DIR-merged
// one runs koacmd.exe from zol's own folder, since COMSPEC names cmd.exe,
// whose DIR has another layout.
#include <gtest/gtest.h>

#include <windows.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/test_support.h"
#include "tests/tools/windows/run_windows.h"
#include "tests/viewer/index_builder.h"

namespace fs = std::filesystem;
using testsupport::ScratchDir;
using testsupport::WriteFile;

namespace {

using testsupport::Utf8;

// Native backslashes, since the path also goes into the command line that RunZol and the third
// test build.
std::string Zol() { return Utf8(fs::path(testsupport::BinPath("zol")).make_preferred()); }

// SetUp makes this the COMSPEC of every test. Only ComspecOtherThanCmdIsRun replaces it.
std::string CmdExe() {
    wchar_t system[MAX_PATH];
    ::GetSystemDirectoryW(system, MAX_PATH);
    return Utf8(fs::path(system) / "cmd.exe");
}

// The output's lines, CR LF or LF ended.
std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        std::string line = text.substr(start, end - start);
        // Dropping the CR makes CR LF and LF output compare alike.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        lines.push_back(line);
        // A last newline adds no empty line, because the loop ends when start reaches the size:
        // "a\n" gives {"a"}, while "\nb" gives {"", "b"}, which keeps kHeader's leading blank
        // line.
        start = end + 1;
    }
    return lines;
}

// Returns the first line whose first 13 characters equal first13. That is an 8.3 name in DIR's
// layout, padded to 8, 3 and a blank. An empty string means no such line.
std::string LineFor(const std::vector<std::string>& lines, const std::string& first13) {
    for (const auto& line : lines) {
        if (line.compare(0, 13, first13) == 0) return line;
    }
    return "";
}

// Columns 30, 12 and 10 wide, two blanks apart. The rows below pad in characters, not UTF-8 bytes:
// "Klänge" is 6 characters, and 26 blanks bring it to 32.
const std::vector<std::string> kHeader = {"", "Amiga filename                  DOS filename  Size      ",
                                          "------------------------------  ------------  ----------"};
const std::string kSoundsRow = "Kl\u00e4nge" + std::string(26, ' ') + "SOUNDS        <DIR>     ";
const std::string kLetterRow = "Brief an J\u00fcrgen.txt" + std::string(13, ' ') + "LETTER01.TXT        1234";
// README has no Amiga name in the index: its own name fills the first column and "-" the DOS one.
// Its size, 7 bytes of "read me", ends the 24 characters after the name.
const std::string kReadmeRow = "README" + std::string(26, ' ') + "-" + std::string(22, ' ') + "7";
// GONE.TXT is in the index but not on the volume.
const std::string kGoneRow = "Gel\u00f6scht" + std::string(24, ' ') + "GONE.TXT      <deleted> ";

// Each test gets a fresh volume with a folder, two files and a #KOA.VFS index. The index holds
// Amiga names as single bytes ("\xFC"), while the expected rows hold them in UTF-8.
class ZolWindows : public ::testing::Test {
protected:
    void SetUp() override {
        // A blank in the volume's path: DIR's command quotes it.
        vol = dir / "My Vol";
        fs::create_directories(vol / "SOUNDS");
        // TEMP points here, so TempEmpty can show that zol left no file behind.
        fs::create_directories(dir / "temp");
        WriteFile(vol / "LETTER01.TXT", std::string(1234, 'x'));
        WriteFile(vol / "README", "read me");
        WriteFile(vol / "#KOA.VFS", zoltest::IndexBytesOf({{"LETTER01.TXT", "Brief an J\xFCrgen.txt"},
                                                           {"SOUNDS", "Kl\xE4nge"},
                                                           {"README", ""},
                                                           {"GONE.TXT", "Gel\xF6scht"}}));
        // DIR's command must fit in 124 characters: the scratch folder is drive T.
        env = {{"COMSPEC", CmdExe()}, {"DOS_DRIVE_T", Utf8(dir.path())}, {"TEMP", "T:\\temp"}, {"NO_COLOR", ""}};
    }
    wintest::Ran RunZol(const std::string& argument) {
        // The program path and the single argument are each quoted, so "My Vol" stays one
        // argument.
        return wintest::RunCommandLine(Zol(), "\"" + Zol() + "\" \"" + argument + "\"", env);
    }
    bool TempEmpty() const { return fs::is_empty(dir / "temp"); }

    ScratchDir dir;
    fs::path vol;
    std::map<std::string, std::string> env;
};

// With "#" only the two entries that have an Amiga name and exist are listed. With "." README and
// the deleted entry are listed too. The index file itself is in neither.
TEST_F(ZolWindows, InternalListings) {
    struct Case {
        const char* suffix;
        std::vector<std::string> rows;
    };
    const Case cases[] = {
        {"#", {kSoundsRow, kLetterRow}},
        {".", {kSoundsRow, kLetterRow, kReadmeRow, kGoneRow}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.suffix);
        const wintest::Ran ran = RunZol(Utf8(vol) + c.suffix);
        EXPECT_EQ(ran.exitCode, 0);
        EXPECT_EQ(ran.err, "");
        std::vector<std::string> expected = kHeader;
        expected.insert(expected.end(), c.rows.begin(), c.rows.end());
        EXPECT_EQ(Lines(ran.out), expected) << ran.out;
    }
}

TEST_F(ZolWindows, DirMergedListingThroughKoacmd) {
    const wintest::Ran ran = RunZol("T:\\My Vol");
    EXPECT_EQ(ran.exitCode, 0) << ran.err;
    EXPECT_EQ(ran.err, "");
    const std::vector<std::string> lines = Lines(ran.out);
    // With no suffix the listing comes from DIR through koacmd.exe, with each Amiga name appended
    // after three blanks.
    const std::string letter = LineFor(lines, "LETTER01 TXT ");
    const std::string sounds = LineFor(lines, "SOUNDS       ");
    const std::string readme = LineFor(lines, "README       ");
    const std::string index = LineFor(lines, "#KOA     VFS ");
    ASSERT_FALSE(letter.empty()) << ran.out;
    EXPECT_NE(letter.find("1,234"), std::string::npos) << letter;
    EXPECT_TRUE(letter.ends_with("   Brief an J\u00fcrgen.txt")) << letter;
    ASSERT_FALSE(sounds.empty()) << ran.out;
    // Columns 13 to 17 hold DIR's <DIR> mark.
    EXPECT_EQ(sounds.substr(13, 5), "<DIR>");
    EXPECT_TRUE(sounds.ends_with("   Kl\u00e4nge")) << sounds;
    ASSERT_FALSE(readme.empty()) << ran.out;
    // README has no Amiga name, so its line ends as DIR's own line does, in 'a' or 'p'.
    EXPECT_TRUE(readme.back() == 'a' || readme.back() == 'p') << readme;
    EXPECT_TRUE(index.ends_with("   KOA Virtual File System")) << ran.out;
    // The deleted entry must not be listed at all.
    EXPECT_EQ(ran.out.find("Gel"), std::string::npos);
    EXPECT_TRUE(TempEmpty());
}

// COMSPEC decides the interpreter unless it names cmd.exe: another program
// is run as named (here one that does not exist, which is fatal).
TEST_F(ZolWindows, ComspecOtherThanCmdIsRun) {
    env["COMSPEC"] = Utf8(dir / "no-such-interpreter.exe");
    const wintest::Ran missing = RunZol("T:\\My Vol");
    // A missing interpreter gives exit code 255 and this one line on standard error.
    EXPECT_EQ(missing.exitCode, 255);
    EXPECT_EQ(Lines(missing.err), std::vector<std::string>{"zol: Illegal function call"});
    // Upper case still names cmd.exe, so koacmd.exe runs and the listing appears.
    env["COMSPEC"] = "C:\\WINDOWS\\SYSTEM32\\CMD.EXE";
    const wintest::Ran upper = RunZol("T:\\My Vol");
    EXPECT_EQ(upper.exitCode, 0) << upper.err;
    EXPECT_FALSE(LineFor(Lines(upper.out), "LETTER01 TXT ").empty()) << upper.out;
    EXPECT_TRUE(TempEmpty());
}

// zol's arguments reach it as the command line holds them, in UTF-8
// (not in the narrower code page the C runtime splits them in), and split
// as the C runtime splits them.
TEST_F(ZolWindows, ArgumentsWithLettersBeyondAsciiAndQuotes) {
    // A wide path, so the folder's name does not pass through the narrow code page.
    const fs::path tapes = dir.path() / fs::path(L"B\u00e4nder");
    fs::copy(vol, tapes, fs::copy_options::recursive);
    struct Case {
        std::string tail;
        const char* what;
    };
    // Each tail goes onto the command line unquoted. The last one splits into T:\My and Vol#,
    // which zol must take as T:\My Vol#.
    const Case cases[] = {
        {"\"T:\\B\xC3\xA4nder#\"", "a letter beyond ASCII"},
        {"T:\\\\\"My Vol\"#", "two backslashes before a quote: one, and the quote opens"},
        {"T:\\\\\"My\" \"Vol#\"", "two words joined by one blank"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Unlike RunZol, no quotes are added around the tail.
        const wintest::Ran ran = wintest::RunCommandLine(Zol(), "\"" + Zol() + "\" " + c.tail, env);
        EXPECT_EQ(ran.exitCode, 0);
        std::vector<std::string> expected = kHeader;
        expected.push_back(kSoundsRow);
        expected.push_back(kLetterRow);
        EXPECT_EQ(Lines(ran.out), expected) << ran.out << ran.err;
    }
}

}  // namespace

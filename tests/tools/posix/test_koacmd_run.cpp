// koacmd end to end: the real program on real scratch folders.
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <fcntl.h>
#include <filesystem>
#include <regex>
#include <set>
#include <string>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>
#include <vector>

#include "tests/support/posix/host.h"
#include "tests/support/test_support.h"
#include "tests/tools/support_koacmd.h"

namespace {

namespace fs = std::filesystem;
using testsupport::ReadFile;
using testsupport::RunOptions;
using testsupport::RunResult;
using testsupport::WriteFile;

// Builds the time with timegm, so the result does not depend on the host's own time zone. tm_year
// counts from 1900 and tm_mon from 0, so month 1 becomes tm_mon 0. Seconds stay 0, which keeps the
// listed minute exact.
std::time_t UtcTime(int year, int month, int day, int hour, int minute) {
    std::tm tm{};
    tm.tm_year = year - 1900;
    tm.tm_mon = month - 1;
    tm.tm_mday = day;
    tm.tm_hour = hour;
    tm.tm_min = minute;
    return ::timegm(&tm);
}

// Sets both the access and the modification time, with zero nanoseconds. AT_SYMLINK_NOFOLLOW makes
// it act on a link itself, not on its target. The ASSERT only returns from this helper, so the
// calling test goes on after a failure.
void SetModified(const fs::path& path, std::time_t time) {
    const timespec times[2] = {{time, 0}, {time, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW), 0) << path;
}

// Computed once, before any test runs. Every entry of the volume and the volume folder itself
// carry it, so each of their listed lines ends in the same date and time columns.
const std::time_t kStamp = UtcTime(2026, 12, 11, 9, 5);

// Makes `letter` a drive on `folder` (Run removes unsetEnv after setting setEnv).
void SetDrive(RunOptions& options, char letter, const std::string& folder) {
    // The variable is also dropped from unsetEnv. Options() puts every letter there, and without
    // the erase that unset would undo the drive.
    const std::string variable = std::string("DOS_DRIVE_") + letter;
    std::erase(options.unsetEnv, variable);
    options.setEnv[variable] = folder;
}

// The counterpart of SetDrive: the mapping is removed from setEnv and the name is queued for
// removal. The name may then appear twice in unsetEnv.
void UnsetDrive(RunOptions& options, char letter) {
    const std::string variable = std::string("DOS_DRIVE_") + letter;
    options.setEnv.erase(variable);
    options.unsetEnv.push_back(variable);
}

// A scratch folder as drive K:, holding the volume folder "Vol".
class KoacmdRun : public ::testing::Test {
protected:
    // All files and folders are created before any time is set. Creating an entry moves its
    // folder's modification time, so setting times earlier would not hold.
    void SetUp() override {
        vol_ = scratch_ / "Vol";
        fs::create_directory(vol_);
        fs::create_directory(vol_ / "Sounds");
        WriteFile(vol_ / "letter01.txt", std::string(1234, 'x'));
        WriteFile(vol_ / "#KOA.VFS", std::string(55, 'i'));
        WriteFile(vol_ / "Long File Name.txt", "abc");
        for (const char* name : {"Sounds", "letter01.txt", "#KOA.VFS", "Long File Name.txt"}) SetModified(vol_ / name, kStamp);
        // The volume's own time is set after its four entries exist. It appears as the "." line.
        SetModified(vol_, kStamp);
        // Creating Vol moved the scratch folder's time, so it is reset last. This time appears on
        // the ".." line; hour 0 prints as 12:30a.
        SetModified(scratch_.path(), UtcTime(2025, 1, 2, 0, 30));
    }

    // Every DOS_DRIVE_ letter from A to Z is unset first, so drives from the host's environment
    // cannot leak in. Only K is then mapped. TZ=UTC makes the listed times match the UTC values
    // given to SetModified.
    RunOptions Options() const {
        RunOptions options;
        for (char letter = 'A'; letter <= 'Z'; ++letter) options.unsetEnv.push_back(std::string("DOS_DRIVE_") + letter);
        SetDrive(options, 'K', scratch_.path().string());
        options.setEnv["TZ"] = "UTC";
        options.workDir = scratch_.path();
        return options;
    }

    // The whole command goes to koacmd as the single argument after "/C".
    RunResult Koacmd(const std::string& command) const { return Koacmd(command, Options()); }
    RunResult Koacmd(const std::string& command, const RunOptions& options) const {
        return testsupport::Run({testsupport::BinPath("koacmd"), "/C", command}, options);
    }

    testsupport::ScratchDir scratch_;
    fs::path vol_;
};

// Counts the blocks available to an unprivileged user, times the fragment size. It gives 0 when
// statvfs fails.
std::uint64_t FreeBytes(const fs::path& folder) {
    struct statvfs vfs {};
    if (::statvfs(folder.c_str(), &vfs) != 0) return 0;
    return static_cast<std::uint64_t>(vfs.f_bavail) * vfs.f_frsize;
}

// Checks the closing "bytes free" line against the folder's free space.
void ExpectFreeLine(const std::string& line, const fs::path& folder) {
    std::smatch m;
    ASSERT_TRUE(std::regex_match(line, m, std::regex(R"( +([0-9,]+) bytes free)"))) << line;
    // " bytes free" is 11 characters, so the whole line must be 43 long. That puts the last digit
    // of the right-aligned number in column 32.
    EXPECT_EQ(line.size(), 32u + std::string(" bytes free").size()) << "the number ends in column 32";
    std::string digits;
    for (const char c : m[1].str())
        if (c != ',') digits += c;
    // The thousands commas are dropped before parsing, so "1,234,567" becomes 1234567.
    const double reported = std::stod(digits);
    const double actual = static_cast<double>(FreeBytes(folder));
    // The free space can change between koacmd's run and this reading. A margin of 5% plus 64 MiB
    // absorbs that.
    EXPECT_NEAR(reported, actual, actual * 0.05 + 64.0 * 1024 * 1024) << line;
}

TEST_F(KoacmdRun, ZolsCommandListsTheFolderInTheDosLayout) {
    // The output goes into a folder of its own, so that the time of ".." stays.
    fs::create_directory(scratch_ / "Out");
    // Creating Out moved the scratch folder's time, which is what ".." shows. It is set back here.
    SetModified(scratch_.path(), UtcTime(2025, 1, 2, 0, 30));
    // The target is written as "out\OUT.TXT". The existing folder "Out" is found regardless of
    // case, while the new file keeps the spelling "OUT.TXT".
    const RunResult run = Koacmd("dir >K:\\out\\OUT.TXT K:\\VOL /-p /-b /-w /-s");
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(run.out, "");
    const fs::path target = scratch_ / "Out" / "OUT.TXT";
    ASSERT_TRUE(fs::exists(target)) << "the target is created under the name as written";
    const auto lines = koacmdtest::CrLfLines(ReadFile(target));
    // There are 12 lines: two volume lines, the directory line, a blank line, six entries, the
    // total and the free line.
    ASSERT_EQ(lines.size(), 12u) << ReadFile(target);
    EXPECT_EQ(lines[0], " Volume in drive K has no label");
    EXPECT_TRUE(std::regex_match(lines[1], std::regex(" Volume Serial Number is [0-9A-F]{4}-[0-9A-F]{4}"))) << lines[1];
    const std::vector<std::string> expected = {
        " Directory of K:\\VOL",
        "",
        ".            <DIR>         12-11-26   9:05a",
        "..           <DIR>         01-02-25  12:30a",
        "#KOA     VFS            55 12-11-26   9:05a",
        "LONGFI~1 TXT             3 12-11-26   9:05a",
        "SOUNDS       <DIR>         12-11-26   9:05a",
        "LETTER01 TXT         1,234 12-11-26   9:05a",
        "        6 file(s)          1,292 bytes",
    };
    // The total counts six entries, the folders included. Its bytes are 55 + 3 + 1234 = 1292,
    // since folders add nothing.
    EXPECT_EQ(std::vector<std::string>(lines.begin() + 2, lines.begin() + 11), expected);
    ExpectFreeLine(lines[11], vol_);

    // zol's test picks out exactly the entry lines.
    for (size_t i = 0; i < lines.size(); ++i) {
        EXPECT_EQ(koacmdtest::NamesAnEntry(lines[i]), i >= 4 && i <= 9) << "line " << i << ": " << lines[i];
    }
}

TEST_F(KoacmdRun, ZolsCommandWithoutAPathListsTheCurrentFolderAndTruncatesTheTarget) {
    // The target lies in the scratch folder, outside the listed folder, so it does not appear in
    // the listing.
    const fs::path temp = scratch_ / "zol.Xy12ab";
    // 5000 bytes of 'z' is more than the listing writes. Any 'z' left over would show the file was
    // not truncated, and no listed name holds a 'z'.
    WriteFile(temp, std::string(5000, 'z'));
    RunOptions options = Options();
    // With the working folder on the volume and no path given, DIR lists K:\VOL.
    options.workDir = vol_;
    const RunResult run = Koacmd("dir >" + temp.string() + "  /-p /-b /-w /-s", options);
    EXPECT_EQ(run.exitCode, 0) << run.err;
    const std::string text = ReadFile(temp);
    EXPECT_EQ(text.find('z'), std::string::npos) << "the old content is gone";
    const auto lines = koacmdtest::CrLfLines(text);
    ASSERT_EQ(lines.size(), 12u) << text;
    EXPECT_EQ(lines[2], " Directory of K:\\VOL");
    // The same index and line as in the listing with an explicit path, so the two forms give the
    // same layout.
    EXPECT_EQ(lines[7], "LONGFI~1 TXT             3 12-11-26   9:05a");
}

TEST_F(KoacmdRun, TheSerialNumberStaysTheSameForOneFileSystem) {
    const auto first = koacmdtest::CrLfLines(Koacmd("dir K:\\VOL").out);
    const auto second = koacmdtest::CrLfLines(Koacmd("dir K:\\").out);
    ASSERT_GE(first.size(), 2u);
    ASSERT_GE(second.size(), 2u);
    EXPECT_EQ(first[1], second[1]);
}

TEST_F(KoacmdRun, TheRootOfADriveHasNoDotEntries) {
    // Three spellings of the root: no backslash, lower case, and a forward slash.
    for (const char* command : {"dir K:", "dir k:\\", "DIR K:/"}) {
        const RunResult run = Koacmd(command);
        EXPECT_EQ(run.exitCode, 0) << command << run.err;
        const auto lines = koacmdtest::CrLfLines(run.out);
        // Seven lines, because the root has neither "." nor "..". Its only entry is the VOL
        // folder, which counts as one file of 0 bytes.
        ASSERT_EQ(lines.size(), 7u) << command << "\n" << run.out;
        EXPECT_EQ(lines[2], " Directory of K:\\") << command;
        EXPECT_EQ(lines[4], "VOL          <DIR>         12-11-26   9:05a") << command;
        EXPECT_EQ(lines[5], "        1 file(s)              0 bytes") << command;
    }
}

TEST_F(KoacmdRun, DosPathsAreFoundWithoutRegardToCaseAndLongNamesShowAsShortNames) {
    // A name longer than eight characters with blanks, to show its short form in the directory
    // line.
    fs::create_directories(vol_ / "Sounds" / "Very Long Folder Name");
    struct Case { const char* command; const char* directory; };
    const Case cases[] = {
        {"dir k:\\vol", " Directory of K:\\VOL"},
        {"dir K:/VOL/SOUNDS", " Directory of K:\\VOL\\SOUNDS"},
        {"dir \"k:\\vol\\sounds\\very long folder name\"", " Directory of K:\\VOL\\SOUNDS\\VERYLO~1"},
        {"dir K:\\VOL\\SOUNDS\\..", " Directory of K:\\VOL"},
    };
    for (const auto& c : cases) {
        const RunResult run = Koacmd(c.command);
        EXPECT_EQ(run.exitCode, 0) << c.command << run.err;
        const auto lines = koacmdtest::CrLfLines(run.out);
        ASSERT_GE(lines.size(), 3u) << c.command;
        EXPECT_EQ(lines[2], c.directory) << c.command;
    }
}

TEST_F(KoacmdRun, AFolderOutsideEveryDriveIsShownOnAFreeLetter) {
    const std::string hostPath = vol_.string();
    // Captures the drive letter, which must be C to Z. The rest must be one or more backslash
    // components, each an 8.3 name made from the characters a short name may hold.
    const std::regex dosPath(R"( Directory of ([C-Z]):((\\[A-Z0-9!#$%&'()@^_`{}~-]{1,8}(\.[A-Z0-9!#$%&'()@^_`{}~-]{1,3})?)+))");

    RunOptions options = Options();
    // With K unset, the volume's host path lies on no drive, so koacmd has to pick a letter.
    UnsetDrive(options, 'K');
    RunResult run = Koacmd("dir " + hostPath, options);
    EXPECT_EQ(run.exitCode, 0) << run.err;
    auto lines = koacmdtest::CrLfLines(run.out);
    ASSERT_GE(lines.size(), 3u);
    std::smatch m;
    ASSERT_TRUE(std::regex_match(lines[2], m, dosPath)) << lines[2];
    EXPECT_EQ(m[1].str(), "C");
    EXPECT_EQ(lines[2].substr(lines[2].size() - 4), "\\VOL");
    EXPECT_EQ(lines[0], " Volume in drive C has no label");

    // With C: standing for another folder, C: is not used for this one.
    SetDrive(options, 'C', "/nonexistent-drive-c");
    SetDrive(options, 'D', "/nonexistent-drive-d");
    run = Koacmd("dir " + hostPath, options);
    lines = koacmdtest::CrLfLines(run.out);
    ASSERT_GE(lines.size(), 3u);
    ASSERT_TRUE(std::regex_match(lines[2], m, dosPath)) << lines[2];
    EXPECT_EQ(m[1].str(), "E");
}

TEST_F(KoacmdRun, TwoDrivesOnOneFolderShowTheLetterThatWasGiven) {
    RunOptions options = Options();
    // The trailing slash makes M's folder string differ from K's while naming the same folder.
    SetDrive(options, 'M', scratch_.path().string() + "/");
    for (const char* drive : {"K", "M"}) {
        const auto lines = koacmdtest::CrLfLines(Koacmd(std::string("dir ") + drive + ":\\VOL", options).out);
        ASSERT_GE(lines.size(), 3u);
        EXPECT_EQ(lines[2], std::string(" Directory of ") + drive + ":\\VOL");
    }
    // Given as a host path: the first letter.
    const auto lines = koacmdtest::CrLfLines(Koacmd("dir " + vol_.string(), options).out);
    ASSERT_GE(lines.size(), 3u);
    EXPECT_EQ(lines[2], " Directory of K:\\VOL");
}

TEST_F(KoacmdRun, AFileIsListedAloneUnderItsFolder) {
    // Lower-case drive and folder with an upper-case file name. The file is listed as the only
    // entry under K:\VOL, with a total of 1,234 bytes.
    const RunResult run = Koacmd("dir k:\\vol\\LETTER01.TXT");
    EXPECT_EQ(run.exitCode, 0) << run.err;
    const auto lines = koacmdtest::CrLfLines(run.out);
    ASSERT_EQ(lines.size(), 7u) << run.out;
    EXPECT_EQ(lines[2], " Directory of K:\\VOL");
    EXPECT_EQ(lines[4], "LETTER01 TXT         1,234 12-11-26   9:05a");
    EXPECT_EQ(lines[5], "        1 file(s)          1,234 bytes");
}

TEST_F(KoacmdRun, HostNamesThatAreNoDosNamesNeverBreakTheLayout) {
    // Names with control bytes, bytes outside ASCII, an escape sequence, a CR LF, a leading blank,
    // a trailing dot, several dots, and two names differing only in case.
    const std::vector<std::string> names = {"bad\x01name", "Caf\xc3\xa9.txt", "\x1b[31mred", "line\r\nbreak.txt",
                                            "x\xff.y", " lead", "trail.", "a.b.c.d", "UPPER.TXT", "upper.txt"};
    for (const auto& name : names) WriteFile(vol_ / name, "1");
    const RunResult run = Koacmd("dir K:\\VOL");
    EXPECT_EQ(run.exitCode, 0) << run.err;
    const auto lines = koacmdtest::CrLfLines(run.out);
    // 4 header lines, 2 dot entries, the 4 entries from SetUp, one line per added name, and the
    // total and free lines: 4 + 2 + 4 + 10 + 2 = 22.
    ASSERT_EQ(lines.size(), 4u + 2u + 4u + names.size() + 2u) << run.out;
    std::set<std::string> seen;
    for (size_t i = 4; i < lines.size() - 2; ++i) {
        const std::string& line = lines[i];
        EXPECT_TRUE(koacmdtest::NamesAnEntry(line)) << line;
        // Each byte of an entry line must be printable ASCII, 32 to 126.
        for (const char c : line) EXPECT_TRUE(c >= 32 && c < 127) << "byte " << int(static_cast<unsigned char>(c)) << " in " << line;
        // The first 12 columns are the 8-character name, a blank and the 3-character extension. No
        // two entries may share them.
        EXPECT_TRUE(seen.insert(line.substr(0, 12)).second) << "name given twice: " << line;
    }
    EXPECT_TRUE(seen.count("UPPER    TXT"));
    // Of the two names that differ only in case, one keeps the plain short name and the other gets
    // the ~1 form. The test does not fix which gets which.
    EXPECT_TRUE(seen.count("UPPER~1  TXT"));
    EXPECT_TRUE(seen.count("CAF_~1   TXT"));
}

// A word in double quotes is one literal path: a folder and a target whose
// names hold redirections, a pipe, a tab or blanks are used as named, and
// nothing else is created.
TEST_F(KoacmdRun, QuotedWordsAreLiteralPaths) {
    for (const std::string odd : {">", ">>", "<", "|", "\t", " > "}) {
        SCOPED_TRACE("[" + odd + "]");
        // The work folder is rebuilt each round, so the set of names made holds only this round's
        // entries.
        const fs::path work = scratch_ / "work";
        fs::remove_all(work);
        fs::create_directory(work);
        fs::create_directory(work / ("a" + odd + "b"));
        WriteFile(work / ("a" + odd + "b") / "INSIDE.TXT", "12345");
        RunOptions options = Options();
        options.workDir = work;
        const std::string target = "out" + odd + "x.txt";
        // Both the target and the folder are quoted, and the odd piece sits inside each quoted
        // word.
        const RunResult run = Koacmd("dir >\"" + target + "\" \"a" + odd + "b\" /-p /-b /-w /-s", options);
        EXPECT_EQ(run.exitCode, 0) << run.err;
        EXPECT_EQ(run.out, "");
        std::set<std::string> made;
        for (const auto& entry : fs::directory_iterator(work)) made.insert(entry.path().filename().string());
        // Exactly the folder and the target exist afterwards. A split word would have created or
        // opened some other file.
        EXPECT_EQ(made, (std::set<std::string>{"a" + odd + "b", target}));
        const std::string listing = ReadFile(work / target);
        EXPECT_NE(listing.find("INSIDE   TXT             5"), std::string::npos) << listing;
    }
}

TEST_F(KoacmdRun, APathThatDoesNotExistGivesFileNotFound) {
    // The error goes into the redirected file, and stderr stays empty.
    RunResult run = Koacmd("dir >K:\\OUT.TXT K:\\VOL\\NOSUCH /-p /-b /-w /-s");
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(run.err, "");
    auto lines = koacmdtest::CrLfLines(ReadFile(scratch_ / "OUT.TXT"));
    // Two volume lines, the directory line of the existing parent, a blank line, and the message.
    ASSERT_EQ(lines.size(), 5u);
    EXPECT_EQ(lines[2], " Directory of K:\\VOL");
    EXPECT_EQ(lines[3], "");
    EXPECT_EQ(lines[4], "File not found");

    // A folder of the path is missing: only the message.
    run = Koacmd("dir >K:\\OUT.TXT K:\\NO\\SUCH\\FOLDER /-p /-b /-w /-s");
    EXPECT_EQ(run.exitCode, 1);
    // The second run truncates OUT.TXT again, so the file holds only the message.
    EXPECT_EQ(ReadFile(scratch_ / "OUT.TXT"), "File not found\r\n");
    // "File not found" is 14 characters long and has a blank at index 8. Index 12 holds 'n', not a
    // blank, so zol does not count it as an entry.
    EXPECT_FALSE(koacmdtest::NamesAnEntry("File not found"));
}

TEST_F(KoacmdRun, AFolderThatCannotBeReadIsSaidSo) {
    fs::permissions(vol_ / "Sounds", fs::perms::none);
    // Searched but not listed: the folder is found, its entries are not.
    fs::create_directory(vol_ / "SEARCH");
    // Only execute permission is left: the folder can be entered and found, but its entries cannot
    // be read.
    fs::permissions(vol_ / "SEARCH", fs::perms::owner_exec | fs::perms::group_exec | fs::perms::others_exec);
    EXPECT_TRUE(testsupport::RunUnprivileged(scratch_.path(), [&] {
        for (const char* command : {"dir K:\\VOL\\SOUNDS", "dir K:\\VOL\\SEARCH"}) {
            SCOPED_TRACE(command);
            const RunResult run = Koacmd(command);
            EXPECT_EQ(run.exitCode, 1);
            // Without redirection the message goes to standard output, with a CR LF.
            EXPECT_EQ(run.out, "Access denied\r\n");
        }
    }));
}

TEST_F(KoacmdRun, DirRefusesWhatItDoesNotUnderstandInItsOutput) {
    struct Case { const char* command; const char* message; };
    // "/-p" and the other off switches pass, while the bare forms are refused. Unknown switches
    // are named in upper case, ":n" included. A second path or an unmapped drive is also refused.
    const Case cases[] = {
        {"dir >K:\\OUT.TXT K:\\VOL /p", "Switch not supported - /P"},
        {"dir >K:\\OUT.TXT /-p /B", "Switch not supported - /B"},
        {"dir >K:\\OUT.TXT /w", "Switch not supported - /W"},
        {"dir >K:\\OUT.TXT /S K:\\VOL", "Switch not supported - /S"},
        {"dir >K:\\OUT.TXT /x", "Invalid switch - /X"},
        {"dir >K:\\OUT.TXT /o:n", "Invalid switch - /O:N"},
        {"dir >K:\\OUT.TXT K:\\VOL K:\\", "Too many parameters - K:\\"},
        {"dir >K:\\OUT.TXT Q:\\VOL", "Invalid drive - Q:"},
    };
    for (const auto& c : cases) {
        const RunResult run = Koacmd(c.command);
        EXPECT_EQ(run.exitCode, 1) << c.command;
        // Each case opens OUT.TXT with ">", so the file holds only this case's message.
        EXPECT_EQ(ReadFile(scratch_ / "OUT.TXT"), std::string(c.message) + "\r\n") << c.command;
        EXPECT_FALSE(koacmdtest::NamesAnEntry(c.message)) << c.message;
    }
}

TEST_F(KoacmdRun, AnyOtherCommandIsABadCommand) {
    // A command other than dir, dir with a pipe, and dir with input redirection all fall here.
    for (const char* command : {"copy a b >K:\\BAD.TXT", "dirs >K:\\BAD.TXT", "dir | more", "dir <K:\\VOL\\LETTER01.TXT"}) {
        const RunResult run = Koacmd(command);
        EXPECT_EQ(run.exitCode, 2) << command;
        // This message goes to stderr with a plain LF. DIR's own messages go to its output with CR
        // LF.
        EXPECT_EQ(run.err, "Bad command or file name\n") << command;
        EXPECT_EQ(run.out, "") << command;
    }
    // A bad command never opens its redirection target.
    EXPECT_FALSE(fs::exists(scratch_ / "BAD.TXT"));

    // Nothing to do is not an error.
    const RunResult empty = Koacmd("   ");
    EXPECT_EQ(empty.exitCode, 0);
    EXPECT_EQ(empty.out + empty.err, "");
}

TEST_F(KoacmdRun, WrongArgumentsGiveTheUsage) {
    // Calls without a command after /C, with /K instead of /C, or with no switch at all.
    const std::vector<std::vector<std::string>> argvs = {
        {testsupport::BinPath("koacmd")},
        {testsupport::BinPath("koacmd"), "/C"},
        {testsupport::BinPath("koacmd"), "/K", "dir"},
        {testsupport::BinPath("koacmd"), "dir"},
    };
    for (const auto& argv : argvs) {
        const RunResult run = testsupport::Run(argv, Options());
        EXPECT_EQ(run.exitCode, 2);
        EXPECT_NE(run.err.find("usage: koacmd /C"), std::string::npos) << run.err;
    }
    // A command split over several arguments is joined, as in a command tail.
    const RunResult split = testsupport::Run({testsupport::BinPath("koacmd"), "/c", "dir", "K:\\VOL"}, Options());
    EXPECT_EQ(split.exitCode, 0) << split.err;
    EXPECT_NE(split.out.find(" Directory of K:\\VOL\r\n"), std::string::npos);
}

TEST_F(KoacmdRun, RedirectionTargets) {
    // Appending with >>.
    WriteFile(scratch_ / "log.txt", "before\r\n");
    // "k:\LOG.TXT" finds the existing "log.txt". The message is appended after its content instead
    // of replacing it.
    RunResult run = Koacmd("dir K:\\NOSUCH\\X >>k:\\LOG.TXT");
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(ReadFile(scratch_ / "log.txt"), "before\r\nFile not found\r\n") << "the existing file is found by its DOS name";

    // A target that cannot be created: the interpreter says so and lists nothing.
    fs::create_directory(scratch_ / "Folder");
    // A missing folder, a target that is an existing folder, an empty target and an unmapped drive
    // all end with exit code 3 before anything is listed.
    for (const char* command : {"dir >K:\\MISSING\\OUT.TXT K:\\VOL", "dir >K:\\FOLDER K:\\VOL", "dir > ", "dir >Q:\\OUT.TXT"}) {
        run = Koacmd(command);
        EXPECT_EQ(run.exitCode, 3) << command;
        EXPECT_EQ(run.err, "File creation error\n") << command;
        EXPECT_EQ(run.out, "") << command;
    }
    // A failed redirection leaves no folder behind.
    EXPECT_FALSE(fs::exists(scratch_ / "MISSING"));
}

TEST_F(KoacmdRun, AFullDiskIsReportedNotHidden) {
    RunOptions options = Options();
    // The 100-byte file size limit is smaller than the listing. With SIGXFSZ ignored, the failing
    // write comes back to koacmd as an error and does not end the process.
    options.fileSizeLimit = 100;
    options.ignoreSigxfsz = true;
    const RunResult run = Koacmd("dir >K:\\OUT.TXT K:\\VOL", options);
    EXPECT_EQ(run.exitCode, 3);
    EXPECT_NE(run.err.find("cannot write DIR's output"), std::string::npos) << run.err;
}

}  // namespace

// zol.exe and koacmd.exe, the Windows build, under Wine: the three listings
// of a volume judged against this host's zol on the same volume, and the
// listing in a real terminal.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "tests/support/posix/tmux_session.h"
#include "tests/support/posix/wine.h"
#include "tests/support/test_support.h"
#include "tests/viewer/index_builder.h"

namespace {

namespace fs = std::filesystem;
using testsupport::RunOptions;
using testsupport::RunResult;
using testsupport::ScratchDir;
using testsupport::WriteFile;

class WineZol : public ::testing::Test {
protected:
    void SetUp() override {
        if (testsupport::WindowsBinDir().empty()) GTEST_SKIP() << "no Windows build named (KOA_WINDOWS_BIN_DIR)";
        ASSERT_TRUE(fs::exists(exe)) << exe;
        // A volume with what the listings tell apart: files, a folder, an
        // entry without an Amiga name of its own, an umlaut, a name stored in
        // another letter case than the index has it, a deleted entry, and
        // a file the index does not know.
        fs::create_directories(vol / "SOUNDS");
        WriteFile(vol / "LETTER01.TXT", std::string(1234, 'x'));
        WriteFile(vol / "picture.iff", std::string(40000, 'p'));
        WriteFile(vol / "README", "no Amiga name of its own");
        WriteFile(vol / "EXTRA.TXT", "not in the index");
        WriteFile(vol / "#KOA.VFS", zoltest::IndexBytesOf({{"LETTER01.TXT", "Brief an J\xFCrgen.txt"},
                                                           {"SOUNDS", "Kl\xE4nge"},
                                                           {"PICTURE.IFF", "Urlaubsbild.iff"},
                                                           {"README", ""},
                                                           {"GONE.TXT", "Alte Notiz"}}));
    }
    // zol (this host's, or zol.exe under Wine) with `args`, in `dir`, its
    // output captured (no terminal: no colours).
    RunResult Zol(bool windows, const std::vector<std::string>& args) const {
        std::vector<std::string> argv = {windows ? exe : testsupport::BinPath("zol")};
        argv.insert(argv.end(), args.begin(), args.end());
        RunOptions options;
        options.workDir = dir.path();
        options.unsetEnv = {"COMSPEC", "NO_COLOR"};
        return testsupport::Run(windows ? testsupport::WineCommand(argv) : argv, options);
    }
    const std::string exe = testsupport::WindowsProgram("zol");
    ScratchDir dir;
    const fs::path vol = dir / "vol";
};

// DIR's lines that name the host: the drive, its serial number, the folder
// and the free space. Each becomes a mark; the entry lines are sorted, as
// the order of a folder's entries is the host's own.
std::vector<std::string> ComparableDirListing(const std::string& text) {
    std::vector<std::string> lines = testsupport::Lines(text);
    std::vector<std::string> entries;
    std::vector<std::string> kept;
    for (std::string& line : lines) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.rfind(" Volume in drive", 0) == 0) kept.push_back("<volume>");
        else if (line.rfind(" Volume Serial Number", 0) == 0) kept.push_back("<serial>");
        else if (line.rfind(" Directory of", 0) == 0) kept.push_back("<folder>");
        else if (line.find("bytes free") != std::string::npos) kept.push_back("<free>");
        else if (line.size() > 8 && line[0] != ' ') entries.push_back(line);
        else kept.push_back(line);
    }
    std::sort(entries.begin(), entries.end());
    kept.insert(kept.end(), entries.begin(), entries.end());
    return kept;
}

TEST_F(WineZol, TheSortedListingsAreThisHostsOnes) {
    for (const char* which : {"vol#", "vol.", "VOL#", "vol\\.", "nowhere#"}) {
        SCOPED_TRACE(which);
        const RunResult expected = Zol(false, {which});
        const RunResult got = Zol(true, {which});
        EXPECT_EQ(got.exitCode, expected.exitCode);
        EXPECT_EQ(got.out, expected.out);
        EXPECT_EQ(got.err.empty(), expected.err.empty()) << got.err;
    }
}

// The DIR-merged listing comes from koacmd.exe beside zol.exe, whatever
// COMSPEC says on Windows (cmd.exe's DIR has another layout).
TEST_F(WineZol, TheMergedListingIsThisHostsOne) {
    const RunResult expected = Zol(false, {"vol"});
    ASSERT_EQ(expected.exitCode, 0) << expected.err;
    const RunResult got = Zol(true, {"vol"});
    EXPECT_EQ(got.exitCode, 0) << got.err;
    EXPECT_EQ(ComparableDirListing(got.out), ComparableDirListing(expected.out)) << got.out;
    EXPECT_NE(got.out.find("Brief an J\xC3\xBCrgen.txt"), std::string::npos) << got.out;
    // zol's temporary file of the listing is gone.
    for (const auto& entry : fs::directory_iterator(dir.path())) EXPECT_EQ(entry.path().filename(), "vol");
}

// In an 80 x 25 terminal, zol.exe's screen is this host's zol's screen.
TEST_F(WineZol, TheListingInATerminalIsThisHostsScreen) {
    if (!testsupport::TmuxInstalled()) GTEST_SKIP() << "tmux is not installed";
    for (const char* which : {"vol#", "vol."}) {
        SCOPED_TRACE(which);
        testsupport::ProgramInTmux windows(testsupport::UnderWine(exe, which), testsupport::NotesIn(dir.path(), "windows."),
                                           testsupport::TerminalIn(dir.path()));
        ASSERT_EQ(windows.ExitCode(std::chrono::seconds(60)), 0) << windows.ScreenText();
        testsupport::ProgramInTmux here(testsupport::Quoted(testsupport::BinPath("zol")) + " " + which,
                                        testsupport::NotesIn(dir.path(), "linux."), testsupport::TerminalIn(dir.path()));
        ASSERT_EQ(here.ExitCode(), 0);
        EXPECT_EQ(windows.Screen(), here.Screen()) << windows.ScreenText();
    }
}

}  // namespace

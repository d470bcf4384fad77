// grenlo.exe, the Windows build, under Wine: both images made in a real
// terminal, and what it says judged against this host's grenlo.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "tests/support/posix/tmux_session.h"
#include "tests/support/posix/wine.h"
#include "tests/support/test_support.h"

namespace {

namespace fs = std::filesystem;
using testsupport::ReadFile;
using testsupport::RunOptions;
using testsupport::ScratchDir;

class WineGrenlo : public ::testing::Test {
protected:
    void SetUp() override {
        if (testsupport::WindowsBinDir().empty()) GTEST_SKIP() << "no Windows build named (KOA_WINDOWS_BIN_DIR)";
        if (!testsupport::TmuxInstalled()) GTEST_SKIP() << "tmux is not installed";
        ASSERT_TRUE(fs::exists(exe)) << exe;
    }
    // grenlo.exe with `args` (shell text) in an 80 x 25 terminal in `dir`;
    // its exit code.
    int RunInTerminal(const std::string& args, const std::string& stem) {
        terminal = std::make_unique<testsupport::ProgramInTmux>(testsupport::UnderWine(exe, args),
                                                               testsupport::NotesIn(dir.path(), stem),
                                                               testsupport::TerminalIn(dir.path()));
        EXPECT_TRUE(terminal->Started());
        return terminal->ExitCode(std::chrono::seconds(60));
    }
    const std::string exe = testsupport::WindowsProgram("grenlo");
    ScratchDir dir;
    std::unique_ptr<testsupport::ProgramInTmux> terminal;  // after `dir`: gone before it
};

TEST_F(WineGrenlo, MakesBothImagesInATerminal) {
    struct Case {
        const char* args;
        const char* file;
        std::size_t size;
    };
    int run = 0;
    for (const Case& c : {Case{"df", "diskfile", 901120}, Case{"hf 100000", "hardfile", 114688}, Case{"HF 1M", "hardfile", 1048576}}) {
        SCOPED_TRACE(c.args);
        // Each run keeps its notes under a stem of its own.
        ASSERT_EQ(RunInTerminal(c.args, "run" + std::to_string(++run) + "."), 0) << terminal->ScreenText();
        EXPECT_EQ(ReadFile(dir / c.file), std::string(c.size, '\0'));
        // Nothing is said on success: the terminal shows only the command's
        // own line, if anything.
        for (const std::string& row : terminal->Screen()) EXPECT_EQ(row.find("grenlo:"), std::string::npos) << row;
    }
    // Only the two images: no temporary file of the replacement is left.
    std::vector<std::string> images;
    for (const auto& entry : fs::directory_iterator(dir.path())) {
        if (entry.is_regular_file() && entry.path().filename().string().find('.') == std::string::npos) {
            images.push_back(entry.path().filename().string());
        }
    }
    std::sort(images.begin(), images.end());
    EXPECT_EQ(images, (std::vector<std::string>{"diskfile", "hardfile"}));
}

// What grenlo.exe writes, byte for byte, is what grenlo writes here: the
// usage text (code page 437 0xE1 as ß), a refused size, and their exit codes.
TEST_F(WineGrenlo, SaysWhatThisHostsGrenloSays) {
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{}, {"hf"}, {"xx", "1"}, {"hf", "3000000000"}, {"hf", "-40000"}}) {
        std::string shown;
        for (const auto& a : args) shown += a + " ";
        SCOPED_TRACE(shown);
        RunOptions options;
        options.workDir = dir.path();
        std::vector<std::string> linux = {testsupport::BinPath("grenlo")};
        linux.insert(linux.end(), args.begin(), args.end());
        std::vector<std::string> windows = {exe};
        windows.insert(windows.end(), args.begin(), args.end());
        const auto expected = testsupport::Run(linux, options);
        const auto got = testsupport::Run(testsupport::WineCommand(windows), options);
        EXPECT_EQ(got.exitCode, expected.exitCode);
        EXPECT_EQ(got.out, expected.out);
        EXPECT_EQ(got.err, expected.err);
    }
    EXPECT_TRUE(fs::is_empty(dir.path())) << "a refused or missing size makes no file";
}

// In the terminal, the usage screen is the one this host's grenlo shows.
TEST_F(WineGrenlo, UsageScreenIsThisHostsOne) {
    ASSERT_EQ(RunInTerminal("", "windows."), 0);
    const std::vector<std::string> windowsScreen = terminal->Screen();
    testsupport::ProgramInTmux here(testsupport::Quoted(testsupport::BinPath("grenlo")), testsupport::NotesIn(dir.path(), "linux."),
                                    testsupport::TerminalIn(dir.path()));
    ASSERT_EQ(here.ExitCode(), 0);
    EXPECT_EQ(windowsScreen, here.Screen());
}

}  // namespace

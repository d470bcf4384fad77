// zol in a real 80 x 25 terminal (tmux): the page pause, the key that ends
// it, the terminal's mode afterwards, and the colours.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

#include "tests/support/test_support.h"
#include "tests/viewer/index_builder.h"

namespace fs = std::filesystem;
using testsupport::BinPath;
using testsupport::ReadFile;
using testsupport::ScratchDir;
using testsupport::WriteFile;

namespace {

class Tmux : public ::testing::Test {
protected:
    void SetUp() override {
        if (testsupport::Run({"/bin/sh", "-c", "command -v tmux"}).exitCode != 0) GTEST_SKIP() << "tmux is not installed";
        socket_ = "zol-test-" + std::to_string(::getpid()) + "-" + dir.path().filename().string();
    }
    void TearDown() override {
        if (started_) Tmux::Command({"kill-server"});
    }

    testsupport::RunResult Command(std::vector<std::string> args) {
        std::vector<std::string> argv = {"/usr/bin/env", "tmux", "-L", socket_};
        argv.insert(argv.end(), args.begin(), args.end());
        return testsupport::Run(argv);
    }
    // Starts `script` (shell text) in an 80 x 25 terminal.
    void Start(const std::string& script) {
        WriteFile(dir / "run.sh", script);
        started_ = true;
        ASSERT_EQ(Command({"new-session", "-d", "-x", "80", "-y", "25", "/bin/sh " + (dir / "run.sh").string()}).exitCode, 0);
    }
    std::string Screen(bool withColours = false) {
        std::vector<std::string> args = {"capture-pane", "-p"};
        if (withColours) args.push_back("-e");
        return Command(args).out;
    }
    // Waits until `text` is on the screen; false after 10 s.
    bool WaitForScreen(const std::string& text) {
        for (int i = 0; i < 200; ++i) {
            if (Screen().find(text) != std::string::npos) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        return false;
    }
    bool WaitForFile(const fs::path& file) {
        for (int i = 0; i < 200; ++i) {
            if (fs::exists(file) && !ReadFile(file).empty()) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        return false;
    }
    static std::vector<std::string> Rows(const std::string& screen) {
        std::vector<std::string> rows;
        std::size_t start = 0;
        while (start < screen.size()) {
            const auto nl = screen.find('\n', start);
            rows.push_back(screen.substr(start, nl - start));
            if (nl == std::string::npos) break;
            start = nl + 1;
        }
        return rows;
    }

    // A volume of `count` files, "Entry 01" ... in the index.
    fs::path MakeVolume(int count) {
        const fs::path vol = dir / "vol";
        fs::create_directories(vol);
        std::vector<zoltest::TestRecord> records;
        for (int i = 1; i <= count; ++i) {
            char name[32], amiga[32];
            std::snprintf(name, sizeof name, "FILE%02d.TXT", i);
            std::snprintf(amiga, sizeof amiga, "Entry %02d", i);
            WriteFile(vol / name, "x");
            records.push_back({name, amiga});
        }
        WriteFile(vol / "#KOA.VFS", zoltest::IndexBytesOf(records));
        return vol;
    }

    // The run script: the terminal mode before and after, zol's exit code.
    std::string Script(const std::string& zolArgs) const {
        const std::string d = dir.path().string();
        // A trapped SIGINT lets the shell go on after Ctrl-C ends zol (zol
        // itself gets the default action back).
        return "trap : INT\nstty -g > '" + d + "/before'\n" + BinPath("zol") + " " + zolArgs + "\necho $? > '" + d +
               "/rc.tmp'\nstty -g > '" + d + "/after'\nmv '" + d + "/rc.tmp' '" + d + "/rc'\nsleep 60\n";
    }

    ScratchDir dir;
    std::string socket_;
    bool started_ = false;
};

TEST_F(Tmux, PauseAfterTwentyEntriesAndAKeyContinues) {
    const fs::path vol = MakeVolume(30);
    Start(Script(vol.string() + ". /P"));
    ASSERT_TRUE(WaitForScreen("Press the any key to continue...")) << Screen();
    auto rows = Rows(Screen());
    ASSERT_GE(rows.size(), 24u);
    // Rows 1-3: blank, header, rule; rows 4-23: entries 1-20; row 24: the prompt.
    EXPECT_EQ(rows[1].substr(0, 14), "Amiga filename");
    EXPECT_EQ(rows[3].substr(0, 8), "Entry 01");
    EXPECT_EQ(rows[22].substr(0, 8), "Entry 20");
    EXPECT_EQ(rows[23], "Press the any key to continue...");
    EXPECT_FALSE(fs::exists(dir / "rc")) << "zol must wait for the key";

    ASSERT_EQ(Command({"send-keys", "x"}).exitCode, 0);
    ASSERT_TRUE(WaitForFile(dir / "rc")) << Screen();
    EXPECT_EQ(ReadFile(dir / "rc"), "0\n");
    EXPECT_EQ(ReadFile(dir / "before"), ReadFile(dir / "after"));
    const std::string screen = Screen();
    EXPECT_EQ(screen.find("Press the any key"), std::string::npos) << "the prompt is taken away";
    EXPECT_EQ(screen.find('x'), std::string::npos) << "the key is not echoed";
    rows = Rows(screen);
    // The last entry is the last line written; the one after it, where the
    // prompt stood, follows entry 20 directly.
    std::size_t last = 0;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        if (rows[i].rfind("Entry ", 0) == 0) last = i;
    }
    EXPECT_EQ(rows[last].substr(0, 8), "Entry 30");
    EXPECT_EQ(rows[last - 10].substr(0, 8), "Entry 20");
}

TEST_F(Tmux, PauseWithTheOutputInAFile) {
    // The key comes from the terminal; the prompt is shown there and never
    // becomes part of the listing.
    const fs::path vol = MakeVolume(30);
    Start(Script(vol.string() + ". /P > '" + (dir / "out").string() + "'"));
    ASSERT_TRUE(WaitForScreen("Press the any key to continue...")) << Screen();
    EXPECT_FALSE(fs::exists(dir / "rc"));
    ASSERT_EQ(Command({"send-keys", "Enter"}).exitCode, 0);
    ASSERT_TRUE(WaitForFile(dir / "rc")) << Screen();
    EXPECT_EQ(ReadFile(dir / "rc"), "0\n");
    EXPECT_EQ(ReadFile(dir / "before"), ReadFile(dir / "after"));
    const std::string out = ReadFile(dir / "out");
    EXPECT_EQ(std::count(out.begin(), out.end(), '\n'), 33);
    EXPECT_EQ(out.find("Press"), std::string::npos);
    EXPECT_EQ(out.find('\x1b'), std::string::npos) << "no colours into a file";
    EXPECT_EQ(Screen().find("Press the any key"), std::string::npos);
}

TEST_F(Tmux, CtrlCDuringThePauseRestoresTheTerminal) {
    const fs::path vol = MakeVolume(30);
    Start(Script(vol.string() + "# /P"));
    ASSERT_TRUE(WaitForScreen("Press the any key to continue...")) << Screen();
    ASSERT_EQ(Command({"send-keys", "C-c"}).exitCode, 0);
    ASSERT_TRUE(WaitForFile(dir / "rc")) << Screen();
    EXPECT_EQ(ReadFile(dir / "rc"), "130\n");
    EXPECT_EQ(ReadFile(dir / "before"), ReadFile(dir / "after"));
}

TEST_F(Tmux, ColoursOnATerminal) {
    const fs::path vol = dir / "vol";
    fs::create_directories(vol / "SUB");
    WriteFile(vol / "FILE.TXT", "x");
    WriteFile(vol / "#KOA.VFS", zoltest::IndexBytesOf({{"SUB", "Sub folder"}, {"FILE.TXT", "A file"}}));
    std::string script = Script(vol.string() + ".");
    const bool withInterpreter = fs::exists(BinPath("koacmd"));
    if (withInterpreter) script = "unset COMSPEC\n" + BinPath("zol") + " " + vol.string() + "\n" + script;
    Start("unset NO_COLOR\n" + script);
    ASSERT_TRUE(WaitForFile(dir / "rc")) << Screen();
    const std::string screen = Screen(true);
    // Internal listing: a directory's names white on cyan and white on grey,
    // a file's Amiga name cyan on black, the rest in the default colours.
    EXPECT_NE(screen.find("\x1b[97m\x1b[46mSub folder"), std::string::npos) << screen;
    EXPECT_NE(screen.find("\x1b[97m\x1b[47mSUB"), std::string::npos) << screen;
    EXPECT_NE(screen.find("\x1b[36m\x1b[40mA file"), std::string::npos) << screen;
    if (withInterpreter) {
        // DIR-merged listing: the index's own line dark grey, names appended in colour.
        EXPECT_NE(screen.find("\x1b[90m\x1b[40m#KOA     VFS"), std::string::npos) << screen;
        EXPECT_NE(screen.find("   \x1b[97m\x1b[46mSub folder"), std::string::npos) << screen;
        EXPECT_NE(screen.find("   \x1b[36m\x1b[40mA file"), std::string::npos) << screen;
    }
}

}  // namespace

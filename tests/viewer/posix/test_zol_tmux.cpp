// zol in a real 80 x 25 terminal (tmux): the page pause, the key that ends
// it, the terminal's mode afterwards, and the colours.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "tests/support/test_support.h"
#include "tests/support/posix/tmux_session.h"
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
        if (!testsupport::TmuxInstalled()) GTEST_SKIP() << "tmux is not installed";
    }

    // Starts zol with `zolArgs` (shell text) in an 80 x 25 terminal, after
    // the shell text `setup`. The window's shell notes the terminal mode
    // before and after (before, after) and zol's exit code (rc) in `dir`.
    void Start(const std::string& zolArgs, const std::string& setup = "") {
        auto notes = testsupport::NotesIn(dir.path(), "");
        notes.setup = setup;
        zol_ = std::make_unique<testsupport::ProgramInTmux>(BinPath("zol") + " " + zolArgs, notes);
        ASSERT_TRUE(zol_->Started());
    }
    std::string Screen(bool withColours = false) const { return zol_->ScreenText(withColours); }
    // Waits until `text` is on the screen; false after 10 s.
    bool WaitForScreen(const std::string& text) const { return zol_->WaitForText(text); }
    bool WaitForFile(const fs::path& file) const {
        return testsupport::WaitUntil([&] { return fs::exists(file) && !ReadFile(file).empty(); }, std::chrono::seconds(10));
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

    ScratchDir dir;
    std::unique_ptr<testsupport::ProgramInTmux> zol_;  // after `dir`: gone before it
};

TEST_F(Tmux, PauseAfterTwentyEntriesAndAKeyContinues) {
    const fs::path vol = MakeVolume(30);
    Start(vol.string() + ". /P");
    ASSERT_TRUE(WaitForScreen("Press the any key to continue...")) << Screen();
    auto rows = zol_->Screen();
    ASSERT_GE(rows.size(), 24u);
    // Rows 1-3: blank, header, rule; rows 4-23: entries 1-20; row 24: the prompt.
    EXPECT_EQ(rows[1].substr(0, 14), "Amiga filename");
    EXPECT_EQ(rows[3].substr(0, 8), "Entry 01");
    EXPECT_EQ(rows[22].substr(0, 8), "Entry 20");
    EXPECT_EQ(rows[23], "Press the any key to continue...");
    EXPECT_FALSE(fs::exists(dir / "rc")) << "zol must wait for the key";

    ASSERT_TRUE(zol_->SendKeys("x"));
    ASSERT_TRUE(WaitForFile(dir / "rc")) << Screen();
    EXPECT_EQ(ReadFile(dir / "rc"), "0\n");
    EXPECT_EQ(ReadFile(dir / "before"), ReadFile(dir / "after"));
    const std::string screen = Screen();
    EXPECT_EQ(screen.find("Press the any key"), std::string::npos) << "the prompt is taken away";
    EXPECT_EQ(screen.find('x'), std::string::npos) << "the key is not echoed";
    rows = testsupport::Lines(screen);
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
    Start(vol.string() + ". /P > '" + (dir / "out").string() + "'");
    ASSERT_TRUE(WaitForScreen("Press the any key to continue...")) << Screen();
    EXPECT_FALSE(fs::exists(dir / "rc"));
    ASSERT_TRUE(zol_->SendKeys("Enter"));
    ASSERT_TRUE(WaitForFile(dir / "rc")) << Screen();
    EXPECT_EQ(ReadFile(dir / "rc"), "0\n");
    EXPECT_EQ(ReadFile(dir / "before"), ReadFile(dir / "after"));
    const std::string out = ReadFile(dir / "out");
    EXPECT_EQ(std::count(out.begin(), out.end(), '\n'), 33);
    EXPECT_EQ(out.find("Press"), std::string::npos);
    EXPECT_EQ(out.find('\x1b'), std::string::npos) << "no colours into a file";
    EXPECT_EQ(Screen().find("Press the any key"), std::string::npos);
}

// Ctrl-C or Ctrl-\ at the pause ends zol by its signal; the terminal is
// restored and, in the DIR-merged listing, the temporary file that the
// listing was being read from is gone.
TEST_F(Tmux, EndingKeysDuringThePauseCleanUp) {
    const fs::path vol = MakeVolume(30);
    const bool withInterpreter = fs::exists(BinPath("koacmd"));
    fs::create_directories(dir / "temp");
    struct Case {
        const char* key;
        const char* mode;  // the listing suffix
        int rc;
    };
    const std::vector<Case> cases = {
        {"C-c", "#", 130},
        {"C-c", "", 130},
        {"C-\\", "", 131},
        {"C-\\", ".", 131},
    };
    for (const auto& c : cases) {
        if (std::string(c.mode).empty() && !withInterpreter) continue;
        SCOPED_TRACE(std::string(c.key) + " in mode '" + c.mode + "'");
        zol_.reset();  // the last run's window goes before its notes are reused
        // The window's shell, which gets Ctrl-\ too, stays (as it does for Ctrl-C).
        Start(vol.string() + c.mode + " /P", "trap : QUIT\nulimit -c 0\nunset COMSPEC\nexport TEMP=" +
                                                 testsupport::Quoted((dir / "temp").string()));
        ASSERT_TRUE(WaitForScreen("Press the any key to continue...")) << Screen();
        if (std::string(c.mode).empty()) {
            EXPECT_FALSE(fs::is_empty(dir / "temp")) << "DIR's output is being listed";
        }
        ASSERT_TRUE(zol_->SendKeys(c.key));
        ASSERT_TRUE(WaitForFile(dir / "rc")) << Screen();
        EXPECT_EQ(ReadFile(dir / "rc"), std::to_string(c.rc) + "\n");
        EXPECT_EQ(ReadFile(dir / "before"), ReadFile(dir / "after"));
        EXPECT_TRUE(fs::is_empty(dir / "temp"));
    }
}

// Ctrl-Z at the pause stops zol; the shell has the terminal meanwhile, in
// its own mode. After `fg` zol takes its key mode again: one key, no line
// end and no echo, ends the pause.
TEST_F(Tmux, StopAndContinueAtThePause) {
    const fs::path vol = MakeVolume(30);
    // An interactive shell with job control, so that Ctrl-Z stops zol and
    // `fg` continues it.
    testsupport::TmuxSession t("exec /bin/bash --norc --noprofile -i", testsupport::TerminalIn(dir.path()));
    ASSERT_TRUE(t.Started());
    const std::string tty = testsupport::Lines(t.Command({"display-message", "-p", "#{pane_tty}"}).out).at(0);
    const auto inKeyMode = [&] {
        return testsupport::Shell("stty -F " + tty + " -a").find("-icanon") != std::string::npos;
    };
    // zol holds the terminal, running: the shell's line editor (which also
    // turns off line mode) is not what is looked at.
    const auto zolRunsInFront = [&] {
        for (const std::string& line : testsupport::Lines(testsupport::Shell("ps -t " + tty + " -o stat=,comm="))) {
            if (line.size() > 3 && line.ends_with(" zol") && line[0] != 'T' && line.find('+') != std::string::npos) return true;
        }
        return false;
    };
    t.SendText("PS1='$ '; export NO_COLOR=1; stty -g > before\n");
    ASSERT_TRUE(t.WaitFor([&] { return fs::exists(dir / "before"); }));
    // zol alone on its line: a stopped job would let the rest of a line run.
    t.SendText(BinPath("zol") + " " + vol.string() + ". /P\n");
    ASSERT_TRUE(t.WaitForText("Press the any key to continue...")) << t.ScreenText();
    ASSERT_TRUE(t.WaitFor(inKeyMode));
    t.SendKeys("C-z");
    ASSERT_TRUE(t.WaitForText("Stopped")) << t.ScreenText();
    t.SendText("fg\n");
    ASSERT_TRUE(t.WaitFor(zolRunsInFront)) << t.ScreenText();
    ASSERT_TRUE(t.WaitFor(inKeyMode)) << "zol's key mode did not come back";
    t.SendKeys("x");
    ASSERT_TRUE(t.WaitForText("Entry 30")) << t.ScreenText();
    t.SendText("echo rc=$?; stty -g > after\n");
    ASSERT_TRUE(t.WaitForText("rc=0")) << t.ScreenText();
    ASSERT_TRUE(t.WaitFor([&] { return fs::exists(dir / "after"); }));
    EXPECT_EQ(ReadFile(dir / "before"), ReadFile(dir / "after"));
    // The key was neither echoed nor left for the shell.
    EXPECT_EQ(t.ScreenText().find("$ x"), std::string::npos) << t.ScreenText();
    EXPECT_EQ(t.ScreenText().find("x$ "), std::string::npos) << t.ScreenText();
}

TEST_F(Tmux, ColoursOnATerminal) {
    const fs::path vol = dir / "vol";
    fs::create_directories(vol / "SUB");
    WriteFile(vol / "FILE.TXT", "x");
    WriteFile(vol / "#KOA.VFS", zoltest::IndexBytesOf({{"SUB", "Sub folder"}, {"FILE.TXT", "A file"}}));
    std::string setup = "unset NO_COLOR\n";
    const bool withInterpreter = fs::exists(BinPath("koacmd"));
    if (withInterpreter) setup += "unset COMSPEC\n" + BinPath("zol") + " " + vol.string() + "\n";
    Start(vol.string() + ".", setup);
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

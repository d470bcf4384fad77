// PELK and signals end to end in a real terminal (tmux): a file-size limit
// is a failed write with the program's own error, and a stop from outside
// gives the terminal back and takes it again on continuing.
#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <signal.h>
#include <string>

#include "tests/support/test_support.h"
#include "tests/support/posix/tmux_session.h"

namespace fs = std::filesystem;
using testsupport::ProgramInTmux;
using testsupport::Quoted;
using testsupport::ScratchDir;
using testsupport::WriteFile;

namespace {

const std::string kDefaults = "2\r\n19200\r\n901120\r\n120";

class PelkSignals : public ::testing::Test {
protected:
    void SetUp() override {
        if (!testsupport::TmuxInstalled()) GTEST_SKIP() << "tmux is not installed";
    }
    ScratchDir dir;
};

// Under a file-size limit of 0 the save of the settings (C, then K) cannot
// write a byte: PELK ends with its fatal-error stop for a full disk, not by
// SIGXFSZ, and leaves the terminal as it found it.
TEST_F(PelkSignals, AFileSizeLimitEndsInTheFatalErrorStopNotBySignal) {
    WriteFile(dir / "PELK.CFG", kDefaults);
    testsupport::ProgramOptions program = testsupport::NotesIn(dir.path());
    program.fileSizeLimit = "0";
    ProgramInTmux t(Quoted(testsupport::BinPath("pelk")), program, testsupport::TerminalIn(dir.path()));
    ASSERT_TRUE(t.WaitForText("<E>xit the program.")) << t.ScreenText();
    t.SendKeys("C");
    ASSERT_TRUE(t.WaitForText("<K>eep these Settings")) << t.ScreenText();
    t.SendKeys("K");
    const int rc = t.ExitCode();
    EXPECT_NE(rc, 128 + SIGXFSZ) << "ended by the signal";
    EXPECT_EQ(rc, 101) << t.ScreenText();
    EXPECT_TRUE(t.WaitForText("Runtime error 101")) << t.ScreenText();
    EXPECT_TRUE(t.TerminalRestored());
}

// Stopped from outside (SIGTSTP) at its main menu, PELK stops; the shell
// uses the terminal meanwhile (its own mode, a cleared screen). Continued
// (fg), PELK takes the terminal again in its own mode and draws the whole
// screen, and its keys work as before.
TEST_F(PelkSignals, StopAndContinueFromOutside) {
    WriteFile(dir / "PELK.CFG", kDefaults);
    // PELK notes its process id, so that only it is signalled.
    WriteFile(dir / "run-pelk", "#!/bin/sh\necho $$ > pelk.pid\nexec " + Quoted(testsupport::BinPath("pelk")) + "\n");
    fs::permissions(dir / "run-pelk", fs::perms::owner_all);
    // An interactive shell with job control, so that SIGTSTP stops PELK and
    // `fg` continues it.
    testsupport::TmuxSession t("exec /bin/bash --norc --noprofile -i", testsupport::TerminalIn(dir.path()));
    ASSERT_TRUE(t.Started());
    t.SendText("PS1='$ '; ./run-pelk\n");
    ASSERT_TRUE(t.WaitForText("<E>xit the program.")) << t.ScreenText();
    ASSERT_TRUE(t.WaitFor([&] { return fs::exists(dir / "pelk.pid") && fs::file_size(dir / "pelk.pid") > 0; }));
    const pid_t pid = std::stoi(testsupport::ReadFile(dir / "pelk.pid"));
    ASSERT_EQ(::kill(pid, SIGTSTP), 0);
    ASSERT_TRUE(t.WaitForText("Stopped")) << t.ScreenText();
    t.SendText("clear\n");
    ASSERT_TRUE(t.WaitFor([&] { return t.ScreenText().find("<E>xit the program.") == std::string::npos; }));
    t.SendText("fg\n");
    ASSERT_TRUE(t.WaitForText("<E>xit the program.")) << "the screen is not drawn again: " << t.ScreenText();
    // One key, no line end: the console's own mode is back.
    t.SendKeys("e");
    EXPECT_TRUE(t.WaitForText("Have a nice day..!")) << t.ScreenText();
    t.SendText("echo rc=$?\n");
    EXPECT_TRUE(t.WaitForText("rc=0")) << t.ScreenText();
}

}  // namespace

// Ctrl-Break at the very moment the console starts to wait for a key, on
// the terminal's key reader over a pipe, in a forked child.
#include <gtest/gtest.h>

#include <csignal>
#include <sys/wait.h>
#include <unistd.h>

#include "platform/break_signal.h"
#include "platform/exit_hooks.h"
#include "platform/keyboard.h"
#include "platform/screen_console.h"
#include "platform/screen_model.h"
#include "platform/signals.h"
#include "tests/platform/console_fixture.h"
#include "tests/support/scripted_keys.h"
#include "tests/support/program_ended.h"

namespace {

using ConsoleBreakTest = platformtest::ConsoleTest;

// A view that raises a signal as the console is about to wait for a key.
class SignalBeforeKeyWait : public platform::ScreenView {
public:
    void ScreenChanged() override {}
    void Present() override {}
    void BeforeKeyWait() override { std::raise(SIGINT); }
};

// Waits up to `seconds` for the child `pid` to end; its wait status, or -1
// when it did not end (it is killed then).
int WaitForChildEnd(pid_t pid, int seconds) {
    int status = 0;
    for (int i = 0; i < seconds * 100; ++i) {
        if (::waitpid(pid, &status, WNOHANG) == pid) return status;
        ::usleep(10'000);
    }
    ::kill(pid, SIGKILL);
    ::waitpid(pid, &status, 0);
    return -1;
}

// A Ctrl-C that lands after the key read's last look at the noted signals,
// while the screen is being drawn, must still end the wait for a key that
// never comes (the terminal here is a pipe nobody writes to).
TEST_F(ConsoleBreakTest, CtrlBreakJustBeforeTheKeyWaitStillEndsIt) {
    int fds[2];
    ASSERT_EQ(::pipe(fds), 0);
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        platform::TerminalKeys silent(fds[0]);
        SignalBeforeKeyWait view;
        platform::ScreenConsole waiting(screen, silent, &view);
        platform::InstallBreakHandling(waiting);
        try {
            waiting.ReadKey();
        } catch (const testsupport::ProgramEnded& e) {
            ::_exit(e.exitCode);
        }
        ::_exit(1);
    }
    const int status = WaitForChildEnd(pid, 10);
    ASSERT_NE(status, -1) << "the key wait missed the Ctrl-C and waited on";
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), platform::kBreakExitCode);
    ::close(fds[0]);
    ::close(fds[1]);
}

}  // namespace

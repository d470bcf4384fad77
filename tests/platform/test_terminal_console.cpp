// The full-screen console on a real (pseudo-)terminal: frame pacing while
// busy, a draw before every key wait, keys with the Esc wait, and the
// terminal's settings put back at the end.
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <string>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <thread>
#include <unistd.h>

#include "platform/break_signal.h"
#include "platform/exit_hooks.h"
#include "platform/keyboard.h"
#include "platform/screen_model.h"
#include "platform/terminal_renderer.h"

namespace {

std::size_t Count(const std::string& haystack, const std::string& needle) {
    std::size_t n = 0;
    for (auto at = haystack.find(needle); at != std::string::npos; at = haystack.find(needle, at + 1)) ++n;
    return n;
}

// Runs `child` with a pseudo-terminal as standard input and output; feeds
// `onOutput` with everything the child writes until it ends. Returns the
// child's exit code; `before`/`after` are the terminal's settings.
struct PtyRun {
    int exitCode = -1;
    std::string output;
    termios before{}, after{};
};

template <typename Child, typename Parent>
PtyRun RunOnPty(Child child, Parent parent) {
    PtyRun run;
    int master = -1, slave = -1;
    winsize ws{};
    ws.ws_col = 80;
    ws.ws_row = 25;
    if (::openpty(&master, &slave, nullptr, nullptr, &ws) != 0) return run;
    ::tcgetattr(slave, &run.before);
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::close(master);
        ::dup2(slave, 0);
        ::dup2(slave, 1);
        child();
        ::_exit(99);
    }
    parent(master, run.output);
    // Read until the child has gone (the pty then reports EIO once no one
    // holds the terminal side; the slave stays open here for its settings,
    // so the end is seen by the child's exit).
    for (;;) {
        int status = 0;
        const pid_t done = ::waitpid(pid, &status, WNOHANG);
        if (done == pid) {
            run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
            char buffer[65536];
            ssize_t n;
            ::fcntl(master, F_SETFL, O_NONBLOCK);
            while ((n = ::read(master, buffer, sizeof buffer)) > 0) run.output.append(buffer, static_cast<std::size_t>(n));
            break;
        }
        pollfd p{master, POLLIN, 0};
        if (::poll(&p, 1, 50) <= 0) continue;
        char buffer[65536];
        const ssize_t n = ::read(master, buffer, sizeof buffer);
        if (n > 0) run.output.append(buffer, static_cast<std::size_t>(n));
    }
    ::tcgetattr(slave, &run.after);
    ::close(slave);
    ::close(master);
    return run;
}

// Reads what the child wrote until `text` shows up (or 5 seconds pass).
bool ReadUntil(int master, std::string& output, const std::string& text) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (output.find(text) == std::string::npos) {
        if (std::chrono::steady_clock::now() > until) return false;
        pollfd p{master, POLLIN, 0};
        if (::poll(&p, 1, 100) <= 0) continue;
        char buffer[65536];
        const ssize_t n = ::read(master, buffer, sizeof buffer);
        if (n <= 0) return false;
        output.append(buffer, static_cast<std::size_t>(n));
    }
    return true;
}

TEST(TerminalConsole, BusyWritingIsDrawnAtMostAbout60TimesASecond) {
    const PtyRun run = RunOnPty(
        [] {
            if (!platform::StartTerminalConsole()) ::_exit(98);
            // Busy for half a second: thousands of changes.
            const auto start = std::chrono::steady_clock::now();
            int i = 0;
            while (std::chrono::steady_clock::now() - start < std::chrono::milliseconds(500)) {
                platform::SetCursor(1, 10);
                platform::WriteText("count " + std::to_string(++i));
            }
            platform::SetCursor(1, 12);
            platform::WriteText("busy-done");
            platform::EndProgram(0);
        },
        [](int, std::string&) {});
    EXPECT_EQ(run.exitCode, 0);
    // Each frame with changes hides the cursor while it draws.
    const std::size_t frames = Count(run.output, "\x1b[?25l");
    EXPECT_GE(frames, 3u);
    EXPECT_LE(frames, 45u) << "about 30 frames in half a second, not one per change";
    EXPECT_NE(run.output.find("busy-done"), std::string::npos) << "the last frame shows the end";
}

TEST(TerminalConsole, DrawsBeforeWaitingForAKeyAndRestoresTheTerminal) {
    const PtyRun run = RunOnPty(
        [] {
            platform::InstallBreakHandling();
            if (!platform::StartTerminalConsole()) ::_exit(98);
            platform::WriteText("press-a-key");  // less than a frame after the start
            const int a = platform::ReadKey();
            const int b = platform::ReadKey();
            const int c = platform::ReadKey();
            const int d = platform::ReadKey();
            platform::SetCursor(1, 3);
            // No blanks: a blank cell that was blank already is not sent again.
            platform::WriteText("keys-" + std::to_string(a) + "-" + std::to_string(b) + "-" + std::to_string(c) +
                                "-" + std::to_string(d));
            platform::SetCursor(1, 4);
            platform::EndProgram(0);
        },
        [](int master, std::string& output) {
            if (!ReadUntil(master, output, "press-a-key")) {
                ADD_FAILURE() << "not drawn before the key wait";
                if (::write(master, "xxxx", 4) < 0) {}  // lets the child end
                return;
            }
            // Up, then a lone Esc (its short wait passes before Enter comes).
            ASSERT_EQ(::write(master, "\x1b[A\x1b", 4), 4);
            std::this_thread::sleep_for(std::chrono::milliseconds(300));
            ASSERT_EQ(::write(master, "\r", 1), 1);
        });
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_NE(run.output.find("keys-0-72-27-13"), std::string::npos) << run.output;
    EXPECT_EQ(run.output.find("\x1b[?1049"), std::string::npos) << "no alternate screen";
    EXPECT_EQ(std::memcmp(&run.before, &run.after, sizeof(termios)), 0) << "terminal settings put back";
    EXPECT_EQ(run.output.substr(run.output.size() - 6), "\x1b[?25h") << "the cursor is shown at the end";
}

TEST(TerminalConsole, CtrlCAtAKeyWaitEndsWith255AndRestoresTheTerminal) {
    const PtyRun run = RunOnPty(
        [] {
            ::setsid();
            ::ioctl(0, TIOCSCTTY, 0);
            platform::InstallBreakHandling();
            if (!platform::StartTerminalConsole()) ::_exit(98);
            platform::SetCursor(5, 7);
            platform::WriteText("waiting");
            platform::ReadKey();
            ::_exit(97);
        },
        [](int master, std::string& output) {
            EXPECT_TRUE(ReadUntil(master, output, "waiting")) << "not drawn before the key wait";
            ASSERT_EQ(::write(master, "\x03", 1), 1);  // the terminal turns it into SIGINT
        });
    EXPECT_EQ(run.exitCode, 255);
    EXPECT_NE(run.output.find("^C"), std::string::npos);
    EXPECT_EQ(std::memcmp(&run.before, &run.after, sizeof(termios)), 0);
}

// A resize makes the terminal lose what it showed: the next draw sends the
// whole screen again, also when the model has not changed (a transfer that
// waits for bytes draws without a key wait).
TEST(TerminalConsole, AResizeRedrawsEverythingAtTheNextDrawWithoutAKeyWait) {
    const PtyRun run = RunOnPty(
        [] {
            ::setsid();
            ::ioctl(0, TIOCSCTTY, 0);
            platform::InstallBreakHandling();
            if (!platform::StartTerminalConsole()) ::_exit(98);
            platform::SetCursor(1, 1);
            platform::WriteText("resize-me");
            const auto start = std::chrono::steady_clock::now();
            while (std::chrono::steady_clock::now() - start < std::chrono::seconds(3)) {
                platform::PresentScreen();
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
            }
            platform::ReadKey();
            platform::EndProgram(0);
        },
        [](int master, std::string& output) {
            if (!ReadUntil(master, output, "resize-me")) {
                ADD_FAILURE() << "not drawn";
                if (::write(master, "x", 1) < 0) {}
                return;
            }
            winsize ws{};
            ws.ws_col = 90;
            ws.ws_row = 30;
            ASSERT_EQ(::ioctl(master, TIOCSWINSZ, &ws), 0);  // the child gets SIGWINCH
            const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(1500);
            while (Count(output, "resize-me") < 2 && std::chrono::steady_clock::now() < until) {
                pollfd p{master, POLLIN, 0};
                if (::poll(&p, 1, 50) <= 0) continue;
                char buffer[65536];
                const ssize_t n = ::read(master, buffer, sizeof buffer);
                if (n > 0) output.append(buffer, static_cast<std::size_t>(n));
            }
            EXPECT_GE(Count(output, "resize-me"), 2u) << "no redraw after the resize before a key wait";
            ASSERT_EQ(::write(master, "x", 1), 1);
        });
    EXPECT_EQ(run.exitCode, 0);
}

TEST(TerminalConsole, WithoutATerminalItDoesNotStart) {
    int fds[2];
    ASSERT_EQ(::pipe(fds), 0);
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::dup2(fds[0], 0);
        ::_exit(platform::StartTerminalConsole() ? 1 : 0);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    ::close(fds[0]);
    ::close(fds[1]);
}

}  // namespace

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
#include "platform/screen_console.h"
#include "platform/screen_model.h"
#include "platform/signals.h"
#include "platform/terminal_renderer.h"

namespace {

// The full-screen console on the process's terminal, as a program makes it;
// one for each (forked) test program.
struct TerminalRun {
    platform::ScreenModel screen;
    platform::TerminalScreen terminal{screen};
    platform::ScreenConsole console{screen, terminal.Keys(), &terminal};
};

TerminalRun& Program() {
    static TerminalRun run;
    return run;
}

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

// The child and the terminal side of the pty of the run under way, for a
// parent that signals the child or looks at the terminal's mode.
pid_t gChild = -1;
int gSlave = -1;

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
    gChild = pid;
    gSlave = slave;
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

// Reads what the child wrote until `text` has shown up `times` times (or 10
// seconds pass).
bool ReadUntil(int master, std::string& output, const std::string& text, std::size_t times = 1) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (Count(output, text) < times) {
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

constexpr int kBusyChanges = 20000;

TEST(TerminalConsole, BusyWritingIsDrawnInFramesNotOncePerChange) {
    const PtyRun run = RunOnPty(
        [] {
            if (!Program().terminal.Start()) ::_exit(98);
            // Busy: many thousands of changes, one after the other.
            for (int i = 1; i <= kBusyChanges; ++i) {
                Program().console.SetCursor(1, 10);
                Program().console.WriteText("count " + std::to_string(i));
            }
            Program().console.SetCursor(1, 12);
            Program().console.WriteText("busy-done");
            platform::EndProgram(0);
        },
        [](int, std::string&) {});
    EXPECT_EQ(run.exitCode, 0);
    // Each frame with changes hides the cursor while it draws.
    const std::size_t frames = Count(run.output, "\x1b[?25l");
    EXPECT_GE(frames, 1u);
    EXPECT_LE(frames, static_cast<std::size_t>(kBusyChanges / 20)) << "frames at the renderer's pace, not one per change";
    EXPECT_NE(run.output.find("busy-done"), std::string::npos) << "the last frame shows the end";
}

TEST(TerminalConsole, DrawsBeforeWaitingForAKeyAndRestoresTheTerminal) {
    const PtyRun run = RunOnPty(
        [] {
            platform::InstallBreakHandling(Program().console);
            if (!Program().terminal.Start()) ::_exit(98);
            Program().console.WriteText("press-a-key");  // less than a frame after the start
            const int a = Program().console.ReadKey();
            const int b = Program().console.ReadKey();
            const int c = Program().console.ReadKey();
            // Shown at the next key wait: the lone Esc has been taken.
            Program().console.SetCursor(1, 2);
            Program().console.WriteText("got-" + std::to_string(c));
            const int d = Program().console.ReadKey();
            Program().console.SetCursor(1, 3);
            // No blanks: a blank cell that was blank already is not sent again.
            Program().console.WriteText("keys-" + std::to_string(a) + "-" + std::to_string(b) + "-" + std::to_string(c) +
                                "-" + std::to_string(d));
            Program().console.SetCursor(1, 4);
            platform::EndProgram(0);
        },
        [](int master, std::string& output) {
            if (!ReadUntil(master, output, "press-a-key")) {
                ADD_FAILURE() << "not drawn before the key wait";
                if (::write(master, "xxxx", 4) < 0) {}  // lets the child end
                return;
            }
            // Up, then a lone Esc; Enter only once the Esc has been taken.
            ASSERT_EQ(::write(master, "\x1b[A\x1b", 4), 4);
            EXPECT_TRUE(ReadUntil(master, output, "got-27")) << output;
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
            platform::InstallBreakHandling(Program().console);
            if (!Program().terminal.Start()) ::_exit(98);
            Program().console.SetCursor(5, 7);
            Program().console.WriteText("waiting");
            Program().console.ReadKey();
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

// A resize makes the terminal lose what it showed: the whole screen is sent
// again at once, also while the program waits for something other than a
// key (a transfer waiting for bytes on a quiet line), and also when the model
// has not changed.
TEST(TerminalConsole, AResizeRedrawsEverythingAtOnceDuringAnyWait) {
    const PtyRun run = RunOnPty(
        [] {
            ::setsid();
            ::ioctl(0, TIOCSCTTY, 0);
            platform::InstallBreakHandling(Program().console);
            if (!Program().terminal.Start()) ::_exit(98);
            Program().console.SetCursor(1, 1);
            Program().console.WriteText("resize-me");
            Program().console.PresentScreen();
            int quiet[2];
            if (::pipe(quiet) != 0) ::_exit(96);
            platform::WaitSource line{quiet[0]};
            // Ends only by a signal: nothing ever writes to the pipe.
            if (platform::WaitWithSignals(&line, 1, -1) != 0) ::_exit(95);
            // The key is read past the console, which would draw first.
            char key = 0;
            if (::read(0, &key, 1) != 1) ::_exit(94);
            platform::EndProgram(0);
        },
        [](int master, std::string& output) {
            if (!ReadUntil(master, output, "resize-me")) {
                ADD_FAILURE() << "not drawn";
                ::kill(gChild, SIGKILL);
                return;
            }
            winsize ws{};
            ws.ws_col = 90;
            ws.ws_row = 30;
            ASSERT_EQ(::ioctl(master, TIOCSWINSZ, &ws), 0);  // the child gets SIGWINCH
            EXPECT_TRUE(ReadUntil(master, output, "resize-me", 2)) << "no redraw after the resize";
            ASSERT_EQ(::write(master, "x", 1), 1);
        });
    EXPECT_EQ(run.exitCode, 0);
}

// Stopped and continued from outside, the program finds a terminal that the
// shell has used meanwhile: on continuing, the console's mode comes back and
// the whole screen is drawn again. A stop by SIGTSTP first gives the
// terminal back as it was found.
TEST(TerminalConsole, ContinuingRestoresTheModeAndRedrawsTheScreen) {
    for (const int stopSignal : {SIGSTOP, SIGTSTP}) {
        SCOPED_TRACE(stopSignal == SIGSTOP ? "SIGSTOP" : "SIGTSTP");
        termios cooked{};
        const PtyRun run = RunOnPty(
            [] {
                ::setsid();
                ::ioctl(0, TIOCSCTTY, 0);
                platform::InstallBreakHandling(Program().console);
                if (!Program().terminal.Start()) ::_exit(98);
                Program().console.SetCursor(3, 5);
                Program().console.WriteText("stop-me");
                const int key = Program().console.ReadKey();
                platform::EndProgram(key == 'x' ? 0 : 94);
            },
            [&](int master, std::string& output) {
                if (!ReadUntil(master, output, "stop-me")) {
                    ADD_FAILURE() << "not drawn";
                    ::kill(gChild, SIGKILL);
                    return;
                }
                ::tcgetattr(gSlave, &cooked);  // the mode the console set
                if (stopSignal == SIGSTOP) {
                    ::kill(gChild, SIGSTOP);
                    int status = 0;
                    ASSERT_EQ(::waitpid(gChild, &status, WUNTRACED), gChild);
                    ASSERT_TRUE(WIFSTOPPED(status));
                } else {
                    // The child's group has no job-control shell, so SIGTSTP
                    // does not stop it; the terminal is given back and taken
                    // again all the same, and the screen drawn again.
                    ::kill(gChild, SIGTSTP);
                    EXPECT_TRUE(ReadUntil(master, output, "stop-me", 2)) << "no redraw after the stop";
                }
                // The shell's turn: line mode with echo, and text of its own.
                termios shell = cooked;
                shell.c_lflag |= ICANON | ECHO;
                ::tcsetattr(gSlave, TCSANOW, &shell);
                ::kill(gChild, SIGCONT);
                EXPECT_TRUE(ReadUntil(master, output, "stop-me", stopSignal == SIGSTOP ? 2 : 3))
                    << "the screen is not drawn again on continuing";
                termios now{};
                ::tcgetattr(gSlave, &now);
                EXPECT_EQ(now.c_lflag & (ICANON | ECHO), 0u) << "the console's mode is not back";
                // (The line end lets the key through also in line mode.)
                ASSERT_EQ(::write(master, "x\n", 2), 2);
            });
        EXPECT_EQ(run.exitCode, 0);
        EXPECT_EQ(std::memcmp(&run.before, &run.after, sizeof(termios)), 0) << "terminal settings put back";
    }
}

TEST(TerminalConsole, WithoutATerminalItDoesNotStart) {
    int fds[2];
    ASSERT_EQ(::pipe(fds), 0);
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::dup2(fds[0], 0);
        ::_exit(Program().terminal.Start() ? 1 : 0);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    ::close(fds[0]);
    ::close(fds[1]);
}

}  // namespace

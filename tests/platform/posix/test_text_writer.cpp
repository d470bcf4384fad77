// The text writer on a pipe and the colour decision on a terminal or a pipe,
// on a POSIX host.
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <pty.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

#include "platform/colours.h"
#include "platform/text_writer.h"

namespace {

// The writer goes out of scope before anything is read, so what it wrote must already be in the
// pipe. Because one process does both sides, the body's output must fit in the pipe's buffer.
// Closing the write end lets the read loop end at zero.
std::string Capture(const std::function<void(platform::TextWriter&)>& body) {
    int fds[2];
    EXPECT_EQ(::pipe(fds), 0);
    {
        platform::TextWriter writer(fds[1]);
        body(writer);
    }
    ::close(fds[1]);
    std::string out;
    char buf[4096];
    ssize_t n;
    while ((n = ::read(fds[0], buf, sizeof buf)) > 0) out.append(buf, static_cast<std::size_t>(n));
    ::close(fds[0]);
    return out;
}

TEST(TextWriter, TextLinesAndControl) {
    const std::string out = Capture([](platform::TextWriter& w) {
        w.Write("a\nb");
        w.EndLine();
        w.WriteLines("one\ntwo\n\n\xE1");
        w.WriteControl("\x1b[0m");
    });
    // Write sends a newline through the table as ◙ and \xE1 as ß. EndLine and WriteLines give real
    // line ends, and WriteControl passes the escape through unchanged.
    EXPECT_EQ(out, "a◙b\none\ntwo\n\nß\x1b[0m");
}

TEST(TextWriter, LargeOutputArrivesWhole) {
    const std::string line(100, 'x');
    std::string got;
    int fds[2];
    ASSERT_EQ(::pipe(fds), 0);
    // Read in a second process so that the pipe never blocks the writer.
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::close(fds[0]);
        platform::TextWriter w(fds[1]);
        for (int i = 0; i < 5000; ++i) { w.Write(line); w.EndLine(); }
        w.Flush();
        ::_exit(w.Failed() ? 1 : 0);
    }
    ::close(fds[1]);
    char buf[65536];
    ssize_t n;
    while ((n = ::read(fds[0], buf, sizeof buf)) > 0) got.append(buf, static_cast<std::size_t>(n));
    ::close(fds[0]);
    int status = 0;
    ::waitpid(pid, &status, 0);
    EXPECT_EQ(WEXITSTATUS(status), 0);
    // Each line is 100 'x' plus one line-end byte, so 5000 × 101 = 505000 bytes.
    EXPECT_EQ(got.size(), 5000u * 101u);
}

TEST(Colours, NoColourWhenNotATerminalOrNoColorSet) {
    struct Case {
        const char* what;
        bool terminal;
        const char* noColor;  // nullptr: not set
        bool wanted;
    };
    const Case cases[] = {
        {"a pipe", false, nullptr, false},
        {"a terminal", true, nullptr, true},
        {"a terminal with NO_COLOR", true, "", false},
        {"a terminal with NO_COLOR=1", true, "1", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.noColor != nullptr) ::setenv("NO_COLOR", c.noColor, 1);
        else ::unsetenv("NO_COLOR");
        int fds[2];
        // With openpty, fds[1] is the terminal side, and that is the side being checked. NO_COLOR
        // set to anything, even empty, turns colour off.
        if (c.terminal) ASSERT_EQ(::openpty(&fds[0], &fds[1], nullptr, nullptr, nullptr), 0);
        else ASSERT_EQ(::pipe(fds), 0);
        EXPECT_EQ(platform::ColourWanted(fds[1]), c.wanted);
        ::close(fds[0]);
        ::close(fds[1]);
    }
    ::unsetenv("NO_COLOR");
}

}  // namespace

// The streamed console: text through the CP437 table, colours only on a
// terminal without NO_COLOR, the default colours back at the end.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fcntl.h>
#include <pty.h>
#include <string>
#include <termios.h>
#include <unistd.h>

#include "platform/stream_console.h"

namespace {

std::string Drain(int fd) {
    std::string out;
    char buf[4096];
    ::fcntl(fd, F_SETFL, O_NONBLOCK);
    for (;;) {
        const ssize_t n = ::read(fd, buf, sizeof buf);
        if (n <= 0) break;
        out.append(buf, static_cast<std::size_t>(n));
    }
    return out;
}

void WriteSample(platform::StreamConsole& console) {
    console.SetColour({15, 3});
    console.Write("Gr\x81\xE1" "e\x1b[2J");
    console.SetColour({15, 3});  // no change: nothing sent
    console.SetColour({7, 0});
    console.Write(" x");
    console.EndLine();
    console.SetColour({8, 0});
    console.Write("grey");
    console.Finish();
}

// Glyphs everywhere; colours only on a terminal without NO_COLOR, and then
// the default colours back at the end.
TEST(StreamConsole, ColoursOnlyOnATerminalWithoutNoColor) {
    struct Case {
        const char* what;
        bool terminal;
        const char* noColor;  // nullptr: not set
        std::string expected;
    };
    const Case cases[] = {
        {"a pipe", false, nullptr, "Grüße←[2J x\ngrey"},
        {"a terminal", true, nullptr, "\x1b[0;97;46mGrüße←[2J\x1b[0m x\n\x1b[0;90;40mgrey\x1b[0m"},
        {"a terminal with NO_COLOR", true, "", "Grüße←[2J x\ngrey"},
        {"a terminal with NO_COLOR=1", true, "1", "Grüße←[2J x\ngrey"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.noColor != nullptr) ::setenv("NO_COLOR", c.noColor, 1);
        else ::unsetenv("NO_COLOR");
        int readEnd = -1, writeEnd = -1;
        if (c.terminal) {
            struct termios raw {};
            ::cfmakeraw(&raw);
            ASSERT_EQ(::openpty(&readEnd, &writeEnd, nullptr, &raw, nullptr), 0);
        } else {
            int fds[2];
            ASSERT_EQ(::pipe(fds), 0);
            readEnd = fds[0];
            writeEnd = fds[1];
        }
        {
            platform::StreamConsole console(writeEnd);
            WriteSample(console);
        }
        EXPECT_EQ(Drain(readEnd), c.expected);
        ::close(readEnd);
        ::close(writeEnd);
    }
    ::unsetenv("NO_COLOR");
}

}  // namespace

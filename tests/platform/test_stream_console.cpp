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

// Checks StreamConsole output on a pipe and on a pseudo-terminal. WriteSample makes the same calls
// each time, and Drain collects what reached the reading end. The expected strings show the text
// going through the code page table, with colour sequences only on a terminal where NO_COLOR is
// unset.
std::string Drain(int fd) {
    std::string out;
    char buf[4096];
    ::fcntl(fd, F_SETFL, O_NONBLOCK);
    for (;;) {
        // With the descriptor non-blocking, read returns -1 once the buffered bytes are taken, so
        // an open pty ends the loop instead of blocking.
        const ssize_t n = ::read(fd, buf, sizeof buf);
        if (n <= 0) break;
        out.append(buf, static_cast<std::size_t>(n));
    }
    return out;
}

void WriteSample(platform::StreamConsole& console) {
    console.SetColour({15, 3});
    // The escape byte is turned into a glyph like every other code, so the clear-screen sequence
    // arrives as printable text and not as a command.
    console.Write("Gr\x81\xE1" "e\x1b[2J");
    console.SetColour({15, 3});  // no change: nothing sent
    console.SetColour({7, 0});
    console.Write(" x");
    console.EndLine();
    console.SetColour({8, 0});
    console.Write("grey");
    console.Finish();
}

TEST(StreamConsole, PipeGetsGlyphsAndNoColours) {
    int fds[2];
    ASSERT_EQ(::pipe(fds), 0);
    {
        // The console leaves scope before the write end is closed, so whatever it sends when it
        // ends is already in the pipe for Drain.
        platform::StreamConsole console(fds[1]);
        WriteSample(console);
    }
    ::close(fds[1]);
    EXPECT_EQ(Drain(fds[0]), "Grüße←[2J x\ngrey");
    ::close(fds[0]);
}

class OnATerminal : public ::testing::Test {
protected:
    void SetUp() override {
        // Raw mode keeps the line discipline from turning the newline into CR LF, so the drained
        // bytes can be compared exactly.
        struct termios raw {};
        ::cfmakeraw(&raw);
        ASSERT_EQ(::openpty(&master, &slave, nullptr, &raw, nullptr), 0);
    }
    void TearDown() override {
        ::close(master);
        ::close(slave);
        ::unsetenv("NO_COLOR");
    }
    int master = -1, slave = -1;
};

TEST_F(OnATerminal, ColoursWhenWanted) {
    ::unsetenv("NO_COLOR");
    {
        platform::StreamConsole console(slave);
        WriteSample(console);
    }
    EXPECT_EQ(Drain(master), "\x1b[0;97;46mGrüße←[2J\x1b[0m x\n\x1b[0;90;40mgrey\x1b[0m");
}

TEST_F(OnATerminal, NoColourWhenNoColorIsSet) {
    ::setenv("NO_COLOR", "", 1);
    {
        platform::StreamConsole console(slave);
        WriteSample(console);
    }
    EXPECT_EQ(Drain(master), "Grüße←[2J x\ngrey");
}

}  // namespace

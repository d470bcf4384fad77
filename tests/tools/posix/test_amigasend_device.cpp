// amigasend on a serial device (here the slave end of a pseudo-terminal that
// the test holds): the line is set raw at the speed asked for, every byte
// leaves unchanged, and the device's settings are put back afterwards.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <sstream>
#include <string>
#include <termios.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "tools/amigasend/sender.h"

namespace {

struct Pty {
    Pty() {
        master = ::posix_openpt(O_RDWR | O_NOCTTY);
        if (master >= 0 && ::grantpt(master) == 0 && ::unlockpt(master) == 0) path = ::ptsname(master);
        watch = ::open(path.c_str(), O_RDONLY | O_NOCTTY | O_NONBLOCK);
    }
    ~Pty() {
        if (watch >= 0) ::close(watch);
        if (master >= 0) ::close(master);
    }
    termios Settings() const {
        termios t{};
        ::tcgetattr(watch, &t);
        return t;
    }
    int master = -1;
    int watch = -1;
    std::string path;
};

// Reads `count` bytes from the master, noting the slave's settings once the
// first bytes have come (the sender has set the line up by then).
std::string ReadAll(const Pty& pty, std::size_t count, termios& during) {
    std::string got;
    bool noted = false;
    while (got.size() < count) {
        pollfd p{pty.master, POLLIN, 0};
        if (::poll(&p, 1, 10000) <= 0) break;
        char buffer[4096];
        const ssize_t n = ::read(pty.master, buffer, sizeof buffer);
        if (n <= 0) break;
        if (!noted) {
            during = pty.Settings();
            noted = true;
        }
        got.append(buffer, static_cast<std::size_t>(n));
    }
    return got;
}

TEST(AmigasendDevice, SetsTheLineRawAtTheSpeedAskedForAndPutsItBack) {
    struct Case {
        long bitsPerSecond;
        speed_t during;
    };
    // 0: no speed asked for, the device keeps its own.
    const std::vector<Case> cases = {{57600, B57600}, {115200, B115200}, {0, B9600}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bitsPerSecond);
        Pty pty;
        ASSERT_GE(pty.watch, 0);
        termios found = pty.Settings();
        found.c_oflag |= OPOST | ONLCR;  // a device as a terminal leaves it: line ends translated
        ::cfsetispeed(&found, B9600);
        ::cfsetospeed(&found, B9600);
        ASSERT_EQ(::tcsetattr(pty.watch, TCSANOW, &found), 0);
        found = pty.Settings();

        amigasend::Options options;
        std::string error;
        std::vector<std::string> args = {"--device", pty.path, "--wait", "none", "--count", "3000"};
        if (c.bitsPerSecond != 0) {
            args.push_back("--bps");
            args.push_back(std::to_string(c.bitsPerSecond));
        }
        ASSERT_TRUE(amigasend::ParseOptions(args, options, error)) << error;
        std::ostringstream out;
        std::ostringstream err;
        int exitCode = -1;
        std::thread sender([&] { exitCode = amigasend::RunSender(options, out, err); });
        termios during{};
        const std::string got = ReadAll(pty, 3000, during);
        sender.join();

        EXPECT_EQ(exitCode, 0) << err.str();
        const std::vector<unsigned char> pattern = amigasend::PatternBytes(3000);
        EXPECT_EQ(got, std::string(pattern.begin(), pattern.end())) << "every byte unchanged, LF included";
        if (c.bitsPerSecond != 0) {
            // Paced, the sending lasts long enough to look at the line
            // while it goes on; unpaced, the unchanged bytes tell it.
            EXPECT_EQ(::cfgetospeed(&during), c.during);
            EXPECT_EQ(during.c_oflag & OPOST, 0u);
            EXPECT_EQ(during.c_cflag & CSIZE, static_cast<tcflag_t>(CS8));
        }
        const termios after = pty.Settings();
        EXPECT_EQ(::cfgetospeed(&after), B9600);
        EXPECT_EQ(after.c_oflag, found.c_oflag);
        EXPECT_EQ(after.c_lflag, found.c_lflag);
    }
}

TEST(AmigasendDevice, ASpeedADeviceCannotTakeIsRefused) {
    // 150 bit/s is a speed of the serial line, but below the 300 the sender
    // starts at.
    for (const char* bps : {"12345", "150"}) {
        SCOPED_TRACE(bps);
        Pty pty;
        ASSERT_GE(pty.watch, 0);
        const termios found = pty.Settings();
        amigasend::Options options;
        std::string error;
        ASSERT_TRUE(amigasend::ParseOptions({"--device", pty.path, "--wait", "none", "--count", "1", "--bps", bps},
                                            options, error));
        std::ostringstream out;
        std::ostringstream err;
        EXPECT_EQ(amigasend::RunSender(options, out, err), 1);
        EXPECT_NE(err.str().find("cannot be set to " + std::string(bps) + " bit/s"), std::string::npos) << err.str();
        const termios after = pty.Settings();
        EXPECT_EQ(::cfgetospeed(&after), ::cfgetospeed(&found));
    }
}

}  // namespace

// amigasend, the simulated Amiga: its options, its pattern, and a run
// against a receiver played by the test on the pseudo-terminal's other end.
#include <gtest/gtest.h>

#include <chrono>
#include <fcntl.h>
#include <poll.h>
#include <string>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>
#include <vector>

#include "tests/support/test_support.h"
#include "tests/tools/posix/test_amigasend_child.h"
#include "tools/amigasend/sender.h"

namespace {

using testsupport::SenderProcess;

// The pattern as a string, so EXPECT_EQ can compare it with what the receiver read.
std::string Bytes(const std::vector<unsigned char>& v) { return std::string(v.begin(), v.end()); }

// One call sets every option; --device alone must default the wait to Enter; each wrong list must
// be refused with a message.
TEST(AmigasendOptions, ReadsEveryOptionAndRefusesNonsense) {
    amigasend::Options o;
    std::string error;
    ASSERT_TRUE(amigasend::ParseOptions({"--link", "/tmp/x", "--count", "8", "--bps", "38400", "--early", "5",
                                         "--stop-after", "3", "--extra", "2", "--close-after", "7", "--hold", "1.5",
                                         "--wait", "raw", "--file", "img"},
                                        o, error))
        << error;
    EXPECT_EQ(o.linkPath, "/tmp/x");
    EXPECT_EQ(o.count, 8);
    EXPECT_EQ(o.bitsPerSecond, 38400);
    EXPECT_EQ(o.early, 5);
    EXPECT_EQ(o.stopAfter, 3);
    EXPECT_EQ(o.extra, 2);
    EXPECT_EQ(o.closeAfter, 7);
    EXPECT_DOUBLE_EQ(o.holdSeconds, 1.5);
    EXPECT_EQ(o.wait, amigasend::WaitFor::Raw);
    EXPECT_EQ(o.file, "img");

    amigasend::Options device;
    ASSERT_TRUE(amigasend::ParseOptions({"--device", "/dev/ttyUSB0"}, device, error));
    EXPECT_EQ(device.wait, amigasend::WaitFor::Enter);

    // Counts must be whole and non-negative, 0 and 5 bits per second are refused, and --device
    // combines neither with --link nor with --wait install.
    const std::vector<std::vector<std::string>> wrong = {
        {"--count"},          {"--count", "-1"},      {"--count", "12x"},    {"--bps", "0"},
        {"--bps", "5"},       {"--wait", "soon"},     {"--hold", "x"},       {"--hold", "-2"},
        {"--frobnicate", "1"}, {"--device", "/dev/ttyS0", "--wait", "install"},
        {"--device", "/dev/ttyS0", "--link", "/tmp/x"}};
    for (const auto& args : wrong) {
        amigasend::Options ignored;
        EXPECT_FALSE(amigasend::ParseOptions(args, ignored, error)) << args[0];
        EXPECT_FALSE(error.empty());
    }
}

TEST(AmigasendPattern, EveryByteValueInTurnAndTheEarlyBytesDiffer) {
    const std::vector<unsigned char> pattern = amigasend::PatternBytes(600);
    ASSERT_EQ(pattern.size(), 600u);
    // Byte i is i mod 256: over 600 bytes the values wrap twice, 255 then 0 at index 256.
    for (std::size_t i = 0; i < pattern.size(); ++i) ASSERT_EQ(pattern[i], i % 256);
    // A start of 255 wraps on to 0 and 1; the early bytes count down from 255, so they differ from
    // the pattern's first bytes.
    EXPECT_EQ(amigasend::PatternBytes(3, 255), (std::vector<unsigned char>{255, 0, 1}));
    const std::vector<unsigned char> early = amigasend::EarlyBytes(3);
    EXPECT_EQ(early, (std::vector<unsigned char>{255, 254, 253}));
}

// The receiver's end as a receiving program uses it.
class Receiver {
public:
    // Non-blocking, so neither the open nor a read waits, and O_NOCTTY keeps the terminal from
    // becoming the test's controlling one; the settings found are kept for Restore.
    explicit Receiver(const std::string& path) {
        fd_ = ::open(path.c_str(), O_RDONLY | O_NOCTTY | O_NONBLOCK);
        if (fd_ >= 0) ::tcgetattr(fd_, &found_);
    }
    ~Receiver() {
        if (fd_ >= 0) ::close(fd_);
    }
    bool Open() const { return fd_ >= 0; }
    // Raw at 38400 both ways, built from the settings found.
    void SetRaw() {
        termios raw = found_;
        ::cfmakeraw(&raw);
        ::cfsetispeed(&raw, B38400);
        ::cfsetospeed(&raw, B38400);
        ::tcsetattr(fd_, TCSANOW, &raw);
    }
    // The start of reception the sender waits for: input already waiting is thrown away.
    void StartReception() { ::tcflush(fd_, TCIFLUSH); }
    // Putting back the settings found is the letting go after which the sender reports released.
    void Restore() { ::tcsetattr(fd_, TCSANOW, &found_); }
    // Reads until `count` bytes came, the line ended, or nothing came for
    // `quietMs`.
    std::string Read(std::size_t count, int quietMs = 2000) {
        std::string got;
        lost_ = false;
        while (got.size() < count) {
            pollfd p{fd_, POLLIN, 0};
            // A poll that times out or fails ends the read with what came; the quiet time starts
            // over with each chunk.
            if (::poll(&p, 1, quietMs) <= 0) break;
            char buffer[65536];
            const ssize_t n = ::read(fd_, buffer, sizeof buffer);
            if (n > 0) got.append(buffer, static_cast<std::size_t>(n));
            else if (n == 0 || errno != EAGAIN) {
                // End of file, or an error other than EAGAIN, means the other end hung up.
                lost_ = true;
                break;
            }
        }
        return got;
    }
    // The bytes waiting to be read; 0 also when the ioctl fails, since n starts at 0.
    int Unread() const {
        int n = 0;
        ::ioctl(fd_, FIONREAD, &n);
        return n;
    }
    bool Lost() const { return lost_; }

private:
    int fd_ = -1;
    termios found_{};
    bool lost_ = false;
};

// The sender links its pseudo-terminal at `link` and prints the terminal's path first; nothing may
// arrive before the flush, and the line is held until the settings are restored.
TEST(AmigasendRun, SendsOnlyOnceTheReceiverHasStartedReceptionAndWaitsForItToLetGo) {
    testsupport::ScratchDir scratch;
    const std::string link = (scratch / "com2").string();
    SenderProcess sender({"--count", "70000", "--link", link});
    const std::string path = sender.ReadLine();
    ASSERT_FALSE(path.empty());
    char target[256] = {};
    // readlink does not end its text with a NUL; the zeroed buffer and the size less one supply
    // it.
    ASSERT_GT(::readlink(link.c_str(), target, sizeof target - 1), 0);
    EXPECT_EQ(path, target);

    Receiver receiver(link);
    ASSERT_TRUE(receiver.Open());
    receiver.SetRaw();
    ::usleep(300000);
    // Raw but not flushed yet: 300 ms for any early byte to show.
    EXPECT_EQ(receiver.Unread(), 0) << "sent before the receiver discarded its old input";
    receiver.StartReception();
    EXPECT_EQ(sender.WaitForLine("ready"), "ready 38400 8N1");
    const std::string got = receiver.Read(70000);
    EXPECT_EQ(got, Bytes(amigasend::PatternBytes(70000)));
    EXPECT_EQ(sender.WaitForLine("sent"), "sent 70000");
    // The line stays open until the receiver lets go.
    EXPECT_EQ(sender.Wait(300), -1);
    receiver.Restore();
    EXPECT_EQ(sender.WaitForLine("released"), "released 70000");
    EXPECT_EQ(sender.Wait(), 0);
    EXPECT_NE(::access(link.c_str(), F_OK), 0) << "the link is removed at the end";
}

// At 9600 bps with a start and a stop bit, each byte takes ten bits, so 960 bytes take one second;
// the bounds leave room for a loaded machine.
TEST(AmigasendRun, PacesTheBytesAtTheLineSpeed) {
    SenderProcess sender({"--count", "960", "--bps", "9600"});
    Receiver receiver(sender.ReadLine());
    ASSERT_TRUE(receiver.Open());
    receiver.SetRaw();
    receiver.StartReception();
    ASSERT_FALSE(sender.WaitForLine("ready").empty());
    // The clock starts after ready, once sending may begin.
    const auto start = std::chrono::steady_clock::now();
    const std::string got = receiver.Read(960);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    EXPECT_EQ(got.size(), 960u);
    // 960 bytes at 960 bytes a second.
    EXPECT_GT(seconds, 0.85);
    EXPECT_LT(seconds, 2.0);
}

TEST(AmigasendRun, FaultsEarlyExtraAndStopEarly) {
    {
        // Bytes before the receiver is ready, then the image: the receiver's
        // start of reception throws the early ones away.
        SenderProcess sender({"--count", "1000", "--early", "300"});
        Receiver receiver(sender.ReadLine());
        ASSERT_TRUE(receiver.Open());
        EXPECT_EQ(sender.WaitForLine("early"), "early 300");
        receiver.SetRaw();
        receiver.StartReception();
        EXPECT_EQ(receiver.Read(1000), Bytes(amigasend::PatternBytes(1000)));
    }
    {
        // --extra 24 sends 24 bytes past the count and the pattern carries on, 1024 bytes in all;
        // asking for 2000 with a half-second quiet time shows nothing follows them.
        SenderProcess sender({"--count", "1000", "--extra", "24"});
        Receiver receiver(sender.ReadLine());
        receiver.SetRaw();
        receiver.StartReception();
        EXPECT_EQ(receiver.Read(2000, 500), Bytes(amigasend::PatternBytes(1024)));
        EXPECT_EQ(sender.WaitForLine("sent"), "sent 1024");
    }
    {
        // --stop-after 100 stops sending but keeps the line open, so the read ends on quiet rather
        // than a hang-up.
        SenderProcess sender({"--count", "1000", "--stop-after", "100"});
        Receiver receiver(sender.ReadLine());
        receiver.SetRaw();
        receiver.StartReception();
        EXPECT_EQ(receiver.Read(1000, 500), Bytes(amigasend::PatternBytes(100)));
        EXPECT_FALSE(receiver.Lost()) << "the line stays open";
        EXPECT_EQ(sender.WaitForLine("sent"), "sent 100");
    }
}

TEST(AmigasendRun, ClosingAfterSomeBytesHangsUpTheReceiversEnd) {
    SenderProcess sender({"--count", "1000", "--close-after", "50"});
    Receiver receiver(sender.ReadLine());
    receiver.SetRaw();
    receiver.StartReception();
    // The longer quiet time leaves room for the hang-up to come; the read stops at it after 50
    // bytes, and Lost records it.
    EXPECT_EQ(receiver.Read(1000, 3000), Bytes(amigasend::PatternBytes(50)));
    EXPECT_TRUE(receiver.Lost());
    EXPECT_EQ(sender.WaitForLine("closed"), "closed 50");
    EXPECT_EQ(sender.Wait(), 0);
}

TEST(AmigasendRun, SendsAFileOnAGivenDevice) {
    testsupport::ScratchDir scratch;
    const std::string image("\x00\xff\r\n\x1b[2J\x03\x11\x13 image", 15);
    testsupport::WriteFile(scratch / "image", image);
    // A pseudo-terminal of the test's own stands in for a serial device.
    const int master = ::posix_openpt(O_RDWR | O_NOCTTY);
    ASSERT_GE(master, 0);
    ::grantpt(master);
    ::unlockpt(master);
    const std::string device = ::ptsname(master);
    std::string seen;
    {
        // Holding the device raw keeps it from hanging up between opens and
        // lets every byte through unchanged.
        Receiver holder(device);
        holder.SetRaw();
        // With --wait none the sender does not wait for a start of reception and sends the file at
        // once.
        SenderProcess sender({"--device", device, "--wait", "none", "--file", (scratch / "image").string()});
        EXPECT_EQ(sender.ReadLine(), device);
        EXPECT_EQ(sender.WaitForLine("sent"), "sent " + std::to_string(image.size()));
        EXPECT_EQ(sender.Wait(), 0);
        pollfd p{master, POLLIN, 0};
        // Reads the master until the whole image came or nothing arrived for 2 s.
        while (seen.size() < image.size() && ::poll(&p, 1, 2000) == 1) {
            char buffer[256];
            const ssize_t n = ::read(master, buffer, sizeof buffer);
            if (n <= 0) break;
            seen.append(buffer, static_cast<std::size_t>(n));
        }
    }
    ::close(master);
    EXPECT_EQ(seen, image);

    // Exit code 1 for a file that cannot be read, 2 for an unknown option.
    EXPECT_EQ(testsupport::Run({testsupport::BinPath("amigasend"), "--file", (scratch / "none").string()}).exitCode, 1);
    EXPECT_EQ(testsupport::Run({testsupport::BinPath("amigasend"), "--bogus", "1"}).exitCode, 2);
}

}  // namespace

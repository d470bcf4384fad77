// PELK's serial ports against real pseudo-terminals: the devices COM1 and
// COM2 stand for, the settings a line applies and puts back, exclusivity,
// reception without loss, and the refusals with their descriptions.
#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <poll.h>
#include <string>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <termios.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "importer/com_ports.h"
#include "importer/pelk_state.h"
#include "importer/transfer.h"
#include "platform/serial_port.h"
#include "tests/support/posix/host.h"
#include "tests/support/test_support.h"

namespace {

using platform::ComError;
using platform::ComFailure;
using platform::ComRead;

// One byte, as the transfer takes a batch.
ComRead ReadOne(platform::SerialLine& line, unsigned char& byte) {
    // got is ignored; the result alone says whether a byte came.
    std::size_t got = 0;
    return line.Read(&byte, 1, got);
}

// A pseudo-terminal pair: the master plays the far end of the cable, the
// slave's path is given as PELK_COM1 and PELK_COM2. `watch` is a
// second descriptor on the slave to look at its settings from outside.
class PtyFixture : public ::testing::Test {
protected:
    void SetUp() override {
        // O_NOCTTY stops the test process from taking the pty as its controlling terminal.
        master = ::posix_openpt(O_RDWR | O_NOCTTY);
        ASSERT_GE(master, 0);
        ASSERT_EQ(::grantpt(master), 0);
        ASSERT_EQ(::unlockpt(master), 0);
        // Both ports point at this one slave, so COM1 and COM2 can compete for the same device.
        path = ::ptsname(master);
        // watch stays open for the whole test, so the slave's settings can be read and changed
        // from outside whether or not the kit holds the port.
        watch = ::open(path.c_str(), O_RDONLY | O_NOCTTY | O_NONBLOCK);
        ASSERT_GE(watch, 0);
        ::setenv("PELK_COM1", path.c_str(), 1);
        ::setenv("PELK_COM2", path.c_str(), 1);
        // ComPorts is rebuilt after the variables are set so that it picks up this pty.
        ports = pelk::ComPorts();
    }
    void TearDown() override {
        // Releases any port the test left open before the pty descriptors are closed.
        ports.RemoveAll();
        if (watch >= 0) ::close(watch);
        if (master >= 0) ::close(master);
        ::unsetenv("PELK_COM1");
        ::unsetenv("PELK_COM2");
    }

    termios Settings() const {
        termios t{};
        EXPECT_EQ(::tcgetattr(watch, &t), 0);
        return t;
    }

    void Send(const std::string& bytes) const {
        ASSERT_EQ(::write(master, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
    }

    // Waits until the slave holds `count` unread bytes (the pseudo-terminal
    // hands bytes over asynchronously).
    void WaitUnread(int count) const {
        for (int i = 0; i < 2000; ++i) {
            // FIONREAD on watch counts the bytes waiting unread on the slave. The loop polls up to
            // 2000 times at 1 ms, about two seconds.
            int unread = 0;
            ::ioctl(watch, FIONREAD, &unread);
            if (unread >= count) return;
            ::usleep(1000);
        }
        FAIL() << "the bytes never arrived";
    }

    // Every byte the kit hands out until `count` have come or the line stays
    // silent for a second.
    std::string Receive(unsigned char port, std::size_t count) {
        std::string got;
        while (got.size() < count) {
            unsigned char byte = 0;
            // Reads one byte at a time. Empty means nothing is waiting; any other result, such as
            // Lost or Invalid, ends the loop.
            const ComRead r = ReadOne(*ports.Line(port), byte);
            if (r == ComRead::Byte) {
                got.push_back(static_cast<char>(byte));
                continue;
            }
            if (r != ComRead::Empty) break;
            // Waits up to a second on the kit's own descriptor, and a timeout or error returns
            // what came so far.
            pollfd p{ports.Line(port)->Descriptor(), POLLIN, 0};
            if (::poll(&p, 1, 1000) <= 0) break;
        }
        return got;
    }

    bool LockFree() const {
        // Uses a fresh descriptor because flock locks belong to the open file description, so this
        // one competes with the kit's lock. If the open fails, the device counts as not free.
        const int other = ::open(path.c_str(), O_RDONLY | O_NOCTTY | O_NONBLOCK);
        if (other < 0) return false;
        // LOCK_NB makes a held lock fail at once instead of waiting.
        const bool free = ::flock(other, LOCK_EX | LOCK_NB) == 0;
        ::close(other);
        return free;
    }

    int master = -1;
    int watch = -1;
    std::string path;
    pelk::ComPorts ports;
};

TEST_F(PtyFixture, SetsRaw8N1AtTheSpeedOfEachIndexAndPutsTheSettingsBack) {
    // The device as another program left it: line editing, echo, flow
    // control, 7E2 and HUPCL.
    termios found = Settings();
    // Each flag set here is wrong for raw 8N1, so each one checks that Setup cleared it and Remove
    // put it back.
    found.c_lflag |= ICANON | ECHO | ISIG;
    found.c_iflag |= IXON | ICRNL;
    found.c_cflag = (found.c_cflag & ~CSIZE) | CS7 | PARENB | CSTOPB | HUPCL;
    ::cfsetispeed(&found, B1200);
    ::cfsetospeed(&found, B1200);
    ASSERT_EQ(::tcsetattr(watch, TCSANOW, &found), 0);
    // Read back so that found holds what the pty actually kept, not what was asked for.
    found = Settings();

    // Speed indexes 0 to 11 map in order to B110 through B115200; the next test refuses 12 and up.
    const struct {
        unsigned char index;
        speed_t speed;
    } speeds[] = {{0, B110}, {1, B150}, {2, B300},   {3, B600},    {4, B1200},
                  {5, B2400}, {6, B4800}, {7, B9600}, {8, B19200}, {9, B38400},
                  {10, B57600}, {11, B115200}};
    for (const auto& c : speeds) {
        SCOPED_TRACE(static_cast<int>(c.index));
        ComError error;
        // The arguments are the port, the speed index, 8 data bits, parity 0 and 1 stop bit, and
        // parity 0 must leave PARENB off.
        ASSERT_TRUE(ports.Line(2)->Setup(2, c.index, 8, 0, 1, error)) << pelk::DescribeComError(error);
        const termios t = Settings();
        EXPECT_EQ(::cfgetispeed(&t), c.speed);
        EXPECT_EQ(::cfgetospeed(&t), c.speed);
        EXPECT_EQ(t.c_cflag & CSIZE, static_cast<tcflag_t>(CS8));
        // CRTSCTS and HUPCL must also be off, meaning no hardware flow control and no hangup on
        // close.
        EXPECT_EQ(t.c_cflag & (PARENB | CSTOPB | CRTSCTS | HUPCL), 0u);
        // CLOCAL ignores the modem lines and CREAD turns on the receiver; reception needs both.
        EXPECT_EQ(t.c_cflag & (CLOCAL | CREAD), static_cast<tcflag_t>(CLOCAL | CREAD));
        EXPECT_EQ(t.c_iflag & (IXON | IXOFF | ICRNL | ISTRIP | PARMRK | INPCK), 0u);
        EXPECT_EQ(t.c_lflag & (ICANON | ECHO | ISIG | IEXTEN), 0u);

        ports.Line(2)->Remove();
        const termios back = Settings();
        EXPECT_EQ(back.c_lflag, found.c_lflag);
        EXPECT_EQ(back.c_iflag, found.c_iflag);
        EXPECT_EQ(::cfgetispeed(&back), B1200);
        // Everything as found except HUPCL, so that closing leaves DTR and
        // RTS alone.
        EXPECT_EQ(back.c_cflag, found.c_cflag & ~static_cast<tcflag_t>(HUPCL));
        // The line must hold no open descriptor after Remove, so fcntl on what Descriptor returns
        // fails.
        EXPECT_EQ(::fcntl(ports.Line(2)->Descriptor(), F_GETFD), -1);
    }
}

TEST_F(PtyFixture, RefusesLineFormatsItDoesNotKnow) {
    // Each row breaks one rule: speed index 12 or 255, data bits 9 or 4, parity 1, or stop bits 0
    // or 3.
    const struct {
        unsigned char index, dataBits, parity, stopBits;
    } formats[] = {{12, 8, 0, 1}, {255, 8, 0, 1}, {8, 9, 0, 1}, {8, 4, 0, 1}, {8, 8, 1, 1}, {8, 8, 0, 0}, {8, 8, 0, 3}};
    for (const auto& f : formats) {
        ComError error;
        EXPECT_FALSE(ports.Line(2)->Setup(2, f.index, f.dataBits, f.parity, f.stopBits, error));
        EXPECT_EQ(error.failure, ComFailure::SetupFailed);
        // A refused setup leaves no descriptor open.
        EXPECT_EQ(ports.Line(2)->Descriptor(), -1);
    }
    ComError error;
    // Two stop bits are accepted and show up as CSTOPB.
    EXPECT_TRUE(ports.Line(2)->Setup(2, 8, 8, 0, 2, error));
    EXPECT_EQ(Settings().c_cflag & (CSIZE | CSTOPB), static_cast<tcflag_t>(CS8 | CSTOPB));
    ports.Line(2)->Remove();
}

TEST_F(PtyFixture, SettingsTheDeviceDoesNotTakeAreFoundByReadingThemBack) {
    // A pseudo-terminal always keeps 8 data bits: 7 is accepted by the call
    // but not taken, and the kit notices.
    const termios found = Settings();
    ComError error;
    // Setup compares what it asked for with what it reads back, and reports a mismatch as
    // SetupFailed.
    EXPECT_FALSE(ports.Line(2)->Setup(2, 8, 7, 0, 1, error));
    EXPECT_EQ(error.failure, ComFailure::SetupFailed);
    EXPECT_NE(pelk::DescribeComError(error).find("refused the line settings"), std::string::npos);
    EXPECT_EQ(ports.Line(2)->Descriptor(), -1);
    // The failed setup also gave up its lock.
    EXPECT_TRUE(LockFree());
    EXPECT_EQ(Settings().c_lflag, found.c_lflag);
}

TEST_F(PtyFixture, HoldsThePortExclusivelyUntilRemoved) {
    ComError error;
    ASSERT_TRUE(ports.Line(2)->Setup(2, 8, 8, 0, 1, error));
    EXPECT_FALSE(LockFree());
    int exclusive = 0;
    // TIOCGEXCL reports whether the kit set exclusive mode on the device.
    ASSERT_EQ(::ioctl(watch, TIOCGEXCL, &exclusive), 0);
    EXPECT_EQ(exclusive, 1);

    // COM1 on the same device: a second program (or a second PELK) is told
    // the port is busy, and the first keeps it.
    ComError busy;
    // COM1 and COM2 share one device here, so Line(1) runs into the lock COM2 holds.
    EXPECT_FALSE(ports.Line(1)->Setup(1, 8, 8, 0, 1, busy));
    EXPECT_EQ(busy.failure, ComFailure::Busy);
    EXPECT_EQ(busy.device, path);
    const std::string text = pelk::DescribeComError(busy);
    EXPECT_NE(text.find("COM1 (" + path + ")"), std::string::npos) << text;
    // The description lists programs that may be holding the port.
    EXPECT_NE(text.find("ModemManager"), std::string::npos) << text;
    EXPECT_NE(text.find("brltty"), std::string::npos) << text;
    EXPECT_NE(text.find("nother terminal program"), std::string::npos) << text;
    // The failed attempt must leave COM2's descriptor open.
    EXPECT_GE(ports.Line(2)->Descriptor(), 0);

    ports.Line(2)->Remove();
    EXPECT_TRUE(LockFree());
    ASSERT_EQ(::ioctl(watch, TIOCGEXCL, &exclusive), 0);
    EXPECT_EQ(exclusive, 0);
}

TEST_F(PtyFixture, TheExitHookReleasesEveryPortStillOpen) {
    ::setenv("PELK_COM1", "/dev/null", 1);
    // PELK_COM1 now points at /dev/null, so only COM2's line holds the pty.
    ports = pelk::ComPorts();
    ComError error;
    ASSERT_TRUE(ports.Line(2)->Setup(2, 8, 8, 0, 1, error));
    ASSERT_TRUE(ports.Line(2)->Install(2, error));
    ASSERT_FALSE(LockFree());
    // RemoveAll must release the lock and restore the found settings even after Install.
    ports.RemoveAll();
    EXPECT_TRUE(LockFree());
    EXPECT_EQ(ports.Line(2)->Descriptor(), -1);
    // ICANON is set again, which shows the settings from before Setup came back, since raw mode
    // clears it.
    EXPECT_NE(Settings().c_lflag & ICANON, 0u);
}

TEST_F(PtyFixture, InstallDiscardsWhatCameBeforeAndKeepsEverythingAfter) {
    ComError error;
    ASSERT_TRUE(ports.Line(2)->Setup(2, 8, 8, 0, 1, error));
    Send("old bytes");
    // Waiting makes sure the old bytes are in the slave before Install, so the discard is really
    // exercised.
    WaitUnread(9);
    ASSERT_TRUE(ports.Line(2)->Install(2, error));
    // The ten bytes include NUL, CR, LF, Ctrl-C, XON, XOFF and 0xFF, and raw mode must pass each
    // one unchanged.
    Send(std::string("n\0ew\r\n\x03\x11\x13\xff", 10));
    EXPECT_EQ(Receive(2, 10), std::string("n\0ew\r\n\x03\x11\x13\xff", 10));

    // Bytes a transfer left in the kit's queue are not the next one's.
    Send("leftover");
    unsigned char byte = 0;
    WaitUnread(8);
    // This one-byte read draws everything waiting into the kit's queue, so the other seven bytes
    // stay queued.
    ASSERT_EQ(ReadOne(*ports.Line(2), byte), ComRead::Byte);
    EXPECT_EQ(byte, 'l');
    EXPECT_TRUE(ports.Line(2)->BytesQueued());
    ports.Line(2)->Remove();
    // After Remove, a read is Invalid even though bytes were queued.
    EXPECT_EQ(ReadOne(*ports.Line(2), byte), ComRead::Invalid);
    ASSERT_TRUE(ports.Line(2)->Setup(2, 8, 8, 0, 1, error));
    ASSERT_TRUE(ports.Line(2)->Install(2, error));
    // A new Setup and Install starts with an empty queue, so the seven leftover bytes are gone.
    EXPECT_FALSE(ports.Line(2)->BytesQueued());
    EXPECT_EQ(ReadOne(*ports.Line(2), byte), ComRead::Empty);
    Send("x");
    EXPECT_EQ(Receive(2, 1), "x");
}

TEST_F(PtyFixture, AReadTakesEverythingWaitingInOneGo) {
    ComError error;
    ASSERT_TRUE(ports.Line(2)->Setup(2, 8, 8, 0, 1, error));
    ASSERT_TRUE(ports.Line(2)->Install(2, error));
    Send(std::string(1000, 'a'));
    WaitUnread(1000);
    unsigned char byte = 0;
    // The first read drains the device, so FIONREAD finds 0 while 999 bytes wait in the kit's
    // queue.
    ASSERT_EQ(ReadOne(*ports.Line(2), byte), ComRead::Byte);
    int unread = -1;
    ::ioctl(watch, FIONREAD, &unread);
    EXPECT_EQ(unread, 0);
    EXPECT_EQ(Receive(2, 999), std::string(999, 'a'));
    EXPECT_FALSE(ports.Line(2)->BytesQueued());
}

TEST_F(PtyFixture, AMegabyteBurstArrivesWhole) {
    ComError error;
    // Uses speed index 9, which is B38400 in the table above.
    ASSERT_TRUE(ports.Line(2)->Setup(2, 9, 8, 0, 1, error));
    ASSERT_TRUE(ports.Line(2)->Install(2, error));
    std::string burst(1 << 20, '\0');
    // The pattern depends on both the offset and the 256-byte block, so a lost, doubled or
    // reordered byte shows. For example, byte 1 is 7 and byte 256 is (1792 + 1) mod 256 = 1.
    for (std::size_t i = 0; i < burst.size(); ++i) burst[i] = static_cast<char>((i * 7 + i / 256) & 0xFF);
    std::atomic<bool> written{false};
    // The writer runs on its own thread because a blocking write to the master waits until the
    // reader makes room.
    std::thread sender([&] {
        std::size_t sent = 0;
        while (sent < burst.size()) {
            const ssize_t n = ::write(master, burst.data() + sent, burst.size() - sent);
            if (n > 0) sent += static_cast<std::size_t>(n);
            else if (n < 0 && errno != EINTR && errno != EAGAIN) break;
        }
        written = sent == burst.size();
    });
    // Receive gives up after a second of silence, so a stall shows up as a short result.
    const std::string got = Receive(2, burst.size());
    sender.join();
    EXPECT_TRUE(written);
    ASSERT_EQ(got.size(), burst.size());
    EXPECT_TRUE(got == burst);
}

TEST_F(PtyFixture, AClosedFarEndIsALostPort) {
    ComError error;
    ASSERT_TRUE(ports.Line(2)->Setup(2, 8, 8, 0, 1, error));
    ASSERT_TRUE(ports.Line(2)->Install(2, error));
    Send("ab");
    EXPECT_EQ(Receive(2, 2), "ab");
    ::close(master);
    // Set to -1 so that TearDown does not close the master a second time.
    master = -1;
    pollfd p{ports.Line(2)->Descriptor(), POLLIN, 0};
    // Closing the master hangs up the slave, and poll must report that within two seconds.
    ASSERT_EQ(::poll(&p, 1, 2000), 1);
    unsigned char byte = 0;
    // The hangup is read as Lost, not as Empty.
    EXPECT_EQ(ReadOne(*ports.Line(2), byte), ComRead::Lost);
    ports.Line(2)->Remove();
    EXPECT_EQ(ports.Line(2)->Descriptor(), -1);
}

TEST_F(PtyFixture, OperationsOnAPortNotSetUpAreRefused) {
    ComError error;
    EXPECT_FALSE(ports.Line(2)->Install(2, error));
    unsigned char byte = 0;
    EXPECT_EQ(ReadOne(*ports.Line(2), byte), ComRead::Invalid);
    EXPECT_EQ(ports.Line(2)->Descriptor(), -1);
    ports.Line(2)->Remove();  // nothing to do, and no harm
    ASSERT_TRUE(ports.Line(2)->Setup(2, 8, 8, 0, 1, error));
    ASSERT_TRUE(ports.Line(2)->Install(2, error));
    EXPECT_FALSE(ports.Line(2)->Install(2, error));  // installed already
}

TEST_F(PtyFixture, ReadTakesTheWaitingBytesInOrderUpToTheLimit) {
    ComError error;
    std::size_t got = 0;
    unsigned char bytes[16] = {};
    EXPECT_EQ(ports.Line(2)->Read(bytes, sizeof bytes, got), ComRead::Invalid);  // not installed
    ASSERT_TRUE(ports.Line(2)->Setup(2, 10, 8, 0, 1, error));
    ASSERT_TRUE(ports.Line(2)->Install(2, error));
    EXPECT_EQ(ports.Line(2)->Read(bytes, sizeof bytes, got), ComRead::Empty);
    EXPECT_EQ(got, 0u);
    Send("0123456789");
    WaitUnread(10);
    // Read takes at most 4 bytes and reports how many it took in got.
    ASSERT_EQ(ports.Line(2)->Read(bytes, 4, got), ComRead::Byte);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(bytes), got), "0123");
    unsigned char byte = 0;
    ASSERT_EQ(ReadOne(*ports.Line(2), byte), ComRead::Byte);  // both ways take from the same queue
    EXPECT_EQ(byte, '4');
    ASSERT_EQ(ports.Line(2)->Read(bytes, sizeof bytes, got), ComRead::Byte);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(bytes), got), "56789");
    EXPECT_EQ(ports.Line(2)->Read(bytes, sizeof bytes, got), ComRead::Empty);

    // A read with room for a whole device read (4 KiB) takes what the queue
    // holds first, then goes to the device: the order stays.
    Send("abcdefgh");
    WaitUnread(8);
    ASSERT_EQ(ports.Line(2)->Read(bytes, 3, got), ComRead::Byte);  // "abc"; "defgh" stay queued
    std::string big(65536, '\0');
    std::string taken = "abc";
    Send("ijklmnop");
    WaitUnread(8);
    // The loop repeats because the bytes may come in pieces. Empty between pieces is allowed; any
    // other result fails.
    for (int i = 0; i < 1000 && taken.size() < 16; ++i) {
        auto* room = reinterpret_cast<unsigned char*>(big.data());
        const ComRead r = ports.Line(2)->Read(room, big.size(), got);
        if (r == ComRead::Byte) taken.append(big, 0, got);
        else ASSERT_EQ(r, ComRead::Empty);
    }
    EXPECT_EQ(taken, "abcdefghijklmnop");
    EXPECT_EQ(ports.Line(2)->Read(reinterpret_cast<unsigned char*>(big.data()), big.size(), got), ComRead::Empty);
}

TEST_F(PtyFixture, LineErrorCountersAreNotReportedByAPseudoTerminalNorForAClosedPort) {
    platform::ComLineCounters counters;
    EXPECT_FALSE(ports.Line(2)->ReadLineCounters(counters));  // not open
    EXPECT_EQ(ports.Line(3), nullptr);  // no such port
    ComError error;
    ASSERT_TRUE(ports.Line(2)->Setup(2, 11, 8, 0, 1, error));
    EXPECT_FALSE(ports.Line(2)->ReadLineCounters(counters));  // a pseudo-terminal counts nothing
}

TEST(SerialKit, InvalidPortNumbersGetTheKitsErrorLine) {
    pelk::ComPorts ports;
    // 0, 3 and 255 lie just outside and far outside COM1 and COM2.
    for (const int port : {0, 3, 255}) {
        SCOPED_TRACE(port);
        EXPECT_EQ(ports.Line(port), nullptr);
        EXPECT_EQ(ports.DevicePath(port), "");
        EXPECT_FALSE(ports.Present(port));
        pelk::Settings settings;
        // Cast to std::int16_t, the type of comPort; 255 fits.
        settings.comPort = static_cast<std::int16_t>(port);
        ComError error;
        EXPECT_EQ(pelk::SetLineSpeed(ports, settings, error), nullptr);
        EXPECT_EQ(error.failure, ComFailure::InvalidPort);
        // kitLine holds the serial kit's own message, including the bell character.
        EXPECT_EQ(error.kitLine, "SetupCOMPort ERROR: \x07Invalid port # " + std::to_string(port));
        EXPECT_EQ(pelk::DescribeComError(error),
                  "COM" + std::to_string(port) + " is not a serial port: only COM1 and COM2 exist.");
    }
}

TEST(SerialKit, DevicesComeFromTheEnvironmentWithDefaults) {
    ::unsetenv("PELK_COM1");
    ::setenv("PELK_COM2", "", 1);
    // With PELK_COM1 unset and PELK_COM2 empty, both ports fall back to their defaults.
    EXPECT_EQ(pelk::ComPorts().DevicePath(1), "/dev/ttyS0");
    EXPECT_EQ(pelk::ComPorts().DevicePath(2), "/dev/ttyS1");
    ::setenv("PELK_COM1", "/dev/ttyUSB0", 1);
    EXPECT_EQ(pelk::ComPorts().DevicePath(1), "/dev/ttyUSB0");
    // Port 3 has no device path even while PELK_COM1 is set.
    EXPECT_EQ(pelk::ComPorts().DevicePath(3), "");
    ::unsetenv("PELK_COM1");
    ::unsetenv("PELK_COM2");
}

TEST(SerialKit, DevicesThatCannotBeUsedAreRefusedWithAReason) {
    testsupport::ScratchDir scratch;
    testsupport::WriteFile(scratch / "plain", "not a device");
    // The cases are a missing path, a path under a missing folder, a character device that is not
    // a terminal, a regular file and a folder.
    const struct {
        std::string device;
        ComFailure failure;
        std::string words;
    } cases[] = {
        {(scratch / "missing").string(), ComFailure::NoDevice, "there is no such device"},
        {(scratch / "no-folder" / "ttyS1").string(), ComFailure::NoDevice, "there is no such device"},
        {"/dev/null", ComFailure::NotSerial, "not a serial device"},
        {(scratch / "plain").string(), ComFailure::NotSerial, "not a serial device"},
        {scratch.path().string(), ComFailure::NotSerial, "not a serial device"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.device);
        ::setenv("PELK_COM2", c.device.c_str(), 1);
        // Built inside the loop after setenv, so each case's device is picked up.
        pelk::ComPorts ports;
        ComError error;
        EXPECT_FALSE(ports.Line(2)->Setup(2, 8, 8, 0, 1, error));
        EXPECT_EQ(error.failure, c.failure);
        EXPECT_EQ(ports.Line(2)->Descriptor(), -1);
        const std::string text = pelk::DescribeComError(error);
        EXPECT_NE(text.find("COM2 (" + c.device + ")"), std::string::npos) << text;
        EXPECT_NE(text.find(c.words), std::string::npos) << text;
        // Every refusal names the variable the user must change.
        EXPECT_NE(text.find("PELK_COM2"), std::string::npos) << text;
    }
    ::unsetenv("PELK_COM2");
}

// Whether a port's device is there is told without opening it: a character
// device under the name, links followed.
TEST(SerialKit, APortsDeviceIsPresentWhenItsNameLeadsToADevice) {
    testsupport::ScratchDir scratch;
    testsupport::WriteFile(scratch / "plain", "not a device");
    const int master = ::posix_openpt(O_RDWR | O_NOCTTY);
    ASSERT_GE(master, 0);
    ::grantpt(master);
    ::unlockpt(master);
    // The pty slave is a real device; the links to it and to nothing check that links are
    // followed.
    const std::string pty = ::ptsname(master);
    ::symlink(pty.c_str(), (scratch / "adapter").c_str());
    ::symlink((scratch / "gone").c_str(), (scratch / "dangling").c_str());
    const struct {
        std::string device;
        bool present;
    } cases[] = {
        {pty, true},
        {(scratch / "adapter").string(), true},
        {"/dev/null", true},
        {(scratch / "missing").string(), false},
        {(scratch / "dangling").string(), false},
        {(scratch / "plain").string(), false},
        {scratch.path().string(), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.device);
        ::setenv("PELK_COM2", c.device.c_str(), 1);
        pelk::ComPorts ports;
        EXPECT_EQ(pelk::ComPorts().Present(2), c.present);
    }
    // Port 3 does not exist, so it is never present.
    EXPECT_FALSE(pelk::ComPorts().Present(3));
    ::unsetenv("PELK_COM2");
    ::close(master);
}

// Terminal devices that no serial port can be are refused by their device
// numbers under any name, without being opened: the system console, a
// virtual console and the pseudo-terminal multiplexer (opening it would
// make a new pseudo-terminal and hand over its master side).
TEST(SerialKit, TheConsoleAndThePseudoTerminalMultiplexerAreRefused) {
    testsupport::ScratchDir scratch;
    const struct {
        std::string device;
        ComFailure failure;
        std::string words;
    } cases[] = {
        {"/dev/console", ComFailure::SystemConsole, "it is the system console, not a serial port."},
        {(scratch / "console-link").string(), ComFailure::SystemConsole, "the system console"},
        {"/dev/tty0", ComFailure::SystemConsole, "the system console"},
        {"/dev/ptmx", ComFailure::PtyMultiplexer, "it is the pseudo-terminal multiplexer, not a serial port."},
        {"/dev/pts/ptmx", ComFailure::PtyMultiplexer, "the pseudo-terminal multiplexer"},
        {(scratch / "ptmx-link").string(), ComFailure::PtyMultiplexer, "the pseudo-terminal multiplexer"},
        {(scratch / "own-ptmx-node").string(), ComFailure::PtyMultiplexer, "the pseudo-terminal multiplexer"},
    };
    ::symlink("/dev/console", (scratch / "console-link").c_str());
    ::symlink("/dev/ptmx", (scratch / "ptmx-link").c_str());
    // A node of its own with the multiplexer's number, where the host lets
    // a test make one (root with CAP_MKNOD).
    ::mknod((scratch / "own-ptmx-node").c_str(), S_IFCHR | 0666, makedev(5, 2));
    for (const auto& c : cases) {
        // stat follows links, so a dangling link also counts as absent and is skipped.
        struct stat st {};
        if (::stat(c.device.c_str(), &st) != 0) continue;  // not on this host
        SCOPED_TRACE(c.device);
        ::setenv("PELK_COM1", c.device.c_str(), 1);
        pelk::ComPorts ports;
        ComError error;
        EXPECT_FALSE(ports.Line(1)->Setup(1, 8, 8, 0, 1, error));
        EXPECT_EQ(error.failure, c.failure);
        EXPECT_EQ(ports.Line(1)->Descriptor(), -1);
        const std::string text = pelk::DescribeComError(error);
        // The description starts with the port, its device and "cannot be used:", followed by the
        // reason.
        EXPECT_NE(text.find("COM1 (" + c.device + ") cannot be used:"), std::string::npos) << text;
        EXPECT_NE(text.find(c.words), std::string::npos) << text;
        EXPECT_NE(text.find("Set PELK_COM1 to the serial device to use."), std::string::npos) << text;
    }
    ::unsetenv("PELK_COM1");
}

TEST(SerialKit, APortTheUserMayNotOpenSuggestsTheDialoutGroup) {
    testsupport::ScratchDir scratch;
    const int master = ::posix_openpt(O_RDWR | O_NOCTTY);
    ASSERT_GE(master, 0);
    ::grantpt(master);
    ::unlockpt(master);
    // The slave's mode is set to 0 next, so an ordinary user may not open it.
    const std::string path = ::ptsname(master);
    ::chmod(path.c_str(), 0);
    ::setenv("PELK_COM1", path.c_str(), 1);
    // ports is built before the privileges are dropped, and Setup then runs unprivileged.
    pelk::ComPorts ports;
    // Run as an ordinary user also when the tests run as root.
    EXPECT_TRUE(testsupport::RunUnprivileged(scratch.path(), [&] {
        ComError error;
        EXPECT_FALSE(ports.Line(1)->Setup(1, 8, 8, 0, 1, error));
        EXPECT_EQ(error.failure, ComFailure::NoPermission);
        const std::string text = pelk::DescribeComError(error);
        EXPECT_NE(text.find("COM1 (" + path + ")"), std::string::npos) << text;
        EXPECT_NE(text.find("permission denied"), std::string::npos) << text;
        EXPECT_NE(text.find("dialout"), std::string::npos) << text;
    }));
    ::unsetenv("PELK_COM1");
    ::close(master);
}

// The program's own terminal as the port would turn the user's keys into
// image bytes and take Esc and Ctrl-C away: refused under any of its names,
// while another terminal device is taken.
TEST(SerialKit, TheProgramsOwnTerminalIsRefused) {
    // The child reports its results through this pipe as text, and the parent compares them.
    int report[2];
    ASSERT_EQ(::pipe(report), 0);
    // A child process is needed because setsid and a new controlling terminal would otherwise
    // change the test runner's own session.
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        // A session whose controlling terminal is a pty on standard input
        // and output, as pelk has.
        ::close(report[0]);
        ::setsid();
        // setsid left the new session with no controlling terminal. Opening the slave without
        // O_NOCTTY and then calling TIOCSCTTY makes it the controlling terminal, so /dev/tty leads
        // to it.
        const int own = ::posix_openpt(O_RDWR | O_NOCTTY);
        ::grantpt(own);
        ::unlockpt(own);
        const std::string ownPath = ::ptsname(own);
        const int slave = ::open(ownPath.c_str(), O_RDWR);
        ::ioctl(slave, TIOCSCTTY, 0);
        ::dup2(slave, 0);
        ::dup2(slave, 1);
        // A second pty the child does not control; it is the one device expected to be taken.
        const int other = ::posix_openpt(O_RDWR | O_NOCTTY);
        ::grantpt(other);
        ::unlockpt(other);
        const std::string otherPath = ::ptsname(other);
        std::string lines;
        // /dev/tty, the slave's path, /dev/stdin and /proc/self/fd/1 all lead to the controlling
        // terminal, and otherPath does not.
        for (const std::string& device : {std::string("/dev/tty"), ownPath, std::string("/dev/stdin"),
                                          std::string("/proc/self/fd/1"), otherPath}) {
            ::setenv("PELK_COM2", device.c_str(), 1);
            pelk::ComPorts ports;
            ComError error;
            const bool taken = ports.Line(2)->Setup(2, 8, 8, 0, 1, error);
            // Removed after each case so that a taken port does not hold its device into the next
            // one.
            ports.Line(2)->Remove();
            const bool isOwn = error.failure == ComFailure::OwnTerminal;
            const bool named = pelk::DescribeComError(error).find("own terminal") != std::string::npos;
            // Pty paths vary between hosts, so they are reported as "pts" and "other" to keep the
            // expected text fixed. "own" needs both the OwnTerminal failure and those words in the
            // description.
            lines += std::string(device == otherPath ? "other" : device == ownPath ? "pts" : device) + ":" +
                     (taken ? "taken" : isOwn && named ? "own" : "refused") + "\n";
        }
        (void)!::write(report[1], lines.data(), lines.size());
        ::_exit(0);
    }
    ::close(report[1]);
    // Reads until the child exits and its end of the pipe closes; the parent closed its own write
    // end first, or read would never see end of file.
    std::string got;
    char buffer[256];
    ssize_t n;
    while ((n = ::read(report[0], buffer, sizeof buffer)) > 0) got.append(buffer, static_cast<std::size_t>(n));
    ::close(report[0]);
    int status = 0;
    ::waitpid(pid, &status, 0);
    // Expects one line per device, in the order the child tried them.
    EXPECT_EQ(got, "/dev/tty:own\npts:own\n/dev/stdin:own\n/proc/self/fd/1:own\nother:taken\n");
}

}  // namespace

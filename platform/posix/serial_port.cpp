#include "platform/serial_port.h"

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <linux/serial.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include "platform/posix/termios_speed.h"
#include "platform/serial_queue.h"
#include "platform/whole_io.h"

namespace platform {

namespace {

bool SizeOfDataBits(unsigned char dataBits, tcflag_t& size) {
    switch (dataBits) {
        case 5: size = CS5; return true;
        case 6: size = CS6; return true;
        case 7: size = CS7; return true;
        case 8: size = CS8; return true;
        default: return false;
    }
}

ComFailure FailureOfOpenError(int error) {
    switch (error) {
        case EACCES:
        case EPERM: return ComFailure::NoPermission;
        case EBUSY: return ComFailure::Busy;
        case ENOENT:
        case ENODEV:
        case ENXIO:
        case EIO: return ComFailure::NoDevice;
        case ENOTDIR:
        case EISDIR: return ComFailure::NotSerial;
        default: return ComFailure::SetupFailed;
    }
}

// Modem-line requests that a pseudo-terminal or a plain tty refuses are not
// errors: such a device has no lines to keep.
bool ModemLines(int fd, int& lines) {
    return ::ioctl(fd, TIOCMGET, &lines) == 0;
}

bool Fail(ComError& error, ComFailure failure, int hostError) {
    error.failure = failure;
    error.hostError = hostError;
    return false;
}

}  // namespace

bool SerialDevicePresent(const std::string& device) {
    struct stat st {};
    if (device.empty() || ::stat(device.c_str(), &st) != 0 || !S_ISCHR(st.st_mode)) return false;
    // The serial driver's own word: the kind of UART, 0 when none answered.
    const std::string typePath =
        "/sys/dev/char/" + std::to_string(major(st.st_rdev)) + ":" + std::to_string(minor(st.st_rdev)) + "/type";
    const int fd = ::open(typePath.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return true;
    char text[16] = {};
    const ssize_t got = ReadSome(fd, text, sizeof text - 1);
    ::close(fd);
    return got <= 0 || std::strtol(text, nullptr, 10) != 0;
}

// A terminal device hands out at most this many bytes in one read (the line
// discipline's buffer); a read with room for them needs no queue.
constexpr std::size_t kDirectReadBytes = 4096;

struct SerialLine::Device {
    int fd = -1;
    bool installed = false;
    termios saved{};
    SerialQueue queue;
};

SerialLine::SerialLine(std::string devicePath) : device_(std::move(devicePath)), open_(std::make_unique<Device>()) {}

SerialLine::~SerialLine() { Remove(); }

namespace {

// Whether `fd` is the program's own terminal: /dev/tty, or the terminal of
// standard input, output or error under any name (the same file, or the
// same character device).
bool IsOwnTerminal(int fd) {
    struct stat port {};
    if (::fstat(fd, &port) != 0) return false;
    if (S_ISCHR(port.st_mode) && port.st_rdev == makedev(5, 0)) return true;  // /dev/tty
    for (const int own : {0, 1, 2}) {
        struct stat mine {};
        if (::fstat(own, &mine) != 0) continue;
        if (mine.st_dev == port.st_dev && mine.st_ino == port.st_ino) return true;
        if (S_ISCHR(mine.st_mode) && S_ISCHR(port.st_mode) && mine.st_rdev == port.st_rdev) return true;
    }
    return false;
}

// Terminal devices that no serial port can be, whatever their name: the
// system console (5:1), the current and the other virtual consoles (4:0 to
// 4:63) and the pseudo-terminal multiplexer (5:2, also as /dev/pts/ptmx).
// None when `device` is none of them.
ComFailure SystemTerminal(dev_t device) {
    const unsigned int majorNumber = major(device);
    const unsigned int minorNumber = minor(device);
    if ((majorNumber == 5 && minorNumber == 1) || (majorNumber == 4 && minorNumber < 64))
        return ComFailure::SystemConsole;
    if (majorNumber == 5 && minorNumber == 2) return ComFailure::PtyMultiplexer;
    return ComFailure::None;
}

// The same for an open device: what was opened, should the name have
// changed since it was looked at.
ComFailure SystemTerminalOpen(int fd) {
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISCHR(st.st_mode)) return ComFailure::None;
    return SystemTerminal(st.st_rdev);
}

}  // namespace

bool SerialLine::Setup(int port, unsigned char speedIndex, unsigned char dataBits, unsigned char parity,
                       unsigned char stopBits, ComError& error) {
    error = ComError{};
    error.port = port;
    error.device = device_;
    speed_t speed;
    tcflag_t size;
    if (!TermiosSpeedOfIndex(speedIndex, speed) || !SizeOfDataBits(dataBits, size) || parity != 0 ||
        (stopBits != 1 && stopBits != 2))
        return Fail(error, ComFailure::SetupFailed, EINVAL);
    Remove();

    // The console and the multiplexer are refused before they are opened:
    // opening the multiplexer makes a new pseudo-terminal.
    struct stat named {};
    if (::stat(error.device.c_str(), &named) == 0 && S_ISCHR(named.st_mode)) {
        const ComFailure kind = SystemTerminal(named.st_rdev);
        if (kind != ComFailure::None) return Fail(error, kind, 0);
    }
    const int fd = ::open(error.device.c_str(), O_RDONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return Fail(error, FailureOfOpenError(errno), errno);
    auto refuse = [&](ComFailure failure, int hostError) {
        ::close(fd);
        return Fail(error, failure, hostError);
    };
    if (!::isatty(fd)) return refuse(ComFailure::NotSerial, ENOTTY);
    if (IsOwnTerminal(fd)) return refuse(ComFailure::OwnTerminal, 0);
    if (const ComFailure kind = SystemTerminalOpen(fd); kind != ComFailure::None) return refuse(kind, 0);
    // The lock keeps out every program that asks for it (and a second receiver);
    // TIOCEXCL refuses any further open of the device (except by root).
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0)
        return refuse(errno == EWOULDBLOCK ? ComFailure::Busy : ComFailure::SetupFailed, errno);
    termios saved;
    if (::tcgetattr(fd, &saved) != 0) return refuse(ComFailure::NotSerial, errno);
    if (::ioctl(fd, TIOCEXCL) != 0) return refuse(ComFailure::SetupFailed, errno);

    int linesBefore = 0;
    const bool haveLines = ModemLines(fd, linesBefore);

    termios raw = saved;
    ::cfmakeraw(&raw);
    raw.c_iflag &= ~static_cast<tcflag_t>(IXON | IXOFF | IXANY | PARMRK | INPCK);
    raw.c_cflag &= ~static_cast<tcflag_t>(CSIZE | PARENB | PARODD | CMSPAR | CSTOPB | CRTSCTS | HUPCL);
    raw.c_cflag |= size | CLOCAL | CREAD | (stopBits == 2 ? CSTOPB : 0);
    raw.c_cc[VMIN] = 1;
    raw.c_cc[VTIME] = 0;
    ::cfsetispeed(&raw, speed);
    ::cfsetospeed(&raw, speed);
    termios back;
    if (::tcsetattr(fd, TCSANOW, &raw) != 0 || ::tcgetattr(fd, &back) != 0) {
        const int hostError = errno;
        ::tcsetattr(fd, TCSANOW, &saved);
        return refuse(ComFailure::SetupFailed, hostError);
    }
    // tcsetattr succeeds when any part was taken: check that all of it was.
    const tcflag_t cflagMask = CSIZE | PARENB | CSTOPB | CRTSCTS | CLOCAL | CREAD | HUPCL;
    const tcflag_t lflagMask = ICANON | ECHO | ISIG | IEXTEN;
    const tcflag_t iflagMask = IXON | IXOFF | ISTRIP | ICRNL | INLCR | IGNCR | PARMRK;
    if (::cfgetispeed(&back) != speed || (back.c_cflag & cflagMask) != (raw.c_cflag & cflagMask) ||
        (back.c_lflag & lflagMask) != 0 || (back.c_iflag & iflagMask) != 0) {
        ::tcsetattr(fd, TCSANOW, &saved);
        return refuse(ComFailure::SetupFailed, EINVAL);
    }
    // A port found at speed 0 has DTR down, and a new speed raises it: put
    // DTR and RTS back as they were found.
    int linesAfter = 0;
    if (haveLines && ModemLines(fd, linesAfter)) {
        const int dtrRts = TIOCM_DTR | TIOCM_RTS;
        const int raised = linesAfter & ~linesBefore & dtrRts;
        const int dropped = linesBefore & ~linesAfter & dtrRts;
        if (raised != 0) ::ioctl(fd, TIOCMBIC, &raised);
        if (dropped != 0) ::ioctl(fd, TIOCMBIS, &dropped);
    }

    open_->fd = fd;
    open_->saved = saved;
    open_->installed = false;
    return true;
}

bool SerialLine::Install(int port, ComError& error) {
    error = ComError{};
    error.port = port;
    error.device = device_;
    Device& line = *open_;
    if (line.fd < 0 || line.installed) return Fail(error, ComFailure::SetupFailed, EBADF);
    // What the device held before is not part of the transfer.
    if (::tcflush(line.fd, TCIFLUSH) != 0) return Fail(error, ComFailure::SetupFailed, errno);
    line.queue.Clear();
    line.installed = true;
    return true;
}

namespace {

// Fills the empty queue with whatever the kernel holds. Byte when it now
// holds bytes.
ComRead FillQueue(int fd, SerialQueue& queue) {
    queue.Clear();
    const ssize_t got = ReadSome(fd, queue.Room(), kSerialQueueBytes);
    if (got == 0) return ComRead::Lost;
    if (got < 0) return errno == EAGAIN || errno == EWOULDBLOCK ? ComRead::Empty : ComRead::Lost;
    queue.Filled(static_cast<std::size_t>(got));
    return ComRead::Byte;
}

}  // namespace

ComRead SerialLine::Read(unsigned char* bytes, std::size_t most, std::size_t& got) {
    got = 0;
    Device& line = *open_;
    if (!line.installed) return ComRead::Invalid;
    if (most == 0) return ComRead::Empty;
    if (line.queue.Empty() && most >= kDirectReadBytes) {
        // Room for all a terminal device hands out in one read: straight
        // into the caller's buffer.
        const ssize_t n = ReadSome(line.fd, bytes, most);
        if (n == 0) return ComRead::Lost;
        if (n < 0) return errno == EAGAIN || errno == EWOULDBLOCK ? ComRead::Empty : ComRead::Lost;
        got = static_cast<std::size_t>(n);
        return ComRead::Byte;
    }
    if (line.queue.Empty()) {
        const ComRead filled = FillQueue(line.fd, line.queue);
        if (filled != ComRead::Byte) return filled;
    }
    got = line.queue.Take(bytes, most);
    return ComRead::Byte;
}

bool SerialLine::BytesQueued() const { return open_->installed && !open_->queue.Empty(); }

int SerialLine::Descriptor() const { return open_->fd; }

bool SerialLine::ReadLineCounters(ComLineCounters& counters) const {
    if (open_->fd < 0) return false;
    serial_icounter_struct counted{};
    if (::ioctl(open_->fd, TIOCGICOUNT, &counted) != 0) return false;
    counters.framing = static_cast<unsigned long>(counted.frame);
    counters.parity = static_cast<unsigned long>(counted.parity);
    counters.overrun = static_cast<unsigned long>(counted.overrun);
    counters.bufferOverrun = static_cast<unsigned long>(counted.buf_overrun);
    counters.breaks = static_cast<unsigned long>(counted.brk);
    return true;
}

void SerialLine::Remove() {
    Device& line = *open_;
    if (line.fd < 0) return;
    termios back = line.saved;
    back.c_cflag &= ~static_cast<tcflag_t>(HUPCL);
    ::tcsetattr(line.fd, TCSANOW, &back);
    ::ioctl(line.fd, TIOCNXCL);
    ::flock(line.fd, LOCK_UN);
    ::close(line.fd);
    line.fd = -1;
    line.installed = false;
}

}  // namespace platform

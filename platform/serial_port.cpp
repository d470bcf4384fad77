/*
 * Drives COM1 and COM2, each kept in a static record that holds its descriptor, the line settings
 * it was found with, and a read queue. SetupCOMPort checks the parameters, refuses devices that
 * cannot be a serial port, opens the device read-only and non-blocking under an advisory and an
 * exclusive lock, and switches it to raw mode at the requested speed, checking the settings it
 * actually got. InstallInt then discards pending input and marks the port installed. Only
 * installed ports are read, byte by byte or in blocks, from the queue, which is refilled from the
 * kernel whenever it is empty. RemoveInt and InitComPorts restore the saved settings and close the
 * device.
 */
#include "platform/serial_port.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <linux/serial.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include "platform/whole_io.h"

namespace platform {

namespace {

// One read takes whatever the kernel holds; a pseudo-terminal or a serial
// driver hands out at most a few kilobytes at a time, so this is never the
// limit.
constexpr std::size_t kQueueBytes = 65536;

// fd is -1 while closed; installed is set only by InstallInt and cleared on close; queue[head,
// tail) holds bytes read from the kernel but not yet handed out.
struct ComPort {
    int fd = -1;
    bool installed = false;
    termios saved{};
    unsigned char queue[kQueueBytes];
    std::size_t head = 0;   // next byte to hand out
    std::size_t tail = 0;   // end of the bytes read
};

// Index 0 is COM1 and index 1 is COM2; as static objects both start closed, with fd -1 and an
// empty queue.
ComPort comPorts[2];

ComPort* PortRecord(unsigned char port) {
    // Only ports 1 and 2 have a record; any other number gives null, which callers report as no
    // such port or simply ignore.
    if (port == 1 || port == 2) return &comPorts[port - 1];
    return nullptr;
}

std::string InvalidPortLine(const char* operation, int port) {
    return std::string(operation) + " ERROR: \x07" + "Invalid port # " + std::to_string(port);
}

// Index 0 is 110 baud and index 11 is 115200; 12 or above has no speed.
bool SpeedOfIndex(unsigned char speedIndex, speed_t& speed) {
    static const speed_t speeds[] = {B110,  B150,  B300,   B600,   B1200,  B2400,
                                     B4800, B9600, B19200, B38400, B57600, B115200};
    if (speedIndex >= sizeof speeds / sizeof speeds[0]) return false;
    speed = speeds[speedIndex];
    return true;
}

bool SizeOfDataBits(unsigned char dataBits, tcflag_t& size) {
    switch (dataBits) {
        case 5: size = CS5; return true;
        case 6: size = CS6; return true;
        case 7: size = CS7; return true;
        case 8: size = CS8; return true;
        default: return false;
    }
}

// Turns the errno of a failed open into the failure kind shown to the user; any errno not listed
// counts as a setup failure.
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
    // False when the device refuses TIOCMGET; the modem lines are then left untouched.
    return ::ioctl(fd, TIOCMGET, &lines) == 0;
}

void CloseDevice(ComPort& record, bool restore) {
    if (restore) {
        termios back = record.saved;
        // HUPCL is cleared in the restored settings, so closing the descriptor does not also drop
        // the modem lines.
        back.c_cflag &= ~static_cast<tcflag_t>(HUPCL);
        ::tcsetattr(record.fd, TCSANOW, &back);
    }
    ::ioctl(record.fd, TIOCNXCL);
    ::flock(record.fd, LOCK_UN);
    ::close(record.fd);
    // The queue indexes are left as they are; InstallInt resets them before the next read is
    // allowed.
    record.fd = -1;
    record.installed = false;
}

// Fills in the error and returns false, so a caller can return its result directly.
bool Fail(ComError& error, ComFailure failure, int hostError) {
    error.failure = failure;
    error.hostError = hostError;
    return false;
}

}  // namespace

std::string ComDevicePath(int port) {
    // A non-empty environment variable names the port's device; otherwise the first or second
    // standard serial device node is used.
    const char* variable = port == 1 ? "PELK_COM1" : port == 2 ? "PELK_COM2" : nullptr;
    if (variable == nullptr) return {};
    const char* value = std::getenv(variable);
    if (value != nullptr && *value != '\0') return value;
    return port == 1 ? "/dev/ttyS0" : "/dev/ttyS1";
}

bool ComDevicePresent(int port) {
    const std::string device = ComDevicePath(port);
    struct stat st {};
    // A path that does not exist, or that is not a character device, counts as no port.
    if (device.empty() || ::stat(device.c_str(), &st) != 0 || !S_ISCHR(st.st_mode)) return false;
    // The serial driver's own word: the kind of UART, 0 when none answered.
    const std::string typePath =
        "/sys/dev/char/" + std::to_string(major(st.st_rdev)) + ":" + std::to_string(minor(st.st_rdev)) + "/type";
    const int fd = ::open(typePath.c_str(), O_RDONLY | O_CLOEXEC);
    // When the type file cannot be opened, the device is taken as present.
    if (fd < 0) return true;
    char text[16] = {};
    const ssize_t got = ReadSome(fd, text, sizeof text - 1);
    ::close(fd);
    // A failed or empty read also counts as present; only text that parses to 0, such as 0
    // followed by a newline, means no port.
    return got <= 0 || std::strtol(text, nullptr, 10) != 0;
}

void InitComPorts() {
    // Any port still open is closed with its settings restored, and both queues are emptied.
    for (ComPort& record : comPorts) {
        if (record.fd >= 0) CloseDevice(record, true);
        record.installed = false;
        record.head = record.tail = 0;
    }
}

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
        // A standard descriptor that fstat cannot describe, such as a closed one, is skipped; the
        // same file is matched by device and inode.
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
    // Decided only from the device number, so a link or another node for the console is caught as
    // well.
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

bool SetupCOMPort(unsigned char port, unsigned char speedIndex, unsigned char dataBits,
                  unsigned char parity, unsigned char stopBits, ComError& error) {
    // The error is reset first, so nothing from an earlier failure remains; the port is recorded
    // before any check so the message can name it.
    error = ComError{};
    error.port = port;
    ComPort* record = PortRecord(port);
    if (record == nullptr) {
        error.kitLine = InvalidPortLine("SetupCOMPort", port);
        return Fail(error, ComFailure::InvalidPort, 0);
    }
    error.device = ComDevicePath(port);
    speed_t speed;
    tcflag_t size;
    // Only parity 0 is accepted; when any parameter is rejected, a port that is already open stays
    // open and untouched.
    if (!SpeedOfIndex(speedIndex, speed) || !SizeOfDataBits(dataBits, size) || parity != 0 ||
        (stopBits != 1 && stopBits != 2))
        return Fail(error, ComFailure::SetupFailed, EINVAL);
    // A port set up earlier is closed, with its settings restored, before the device is opened
    // again, so a second setup leaves no descriptor open and clears installed.
    if (record->fd >= 0) CloseDevice(*record, true);

    // The console and the multiplexer are refused before they are opened:
    // opening the multiplexer makes a new pseudo-terminal.
    struct stat named {};
    // A name that stat cannot resolve falls through to open, which reports the error.
    if (::stat(error.device.c_str(), &named) == 0 && S_ISCHR(named.st_mode)) {
        const ComFailure kind = SystemTerminal(named.st_rdev);
        if (kind != ComFailure::None) return Fail(error, kind, 0);
    }
    // O_NONBLOCK keeps open from waiting for the carrier and makes later reads return EAGAIN when
    // nothing has arrived; O_NOCTTY keeps the device from becoming the controlling terminal.
    const int fd = ::open(error.device.c_str(), O_RDONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    // errno is also kept as the host error, so the message can quote the system's text for it.
    if (fd < 0) return Fail(error, FailureOfOpenError(errno), errno);
    // Every later refusal closes the descriptor before it reports, which also drops the flock
    // taken below.
    auto refuse = [&](ComFailure failure, int hostError) {
        ::close(fd);
        return Fail(error, failure, hostError);
    };
    if (!::isatty(fd)) return refuse(ComFailure::NotSerial, ENOTTY);
    // Checked on the open descriptor, so a link or another name for this program's terminal is
    // still refused.
    if (IsOwnTerminal(fd)) return refuse(ComFailure::OwnTerminal, 0);
    if (const ComFailure kind = SystemTerminalOpen(fd); kind != ComFailure::None) return refuse(kind, 0);
    // The lock keeps out every program that asks for it (and a second PELK);
    // TIOCEXCL refuses any further open of the device (except by root).
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0)
        return refuse(errno == EWOULDBLOCK ? ComFailure::Busy : ComFailure::SetupFailed, errno);
    // The settings found here are restored on close, and also on a failure further down.
    termios saved;
    if (::tcgetattr(fd, &saved) != 0) return refuse(ComFailure::NotSerial, errno);
    if (::ioctl(fd, TIOCEXCL) != 0) return refuse(ComFailure::SetupFailed, errno);

    int linesBefore = 0;
    // The lines are read before the new settings, so they can be compared with what follows the
    // speed change.
    const bool haveLines = ModemLines(fd, linesBefore);

    termios raw = saved;
    ::cfmakeraw(&raw);
    // On top of cfmakeraw: no software flow control, and no parity marking or checking.
    raw.c_iflag &= ~static_cast<tcflag_t>(IXON | IXOFF | IXANY | PARMRK | INPCK);
    // Size, parity, stop bits, hardware flow control and hang-up on close are cleared so that only
    // the bits set next remain; CLOCAL ignores the carrier and CREAD enables the receiver.
    raw.c_cflag &= ~static_cast<tcflag_t>(CSIZE | PARENB | PARODD | CMSPAR | CSTOPB | CRTSCTS | HUPCL);
    raw.c_cflag |= size | CLOCAL | CREAD | (stopBits == 2 ? CSTOPB : 0);
    // A blocking read would wait for at least one byte; on this non-blocking descriptor a read
    // returns at once.
    raw.c_cc[VMIN] = 1;
    raw.c_cc[VTIME] = 0;
    ::cfsetispeed(&raw, speed);
    ::cfsetospeed(&raw, speed);
    termios back;
    // The settings are read back to see what the driver really took; on failure the settings found
    // are put back before the descriptor is closed, and the first errno is kept.
    if (::tcsetattr(fd, TCSANOW, &raw) != 0 || ::tcgetattr(fd, &back) != 0) {
        const int hostError = errno;
        ::tcsetattr(fd, TCSANOW, &saved);
        return refuse(ComFailure::SetupFailed, hostError);
    }
    // tcsetattr succeeds when any part was taken: check that all of it was.
    const tcflag_t cflagMask = CSIZE | PARENB | CSTOPB | CRTSCTS | CLOCAL | CREAD | HUPCL;
    const tcflag_t lflagMask = ICANON | ECHO | ISIG | IEXTEN;
    const tcflag_t iflagMask = IXON | IXOFF | ISTRIP | ICRNL | INLCR | IGNCR | PARMRK;
    // For example, a driver that stays at 9600 when 115200 was asked for reads back a different
    // input speed, and the setup fails with EINVAL.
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
        // Worked case: DTR and RTS are down before and both up after, so raised holds both and
        // both are lowered again; a line that was up and is now down is raised back.
        const int raised = linesAfter & ~linesBefore & dtrRts;
        const int dropped = linesBefore & ~linesAfter & dtrRts;
        if (raised != 0) ::ioctl(fd, TIOCMBIC, &raised);
        if (dropped != 0) ::ioctl(fd, TIOCMBIS, &dropped);
    }

    record->fd = fd;
    record->saved = saved;
    // A port that is set up is not read until InstallInt marks it installed.
    record->installed = false;
    return true;
}

bool InstallInt(unsigned char port, ComError& error) {
    error = ComError{};
    error.port = port;
    ComPort* record = PortRecord(port);
    if (record == nullptr) {
        error.kitLine = InvalidPortLine("InstallInt", port);
        return Fail(error, ComFailure::InvalidPort, 0);
    }
    error.device = ComDevicePath(port);
    // Needs a port that is set up and not yet installed; otherwise it fails with EBADF.
    if (record->fd < 0 || record->installed) return Fail(error, ComFailure::SetupFailed, EBADF);
    // What the device held before is not part of the transfer.
    if (::tcflush(record->fd, TCIFLUSH) != 0) return Fail(error, ComFailure::SetupFailed, errno);
    // The program's queue is emptied together with the kernel's input buffer.
    record->head = record->tail = 0;
    record->installed = true;
    return true;
}

namespace {

// Fills the empty queue with whatever the kernel holds. Byte when it now
// holds bytes.
ComRead FillQueue(ComPort& record) {
    // Only called when the queue is empty, so starting again at 0 loses no byte.
    record.head = record.tail = 0;
    const ssize_t got = ReadSome(record.fd, record.queue, kQueueBytes);
    // A read of zero bytes counts as a lost port, and so does any error other than EAGAIN; EAGAIN
    // on this non-blocking descriptor means nothing has arrived yet.
    if (got == 0) return ComRead::Lost;
    if (got < 0) return errno == EAGAIN || errno == EWOULDBLOCK ? ComRead::Empty : ComRead::Lost;
    record.tail = static_cast<std::size_t>(got);
    return ComRead::Byte;
}

}  // namespace

ComRead ReadCOM(unsigned char port, unsigned char& byte) {
    ComPort* record = PortRecord(port);
    // A port that is closed, or set up but not installed, reads as invalid.
    if (record == nullptr || !record->installed) return ComRead::Invalid;
    if (record->head == record->tail) {
        const ComRead filled = FillQueue(*record);
        if (filled != ComRead::Byte) return filled;
    }
    // The kernel is read only when the queue has drained, so one system call can supply up to
    // kQueueBytes bytes for later calls.
    byte = record->queue[record->head++];
    return ComRead::Byte;
}

ComRead ReadCOMBytes(unsigned char port, unsigned char* bytes, std::size_t most, std::size_t& got) {
    got = 0;
    ComPort* record = PortRecord(port);
    if (record == nullptr || !record->installed) return ComRead::Invalid;
    // Asking for zero bytes returns Empty without touching the queue or the kernel.
    if (most == 0) return ComRead::Empty;
    if (record->head == record->tail) {
        const ComRead filled = FillQueue(*record);
        if (filled != ComRead::Byte) return filled;
    }
    // Copies no more than the queue holds and never tops up a partial queue from the kernel: with
    // 10 bytes queued and most 4, it hands out 4 and leaves 6.
    got = std::min(most, record->tail - record->head);
    std::memcpy(bytes, record->queue + record->head, got);
    record->head += got;
    return ComRead::Byte;
}

bool ComBytesQueued(unsigned char port) {
    const ComPort* record = PortRecord(port);
    // True only for bytes already read into the queue; bytes still waiting in the kernel are not
    // seen.
    return record != nullptr && record->installed && record->head != record->tail;
}

bool ReadComLineCounters(unsigned char port, ComLineCounters& counters) {
    const ComPort* record = PortRecord(port);
    // Needs an open port, installed or not.
    if (record == nullptr || record->fd < 0) return false;
    serial_icounter_struct counted{};
    // Fails when the driver refuses TIOCGICOUNT, and counters is then left unchanged.
    if (::ioctl(record->fd, TIOCGICOUNT, &counted) != 0) return false;
    counters.framing = static_cast<unsigned long>(counted.frame);
    counters.parity = static_cast<unsigned long>(counted.parity);
    counters.overrun = static_cast<unsigned long>(counted.overrun);
    counters.bufferOverrun = static_cast<unsigned long>(counted.buf_overrun);
    counters.breaks = static_cast<unsigned long>(counted.brk);
    return true;
}

int ComDescriptor(unsigned char port) {
    const ComPort* record = PortRecord(port);
    // -1 for a port that is closed or is not 1 or 2.
    return record != nullptr ? record->fd : -1;
}

void RemoveInt(unsigned char port) {
    ComPort* record = PortRecord(port);
    if (record == nullptr || record->fd < 0) return;
    // Restores the saved settings and closes the device; the port must be set up again before it
    // can be used.
    CloseDevice(*record, true);
}

void RemoveAllComPorts() {
    RemoveInt(1);
    RemoveInt(2);
}

std::string DescribeComError(const ComError& error) {
    const std::string name = "COM" + std::to_string(error.port);
    // This message names no device, since no device was looked up for such a port.
    if (error.failure == ComFailure::InvalidPort)
        return name + " is not a serial port: only COM1 and COM2 exist.";
    const std::string head = name + " (" + error.device + ") cannot be used:\n";
    // The system's text for the host error is added only when a host error was recorded.
    const std::string why = error.hostError != 0 ? std::string(" (") + std::strerror(error.hostError) + ")" : "";
    const std::string variable = error.port == 1 ? "PELK_COM1" : "PELK_COM2";
    switch (error.failure) {
        case ComFailure::NoDevice:
            // ENOENT means the path does not exist; any other error means the node exists but
            // nothing answers behind it.
            if (error.hostError == ENOENT)
                return head + "there is no such device.\nSet " + variable + " to the serial device to use.";
            return head + "no serial port answers behind this device" + why + ".\nSet " + variable +
                   " to the serial device to use.";
        case ComFailure::NoPermission:
            return head + "permission denied.\nYou may need to be in the dialout group (adduser <user> dialout,\n"
                          "then log in again).";
        case ComFailure::Busy:
            return head + "it is in use by another program.\nAnother terminal program, ModemManager or brltty "
                          "may hold it.";
        case ComFailure::NotSerial:
            return head + "it is not a serial device.\nSet " + variable + " to the serial device to use.";
        case ComFailure::OwnTerminal:
            return head + "it is this program's own terminal, whose keys would be taken for the image.\nSet " +
                   variable + " to the serial device to use.";
        case ComFailure::SystemConsole:
            return head + "it is the system console, not a serial port.\nSet " + variable +
                   " to the serial device to use.";
        case ComFailure::PtyMultiplexer:
            return head + "it is the pseudo-terminal multiplexer, not a serial port.\nSet " + variable +
                   " to the serial device to use.";
        case ComFailure::SetupFailed:
            return head + "the device refused the line settings" + why + ".";
        case ComFailure::None:
        case ComFailure::InvalidPort: break;
    }
    // Reached for None and for any value the switch does not list; InvalidPort has already
    // returned further up.
    return head + "unknown failure" + why + ".";
}

}  // namespace platform

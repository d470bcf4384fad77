#include "tools/amigasend/sender.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <csignal>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <fstream>
#include <ostream>
#include <iterator>
#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>
#include <utility>

#include "platform/posix/termios_speed.h"
#include "platform/serial_speeds.h"

namespace amigasend {

namespace {

volatile std::sig_atomic_t stopRequested = 0;

double Now() {
    timespec t{};
    ::clock_gettime(CLOCK_MONOTONIC, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
}

// The line as the sender holds it: `fd` is written to; on a pseudo-terminal
// `watch` is the receiver's end, held open only to look at its settings and
// at how many bytes it has not read yet.
struct Line {
    int fd = -1;
    int watch = -1;
    bool pty = false;
    std::string path;
    bool restore = false;  // a device's settings to put back on closing
    termios saved{};
};

void CloseLine(Line& line) {
    if (line.restore && line.fd >= 0) {
        // Let the last bytes leave before the speed changes back.
        ::tcdrain(line.fd);
        termios back = line.saved;
        back.c_cflag &= ~static_cast<tcflag_t>(HUPCL);
        ::tcsetattr(line.fd, TCSANOW, &back);
    }
    if (line.watch >= 0) ::close(line.watch);
    if (line.fd >= 0) ::close(line.fd);
    line.watch = line.fd = -1;
}

bool OpenPseudoTerminal(Line& line, std::string& error) {
    const int master = ::posix_openpt(O_RDWR | O_NOCTTY);
    if (master < 0 || ::grantpt(master) != 0 || ::unlockpt(master) != 0) {
        error = std::string("cannot make a pseudo-terminal: ") + std::strerror(errno);
        if (master >= 0) ::close(master);
        return false;
    }
    ::fcntl(master, F_SETFD, FD_CLOEXEC);
    ::fcntl(master, F_SETFL, ::fcntl(master, F_GETFL) | O_NONBLOCK);
    // The master's own settings are raw from the start (and its terminal
    // requests would act on the receiver's end): leave them alone.
    // Packet mode: the receiver's discarding of its input shows here as a
    // status byte (TIOCPKT_FLUSHREAD), the sign that reception has started.
    int one = 1;
    if (::ioctl(master, TIOCPKT, &one) != 0) {
        error = std::string("cannot watch the pseudo-terminal: ") + std::strerror(errno);
        ::close(master);
        return false;
    }
    const char* name = ::ptsname(master);
    line.fd = master;
    line.pty = true;
    line.path = name != nullptr ? name : "";
    line.watch = ::open(line.path.c_str(), O_RDONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (line.watch < 0) {
        error = "cannot open " + line.path + ": " + std::strerror(errno);
        CloseLine(line);
        return false;
    }
    return true;
}

// The termios code of a line speed a serial device can be set to, from
// 300 bit/s on.
bool SpeedCode(long bitsPerSecond, speed_t& code) {
    const int index = platform::SerialSpeedIndex(bitsPerSecond);
    return index >= platform::SerialSpeedIndex(300) && platform::TermiosSpeedOfIndex(index, code);
}

// A real serial device: raw 8N1 without flow control, so that every byte
// leaves as it is, at `bitsPerSecond` (0: the speed the device has). The
// device's settings are put back when the line is closed.
bool OpenDevice(const std::string& device, long bitsPerSecond, Line& line, std::string& error) {
    const int fd = ::open(device.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        error = "cannot open " + device + ": " + std::strerror(errno);
        return false;
    }
    termios t{};
    if (::tcgetattr(fd, &t) != 0) {
        error = device + " is not a serial device";
        ::close(fd);
        return false;
    }
    termios raw = t;
    ::cfmakeraw(&raw);
    raw.c_iflag &= ~static_cast<tcflag_t>(IXON | IXOFF | IXANY);
    raw.c_cflag &= ~static_cast<tcflag_t>(CSIZE | PARENB | CSTOPB | CRTSCTS | HUPCL);
    raw.c_cflag |= CS8 | CLOCAL | CREAD;
    speed_t code = ::cfgetospeed(&t);
    if (bitsPerSecond != 0 && !SpeedCode(bitsPerSecond, code)) {
        error = "a serial device cannot be set to " + std::to_string(bitsPerSecond) +
                " bit/s: use 300, 600, 1200, 2400, 4800, 9600, 19200, 38400, 57600 or 115200";
        ::close(fd);
        return false;
    }
    ::cfsetispeed(&raw, code);
    ::cfsetospeed(&raw, code);
    termios back{};
    if (::tcsetattr(fd, TCSANOW, &raw) != 0 || ::tcgetattr(fd, &back) != 0 || ::cfgetospeed(&back) != code) {
        error = device + " refused the line settings";
        ::tcsetattr(fd, TCSANOW, &t);
        ::close(fd);
        return false;
    }
    line.fd = fd;
    line.path = device;
    line.saved = t;
    line.restore = true;
    return true;
}

// The receiver's settings are raw: no line editing, no echo, no signals.
bool ReceiverRaw(const Line& line) {
    termios t{};
    if (line.watch < 0 || ::tcgetattr(line.watch, &t) != 0) return false;
    return (t.c_lflag & (ICANON | ECHO | ISIG)) == 0;
}

// Bits per second of a termios code: 0 for a hung-up line, -1 for a speed
// no serial line here is set to.
long SpeedNumber(speed_t speed) {
    if (speed == B0) return 0;
    const int index = platform::SpeedIndexOfTermios(speed);
    return index < 0 ? -1 : platform::kSerialSpeeds[index];
}

std::string ReceiverSettings(const Line& line) {
    termios t{};
    if (line.watch < 0 || ::tcgetattr(line.watch, &t) != 0) return "unknown";
    const tcflag_t size = t.c_cflag & CSIZE;
    const int bits = size == CS5 ? 5 : size == CS6 ? 6 : size == CS7 ? 7 : 8;
    const char parity = (t.c_cflag & PARENB) == 0 ? 'N' : (t.c_cflag & PARODD) != 0 ? 'O' : 'E';
    return std::to_string(SpeedNumber(::cfgetispeed(&t))) + " " + std::to_string(bits) + parity +
           ((t.c_cflag & CSTOPB) != 0 ? "2" : "1");
}

// Reads and drops whatever comes back on the line (echo from a receiver
// that has not set up the line yet). True when a packet said the receiver
// discarded its input.
bool DrainReturn(const Line& line) {
    bool flushed = false;
    unsigned char buffer[4096];
    for (;;) {
        const ssize_t got = ::read(line.fd, buffer, sizeof buffer);
        if (got <= 0) break;
        if (line.pty && got == 1 && buffer[0] != 0 && (buffer[0] & TIOCPKT_FLUSHREAD) != 0) flushed = true;
    }
    return flushed;
}

int UnreadByReceiver(const Line& line) {
    int count = 0;
    if (line.watch < 0 || ::ioctl(line.watch, FIONREAD, &count) != 0) return 0;
    return count;
}

void WaitOnLine(const Line& line, short events, int milliseconds) {
    pollfd p{line.fd, events, 0};
    ::poll(&p, 1, milliseconds);
}

enum class WaitResult { Ready, Stopped };

WaitResult WaitUntilReady(const Options& options, const Line& line, std::ostream& err) {
    if (options.wait == WaitFor::None) return WaitResult::Ready;
    if (options.wait == WaitFor::Enter) {
        err << "amigasend: press Enter when the receiver waits for the file" << std::endl;
        // Up to the end of the line typed (or of the input, or a signal).
        char typed = 0;
        while (::read(STDIN_FILENO, &typed, 1) == 1 && typed != '\n') {}
        return stopRequested != 0 ? WaitResult::Stopped : WaitResult::Ready;
    }
    while (stopRequested == 0) {
        WaitOnLine(line, POLLIN | POLLPRI, 10);
        const bool flushed = DrainReturn(line);
        if (!ReceiverRaw(line)) continue;
        if (options.wait == WaitFor::Install && !flushed) continue;
        if (options.wait == WaitFor::Raw) {
            // The receiver's reading starts right after its settings.
            ::usleep(200000);
        }
        return WaitResult::Ready;
    }
    return WaitResult::Stopped;
}

enum class SendResult { Sent, Released, Stopped, Failed };

// Writes `data` to the line, at `bitsPerSecond` / 10 bytes a second or as
// fast as the line takes it. `sent` counts what went out.
SendResult SendBytes(const Options& options, const Line& line, const unsigned char* data, std::size_t size,
                     std::size_t& sent, bool watchRelease, std::ostream& err) {
    sent = 0;
    const double rate = static_cast<double>(options.bitsPerSecond) / 10.0;
    const double start = Now();
    while (sent < size) {
        if (stopRequested != 0) return SendResult::Stopped;
        std::size_t want = std::min<std::size_t>(size - sent, 65536);
        if (rate > 0) {
            const double due = std::floor((Now() - start) * rate) + 1;
            const std::size_t allowed = due > static_cast<double>(sent) ? static_cast<std::size_t>(due) - sent : 0;
            if (allowed == 0) {
                const double next = static_cast<double>(sent) / rate - (Now() - start);
                WaitOnLine(line, POLLIN, std::max(1, static_cast<int>(std::ceil(next * 1000))));
                DrainReturn(line);
                if (watchRelease && !ReceiverRaw(line)) return SendResult::Released;
                continue;
            }
            want = std::min(want, allowed);
        }
        const ssize_t wrote = ::write(line.fd, data + sent, want);
        if (wrote > 0) {
            sent += static_cast<std::size_t>(wrote);
            continue;
        }
        if (wrote < 0 && errno == EINTR) continue;
        if (wrote < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            WaitOnLine(line, POLLOUT | POLLIN, 20);
            DrainReturn(line);
            if (watchRelease && !ReceiverRaw(line)) return SendResult::Released;
            continue;
        }
        err << "amigasend: write to " << line.path << " failed: " << std::strerror(errno) << std::endl;
        return SendResult::Failed;
    }
    return SendResult::Sent;
}

bool LoadImage(const Options& options, std::vector<unsigned char>& image, std::string& error) {
    if (options.file.empty()) {
        image = PatternBytes(options.count);
        return true;
    }
    std::ifstream in(options.file, std::ios::binary);
    if (!in) {
        error = "cannot read " + options.file;
        return false;
    }
    image.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return true;
}

bool ParseCount(const std::string& text, std::int64_t& value) {
    if (text.empty() || text.size() > 15 || !std::all_of(text.begin(), text.end(), ::isdigit)) return false;
    value = std::stoll(text);
    return true;
}

}  // namespace

std::vector<unsigned char> PatternBytes(std::int64_t count, std::int64_t offset) {
    std::vector<unsigned char> bytes(static_cast<std::size_t>(std::max<std::int64_t>(count, 0)));
    for (std::size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = static_cast<unsigned char>((static_cast<std::int64_t>(i) + offset) & 0xFF);
    return bytes;
}

std::vector<unsigned char> EarlyBytes(std::int64_t count) {
    std::vector<unsigned char> bytes = PatternBytes(count);
    for (unsigned char& b : bytes) b = static_cast<unsigned char>(255 - b);
    return bytes;
}

std::string UsageText() {
    return "usage: amigasend [options]\n"
           "  Plays the Amiga at the far end of a null-modem cable: makes a pseudo-terminal\n"
           "  (or opens --device), prints the path to give the receiver (PELK_COM2=...),\n"
           "  waits until the receiver has set up the line, then sends the image.\n"
           "  --device PATH     send on this serial device instead of a pseudo-terminal\n"
           "  --link PATH       also make PATH a symbolic link to the pseudo-terminal\n"
           "  --file PATH       the image to send (default: the pattern 0, 1, ..., 255, 0, ...)\n"
           "  --count N         bytes of the pattern (default 901120)\n"
           "  --bps N           line speed in bits per second (N / 10 bytes a second);\n"
           "                    default: as fast as the line takes it; a --device is\n"
           "                    set to it (300 to 115200, e.g. 57600 or 115200)\n"
           "  --wait MODE       install: raw settings and the receiver's start of reception\n"
           "                    (default for a pseudo-terminal); raw: raw settings only;\n"
           "                    enter: a line on standard input (default for --device); none\n"
           "  --hold SECONDS    after sending, wait at most this long for the receiver to\n"
           "                    let go of the line once it has read everything (default: no limit)\n"
           "  faults:\n"
           "  --early N         send N other bytes before the receiver is ready\n"
           "  --stop-after N    send only the first N bytes of the image, keep the line open\n"
           "  --extra N         send N bytes more than the image\n"
           "  --close-after N   send N bytes, then close the line (a pulled cable)\n";
}

bool ParseOptions(const std::vector<std::string>& args, Options& options, std::string& error) {
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& name = args[i];
        if (name == "--help" || name == "-h") {
            error = "help";
            return false;
        }
        if (i + 1 >= args.size()) {
            error = "unknown option or missing value: " + name;
            return false;
        }
        const std::string& value = args[++i];
        std::int64_t number = 0;
        auto count = [&](std::int64_t& field) {
            if (!ParseCount(value, number)) {
                error = name + " wants a whole number, not \"" + value + "\"";
                return false;
            }
            field = number;
            return true;
        };
        if (name == "--device") {
            options.device = value;
        } else if (name == "--link") {
            options.linkPath = value;
        } else if (name == "--file") {
            options.file = value;
        } else if (name == "--count") {
            if (!count(options.count)) return false;
        } else if (name == "--bps") {
            std::int64_t bps = 0;
            if (!count(bps) || bps < 10) {
                error = "--bps wants a line speed of at least 10 bits per second";
                return false;
            }
            options.bitsPerSecond = static_cast<long>(bps);
        } else if (name == "--wait") {
            options.waitGiven = true;
            if (value == "install") options.wait = WaitFor::Install;
            else if (value == "raw") options.wait = WaitFor::Raw;
            else if (value == "enter") options.wait = WaitFor::Enter;
            else if (value == "none") options.wait = WaitFor::None;
            else {
                error = "--wait is install, raw, enter or none";
                return false;
            }
        } else if (name == "--hold") {
            char* end = nullptr;
            options.holdSeconds = std::strtod(value.c_str(), &end);
            if (end == value.c_str() || *end != '\0' || !(options.holdSeconds >= 0)) {
                error = "--hold wants a number of seconds";
                return false;
            }
        } else if (name == "--early") {
            if (!count(options.early)) return false;
        } else if (name == "--stop-after") {
            if (!count(options.stopAfter)) return false;
        } else if (name == "--extra") {
            if (!count(options.extra)) return false;
        } else if (name == "--close-after") {
            if (!count(options.closeAfter)) return false;
        } else {
            error = "unknown option: " + name;
            return false;
        }
    }
    if (!options.device.empty()) {
        if (!options.waitGiven) options.wait = WaitFor::Enter;
        if (options.wait == WaitFor::Install || options.wait == WaitFor::Raw) {
            error = "--wait install and raw need the pseudo-terminal: the receiver's settings on another device cannot be seen";
            return false;
        }
        if (!options.linkPath.empty()) {
            error = "--link is for the pseudo-terminal";
            return false;
        }
    }
    return true;
}

void RequestStop() { stopRequested = 1; }

int RunSender(const Options& options, std::ostream& out, std::ostream& err) {
    stopRequested = 0;
    std::vector<unsigned char> image;
    std::string error;
    if (!LoadImage(options, image, error)) {
        err << "amigasend: " << error << std::endl;
        return 1;
    }
    if (options.extra > 0) {
        const std::vector<unsigned char> more = PatternBytes(options.extra, static_cast<std::int64_t>(image.size()));
        image.insert(image.end(), more.begin(), more.end());
    }
    std::size_t size = image.size();
    if (options.stopAfter >= 0) size = std::min(size, static_cast<std::size_t>(options.stopAfter));
    if (options.closeAfter >= 0) size = std::min(size, static_cast<std::size_t>(options.closeAfter));

    Line line;
    const bool opened = options.device.empty() ? OpenPseudoTerminal(line, error) : OpenDevice(options.device, options.bitsPerSecond, line, error);
    if (!opened) {
        err << "amigasend: " << error << std::endl;
        return 1;
    }
    bool linked = false;
    if (!options.linkPath.empty()) {
        ::unlink(options.linkPath.c_str());
        if (::symlink(line.path.c_str(), options.linkPath.c_str()) != 0) {
            err << "amigasend: cannot link " << options.linkPath << ": " << std::strerror(errno) << std::endl;
            CloseLine(line);
            return 1;
        }
        linked = true;
    }
    auto finish = [&](int code) {
        if (linked) ::unlink(options.linkPath.c_str());
        CloseLine(line);
        return code;
    };
    out << line.path << std::endl;

    if (options.early > 0) {
        const std::vector<unsigned char> early = EarlyBytes(options.early);
        std::size_t sent = 0;
        Options unpaced = options;
        unpaced.bitsPerSecond = 0;
        SendBytes(unpaced, line, early.data(), early.size(), sent, false, err);
        // A line not yet set up takes control codes among these bytes as
        // signals and discards its input for them, which the line reports
        // like a discard at the start of reception. Let those reports come
        // and go before anyone is told the bytes are out, so that a stale
        // one is not taken for the receiver's start.
        if (line.pty) {
            for (int i = 0; i < 20; ++i) {
                WaitOnLine(line, POLLIN | POLLPRI, 10);
                DrainReturn(line);
            }
        }
        out << "early " << sent << std::endl;
    }

    if (WaitUntilReady(options, line, err) == WaitResult::Stopped) {
        out << "stopped 0" << std::endl;
        return finish(0);
    }
    out << "ready " << (line.pty ? ReceiverSettings(line) : "device") << std::endl;

    std::size_t sent = 0;
    const SendResult result = SendBytes(options, line, image.data(), size, sent, line.pty, err);
    switch (result) {
        case SendResult::Failed: out << "failed " << sent << std::endl; return finish(1);
        case SendResult::Stopped: out << "stopped " << sent << std::endl; return finish(0);
        case SendResult::Released: out << "released " << sent << std::endl; return finish(0);
        case SendResult::Sent: out << "sent " << sent << std::endl; break;
    }

    if (!line.pty) {
        // A real line: wait until the last byte has left the port.
        ::tcdrain(line.fd);
        return finish(0);
    }
    // Keep the line open until the receiver has let go of it (its settings
    // are back): closing a pseudo-terminal's master hangs up the other end,
    // and what the receiver has not read yet is lost.
    double quietSince = Now();
    while (stopRequested == 0) {
        WaitOnLine(line, POLLIN | POLLPRI, 20);
        DrainReturn(line);
        if (!ReceiverRaw(line)) {
            out << "released " << sent << std::endl;
            return finish(0);
        }
        if (UnreadByReceiver(line) > 0) quietSince = Now();
        const double quiet = Now() - quietSince;
        if (options.closeAfter >= 0 && quiet >= 0.2) {
            out << "closed " << sent << std::endl;
            return finish(0);
        }
        if (options.holdSeconds >= 0 && quiet >= options.holdSeconds) {
            out << "hold over " << sent << std::endl;
            return finish(0);
        }
    }
    out << "stopped " << sent << std::endl;
    return finish(0);
}

}  // namespace amigasend

// A serial line that receives bytes: one device, handed its path.
//
// The line never writes to the device and never changes DTR or RTS. It holds
// the device exclusively (flock and TIOCEXCL on a POSIX host; Windows opens a
// COM port for one program only) from Setup to Remove, and
// Remove puts the device's settings back as they were found. No byte that
// reached the device is ever dropped: what one read from the device takes
// and the caller has no room for waits in the line's queue.
//
// One transfer calls, in this order: Setup, Install, Read until done, Remove.
#pragma once

#include <cstddef>
#include <memory>
#include <string>

#include "platform/host_handle.h"

namespace platform {

// Why a port cannot be used.
enum class ComFailure {
    None,
    InvalidPort,     // a port number that names no line
    NoDevice,        // the device does not exist, or no hardware answers behind it
    NoPermission,    // the user may not open it
    Busy,            // another program holds it
    NotSerial,       // not a terminal device
    OwnTerminal,     // the program's own terminal: its keys would become data
    SystemConsole,   // the system console or a virtual console
    PtyMultiplexer,  // the pseudo-terminal multiplexer
    SetupFailed,     // the device refused the line settings
};

struct ComError {
    ComFailure failure = ComFailure::None;
    int port = 0;
    std::string device;   // the device path of the port ("" for an invalid port)
    int hostError = 0;    // errno of the failing call, 0 when none
    // For an invalid port: the kit's own line, the operation's name,
    // " ERROR: ", a bell (code 7) and "Invalid port # " with the number.
    std::string kitLine;
};

// Whether the device at `devicePath` is there, as far as can be told without
// opening it (opening a serial port may raise DTR and RTS): the path names a
// character device, links followed, and where the serial driver tells the
// kind of UART behind it, there is one (a /dev/ttyS port without hardware
// says "unknown").
bool SerialDevicePresent(const std::string& devicePath);

enum class ComRead {
    Byte,       // bytes were taken
    Empty,      // nothing has arrived: wait on Descriptor, then ask again
    Lost,       // the device went away (hang-up, end of file or EIO)
    Invalid,    // the line is not installed
};

// Line errors a device has counted since it was opened: framing, parity,
// overrun (the UART's), buffer overrun (the driver's) and breaks.
struct ComLineCounters {
    unsigned long framing = 0;
    unsigned long parity = 0;
    unsigned long overrun = 0;
    unsigned long bufferOverrun = 0;
    unsigned long breaks = 0;
};

// The most bytes one read from the device takes: a pseudo-terminal or a
// serial driver hands out at most a few kilobytes at a time, so this is
// never the limit.
constexpr std::size_t kSerialQueueBytes = 65536;

class SerialLine {
public:
    // A line on the device at `devicePath`; nothing is opened yet.
    explicit SerialLine(std::string devicePath);
    // Remove.
    ~SerialLine();
    SerialLine(const SerialLine&) = delete;
    SerialLine& operator=(const SerialLine&) = delete;

    const std::string& DevicePath() const { return device_; }

    // Opens the device (non-blocking, not as the controlling terminal),
    // refuses what is not a terminal device or is a terminal device that no
    // serial port can be (the program's own terminal; the system console and
    // the virtual consoles, and the pseudo-terminal multiplexer, known by
    // their device numbers under any name and not even opened), takes it
    // exclusively, saves its settings and sets raw mode at the speed of
    // `speedIndex` (0-11: 110, 150, 300, 600, 1200, 2400, 4800, 9600, 19200,
    // 38400, 57600, 115200 bit/s) with the given data bits (5-8), parity (0:
    // none) and stop bits (1 or 2), no flow control, modem lines ignored,
    // HUPCL off; then reads the settings back. The receiver stays off until
    // Install. False with `error` filled (its port is `port`, its device
    // this line's) when the device cannot be used; it is then closed again.
    bool Setup(int port, unsigned char speedIndex, unsigned char dataBits, unsigned char parity,
               unsigned char stopBits, ComError& error);

    // Starts reception: whatever the device and the line's queue held is
    // thrown away, and from now on every received byte is kept. The line
    // must have been set up.
    bool Install(int port, ComError& error);

    // Takes the oldest received bytes, at most `most` of them: whatever
    // waits in the line's queue, or, when it is empty, whatever the kernel
    // holds (read in one go, without waiting: with room for 4 KiB or more,
    // the most a terminal device hands out at once, straight into `bytes`,
    // otherwise into the queue). Byte with `got` set when any were taken.
    ComRead Read(unsigned char* bytes, std::size_t most, std::size_t& got);

    // Whether bytes are already waiting in the line's own queue (taking
    // them costs no system call).
    bool BytesQueued() const;

    // Reads the device's line-error counters. False when the line is not
    // open or its device does not count line errors (a pseudo-terminal,
    // some adapters).
    bool ReadLineCounters(ComLineCounters& counters) const;

    // The handle to wait on (WaitWithSignals) while Read says Empty: ready
    // when Read would give bytes or find the line lost (a POSIX host gives
    // the device's descriptor, Windows an event of the read it keeps under
    // way). kNoHandle when the line is not open.
    HostHandle Descriptor() const;

    // Stops reception, puts the device's settings back as they were found
    // (HUPCL off, so that closing does not drop DTR and RTS), unlocks and
    // closes it. Bytes still queued stay in the line's queue until the next
    // Install. Does nothing when the line is not open. Safe in a clean-up
    // path: no allocation, only system calls.
    void Remove();

private:
    struct Device;  // the open device, its saved settings and the queue

    std::string device_;
    std::unique_ptr<Device> open_;
};

}  // namespace platform

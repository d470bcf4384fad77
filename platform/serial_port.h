// The serial-port kit: receives bytes from COM1 and COM2.
//
// COM1 is the device named by PELK_COM1 (default /dev/ttyS0), COM2 the one
// named by PELK_COM2 (default /dev/ttyS1), so that a USB adapter or a
// pseudo-terminal can stand in. One transfer calls, in this order:
// SetupCOMPort, InstallInt, ReadCOM once per byte, RemoveInt.
//
// The kit never writes to the line and never changes DTR or RTS. It holds the
// device exclusively (flock and TIOCEXCL) from SetupCOMPort to RemoveInt, and
// RemoveInt puts the device's settings back as they were found. No byte that
// reached the device is ever dropped: ReadCOM takes everything the kernel
// holds in one read and hands it out byte by byte.
#pragma once

#include <cstddef>
#include <string>

namespace platform {

// Why a port cannot be used.
enum class ComFailure {
    None,
    InvalidPort,     // a port number other than 1 or 2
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

// The device path of port 1 or 2 from PELK_COM1 / PELK_COM2 ("" for any
// other number).
std::string ComDevicePath(int port);

// Whether the device of port 1 or 2 is there, as far as can be told without
// opening it (opening a serial port may raise DTR and RTS): its path names
// a character device, links followed, and where the serial driver tells
// the kind of UART behind it, there is one (a /dev/ttyS port without
// hardware says "unknown").
bool ComDevicePresent(int port);

// Marks both ports not installed and empties their queues. Registering the
// kit's exit hook (RemoveAllComPorts) is the program's start-up's business.
void InitComPorts();

// Opens the port's device (non-blocking, not as the controlling terminal),
// refuses what is not a terminal device or is a terminal device that no
// serial port can be (the program's own terminal; the system console and
// the virtual consoles, and the pseudo-terminal multiplexer, known by their
// device numbers under any name and not even opened), takes it exclusively, saves its
// settings and sets raw mode at the speed of `speedIndex` (0-11: 110, 150,
// 300, 600, 1200, 2400, 4800, 9600, 19200, 38400, 57600, 115200 bit/s) with
// the given data
// bits (5-8), parity (0: none) and stop bits (1 or 2), no flow control,
// modem lines ignored, HUPCL off; then reads the settings back. The receiver
// stays off until InstallInt. False with `error` filled when the port cannot
// be used; the device is then closed again.
bool SetupCOMPort(unsigned char port, unsigned char speedIndex, unsigned char dataBits,
                  unsigned char parity, unsigned char stopBits, ComError& error);

// Starts reception: whatever the device and the kit's queue held is thrown
// away, and from now on every received byte is kept. The port must have been
// set up.
bool InstallInt(unsigned char port, ComError& error);

enum class ComRead {
    Byte,       // `byte` holds the oldest received byte
    Empty,      // nothing has arrived: wait on ComDescriptor, then ask again
    Lost,       // the device went away (hang-up, end of file or EIO)
    Invalid,    // the port is not installed or not 1 or 2
};

// Takes the oldest received byte. When the kit's queue is empty it reads
// whatever the kernel holds in one go, without waiting.
ComRead ReadCOM(unsigned char port, unsigned char& byte);

// Takes the oldest received bytes, at most `most` of them: whatever waits in
// the kit's queue, or, when it is empty, whatever the kernel holds (read in
// one go, without waiting). Byte with `got` set when any were taken.
ComRead ReadCOMBytes(unsigned char port, unsigned char* bytes, std::size_t most, std::size_t& got);

// Whether bytes are already waiting in the kit's own queue (taking them
// costs no system call).
bool ComBytesQueued(unsigned char port);

// Line errors a device has counted since it was opened: framing, parity,
// overrun (the UART's), buffer overrun (the driver's) and breaks.
struct ComLineCounters {
    unsigned long framing = 0;
    unsigned long parity = 0;
    unsigned long overrun = 0;
    unsigned long bufferOverrun = 0;
    unsigned long breaks = 0;
};

// Reads the port's line-error counters. False when the port is not open or
// its device does not count line errors (a pseudo-terminal, some adapters).
bool ReadComLineCounters(unsigned char port, ComLineCounters& counters);

// The descriptor to wait on (poll for POLLIN) while ReadCOM says Empty; -1
// when the port is not open.
int ComDescriptor(unsigned char port);

// Stops reception, puts the device's settings back as they were found
// (HUPCL off, so that closing does not drop DTR and RTS), unlocks and closes
// it. Bytes still queued stay in the kit's queue until the next InstallInt.
// Does nothing for a port that is not open. Safe in a clean-up path: no
// allocation, only system calls.
void RemoveInt(unsigned char port);

// The exit hook: RemoveInt for every port still open, COM1 first.
void RemoveAllComPorts();

// A clear description of why the port cannot be used, naming the port, its
// device and the reason, for the user.
std::string DescribeComError(const ComError& error);

}  // namespace platform

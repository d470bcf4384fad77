// PELK's serial ports: COM1 is the device named by PELK_COM1 (default
// /dev/ttyS0; on Windows \\.\COM1), COM2 the one named by PELK_COM2
// (default /dev/ttyS1; on Windows \\.\COM2), so that a USB adapter or a
// pseudo-terminal can stand in. The devices are looked up
// once, at the program's start.
#pragma once

#include <memory>
#include <string>

#include "platform/serial_port.h"

namespace pelk {

class ComPorts {
public:
    // The devices of COM1 and COM2 from the environment.
    ComPorts();
    // The given devices.
    ComPorts(std::string com1Device, std::string com2Device);

    // The line of port 1 or 2; nullptr for any other number.
    platform::SerialLine* Line(int port);
    // The device path of port 1 or 2 ("" for any other number).
    std::string DevicePath(int port) const;
    // Whether the device of port 1 or 2 is there (platform::SerialDevicePresent).
    bool Present(int port) const;
    // Gives back every line still open, COM1 first: the exit hook.
    void RemoveAll();

private:
    std::unique_ptr<platform::SerialLine> lines_[2];
};

// The device of port 1 or 2 when the environment names none ("" for any
// other number).
std::string DefaultComDevice(int port);

// The kit's line for a port number that names no line: the operation's
// name, " ERROR: ", a bell (code 7) and "Invalid port # " with the number.
std::string InvalidPortLine(const char* operation, int port);

// A clear description of why the port cannot be used, naming the port, its
// device and the reason, for the user.
std::string DescribeComError(const platform::ComError& error);

}  // namespace pelk

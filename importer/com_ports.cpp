/*
 * Gives PELK's two port numbers their serial lines and turns a failed open into words for the
 * user. Both constructors create both lines at once, from PELK_COM1 and PELK_COM2 or a default for
 * the platform. Line, DevicePath and Present then index lines_ by the port minus one, but only
 * after checking that the number is 1 or 2. DescribeComError builds a heading naming the port and
 * its device, then picks the reason and the advice by the kind of failure, using the strings set
 * per platform below.
 */
#include "importer/com_ports.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace pelk {

namespace {

// What the ports are unless the environment says otherwise, and how the
// user is told to name another: on Windows a COM port of the device
// namespace (a USB adapter is COM7, say); elsewhere a serial device file.
#ifdef _WIN32
constexpr const char* kCom1Default = "\\\\.\\COM1";
constexpr const char* kCom2Default = "\\\\.\\COM2";
constexpr const char* kNameAnother = " to the port to use (for example COM7).";
constexpr const char* kWhoHoldsIt = "Another terminal program may hold it.";
#else
constexpr const char* kCom1Default = "/dev/ttyS0";
constexpr const char* kCom2Default = "/dev/ttyS1";
constexpr const char* kNameAnother = " to the serial device to use.";
constexpr const char* kWhoHoldsIt = "Another terminal program, ModemManager or brltty may hold it.";
#endif

// An unset variable and one set to the empty string both give the fallback.
std::string DeviceFromEnvironment(const char* variable, const char* fallback) {
    const char* value = std::getenv(variable);
    return value != nullptr && *value != '\0' ? value : fallback;
}

}  // namespace

// Any port other than 1 or 2 (3, say) gives "".
std::string DefaultComDevice(int port) { return port == 1 ? kCom1Default : port == 2 ? kCom2Default : ""; }

// The environment is read here, once. The lines keep these paths afterwards.
ComPorts::ComPorts()
    : ComPorts(DeviceFromEnvironment("PELK_COM1", kCom1Default), DeviceFromEnvironment("PELK_COM2", kCom2Default)) {}

ComPorts::ComPorts(std::string com1Device, std::string com2Device)
    : lines_{std::make_unique<platform::SerialLine>(std::move(com1Device)),
             std::make_unique<platform::SerialLine>(std::move(com2Device))} {}

platform::SerialLine* ComPorts::Line(int port) {
    // Port 2 maps to lines_[1]. Any other number gets nullptr, not an out-of-range index.
    return port == 1 || port == 2 ? lines_[port - 1].get() : nullptr;
}

std::string ComPorts::DevicePath(int port) const {
    return port == 1 || port == 2 ? lines_[port - 1]->DevicePath() : std::string();
}

bool ComPorts::Present(int port) const {
    // Presence is checked on the path the line holds, so a path given to the second constructor is
    // checked too.
    return (port == 1 || port == 2) && platform::SerialDevicePresent(lines_[port - 1]->DevicePath());
}

void ComPorts::RemoveAll() {
    // Array order makes COM1 go first.
    for (const auto& line : lines_) line->Remove();
}

std::string InvalidPortLine(const char* operation, int port) {
    // InvalidPortLine("OPEN", 3) gives "OPEN ERROR: ", the bell, then "Invalid port # 3".
    return std::string(operation) + " ERROR: \x07" + "Invalid port # " + std::to_string(port);
}


std::string DescribeComError(const platform::ComError& error) {
    const std::string name = "COM" + std::to_string(error.port);
    // Returns before the heading is built, since an invalid port has no device to name.
    if (error.failure == platform::ComFailure::InvalidPort)
        return name + " is not a serial port: only COM1 and COM2 exist.";
    const std::string head = name + " (" + error.device + ") cannot be used:\n";
    // The host error's text is appended in parentheses only when there is one. With a code of 0,
    // nothing is added.
    const std::string why = error.hostError != 0 ? std::string(" (") + std::strerror(error.hostError) + ")" : "";
    // Port 1 is told of PELK_COM1, and every other port of PELK_COM2.
    const std::string variable = error.port == 1 ? "PELK_COM1" : "PELK_COM2";
    switch (error.failure) {
        case platform::ComFailure::NoDevice:
            // A missing path gets its own sentence without the host error's text. Any other
            // NoDevice error keeps that text.
            if (error.hostError == ENOENT)
                return head + "there is no such device.\nSet " + variable + kNameAnother;
            return head + "no serial port answers behind this device" + why + ".\nSet " + variable + kNameAnother;
        case platform::ComFailure::NoPermission:
            return head + "permission denied.\nYou may need to be in the dialout group (adduser <user> dialout,\n"
                          "then log in again).";
        case platform::ComFailure::Busy:
            return head + "it is in use by another program.\n" + kWhoHoldsIt;
        case platform::ComFailure::NotSerial:
            return head + "it is not a serial device.\nSet " + variable + kNameAnother;
        case platform::ComFailure::OwnTerminal:
            return head + "it is this program's own terminal, whose keys would be taken for the image.\nSet " +
                   variable + kNameAnother;
        case platform::ComFailure::SystemConsole:
            return head + "it is the system console, not a serial port.\nSet " + variable + kNameAnother;
        case platform::ComFailure::PtyMultiplexer:
            return head + "it is the pseudo-terminal multiplexer, not a serial port.\nSet " + variable +
                   kNameAnother;
        case platform::ComFailure::SetupFailed:
            return head + "the device refused the line settings" + why + ".";
        // InvalidPort has already returned above, so these cases fall through to the generic line
        // at the end.
        case platform::ComFailure::None:
        case platform::ComFailure::InvalidPort: break;
    }
    return head + "unknown failure" + why + ".";
}

}  // namespace pelk

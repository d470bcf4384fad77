#include "importer/com_ports.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace pelk {

namespace {

std::string DeviceFromEnvironment(const char* variable, const char* fallback) {
    const char* value = std::getenv(variable);
    return value != nullptr && *value != '\0' ? value : fallback;
}

}  // namespace

ComPorts::ComPorts()
    : ComPorts(DeviceFromEnvironment("PELK_COM1", "/dev/ttyS0"), DeviceFromEnvironment("PELK_COM2", "/dev/ttyS1")) {}

ComPorts::ComPorts(std::string com1Device, std::string com2Device)
    : lines_{std::make_unique<platform::SerialLine>(std::move(com1Device)),
             std::make_unique<platform::SerialLine>(std::move(com2Device))} {}

platform::SerialLine* ComPorts::Line(int port) {
    return port == 1 || port == 2 ? lines_[port - 1].get() : nullptr;
}

std::string ComPorts::DevicePath(int port) const {
    return port == 1 || port == 2 ? lines_[port - 1]->DevicePath() : std::string();
}

bool ComPorts::Present(int port) const {
    return (port == 1 || port == 2) && platform::SerialDevicePresent(lines_[port - 1]->DevicePath());
}

void ComPorts::RemoveAll() {
    for (const auto& line : lines_) line->Remove();
}

std::string InvalidPortLine(const char* operation, int port) {
    return std::string(operation) + " ERROR: \x07" + "Invalid port # " + std::to_string(port);
}


std::string DescribeComError(const platform::ComError& error) {
    const std::string name = "COM" + std::to_string(error.port);
    if (error.failure == platform::ComFailure::InvalidPort)
        return name + " is not a serial port: only COM1 and COM2 exist.";
    const std::string head = name + " (" + error.device + ") cannot be used:\n";
    const std::string why = error.hostError != 0 ? std::string(" (") + std::strerror(error.hostError) + ")" : "";
    const std::string variable = error.port == 1 ? "PELK_COM1" : "PELK_COM2";
    switch (error.failure) {
        case platform::ComFailure::NoDevice:
            if (error.hostError == ENOENT)
                return head + "there is no such device.\nSet " + variable + " to the serial device to use.";
            return head + "no serial port answers behind this device" + why + ".\nSet " + variable +
                   " to the serial device to use.";
        case platform::ComFailure::NoPermission:
            return head + "permission denied.\nYou may need to be in the dialout group (adduser <user> dialout,\n"
                          "then log in again).";
        case platform::ComFailure::Busy:
            return head + "it is in use by another program.\nAnother terminal program, ModemManager or brltty "
                          "may hold it.";
        case platform::ComFailure::NotSerial:
            return head + "it is not a serial device.\nSet " + variable + " to the serial device to use.";
        case platform::ComFailure::OwnTerminal:
            return head + "it is this program's own terminal, whose keys would be taken for the image.\nSet " +
                   variable + " to the serial device to use.";
        case platform::ComFailure::SystemConsole:
            return head + "it is the system console, not a serial port.\nSet " + variable +
                   " to the serial device to use.";
        case platform::ComFailure::PtyMultiplexer:
            return head + "it is the pseudo-terminal multiplexer, not a serial port.\nSet " + variable +
                   " to the serial device to use.";
        case platform::ComFailure::SetupFailed:
            return head + "the device refused the line settings" + why + ".";
        case platform::ComFailure::None:
        case platform::ComFailure::InvalidPort: break;
    }
    return head + "unknown failure" + why + ".";
}

}  // namespace pelk

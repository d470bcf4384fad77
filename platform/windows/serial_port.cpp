// Placeholder: COM ports on Windows are still to be written.
#include "platform/serial_port.h"

namespace platform {

struct SerialLine::Device {};

bool SerialDevicePresent(const std::string&) { return false; }
bool ReadComLineCounters(unsigned char, ComLineCounters&) { return false; }
SerialLine::SerialLine(std::string devicePath) : device_(std::move(devicePath)) {}
SerialLine::~SerialLine() = default;
bool SerialLine::Setup(int port, unsigned char, unsigned char, unsigned char, unsigned char, ComError& error) {
    error.failure = ComFailure::NoDevice;
    error.port = port;
    error.device = device_;
    return false;
}
bool SerialLine::Install(int port, ComError& error) { return Setup(port, 0, 0, 0, 0, error); }
ComRead SerialLine::Read(unsigned char*, std::size_t, std::size_t& got) {
    got = 0;
    return ComRead::Invalid;
}
bool SerialLine::BytesQueued() const { return false; }
bool SerialLine::ReadLineCounters(ComLineCounters&) const { return false; }
HostHandle SerialLine::Descriptor() const { return kNoHandle; }
void SerialLine::Remove() {}

}  // namespace platform

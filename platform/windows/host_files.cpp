// Placeholder: the Windows file facts are still to be written.
#include "platform/host_files.h"

namespace platform {

std::string CurrentFolder() { return {}; }
std::optional<std::time_t> ModifiedTimeOf(const std::string&) { return std::nullopt; }
std::uint64_t VolumeIdOf(const std::string&) { return 0; }
std::optional<std::uint64_t> FreeBytesOf(const std::string&) { return std::nullopt; }
std::optional<std::uint64_t> FileSizeOf(const std::string&) { return std::nullopt; }
std::optional<std::uint64_t> FileSizeLimit() { return std::nullopt; }

}  // namespace platform

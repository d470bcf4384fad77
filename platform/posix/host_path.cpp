// Host paths on POSIX: '/' alone separates, "/" is the only root, and there
// are no drives but those the environment names.
#include "platform/host_path.h"

namespace platform {

bool IsHostSeparator(char c) { return c == '/'; }

char HostSeparator() { return '/'; }

std::size_t HostRootLength(std::string_view hostPath) { return !hostPath.empty() && hostPath.front() == '/' ? 1 : 0; }

std::string HostRootFolder() { return "/"; }

std::string HostDriveFolder(char) { return {}; }

}  // namespace platform

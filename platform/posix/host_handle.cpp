#include "platform/host_handle.h"

#include <cerrno>
#include <unistd.h>

namespace platform {

// A close that a signal interrupted has still closed (Linux): no failure.
bool CloseHandle(HostHandle handle) { return handle < 0 || ::close(handle) == 0 || errno == EINTR; }

bool IsTerminal(HostHandle handle) { return ::isatty(handle) == 1; }

}  // namespace platform

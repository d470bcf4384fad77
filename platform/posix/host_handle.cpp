#include "platform/host_handle.h"

#include <unistd.h>

namespace platform {

bool CloseHandle(HostHandle handle) { return handle < 0 || ::close(handle) == 0; }

bool IsTerminal(HostHandle handle) { return ::isatty(handle) == 1; }

}  // namespace platform

#include "platform/host_handle.h"

#include <unistd.h>

namespace platform {

void CloseHandle(HostHandle handle) {
    if (handle >= 0) ::close(handle);
}

bool IsTerminal(HostHandle handle) { return ::isatty(handle) == 1; }

}  // namespace platform

/*
 * Closes host handles through the Windows handle table and tells whether a handle is a console;
 * the standard handles are never closed.
 */
#include "platform/host_handle.h"

#include "platform/windows/native.h"

namespace platform {

bool CloseHandle(HostHandle handle) {
    if (handle <= kStandardError) return true;  // the standard handles stay open
    const HANDLE native = windows::Release(handle);
    // A handle the table does not hold counts as closed.
    if (native == INVALID_HANDLE_VALUE) return true;
    if (::CloseHandle(native)) return true;
    windows::ErrnoFromLastError();
    return false;
}

bool IsTerminal(HostHandle handle) { return windows::KindOf(handle) == windows::HandleKind::Console; }

}  // namespace platform

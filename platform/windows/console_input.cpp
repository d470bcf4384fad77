/*
 * Opens the console's own input even when standard input is redirected, and switches it into
 * key-record mode starting from the mode the caller saved.
 */
#include "platform/windows/console_input.h"

#include "platform/windows/native.h"

namespace platform::windows {

HostHandle OpenConsoleInput() {
    const HANDLE input = ::CreateFileW(L"CONIN$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                       nullptr, OPEN_EXISTING, 0, nullptr);
    if (input == INVALID_HANDLE_VALUE) return kNoHandle;
    return Adopt(input, HandleKind::Console);
}

void SetKeyMode(HANDLE input, DWORD saved) {
    DWORD mode = saved;
    // Starting from the saved mode keeps every flag not named here as it was found.
    mode &= ~static_cast<DWORD>(ENABLE_LINE_INPUT | ENABLE_ECHO_INPUT | ENABLE_MOUSE_INPUT | ENABLE_VIRTUAL_TERMINAL_INPUT);
    mode |= ENABLE_PROCESSED_INPUT | ENABLE_WINDOW_INPUT;
    ::SetConsoleMode(input, mode);
}

}  // namespace platform::windows

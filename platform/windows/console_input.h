// The console's keyboard side, shared by the full-screen console and the
// page pause.
#pragma once

#include <windows.h>

#include "platform/host_handle.h"

namespace platform::windows {

// The console's input (CONIN$), whatever standard input names; kNoHandle
// when the process has no console.
HostHandle OpenConsoleInput();

// The input mode in which keys come as records: no line editing, no echo,
// no mouse, no escape sequences for keys; Ctrl-C stays the console's break
// event, and a resized window is reported. `saved` is the mode as found.
void SetKeyMode(HANDLE input, DWORD saved);

}  // namespace platform::windows

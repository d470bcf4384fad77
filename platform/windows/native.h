// What every file of the Windows backend shares: the table that gives out
// HostHandles for Windows HANDLEs, the UTF-8 and UTF-16 forms of names, and
// the errno value nearest to a Windows error code.
#pragma once

#include <windows.h>

#include <string>
#include <string_view>

#include "platform/host_handle.h"

namespace platform::windows {

// What a HostHandle stands for, so that reads, writes and waits can treat a
// console, a pipe, a file and a serial line each in its own way.
enum class HandleKind { File, Pipe, Console, Serial, Event, Other };

// The Windows HANDLE behind `handle`: 0, 1 and 2 are the standard handles
// (GetStdHandle); INVALID_HANDLE_VALUE for kNoHandle or an index that was
// never given out or is closed.
HANDLE NativeOf(HostHandle handle);

// The kind of `handle`, found out (GetFileType, GetConsoleMode) when it was
// given out; the standard handles are looked at on every call.
HandleKind KindOf(HostHandle handle);

// Gives out a HostHandle for `native`, which the table then owns (closed by
// CloseHandle). kNoHandle when `native` is INVALID_HANDLE_VALUE or null.
HostHandle Adopt(HANDLE native);
HostHandle Adopt(HANDLE native, HandleKind kind);

// Takes `handle` out of the table without closing its HANDLE, which the
// caller then owns; INVALID_HANDLE_VALUE when there is none.
HANDLE Release(HostHandle handle);

// UTF-8 (how names are held inside) to UTF-16 (what the W calls take) and
// back. Bytes that are no UTF-8 become U+FFFD, as do lone surrogates.
std::wstring Wide(std::string_view utf8);
std::string Narrow(std::wstring_view utf16);

// The errno value nearest to the Windows error `code` (GetLastError), so
// that the portable code sees one kind of reason on every host.
int ErrnoOf(DWORD code);

// Sets errno from GetLastError() and gives it back.
int ErrnoFromLastError();

}  // namespace platform::windows

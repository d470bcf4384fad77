// Text for a console with the control sequences the programs write to a
// terminal (colours: SGR "ESC [ ... m"; erase to the end of the row:
// "ESC [ K") carried out with the console's own calls, so that they work on
// every console, also one that takes no escape sequences (Windows before
// 10, a console without virtual terminal processing, Wine's console window),
// where they would show as text. Any other sequence is dropped.
#pragma once

#include <windows.h>

#include <string_view>

#include "platform/dos_error.h"

namespace platform::windows {

// Writes `text` to the console's screen buffer. The colours of "ESC [ 0 m"
// (and of 39 and 49) are the buffer's own: those it had before the program
// changed them. A sequence cut at the end of `text` waits for the next call.
HostError WriteConsoleWithControls(HANDLE console, std::wstring_view text);

// The console attribute that the SGR parameters `parameters` (such as
// "0;93;44") make of `current`, the buffer's own colours being `own`.
WORD AttributeAfterSgr(std::wstring_view parameters, WORD current, WORD own);

}  // namespace platform::windows

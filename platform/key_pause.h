// A key press from the person at the terminal, and leaving the terminal as
// it was found on every way out.
#pragma once

#include <functional>

namespace platform {

// Opens the controlling terminal (/dev/tty) for a key wait; -1 when the
// program has none.
int OpenControllingTerminal();

// Waits for one key on the terminal `ttyFd`, without echo; the key is
// thrown away (all bytes of a cursor or function key together). The
// terminal's mode is restored afterwards, and also when Ctrl-C, SIGTERM or
// SIGHUP ends the program during the wait. `showPrompt`, when given, is
// called once echo is off, just before the wait. False when `ttyFd` is not
// a terminal (nothing is shown or waited for then).
bool WaitForKey(int ttyFd, const std::function<void()>& showPrompt = {});

// From now on SIGINT, SIGTERM, SIGHUP and SIGPIPE first write `resetText` (a terminal
// control sequence, such as the one that selects the default colours) to
// `fd`, restore a terminal mode changed by WaitForKey, and then end the
// program by the same signal. `resetText` must stay valid (a literal).
void RestoreTerminalOnSignals(int fd, const char* resetText);

// While set, SIGINT, SIGTERM, SIGHUP and SIGPIPE also delete the file `hostPath`
// (a temporary file of the program's own) before the program ends; nullptr
// clears it. `hostPath` must stay valid until it is cleared.
void RemoveFileOnSignals(const char* hostPath);

}  // namespace platform

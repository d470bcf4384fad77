// A key press from the person at the terminal, and leaving the terminal as
// it was found on every way out.
//
// What is to be undone is kept here and undone by an exit hook
// (exit_hooks.h), so a program whose signal reaction runs the clean-up
// (signals.h: CleanUpAndEndBySignal) leaves the terminal and its files in
// order.
#pragma once

#include <functional>

namespace platform {

// Opens the controlling terminal (/dev/tty) for a key wait; -1 when the
// program has none.
int OpenControllingTerminal();

// Waits for one key on the terminal `ttyFd`, without echo; the key is
// thrown away (all bytes of a cursor or function key together). The
// terminal's mode is restored afterwards, and also by the clean-up when a
// signal ends the program during the wait (the wait acts on noted signals).
// `showPrompt`, when given, is called once echo is off, just before the
// wait. False when `ttyFd` is not a terminal (nothing is shown or waited for
// then). A terminal that goes away ends the wait. Stopped during the wait
// (Ctrl-Z), the program leaves the terminal in the mode it found it in;
// continued (fg), it takes the wait's mode again. From the first wait on,
// a stop signal at any other moment only stops the program.
bool WaitForKey(int ttyFd, const std::function<void()>& showPrompt = {});

// From now on the clean-up writes `resetText` (a terminal control sequence,
// such as the one that selects the default colours) to `fd`. `resetText`
// must stay valid (a literal).
void RestoreTerminalOnSignals(int fd, const char* resetText);

// While set, the clean-up also deletes the file `hostPath` (a temporary
// file of the program's own); nullptr clears it. `hostPath` must stay valid
// until it is cleared.
void RemoveFileOnSignals(const char* hostPath);

}  // namespace platform

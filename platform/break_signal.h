// Ctrl-C as the PC's Ctrl-Break, and the other signals that end a program.
//
// The signal handlers only note the signal. The console acts on a noted
// Ctrl-C at its next key read or screen write (CheckBreak): it discards the
// keys that are waiting, writes "^C" and a line break where the cursor
// stands, runs the clean-up and ends the program with exit code 255. SIGTERM
// and SIGHUP end the program with the same clean-up and exit code 128 plus
// the signal's number, as a shell reports a process ended by that signal.
#pragma once

namespace platform {

constexpr int kBreakExitCode = 255;

// Installs the handlers for SIGINT, SIGTERM and SIGHUP. They are installed
// without SA_RESTART, so a blocking read or wait returns with EINTR and the
// caller can look at the noted signal.
void InstallBreakHandling();

// A descriptor that becomes readable when a signal is noted. Every wait in
// poll() includes it, so that a signal that arrives just before the wait
// begins (after the last look at the noted signals) still ends the wait;
// EINTR alone would miss it. -1 before InstallBreakHandling.
int BreakWakeDescriptor();

// True when a Ctrl-C, SIGTERM or SIGHUP has been noted and not acted on.
bool BreakPending();

// Acts on a noted signal (see above); returns when none is noted.
void CheckBreak();

// Acts only on a noted SIGTERM or SIGHUP; a Ctrl-C stays noted for the next
// key read or screen write. For waits that must end promptly when the
// program is told to stop.
void CheckEndSignals();

// Notes a signal as the handler does: for a terminal that has gone away
// (noted as SIGHUP), and for tests.
void NoteSignal(int signalNumber);
void ClearBreakForTesting();

}  // namespace platform

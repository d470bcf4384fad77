// Signals, one way for every program.
//
// A signal handler only notes the signal and writes one byte to a single
// self-pipe; it does nothing else. The program acts on what was noted at its
// next wait or check point (ActOnSignals). Every wait of every program (keys,
// the serial line, a child process, a long read) watches the self-pipe beside
// what it waits for (WaitWithSignals), so that a signal that lands just before
// the wait begins still ends it, and the pipe is emptied each time it is
// acted on, so that it never makes a later wait spin.
//
// Each program says what a signal means for it (OnSignal). A signal that was
// ignored when the program started (nohup, a background job) stays ignored.
//
//   platform::IgnoreFileSizeLimit();            // every program that writes files
//   platform::OnSignal(SIGTERM, platform::CleanUpAndEndBySignal);
//   ...
//   platform::WaitSource waits[1] = {{handle}};
//   if (platform::WaitWithSignals(waits, 1, -1) > 0) { /* handle is ready */ }
#pragma once

#include <cstddef>
#include <functional>

#include "platform/host_handle.h"

namespace platform {

// What a signal means for the program; called with the signal's number, in
// the program's normal flow (never inside a handler). It may end the program.
using SignalReaction = std::function<void(int signalNumber)>;

// From now on `signalNumber` is noted and ActOnSignals calls `reaction` for
// it. The handler is installed without SA_RESTART, so a blocking call it
// interrupts returns with EINTR. A signal that was ignored when the program
// started stays ignored: false then, and nothing changes. Calling it again
// for the same signal replaces the reaction; an empty reaction takes it
// away: the signal has its default action again, and a noting of it not
// yet acted on is forgotten (for a part of a program whose reactions must
// not outlive it, such as a console that goes).
bool OnSignal(int signalNumber, SignalReaction reaction);

// Gives `reaction` to every signal whose default action ends the process
// and that comes from outside the program: SIGHUP, SIGINT, SIGQUIT, SIGABRT,
// SIGUSR1, SIGUSR2, SIGPIPE, SIGALRM, SIGTERM, SIGSTKFLT, SIGXCPU, SIGVTALRM,
// SIGPROF, SIGIO, SIGPWR and the real-time signals. Not given: the signals
// of a fault in the program's own instructions (SIGSEGV, SIGBUS, SIGFPE,
// SIGILL, SIGTRAP, SIGSYS), which must not return into the fault; SIGKILL,
// which cannot be caught; SIGXFSZ, which IgnoreFileSizeLimit ignores. As with
// OnSignal, a signal ignored at start stays ignored, and an empty reaction
// gives them all their default action again.
void OnEveryEndingSignal(SignalReaction reaction);

// Stops the program as the default action of `signalNumber` (SIGTSTP) does, so that the shell sees a stopped job; returns once
// the program is continued (at once where the signal would not stop it), its
// reaction to `signalNumber` in place again. For a reaction to a stop signal
// that first puts the terminal as it was found.
void StopBySignal(int signalNumber);

// Ignores SIGXFSZ, so that a file-size limit shows as a failed write (EFBIG)
// that the program reports with its own error. Every program that writes
// files calls it first thing.
void IgnoreFileSizeLimit();

// The read end of the self-pipe: ready while a noted signal waits to be
// acted on; kNoHandle before the first OnSignal.
HostHandle SignalDescriptor();

// True when a signal has been noted and not acted on yet. Costs one memory
// read, so a long loop may ask it every round.
bool SignalNoted();

// Empties the self-pipe and calls the reaction of every noted signal, lowest
// signal number first. A call from inside a reaction, or while the exit
// hooks run, returns at once, so that clean-up code may run through paths
// that act on signals without being cut short. Cheap when nothing is noted.
void ActOnSignals();

// One source that a wait watches: an open handle (a terminal, a serial line,
// a pipe, a child process's end); a source with kNoHandle is passed over.
struct WaitSource {
    HostHandle handle = kNoHandle;
    bool ready = false;  // set by the wait: input is waiting, or the source hung up or failed
};

// Waits on `sources` (at most 16) and the signals together. A noted signal
// (also one noted before the call) is acted on and ends the wait. Returns
// the number of `sources` that are ready, 0 when the time ran out or a
// signal ended the wait, -1 when the wait itself failed. `timeoutMs` in
// milliseconds, -1 for no limit.
int WaitWithSignals(WaitSource* sources, std::size_t count, int timeoutMs);

// Waits as WaitWithSignals, except that a noted signal is not acted on: it
// ends the wait (0) and stays noted, for a caller that must first put what
// it holds in order and then acts on it (ActOnSignals) at once.
int WaitNotingSignals(WaitSource* sources, std::size_t count, int timeoutMs);

// Ends the program the way the signal's default action ends it (as if the
// signal had never been caught), so that the parent sees it; where the
// default would not end it, exit code 128 plus the number.
[[noreturn]] void EndBySignal(int signalNumber);

// The reaction "clean up and end by the same signal": runs the exit hooks
// (exit_hooks.h), then EndBySignal.
[[noreturn]] void CleanUpAndEndBySignal(int signalNumber);

// The signal of a hang-up: the terminal has gone away (SIGHUP; on Windows,
// the console window was closed, or the user logs off or the system shuts
// down).
extern const int kHangUpSignal;

// Notes a signal as its handler would (a terminal that has gone away is noted
// as kHangUpSignal). Only signals with a reaction are noted.
void NoteSignal(int signalNumber);

}  // namespace platform

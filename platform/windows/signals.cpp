// Console events as signals: the Windows side of signals.h.
//
// Windows has no signals from outside; what stands for them are the console's
// control events, which a handler on a thread of their own receives: Ctrl-C
// (SIGINT), Ctrl-Break (SIGBREAK), and the console window closed, the user
// logging off or the system shutting down (kHangUpSignal). The handler only
// notes the event and sets one event object, which every wait watches beside
// what it waits for, as the self-pipe does on POSIX hosts. A signal the
// program raises itself (raise()) is noted the same way.
#include "platform/signals.h"

#include <atomic>
#include <csignal>
#include <cstdlib>

#include "platform/exit_hooks.h"
#include "platform/windows/native.h"

namespace platform {

// A closed console window is the terminal gone away: SIGHUP's number on every
// POSIX host, which Windows' C runtime leaves unused, so that a program ended
// by it reports 129 on both hosts.
const int kHangUpSignal = 1;

namespace {

constexpr int kSignalCount = 65;  // signal numbers 1-64

// How long the handler of a close, log-off or shutdown event holds the
// process for the clean-up: Windows ends the process when the handler
// returns, and ends it anyway after 5 seconds.
constexpr DWORD kCloseCleanUpMs = 4500;

std::atomic<int> noted[kSignalCount] = {};
std::atomic<int> anyNoted{0};
SignalReaction reactions[kSignalCount] = {};
// Whether a reaction is set, for the handler's thread, which must not look
// at the std::function itself.
std::atomic<bool> reacting[kSignalCount] = {};
HANDLE wakeEvent = nullptr;          // set while a noted signal waits (manual reset)
HostHandle wakeHandle = kNoHandle;  // the same, as the portable code names it
bool handlerInstalled = false;
bool acting = false;

bool Known(int signalNumber) { return signalNumber > 0 && signalNumber < kSignalCount; }

void Note(int signalNumber) {
    noted[signalNumber].store(1);
    anyNoted.store(1);
    if (wakeEvent != nullptr) ::SetEvent(wakeEvent);
}

// The signal a console event stands for, or 0 when the program gave it no
// reaction. Ctrl-Break is the console's break key as on the PC: a program
// without a reaction of its own to it gets its reaction to Ctrl-C.
int SignalOfEvent(DWORD event) {
    switch (event) {
    case CTRL_C_EVENT:
        return reacting[SIGINT].load() ? SIGINT : 0;
    case CTRL_BREAK_EVENT:
        if (reacting[SIGBREAK].load()) return SIGBREAK;
        return reacting[SIGINT].load() ? SIGINT : 0;
    case CTRL_CLOSE_EVENT:
    case CTRL_LOGOFF_EVENT:
    case CTRL_SHUTDOWN_EVENT:
        return reacting[kHangUpSignal].load() ? kHangUpSignal : 0;
    default:
        return 0;
    }
}

BOOL WINAPI OnConsoleEvent(DWORD event) {
    const int signalNumber = SignalOfEvent(event);
    if (signalNumber == 0) return FALSE;  // the next handler, in the end the default: the process ends
    Note(signalNumber);
    if (event == CTRL_CLOSE_EVENT || event == CTRL_LOGOFF_EVENT || event == CTRL_SHUTDOWN_EVENT) {
        // Returning ends the process: the main thread first acts on the
        // hang-up, runs the clean-up (the console put back) and ends the
        // process itself, which ends this wait too.
        ::Sleep(kCloseCleanUpMs);
    }
    return TRUE;
}

// The signals the C runtime knows besides those of a fault in the program's
// own instructions: raise() of one of them is noted as on POSIX hosts.
bool RaisedInProcess(int signalNumber) {
    return signalNumber == SIGINT || signalNumber == SIGTERM || signalNumber == SIGBREAK || signalNumber == SIGABRT;
}

extern "C" void NoteRaised(int signalNumber) {
    // The C runtime puts the default back before it calls a handler.
    std::signal(signalNumber, NoteRaised);
    if (Known(signalNumber) && reacting[signalNumber].load()) Note(signalNumber);
}

bool OpenWakeEvent() {
    if (wakeEvent != nullptr) return true;
    wakeEvent = ::CreateEventW(nullptr, TRUE, FALSE, nullptr);
    if (wakeEvent == nullptr) return false;
    wakeHandle = windows::Adopt(wakeEvent, windows::HandleKind::Event);
    return true;
}

void Drain() {
    if (wakeEvent != nullptr) ::ResetEvent(wakeEvent);
}

struct ActingGuard {
    ActingGuard() { acting = true; }
    ~ActingGuard() { acting = false; }
};

}  // namespace

bool OnSignal(int signalNumber, SignalReaction reaction) {
    if (!Known(signalNumber)) return false;
    if (reaction == nullptr) {
        // No reaction any more: the default action again, nothing noted.
        if (!reacting[signalNumber].load()) return true;
        if (RaisedInProcess(signalNumber)) std::signal(signalNumber, SIG_DFL);
        reacting[signalNumber].store(false);
        reactions[signalNumber] = nullptr;
        noted[signalNumber].store(0);
        return true;
    }
    if (!OpenWakeEvent()) return false;
    if (RaisedInProcess(signalNumber)) {
        const auto previous = std::signal(signalNumber, NoteRaised);
        if (previous == SIG_IGN) {  // ignored at start: stays so
            std::signal(signalNumber, SIG_IGN);
            return false;
        }
    }
    reactions[signalNumber] = std::move(reaction);
    reacting[signalNumber].store(true);
    // The console's events reach this handler first, before the one the C
    // runtime adds for its own signal(): added again after it. A Ctrl-C that
    // the process was told to ignore when it started (a process group of its
    // own, or an ignoring parent) reaches no handler: it stays ignored.
    if (handlerInstalled) ::SetConsoleCtrlHandler(OnConsoleEvent, FALSE);
    handlerInstalled = ::SetConsoleCtrlHandler(OnConsoleEvent, TRUE) != 0;
    return handlerInstalled;
}

void OnEveryEndingSignal(SignalReaction reaction) {
    // What can end a console program from outside: the console's events, and
    // SIGTERM for a program that is told so (NoteSignal).
    for (const int signalNumber : {SIGINT, SIGBREAK, SIGTERM, kHangUpSignal}) OnSignal(signalNumber, reaction);
}

// Nothing stops a Windows program from outside: it goes on at once.
void StopBySignal(int) {}

// Windows has no file-size limit signal: a write beyond a limit fails.
void IgnoreFileSizeLimit() {}

HostHandle SignalDescriptor() { return wakeHandle; }

bool SignalNoted() { return anyNoted.load(std::memory_order_relaxed) != 0; }

void ActOnSignals() {
    if (acting || anyNoted.load() == 0 || ExitHooksRunning()) return;
    ActingGuard guard;
    while (anyNoted.exchange(0) != 0) {
        Drain();
        for (int s = 1; s < kSignalCount; ++s) {
            if (noted[s].exchange(0) == 0) continue;
            // A copy: the reaction may give the signal a new reaction.
            const SignalReaction reaction = reactions[s];
            if (reaction) reaction(s);
        }
    }
}

namespace {

enum class WaitEnd { Ready, SignalNoted, Failed };

// Waits on `sources` (at most 16) and the wake event together; marks the
// ready sources and counts them in `ready`. A file or a pipe is always
// ready: its read does not wait for long.
WaitEnd WaitWithEvent(WaitSource* sources, std::size_t count, int timeoutMs, int& ready) {
    if (count > 16) count = 16;
    HANDLE waits[17];
    DWORD waitCount = 0;
    bool alwaysReady = false;
    for (std::size_t i = 0; i < count; ++i) {
        sources[i].ready = false;
        if (sources[i].handle == kNoHandle) continue;
        const windows::HandleKind kind = windows::KindOf(sources[i].handle);
        if (kind == windows::HandleKind::File || kind == windows::HandleKind::Pipe) {
            alwaysReady = true;
            continue;
        }
        const HANDLE native = windows::NativeOf(sources[i].handle);
        if (native != INVALID_HANDLE_VALUE) waits[waitCount++] = native;
    }
    if (wakeEvent != nullptr) waits[waitCount++] = wakeEvent;

    const DWORD timeout = alwaysReady ? 0 : timeoutMs < 0 ? INFINITE : static_cast<DWORD>(timeoutMs);
    DWORD r = WAIT_TIMEOUT;
    if (waitCount > 0) r = ::WaitForMultipleObjects(waitCount, waits, FALSE, timeout);
    else if (timeout != 0) ::Sleep(timeout);  // nothing to wait on: only the time
    if (r == WAIT_FAILED) {
        windows::ErrnoFromLastError();
        return WaitEnd::Failed;
    }

    // Which are ready: every one, not only the first the wait named.
    ready = 0;
    for (std::size_t i = 0; i < count; ++i) {
        if (sources[i].handle == kNoHandle) continue;
        const windows::HandleKind kind = windows::KindOf(sources[i].handle);
        const HANDLE native = windows::NativeOf(sources[i].handle);
        if (kind == windows::HandleKind::File || kind == windows::HandleKind::Pipe) sources[i].ready = true;
        else if (native != INVALID_HANDLE_VALUE) sources[i].ready = ::WaitForSingleObject(native, 0) == WAIT_OBJECT_0;
        if (sources[i].ready) ++ready;
    }
    if (wakeEvent != nullptr && ::WaitForSingleObject(wakeEvent, 0) == WAIT_OBJECT_0) return WaitEnd::SignalNoted;
    return WaitEnd::Ready;
}

}  // namespace

int WaitWithSignals(WaitSource* sources, std::size_t count, int timeoutMs) {
    const bool mayAct = !acting && !ExitHooksRunning();
    if (anyNoted.load() != 0 && mayAct) {
        ActOnSignals();
        return 0;
    }
    int ready = 0;
    switch (WaitWithEvent(sources, count, timeoutMs, ready)) {
    case WaitEnd::Failed: return -1;
    case WaitEnd::SignalNoted:
        // Inside a reaction or the clean-up the signal waits for later; the
        // event is reset, so that the next wait does not wake for it again.
        if (!mayAct) Drain();
        ActOnSignals();
        return 0;
    case WaitEnd::Ready: break;
    }
    return ready;
}

int WaitNotingSignals(WaitSource* sources, std::size_t count, int timeoutMs) {
    if (anyNoted.load() != 0) return 0;
    int ready = 0;
    switch (WaitWithEvent(sources, count, timeoutMs, ready)) {
    case WaitEnd::Failed: return -1;
    case WaitEnd::SignalNoted: return 0;
    case WaitEnd::Ready: break;
    }
    return ready;
}

// Windows has no default action to take over: the end is the exit code a
// POSIX shell would report for the signal.
void EndBySignal(int signalNumber) { std::_Exit(128 + signalNumber); }

void CleanUpAndEndBySignal(int signalNumber) {
    RunExitHooks();
    EndBySignal(signalNumber);
}

void NoteSignal(int signalNumber) {
    if (Known(signalNumber) && reacting[signalNumber].load()) Note(signalNumber);
}

}  // namespace platform

#include "platform/signals.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include "platform/exit_hooks.h"

namespace platform {

const int kHangUpSignal = SIGHUP;

namespace {

constexpr int kSignalCount = 65;  // signal numbers 1-64

volatile std::sig_atomic_t noted[kSignalCount] = {};
volatile std::sig_atomic_t anyNoted = 0;
SignalReaction reactions[kSignalCount] = {};
int pipeRead = -1;
int pipeWrite = -1;
bool acting = false;

bool Known(int signalNumber) { return signalNumber > 0 && signalNumber < kSignalCount; }

extern "C" void NoteInHandler(int signalNumber) {
    if (!Known(signalNumber)) return;
    const int savedErrno = errno;
    noted[signalNumber] = 1;
    anyNoted = 1;
    // A full pipe already wakes every wait: a failed write changes nothing.
    const char byte = static_cast<char>(signalNumber);
    if (pipeWrite >= 0 && ::write(pipeWrite, &byte, 1) < 0) {}
    errno = savedErrno;
}

// The signal's default action, now: it is unblocked for the moment it
// takes (a handler that runs blocks it).
void RaiseWithDefaultAction(int signalNumber) {
    ::signal(signalNumber, SIG_DFL);
    sigset_t unblock;
    sigemptyset(&unblock);
    sigaddset(&unblock, signalNumber);
    ::sigprocmask(SIG_UNBLOCK, &unblock, nullptr);
    ::raise(signalNumber);
}

bool OpenPipe() {
    if (pipeRead >= 0) return true;
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC | O_NONBLOCK) != 0) return false;
    pipeRead = fds[0];
    pipeWrite = fds[1];
    return true;
}

void DrainPipe() {
    if (pipeRead < 0) return;
    char buffer[64];
    while (::read(pipeRead, buffer, sizeof buffer) > 0) {}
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
        if (reactions[signalNumber] == nullptr) return true;
        reactions[signalNumber] = nullptr;
        noted[signalNumber] = 0;
        return ::signal(signalNumber, SIG_DFL) != SIG_ERR;
    }
    struct sigaction previous {};
    if (::sigaction(signalNumber, nullptr, &previous) != 0) return false;
    if (previous.sa_handler == SIG_IGN) return false;  // ignored at start: stays so
    if (!OpenPipe()) return false;
    reactions[signalNumber] = reaction;
    struct sigaction action {};
    action.sa_handler = NoteInHandler;
    sigemptyset(&action.sa_mask);
    action.sa_flags = 0;  // no SA_RESTART: blocking calls return with EINTR
    return ::sigaction(signalNumber, &action, nullptr) == 0;
}

void OnEveryEndingSignal(SignalReaction reaction) {
    static constexpr int kEnding[] = {
        SIGHUP, SIGINT, SIGQUIT, SIGABRT, SIGUSR1, SIGUSR2, SIGPIPE, SIGALRM, SIGTERM, SIGXCPU, SIGVTALRM, SIGPROF, SIGIO,
#ifdef SIGSTKFLT
        SIGSTKFLT,
#endif
#ifdef SIGPWR
        SIGPWR,
#endif
    };
    for (const int signalNumber : kEnding) OnSignal(signalNumber, reaction);
    for (int signalNumber = SIGRTMIN; signalNumber <= SIGRTMAX; ++signalNumber) OnSignal(signalNumber, reaction);
}

void StopBySignal(int signalNumber) {
    if (!Known(signalNumber)) return;
    struct sigaction caught {};
    if (::sigaction(signalNumber, nullptr, &caught) != 0) return;
    RaiseWithDefaultAction(signalNumber);
    // Continued: the handler as it was.
    ::sigaction(signalNumber, &caught, nullptr);
}

void IgnoreFileSizeLimit() { ::signal(SIGXFSZ, SIG_IGN); }

HostHandle SignalDescriptor() { return pipeRead; }

bool SignalNoted() { return anyNoted != 0; }

void ActOnSignals() {
    if (acting || anyNoted == 0 || ExitHooksRunning()) return;
    ActingGuard guard;
    while (anyNoted != 0) {
        anyNoted = 0;
        DrainPipe();
        for (int s = 1; s < kSignalCount; ++s) {
            if (noted[s] == 0) continue;
            noted[s] = 0;
            // A copy: the reaction may give the signal a new reaction.
            const SignalReaction reaction = reactions[s];
            if (reaction) reaction(s);
        }
    }
}

namespace {

enum class PollEnd { Ready, SignalNoted, Failed };

// poll() on `sources` (at most 16) and the self-pipe together; marks the
// ready sources and counts them in `ready`.
PollEnd PollWithPipe(WaitSource* sources, std::size_t count, int timeoutMs, int& ready) {
    pollfd waits[17];
    if (count > 16) count = 16;
    for (std::size_t i = 0; i < count; ++i) waits[i] = pollfd{sources[i].handle, POLLIN, 0};
    waits[count] = pollfd{pipeRead, POLLIN, 0};
    const int r = ::poll(waits, static_cast<nfds_t>(count + 1), timeoutMs);
    ready = 0;
    for (std::size_t i = 0; i < count; ++i) {
        sources[i].ready = r > 0 && (waits[i].revents & (POLLIN | POLLHUP | POLLERR)) != 0;
        if (sources[i].ready) ++ready;
    }
    if (r < 0 && errno != EINTR) return PollEnd::Failed;
    if (r < 0 || (waits[count].revents & POLLIN) != 0) return PollEnd::SignalNoted;
    return PollEnd::Ready;
}

}  // namespace

int WaitWithSignals(WaitSource* sources, std::size_t count, int timeoutMs) {
    const bool mayAct = !acting && !ExitHooksRunning();
    if (anyNoted != 0 && mayAct) {
        ActOnSignals();
        return 0;
    }
    int ready = 0;
    switch (PollWithPipe(sources, count, timeoutMs, ready)) {
    case PollEnd::Failed: return -1;
    case PollEnd::SignalNoted:
        // Inside a reaction or the clean-up the signal waits for later; its
        // byte goes, so that the next wait does not wake for it again.
        if (!mayAct) DrainPipe();
        ActOnSignals();
        return 0;
    case PollEnd::Ready: break;
    }
    return ready;
}

int WaitNotingSignals(WaitSource* sources, std::size_t count, int timeoutMs) {
    if (anyNoted != 0) return 0;
    int ready = 0;
    switch (PollWithPipe(sources, count, timeoutMs, ready)) {
    case PollEnd::Failed: return -1;
    case PollEnd::SignalNoted: return 0;
    case PollEnd::Ready: break;
    }
    return ready;
}

void EndBySignal(int signalNumber) {
    if (Known(signalNumber)) RaiseWithDefaultAction(signalNumber);
    ::_exit(128 + signalNumber);
}

void CleanUpAndEndBySignal(int signalNumber) {
    RunExitHooks();
    EndBySignal(signalNumber);
}

void NoteSignal(int signalNumber) {
    if (Known(signalNumber) && reactions[signalNumber] != nullptr) NoteInHandler(signalNumber);
}

}  // namespace platform

#include "platform/break_signal.h"

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

#include "platform/exit_hooks.h"
#include "platform/keyboard.h"
#include "platform/screen_model.h"

namespace platform {

namespace {

volatile std::sig_atomic_t breakNoted = 0;   // SIGINT
volatile std::sig_atomic_t endSignal = 0;    // SIGTERM or SIGHUP
bool acting = false;                         // the end is already under way
int wakeRead = -1;                           // the self-pipe that wakes waits
int wakeWrite = -1;

void WakeWaits() {
    if (wakeWrite < 0) return;
    const int savedErrno = errno;
    const char byte = 0;
    // A full pipe already wakes every wait: a failed write changes nothing.
    if (::write(wakeWrite, &byte, 1) < 0) {}
    errno = savedErrno;
}

void DrainWakes() {
    if (wakeRead < 0) return;
    char buffer[64];
    while (::read(wakeRead, buffer, sizeof buffer) > 0) {}
}

extern "C" void HandleSignal(int signalNumber) {
    if (signalNumber == SIGINT) breakNoted = 1;
    else endSignal = signalNumber;
    WakeWaits();
}

void ActOnEndSignal() {
    const int signalNumber = endSignal;
    acting = true;
    EndProgram(128 + signalNumber);
}

}  // namespace

void InstallBreakHandling() {
    if (wakeRead < 0) {
        int fds[2];
        if (::pipe2(fds, O_CLOEXEC | O_NONBLOCK) == 0) {
            wakeRead = fds[0];
            wakeWrite = fds[1];
        }
    }
    struct sigaction action;
    std::memset(&action, 0, sizeof action);
    action.sa_handler = HandleSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = 0;  // no SA_RESTART: waits return with EINTR
    for (const int s : {SIGINT, SIGTERM, SIGHUP}) sigaction(s, &action, nullptr);
}

int BreakWakeDescriptor() { return wakeRead; }

bool BreakPending() { return breakNoted != 0 || endSignal != 0; }

void CheckBreak() {
    if (acting) return;
    if (endSignal != 0) ActOnEndSignal();
    if (breakNoted == 0) return;
    acting = true;
    breakNoted = 0;
    DiscardWaitingKeys();
    WriteText("^C");
    EndLine();
    EndProgram(kBreakExitCode);
}

void CheckEndSignals() {
    if (!acting && endSignal != 0) ActOnEndSignal();
}

void NoteSignal(int signalNumber) { HandleSignal(signalNumber); }

void ClearBreakForTesting() {
    breakNoted = 0;
    endSignal = 0;
    acting = false;
    DrainWakes();
}

}  // namespace platform

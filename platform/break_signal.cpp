#include "platform/break_signal.h"

#include <csignal>
#include <cstring>

#include "platform/exit_hooks.h"
#include "platform/keyboard.h"
#include "platform/screen_model.h"

namespace platform {

namespace {

volatile std::sig_atomic_t breakNoted = 0;   // SIGINT
volatile std::sig_atomic_t endSignal = 0;    // SIGTERM or SIGHUP
bool acting = false;                         // the end is already under way

extern "C" void HandleSignal(int signalNumber) {
    if (signalNumber == SIGINT) breakNoted = 1;
    else endSignal = signalNumber;
}

void ActOnEndSignal() {
    const int signalNumber = endSignal;
    acting = true;
    EndProgram(128 + signalNumber);
}

}  // namespace

void InstallBreakHandling() {
    struct sigaction action;
    std::memset(&action, 0, sizeof action);
    action.sa_handler = HandleSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = 0;  // no SA_RESTART: waits return with EINTR
    for (const int s : {SIGINT, SIGTERM, SIGHUP}) sigaction(s, &action, nullptr);
}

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
}

}  // namespace platform

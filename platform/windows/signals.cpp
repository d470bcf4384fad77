// Placeholder: console events on Windows are still to be written.
#include "platform/signals.h"

#include <csignal>
#include <cstdlib>

#include "platform/exit_hooks.h"

namespace platform {

const int kHangUpSignal = 1;

bool OnSignal(int, SignalReaction) { return true; }
void OnEveryEndingSignal(SignalReaction) {}
void StopBySignal(int) {}
void IgnoreFileSizeLimit() {}
HostHandle SignalDescriptor() { return kNoHandle; }
bool SignalNoted() { return false; }
void ActOnSignals() {}
int WaitWithSignals(WaitSource*, std::size_t, int) { return -1; }
int WaitNotingSignals(WaitSource*, std::size_t, int) { return -1; }
void EndBySignal(int signalNumber) { std::_Exit(128 + signalNumber); }
void CleanUpAndEndBySignal(int signalNumber) {
    RunExitHooks();
    EndBySignal(signalNumber);
}
void NoteSignal(int) {}
void ResetSignalsForTesting() {}

}  // namespace platform

/*
 * Registers with signals.h the handlers for Ctrl-C, SIGTERM and the hang-up signal that the header
 * describes.
 */
#include "platform/break_signal.h"

#include <csignal>

#include "platform/exit_hooks.h"
#include "platform/signals.h"

namespace platform {

namespace {

// SIGTERM, 15 on Linux, ends the program with 143.
void OnEndSignal(int signalNumber) { EndProgram(128 + signalNumber); }

}  // namespace

void InstallBreakHandling(ScreenConsole& console) {
    OnSignal(SIGINT, [&console](int) {
        console.DiscardWaitingKeys();
        console.WriteText("^C");
        console.EndLine();
        EndProgram(kBreakExitCode);
    });
    OnSignal(SIGTERM, OnEndSignal);
    OnSignal(kHangUpSignal, OnEndSignal);
}

}  // namespace platform

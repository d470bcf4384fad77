#include "platform/break_signal.h"

#include <csignal>

#include "platform/exit_hooks.h"
#include "platform/keyboard.h"
#include "platform/screen_model.h"
#include "platform/signals.h"

namespace platform {

namespace {

void OnBreak(int) {
    DiscardWaitingKeys();
    WriteText("^C");
    EndLine();
    EndProgram(kBreakExitCode);
}

void OnEndSignal(int signalNumber) { EndProgram(128 + signalNumber); }

}  // namespace

void InstallBreakHandling() {
    OnSignal(SIGINT, OnBreak);
    OnSignal(SIGTERM, OnEndSignal);
    OnSignal(SIGHUP, OnEndSignal);
}

}  // namespace platform

// A program end that tests can catch: the handler that tests put in place of
// the real end of the program (platform::SetProgramEndHandler) throws
// ProgramEnded with the exit code, after the clean-up has run. And the
// program-wide state (clean-up, signal reactions) that a test's program
// parts leave behind, put back as a fresh program has it.
#pragma once

#include "platform/exit_hooks.h"
#include "platform/signals.h"

namespace testsupport {

struct ProgramEnded {
    int exitCode;
};

[[noreturn]] inline void ThrowProgramEnded(int exitCode) { throw ProgramEnded{exitCode}; }

// Every signal without a reaction: each back to its default action, nothing
// noted.
inline void DropSignalReactions() {
    for (int signalNumber = 1; signalNumber <= 64; ++signalNumber) platform::OnSignal(signalNumber, {});
}

// The end of a test as a program's end: the clean-up that its program parts
// registered is run now, while the test's objects still exist, and no signal
// keeps a reaction that could reach them later.
inline void EndTestProgram() {
    platform::RunExitHooks();
    DropSignalReactions();
}

}  // namespace testsupport

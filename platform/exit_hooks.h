// The clean-up that runs on every way out of a program: a registry of exit
// hooks, run latest first, and the one place where a program ends.
#pragma once

#include <functional>

namespace platform {

using ExitHook = std::function<void()>;

// Adds a hook; it runs ahead of every hook registered before it.
void RegisterExitHook(ExitHook hook);

// Runs the registered hooks, latest first, each once; a hook is taken off the
// registry before it runs, so a hook that ends the program itself does not
// run again.
void RunExitHooks();

// True while RunExitHooks runs: the clean-up is under way, and a signal noted
// meanwhile is not acted on (signals.h), so that it cannot cut the clean-up
// short.
bool ExitHooksRunning();

// Runs the clean-up, then ends the program with `exitCode`.
[[noreturn]] void EndProgram(int exitCode);

// How the program finally ends, after the clean-up: std::exit by default.
// A handler must not return (it may throw, for a caller that runs a program
// inside another).
using ProgramEndHandler = void (*)(int exitCode);
void SetProgramEndHandler(ProgramEndHandler handler);

}  // namespace platform

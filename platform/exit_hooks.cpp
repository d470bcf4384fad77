#include "platform/exit_hooks.h"

#include <cstdlib>
#include <utility>
#include <vector>

namespace platform {

namespace {

std::vector<ExitHook>& Hooks() {
    static std::vector<ExitHook> hooks;
    return hooks;
}

ProgramEndHandler endHandler = nullptr;

}  // namespace

void RegisterExitHook(ExitHook hook) { Hooks().push_back(std::move(hook)); }

void RunExitHooks() {
    auto& hooks = Hooks();
    while (!hooks.empty()) {
        ExitHook hook = std::move(hooks.back());
        hooks.pop_back();
        if (hook) hook();
    }
}

void EndProgram(int exitCode) {
    RunExitHooks();
    if (endHandler != nullptr) endHandler(exitCode);
    std::exit(exitCode);
}

void SetProgramEndHandler(ProgramEndHandler handler) { endHandler = handler; }

void ThrowProgramEnded(int exitCode) { throw ProgramEnded{exitCode}; }

void ClearExitHooksForTesting() { Hooks().clear(); }

}  // namespace platform

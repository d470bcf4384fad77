/*
 * Keeps the exit hooks in one function-local vector and runs them from its back, so the latest
 * registered runs first. EndProgram is the single way out: the hooks run, then the optional end
 * handler, then std::exit. A hook that calls EndProgram itself finds itself already removed and
 * sees only the hooks left.
 */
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
bool running = false;  // RunExitHooks is under way

}  // namespace

void RegisterExitHook(ExitHook hook) { Hooks().push_back(std::move(hook)); }

void RunExitHooks() {
    // `outer` is initialised before the constructor sets `running`, so a nested call, made by a
    // hook, leaves `running` true until the outermost run ends.
    struct Running {
        bool outer = !running;
        Running() { running = true; }
        ~Running() {
            if (outer) running = false;
        }
    } guard;
    auto& hooks = Hooks();
    // Hooks registered while this loop runs are pushed to the back and taken next.
    while (!hooks.empty()) {
        ExitHook hook = std::move(hooks.back());
        hooks.pop_back();
        if (hook) hook();
    }
}

bool ExitHooksRunning() { return running; }

void EndProgram(int exitCode) {
    RunExitHooks();
    if (endHandler != nullptr) endHandler(exitCode);
    std::exit(exitCode);
}

void SetProgramEndHandler(ProgramEndHandler handler) { endHandler = handler; }

}  // namespace platform

#include "platform/child_process.h"

#include <cerrno>
#include <climits>
#include <csignal>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include "platform/exit_hooks.h"
#include "platform/signals.h"

extern char** environ;

namespace platform {

namespace {

pid_t runningChild = -1;

// Ends the running child and everything in its process group, and waits for
// the child itself.
void EndRunningChild() {
    if (runningChild <= 0) return;
    const pid_t pid = runningChild;
    runningChild = -1;
    ::kill(-pid, SIGKILL);
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {}
}

// A descriptor that becomes readable when the child ends; -1 when the host
// has none (the wait then relies on EINTR alone).
int OpenProcessDescriptor(pid_t pid) {
#ifdef SYS_pidfd_open
    const long fd = ::syscall(SYS_pidfd_open, pid, 0);
    return fd < 0 ? -1 : static_cast<int>(fd);
#else
    (void)pid;
    return -1;
#endif
}

// Waits for the child to end, acting on noted signals meanwhile.
bool WaitForChild(pid_t pid, int& status) {
    const int pidFd = OpenProcessDescriptor(pid);
    bool ended = false;
    for (;;) {
        const pid_t r = ::waitpid(pid, &status, pidFd >= 0 ? WNOHANG : 0);
        if (r == pid) {
            ended = true;
            break;
        }
        if (r < 0 && errno != EINTR) break;
        if (pidFd >= 0) {
            WaitSource p{pidFd};
            WaitWithSignals(&p, 1, -1);
        } else {
            ActOnSignals();
        }
    }
    if (pidFd >= 0) ::close(pidFd);
    return ended;
}

}  // namespace

ChildOutcome RunCommandInterpreter(const std::string& program, const std::string& commandText) {
    ChildOutcome outcome;
    std::string argv0 = program;
    std::string switchC = "/C";
    std::string command = commandText;
    char* argv[] = {argv0.data(), switchC.data(), command.data(), nullptr};
    posix_spawnattr_t attributes;
    ::posix_spawnattr_init(&attributes);
    ::posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP);
    ::posix_spawnattr_setpgroup(&attributes, 0);
    RegisterExitHook(EndRunningChild);
    // A signal noted from here on is acted on only in the wait below, by when
    // the child is known to the clean-up.
    pid_t pid = -1;
    const int error = ::posix_spawn(&pid, program.c_str(), nullptr, &attributes, argv, environ);
    ::posix_spawnattr_destroy(&attributes);
    if (error != 0) {
        outcome.startError = error;
        return outcome;
    }
    runningChild = pid;
    outcome.started = true;
    int status = 0;
    const bool ended = WaitForChild(pid, status);
    runningChild = -1;
    if (!ended) return outcome;
    if (WIFSIGNALED(status)) {
        outcome.endSignal = WTERMSIG(status);
        outcome.exitCode = 128 + outcome.endSignal;
    } else {
        outcome.exitCode = WEXITSTATUS(status);
    }
    return outcome;
}

std::string ProgramFileName(std::string_view name) { return std::string(name); }

std::string OwnBinaryFolder() {
    char path[PATH_MAX];
    const ssize_t n = ::readlink("/proc/self/exe", path, sizeof path - 1);
    if (n <= 0) return {};
    std::string binary(path, static_cast<std::size_t>(n));
    const auto slash = binary.rfind('/');
    return slash == std::string::npos ? std::string() : binary.substr(0, slash == 0 ? 1 : slash);
}

ProcessId OwnProcessId() { return ::getpid(); }

bool ProcessExists(ProcessId pid) {
    return pid > 0 && pid <= INT_MAX && (::kill(static_cast<pid_t>(pid), 0) == 0 || errno == EPERM);
}

}  // namespace platform

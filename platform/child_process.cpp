/*
 * Starts the command interpreter with posix_spawn and waits for it with waitpid; also finds the
 * running binary's folder through /proc/self/exe.
 */
#include "platform/child_process.h"

#include <cerrno>
#include <climits>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace platform {

ChildOutcome RunCommandInterpreter(const std::string& program, const std::string& commandText) {
    ChildOutcome outcome;
    std::string argv0 = program;
    std::string switchC = "/C";
    std::string command = commandText;
    // posix_spawn takes non-const char pointers, hence the local copies.
    char* argv[] = {argv0.data(), switchC.data(), command.data(), nullptr};
    pid_t pid = -1;
    const int error = ::posix_spawn(&pid, program.c_str(), nullptr, nullptr, argv, environ);
    if (error != 0) {
        outcome.startError = error;
        return outcome;
    }
    outcome.started = true;
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0) {
        // An interrupted wait is retried; any other failure returns with started set and exitCode
        // still -1.
        if (errno != EINTR) return outcome;
    }
    // A child ended by signal 9 reports 137.
    outcome.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    return outcome;
}

std::string OwnBinaryFolder() {
    char path[PATH_MAX];
    const ssize_t n = ::readlink("/proc/self/exe", path, sizeof path - 1);
    if (n <= 0) return {};
    std::string binary(path, static_cast<std::size_t>(n));
    const auto slash = binary.rfind('/');
    // readlink adds no terminator, so n bounds the text; "/usr/bin/pelk" gives "/usr/bin" and
    // "/pelk" gives "/".
    return slash == std::string::npos ? std::string() : binary.substr(0, slash == 0 ? 1 : slash);
}

}  // namespace platform

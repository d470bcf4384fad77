// Running a piece of pelk in a child process of its own, on POSIX hosts.
#include "tests/importer/support_pelk.h"

#include <chrono>
#include <csignal>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

// Runs body in a forked child and maps the outcome: the child's exit code, -1 for 255 (which also
// stands for a negative result of body), -2 on timeout, -3 if a signal ends it, -4 if fork fails.
int PelkScreenTest::ExitCodeInChild(const std::function<void()>& body, int seconds) {
    const pid_t child = ::fork();
    if (child == 0) {
        const int code = ExitCodeOf(body);
        ::_exit(code < 0 ? 255 : code);
    }
    if (child < 0) return -4;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    int status = 0;
    // Polls every 5 ms so the deadline can be checked; after SIGKILL, the blocking waitpid reaps
    // the killed child.
    while (::waitpid(child, &status, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() > deadline) {
            ::kill(child, SIGKILL);
            ::waitpid(child, &status, 0);
            return -2;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    if (WIFSIGNALED(status)) return -3;
    const int code = WEXITSTATUS(status);
    return code == 255 ? -1 : code;
}

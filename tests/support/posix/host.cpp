// The test support that needs the host on POSIX hosts: running programs
// (fork and exec with pipes), a test body forked as another user, the
// environment, FIFOs.
#include "tests/support/posix/host.h"
#include "tests/support/test_support.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <stdexcept>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace testsupport {

namespace fs = std::filesystem;

// Runs `argv` in a forked child whose standard input, output and error are three pipes. It feeds
// `options.input` and collects both outputs in one poll loop, then waits for the child. `argv[0]`
// must be a path, since execv does not search PATH. Exit code 126 means the work folder could not
// be entered and 127 that exec failed.
RunResult Run(const std::vector<std::string>& argv, const RunOptions& options) {
    int inPipe[2], outPipe[2], errPipe[2];
    // O_CLOEXEC keeps every pipe end out of the executed program; dup2 makes copies without the
    // flag, so only descriptors 0, 1 and 2 survive the exec.
    if (::pipe2(inPipe, O_CLOEXEC) != 0 || ::pipe2(outPipe, O_CLOEXEC) != 0 || ::pipe2(errPipe, O_CLOEXEC) != 0)
        throw std::runtime_error("pipe failed");
    const pid_t pid = ::fork();
    if (pid < 0) throw std::runtime_error("fork failed");
    if (pid == 0) {
        ::dup2(inPipe[0], 0);
        ::dup2(outPipe[1], 1);
        ::dup2(errPipe[1], 2);
        if (!options.workDir.empty() && ::chdir(options.workDir.c_str()) != 0) ::_exit(126);
        for (const auto& [k, v] : options.setEnv) ::setenv(k.c_str(), v.c_str(), 1);
        for (const auto& k : options.unsetEnv) ::unsetenv(k.c_str());
        // A negative limit keeps the inherited file size limit; otherwise soft and hard limits are
        // both set, so the program cannot raise its own.
        if (options.fileSizeLimit >= 0) {
            rlimit lim{static_cast<rlim_t>(options.fileSizeLimit), static_cast<rlim_t>(options.fileSizeLimit)};
            ::setrlimit(RLIMIT_FSIZE, &lim);
        }
        // With SIGXFSZ ignored, a write past the limit fails with EFBIG instead of ending the
        // program.
        if (options.ignoreSigxfsz) ::signal(SIGXFSZ, SIG_IGN);
        std::vector<char*> args;
        for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
        args.push_back(nullptr);
        ::execv(args[0], args.data());
        ::_exit(127);
    }
    ::close(inPipe[0]);
    ::close(outPipe[1]);
    ::close(errPipe[1]);

    RunResult result;
    std::size_t written = 0;
    int inFd = inPipe[1];
    // Without input the write end is closed at once, so the program reads end of file. Otherwise
    // it is made non-blocking, so a full pipe cannot stall the loop while the program waits for
    // its own output to be drained.
    if (options.input.empty()) { ::close(inFd); inFd = -1; }
    else ::fcntl(inFd, F_SETFL, O_NONBLOCK);
    bool outOpen = true, errOpen = true;
    // Set for the whole test process: a program that exits without reading all its input makes
    // write fail with EPIPE instead of killing the test.
    std::signal(SIGPIPE, SIG_IGN);
    while (outOpen || errOpen) {
        // poll skips entries with a negative descriptor, so ended streams and finished input drop
        // out without rebuilding the array.
        pollfd fds[3] = {{outOpen ? outPipe[0] : -1, POLLIN, 0}, {errOpen ? errPipe[0] : -1, POLLIN, 0}, {inFd, POLLOUT, 0}};
        if (::poll(fds, 3, -1) < 0) {
            if (errno == EINTR) continue;
            break;
        }
        char buf[65536];
        // The loop ends only when both outputs reach end of file, which is when every process
        // holding their write ends has closed them.
        for (int i = 0; i < 2; ++i) {
            if (fds[i].revents == 0) continue;
            const ssize_t n = ::read(fds[i].fd, buf, sizeof buf);
            if (n > 0) (i == 0 ? result.out : result.err).append(buf, static_cast<std::size_t>(n));
            else if (n == 0 || errno != EINTR) (i == 0 ? outOpen : errOpen) = false;
        }
        if (inFd >= 0 && fds[2].revents != 0) {
            const ssize_t n = ::write(inFd, options.input.data() + written, options.input.size() - written);
            if (n > 0) written += static_cast<std::size_t>(n);
            // Any other error, such as EPIPE, gives up on the rest of the input.
            if (n < 0 && errno != EAGAIN && errno != EINTR) written = options.input.size();
            if (written == options.input.size()) { ::close(inFd); inFd = -1; }
        }
    }
    if (inFd >= 0) ::close(inFd);
    ::close(outPipe[0]);
    ::close(errPipe[0]);
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {}
    // A program ended by a signal is reported as the shells do, e.g. SIGKILL (9) gives 137.
    result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    return result;
}

bool RunUnprivileged(const fs::path& handOver, const std::function<void()>& body) {
    // nobody:nogroup on Debian; any id without privileges would do.
    constexpr uid_t kUser = 65534;
    constexpr gid_t kGroup = 65534;
    const bool root = ::geteuid() == 0;
    if (root) {
        std::error_code ec;
        // lchown changes symbolic links themselves rather than their targets; an error from the
        // walk stops it without failing.
        if (::chown(handOver.c_str(), kUser, kGroup) != 0) return false;
        for (auto it = fs::recursive_directory_iterator(handOver, ec); !ec && it != fs::recursive_directory_iterator(); it.increment(ec))
            if (::lchown(it->path().c_str(), kUser, kGroup) != 0) return false;
    }
    // Without this flush, output buffered before the fork would be written twice, once by each
    // process.
    std::fflush(nullptr);
    const pid_t pid = ::fork();
    if (pid < 0) return false;
    if (pid == 0) {
        // Groups go first and the group id before the user id, because after setuid the process
        // may no longer change them; exit code 3 makes the result false.
        if (root && (::setgroups(0, nullptr) != 0 || ::setgid(kGroup) != 0 || ::setuid(kUser) != 0)) ::_exit(3);
        body();
        // _exit does not flush stdio, so the body's messages are flushed here.
        std::fflush(nullptr);
        ::_exit(::testing::Test::HasFailure() ? 1 : 0);
    }
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {}
    if (root) {
        // Back to the test's own user, so that the scratch folder's clean-up
        // and the rest of the test see their files as before.
        std::error_code ec;
        if (::chown(handOver.c_str(), ::getuid(), ::getgid()) != 0) return false;
        for (auto it = fs::recursive_directory_iterator(handOver, ec); !ec && it != fs::recursive_directory_iterator(); it.increment(ec))
            if (::lchown(it->path().c_str(), ::getuid(), ::getgid()) != 0) return false;
    }
    // True only if the child exited normally with 0: no gtest failure, no failed change of user,
    // no signal.
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

void SetEnvironment(const char* name, const std::string& value) { ::setenv(name, value.c_str(), 1); }

void UnsetEnvironment(const char* name) { ::unsetenv(name); }

// alarm's default SIGALRM action ends a hung test process; a later call replaces the timer, and 0
// cancels it.
void ArmTestWatchdog(unsigned seconds) { ::alarm(seconds); }

const char* PresentDevice() { return "/dev/null"; }

// The mode 0666 is still reduced by the process umask.
bool MakeFifo(const fs::path& file) { return ::mkfifo(file.c_str(), 0666) == 0; }

}  // namespace testsupport

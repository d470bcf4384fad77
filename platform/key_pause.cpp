#include "platform/key_pause.h"

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

namespace platform {

namespace {

// The signals that end the program while something is to be undone; SIGPIPE
// ends it when the reader of its output has gone (`zol VOL | head`).
constexpr int kSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGPIPE};

// What a signal handler must undo; written only with the signals blocked.
volatile sig_atomic_t gResetFd = -1;
const char* volatile gResetText = nullptr;
volatile sig_atomic_t gTtyFd = -1;
const char* volatile gRemovePath = nullptr;
struct termios gSavedMode;
bool gHandlersInstalled = false;

void UndoTerminalChanges() {
    if (gRemovePath != nullptr) {
        ::unlink(gRemovePath);
        gRemovePath = nullptr;
    }
    if (gTtyFd >= 0) {
        ::tcsetattr(gTtyFd, TCSANOW, &gSavedMode);
        gTtyFd = -1;
    }
    if (gResetFd >= 0 && gResetText != nullptr) {
        const char* text = gResetText;
        ssize_t ignored = ::write(gResetFd, text, std::strlen(text));
        (void)ignored;
    }
}

extern "C" void OnEndingSignal(int signalNumber) {
    const int savedErrno = errno;
    UndoTerminalChanges();
    ::signal(signalNumber, SIG_DFL);
    ::raise(signalNumber);
    errno = savedErrno;
}

void InstallHandlers() {
    if (gHandlersInstalled) return;
    gHandlersInstalled = true;
    for (const int signalNumber : kSignals) {
        struct sigaction previous {};
        ::sigaction(signalNumber, nullptr, &previous);
        // A signal that was ignored when we started stays ignored.
        if (previous.sa_handler == SIG_IGN) continue;
        struct sigaction action {};
        action.sa_handler = OnEndingSignal;
        sigemptyset(&action.sa_mask);
        for (const int other : kSignals) sigaddset(&action.sa_mask, other);
        ::sigaction(signalNumber, &action, nullptr);
    }
}

// Runs `change` with the ending signals blocked.
template <typename Change>
void WithSignalsBlocked(Change change) {
    sigset_t block, previous;
    sigemptyset(&block);
    for (const int signalNumber : kSignals) sigaddset(&block, signalNumber);
    ::sigprocmask(SIG_BLOCK, &block, &previous);
    change();
    ::sigprocmask(SIG_SETMASK, &previous, nullptr);
}

}  // namespace

int OpenControllingTerminal() {
    return ::open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
}

void RestoreTerminalOnSignals(int fd, const char* resetText) {
    WithSignalsBlocked([&] {
        gResetFd = fd;
        gResetText = resetText;
        InstallHandlers();
    });
}

void RemoveFileOnSignals(const char* hostPath) {
    WithSignalsBlocked([&] {
        gRemovePath = hostPath;
        if (hostPath != nullptr) InstallHandlers();
    });
}

bool WaitForKey(int ttyFd, const std::function<void()>& showPrompt) {
    struct termios saved {};
    if (ttyFd < 0 || ::tcgetattr(ttyFd, &saved) != 0) return false;
    struct termios raw = saved;
    raw.c_lflag &= static_cast<tcflag_t>(~(ICANON | ECHO));
    raw.c_cc[VMIN] = 1;
    raw.c_cc[VTIME] = 0;
    WithSignalsBlocked([&] {
        gSavedMode = saved;
        gTtyFd = ttyFd;
        InstallHandlers();
    });
    ::tcsetattr(ttyFd, TCSANOW, &raw);
    // The prompt comes only now: a key pressed as soon as it shows is
    // neither echoed nor left waiting for a line end.
    if (showPrompt) showPrompt();

    unsigned char key = 0;
    for (;;) {
        const ssize_t n = ::read(ttyFd, &key, 1);
        if (n == 1) break;
        if (n < 0 && errno == EINTR) continue;
        break;  // the terminal went away: nothing more to wait for
    }
    // The rest of an escape sequence belongs to the same key.
    if (key == 0x1b) {
        pollfd more{ttyFd, POLLIN, 0};
        char rest[64];
        while (::poll(&more, 1, 50) > 0 && (more.revents & POLLIN) != 0) {
            if (::read(ttyFd, rest, sizeof rest) <= 0) break;
        }
    }

    WithSignalsBlocked([&] {
        ::tcsetattr(ttyFd, TCSANOW, &saved);
        gTtyFd = -1;
    });
    return true;
}

}  // namespace platform

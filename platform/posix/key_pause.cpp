#include "platform/key_pause.h"

#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

#include "platform/exit_hooks.h"
#include "platform/keyboard.h"
#include "platform/signals.h"

namespace platform {

// What the clean-up must undo for a key pause. Shared with its exit hook and
// stop reactions, which outlive it.
struct KeyPause::Undo {
    int resetFd = -1;
    const char* resetText = nullptr;
    int ttyFd = -1;
    termios savedMode{};
    termios promptMode{};
    bool hookRegistered = false;
    bool stopReactionsSet = false;

    void UndoTerminalChanges() {
        if (ttyFd >= 0) {
            ::tcsetattr(ttyFd, TCSANOW, &savedMode);
            ttyFd = -1;
        }
        if (resetFd >= 0 && resetText != nullptr) {
            const ssize_t ignored = ::write(resetFd, resetText, std::strlen(resetText));
            (void)ignored;
        }
    }

    // SIGCONT: whoever had the terminal while the program was stopped has
    // put it in a mode of its own; a key wait takes its mode back.
    void OnContinue() {
        if (ttyFd >= 0) ::tcsetattr(ttyFd, TCSANOW, &promptMode);
    }

    // SIGTSTP (Ctrl-Z): during a key wait the terminal goes back to the mode
    // it was found in, for whoever takes it meanwhile; then the program stops
    // as the signal's default does, and takes the wait's mode again when
    // continued. (SIGTTIN and SIGTTOU keep their default: they stop a program
    // in the background before it touches the terminal.)
    void OnStop(int signalNumber) {
        if (ttyFd >= 0) ::tcsetattr(ttyFd, TCSANOW, &savedMode);
        StopBySignal(signalNumber);
        OnContinue();
    }
};

namespace {

void RegisterUndo(const std::shared_ptr<KeyPause::Undo>& undo) {
    if (undo->hookRegistered) return;
    undo->hookRegistered = true;
    RegisterExitHook([undo] {
        undo->hookRegistered = false;
        undo->UndoTerminalChanges();
    });
}

void SetStopReactions(const std::shared_ptr<KeyPause::Undo>& undo) {
    if (undo->stopReactionsSet) return;
    undo->stopReactionsSet = true;
    OnSignal(SIGTSTP, [undo](int signalNumber) { undo->OnStop(signalNumber); });
    OnSignal(SIGCONT, [undo](int) { undo->OnContinue(); });
}

}  // namespace

HostHandle OpenControllingTerminal() {
    return ::open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
}

KeyPause::KeyPause() : undo_(std::make_shared<Undo>()) {}

// Gone, it has nothing left to undo: the terminal's mode is back after every
// wait, and the reset text is its owner's to write on an ordinary way out.
KeyPause::~KeyPause() { undo_->resetFd = -1; }

void KeyPause::RestoreTerminalOnSignals(int fd, const char* resetText) {
    undo_->resetFd = fd;
    undo_->resetText = resetText;
    RegisterUndo(undo_);
}

bool KeyPause::WaitForKey(int ttyFd, const std::function<void()>& showPrompt) {
    termios saved{};
    if (ttyFd < 0 || ::tcgetattr(ttyFd, &saved) != 0) return false;
    termios raw = saved;
    raw.c_lflag &= static_cast<tcflag_t>(~(ICANON | ECHO));
    raw.c_cc[VMIN] = 1;
    raw.c_cc[VTIME] = 0;
    Undo& undo = *undo_;
    undo.savedMode = saved;
    undo.promptMode = raw;
    undo.ttyFd = ttyFd;
    RegisterUndo(undo_);
    SetStopReactions(undo_);
    ::tcsetattr(ttyFd, TCSANOW, &raw);
    // The prompt comes only now: a key pressed as soon as it shows is
    // neither echoed nor left waiting for a line end.
    if (showPrompt) showPrompt();

    // One whole key: a cursor or function key's sequence goes with it.
    TerminalKeys keys(ttyFd);
    if (keys.WaitCode() == 0) keys.WaitCode();

    ::tcsetattr(ttyFd, TCSANOW, &saved);
    undo.ttyFd = -1;
    return true;
}

}  // namespace platform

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

namespace {

// What the clean-up must undo.
int gResetFd = -1;
const char* gResetText = nullptr;
int gTtyFd = -1;
const char* gRemovePath = nullptr;
struct termios gSavedMode;
struct termios gPromptMode;
bool gHookRegistered = false;
bool gStopReactionsSet = false;

void UndoTerminalChanges() {
    gHookRegistered = false;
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
        const ssize_t ignored = ::write(gResetFd, text, std::strlen(text));
        (void)ignored;
    }
}

void RegisterUndo() {
    if (gHookRegistered) return;
    gHookRegistered = true;
    RegisterExitHook(UndoTerminalChanges);
}

// SIGCONT: whoever had the terminal while the program was stopped has put
// it in a mode of its own; a key wait takes its mode back.
void OnContinue(int) {
    if (gTtyFd >= 0) ::tcsetattr(gTtyFd, TCSANOW, &gPromptMode);
}

// SIGTSTP (Ctrl-Z): during a key wait the terminal goes back to the mode it
// was found in, for whoever takes it meanwhile; then the program stops as the
// signal's default does, and takes the wait's mode again when continued.
// (SIGTTIN and SIGTTOU keep their default: they stop a program in the
// background before it touches the terminal.)
void OnStop(int signalNumber) {
    if (gTtyFd >= 0) ::tcsetattr(gTtyFd, TCSANOW, &gSavedMode);
    StopBySignal(signalNumber);
    OnContinue(SIGCONT);
}

void SetStopReactions() {
    if (gStopReactionsSet) return;
    gStopReactionsSet = true;
    OnSignal(SIGTSTP, OnStop);
    OnSignal(SIGCONT, OnContinue);
}

}  // namespace

int OpenControllingTerminal() {
    return ::open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
}

void RestoreTerminalOnSignals(int fd, const char* resetText) {
    gResetFd = fd;
    gResetText = resetText;
    RegisterUndo();
}

void RemoveFileOnSignals(const char* hostPath) {
    gRemovePath = hostPath;
    if (hostPath != nullptr) RegisterUndo();
}

bool WaitForKey(int ttyFd, const std::function<void()>& showPrompt) {
    struct termios saved {};
    if (ttyFd < 0 || ::tcgetattr(ttyFd, &saved) != 0) return false;
    struct termios raw = saved;
    raw.c_lflag &= static_cast<tcflag_t>(~(ICANON | ECHO));
    raw.c_cc[VMIN] = 1;
    raw.c_cc[VTIME] = 0;
    gSavedMode = saved;
    gPromptMode = raw;
    gTtyFd = ttyFd;
    RegisterUndo();
    SetStopReactions();
    ::tcsetattr(ttyFd, TCSANOW, &raw);
    // The prompt comes only now: a key pressed as soon as it shows is
    // neither echoed nor left waiting for a line end.
    if (showPrompt) showPrompt();

    // One whole key: a cursor or function key's sequence goes with it.
    TerminalKeys keys(ttyFd);
    if (keys.WaitCode() == 0) keys.WaitCode();

    ::tcsetattr(ttyFd, TCSANOW, &saved);
    gTtyFd = -1;
    return true;
}

}  // namespace platform

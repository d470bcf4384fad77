// The page pause on a Windows console: the Windows side of KeyPause.
#include "platform/key_pause.h"

#include "platform/exit_hooks.h"
#include "platform/keyboard.h"
#include "platform/signals.h"
#include "platform/windows/console_input.h"
#include "platform/windows/native.h"

namespace platform {

// What the clean-up must undo for a key pause. Shared with its exit hook,
// which outlives it.
struct KeyPause::Undo {
    // The console whose colours the clean-up puts back, and those colours.
    HostHandle resetHandle = kNoHandle;
    WORD resetAttributes = 0;
    // The console input of a wait under way, and its mode before the wait.
    HANDLE input = INVALID_HANDLE_VALUE;
    DWORD savedMode = 0;
    bool hookRegistered = false;

    void UndoConsoleChanges() {
        if (input != INVALID_HANDLE_VALUE) {
            ::SetConsoleMode(input, savedMode);
            input = INVALID_HANDLE_VALUE;
        }
        if (resetHandle != kNoHandle) ::SetConsoleTextAttribute(windows::NativeOf(resetHandle), resetAttributes);
    }
};

namespace {

void RegisterUndo(const std::shared_ptr<KeyPause::Undo>& undo) {
    if (undo->hookRegistered) return;
    undo->hookRegistered = true;
    RegisterExitHook([undo] {
        undo->hookRegistered = false;
        undo->UndoConsoleChanges();
    });
}

}  // namespace

// The console's screen, where a prompt is shown whatever standard output
// names; the wait reads the console's keys (CONIN$).
HostHandle OpenControllingTerminal() {
    const HANDLE screen = ::CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                        nullptr, OPEN_EXISTING, 0, nullptr);
    if (screen == INVALID_HANDLE_VALUE) return kNoHandle;
    return windows::Adopt(screen, windows::HandleKind::Console);
}

KeyPause::KeyPause() : undo_(std::make_shared<Undo>()) {}

// Gone, it has nothing left to undo: the console's mode is back after every
// wait, and the colours are their owner's to reset on an ordinary way out.
KeyPause::~KeyPause() { undo_->resetHandle = kNoHandle; }

// The reset text selects the console's own colours; a console that does not
// take escape sequences gets them back as the attributes it had when this
// was called.
void KeyPause::RestoreTerminalOnSignals(HostHandle fd, const char*) {
    CONSOLE_SCREEN_BUFFER_INFO info{};
    if (!::GetConsoleScreenBufferInfo(windows::NativeOf(fd), &info)) return;
    undo_->resetHandle = fd;
    undo_->resetAttributes = info.wAttributes;
    RegisterUndo(undo_);
}

bool KeyPause::WaitForKey(HostHandle ttyFd, const std::function<void()>& showPrompt) {
    if (windows::KindOf(ttyFd) != windows::HandleKind::Console) return false;
    const HostHandle keysHandle = windows::OpenConsoleInput();
    if (keysHandle == kNoHandle) return false;
    const HANDLE input = windows::NativeOf(keysHandle);
    DWORD saved = 0;
    if (!::GetConsoleMode(input, &saved)) {
        CloseHandle(keysHandle);
        return false;
    }
    Undo& undo = *undo_;
    undo.input = input;
    undo.savedMode = saved;
    RegisterUndo(undo_);
    windows::SetKeyMode(input, saved);
    // The prompt comes only now: a key pressed as soon as it shows is
    // neither echoed nor left waiting for a line end.
    if (showPrompt) showPrompt();

    // One whole key: a cursor or function key's two codes go with it.
    TerminalKeys keys(keysHandle);
    if (keys.WaitCode() == 0) keys.WaitCode();

    ::SetConsoleMode(input, saved);
    undo.input = INVALID_HANDLE_VALUE;
    CloseHandle(keysHandle);
    return true;
}

}  // namespace platform

// A key press from the person at the terminal, and leaving the terminal and
// a program's temporary file as they should be on every way out.
//
// What is to be undone is kept by the object that changed it and undone by
// an exit hook (exit_hooks.h), so a program whose signal reaction runs the
// clean-up (signals.h: CleanUpAndEndBySignal) leaves the terminal and its
// files in order.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "platform/host_handle.h"

namespace platform {

// Opens the controlling terminal (/dev/tty) for a key wait; -1 when the
// program has none.
HostHandle OpenControllingTerminal();

// The key waits of one console and what the clean-up must undo for it. Its
// exit hook and stop reactions stay harmless after it is gone.
class KeyPause {
public:
    KeyPause();
    ~KeyPause();
    KeyPause(const KeyPause&) = delete;
    KeyPause& operator=(const KeyPause&) = delete;

    // Waits for one key on the terminal `ttyFd`, without echo; the key is
    // thrown away (all bytes of a cursor or function key together). The
    // terminal's mode is restored afterwards, and also by the clean-up when
    // a signal ends the program during the wait (the wait acts on noted
    // signals). `showPrompt`, when given, is called once echo is off, just
    // before the wait. False when `ttyFd` is not a terminal (nothing is
    // shown or waited for then). A terminal that goes away ends the wait.
    // Stopped during the wait (Ctrl-Z), the program leaves the terminal in
    // the mode it found it in; continued (fg), it takes the wait's mode
    // again. From the first wait on, a stop signal at any other moment only
    // stops the program.
    bool WaitForKey(HostHandle ttyFd, const std::function<void()>& showPrompt = {});

    // From now on the clean-up writes `resetText` (a terminal control
    // sequence, such as the one that selects the default colours) to `fd`.
    // `resetText` must stay valid (a literal).
    void RestoreTerminalOnSignals(HostHandle fd, const char* resetText);

    struct Undo;

private:
    std::shared_ptr<Undo> undo_;
};

// A file of the program's own (a temporary file) that the clean-up deletes
// while it is set.
class FileRemovedOnExit {
public:
    FileRemovedOnExit();
    // Clears it: the clean-up no longer deletes the file.
    ~FileRemovedOnExit();
    FileRemovedOnExit(const FileRemovedOnExit&) = delete;
    FileRemovedOnExit& operator=(const FileRemovedOnExit&) = delete;

    // From now on the clean-up deletes `hostPath`; "" clears it.
    void Set(const std::string& hostPath);

    struct Path;

private:
    std::shared_ptr<Path> path_;
};

}  // namespace platform

// The full-screen console a program writes to and reads keys from: a screen
// model, the view that shows it, and the key source, all handed in by the
// program's start-up (the terminal) or by a test (a script).
//
// Each procedure first acts on noted signals (signals.h: a Ctrl-Break) and,
// after changing the model, tells the view that the screen changed.
#pragma once

#include <string_view>

#include "platform/keyboard.h"
#include "platform/screen_model.h"

namespace platform {

// What shows the screen model to the person at the terminal.
class ScreenView {
public:
    virtual ~ScreenView() = default;
    // After every change of the model: a draw at the view's own pace.
    virtual void ScreenChanged() = 0;
    // Before the program waits for anything: whatever has not been drawn yet.
    virtual void Present() = 0;
    // Before a key wait, and again whenever that wait is ended by a signal
    // (a resized terminal): draws, and on a terminal too small waits until
    // it is large enough.
    virtual void BeforeKeyWait() { Present(); }
};

class ScreenConsole {
public:
    // `screen`, `keys` and `view` (none: nothing shows the model) stay the
    // caller's and must outlive the console.
    ScreenConsole(ScreenModel& screen, KeySource& keys, ScreenView* view = nullptr);

    ScreenModel& Screen() { return screen_; }
    const ScreenModel& Screen() const { return screen_; }
    KeySource& Keys() { return keys_; }

    void ClearScreen();
    void SetCursor(int column, int row);
    // Writes text at the cursor; the cursor stays behind it.
    void WriteText(std::string_view cp437);
    // Writes text, then ends the line.
    void WriteLine(std::string_view cp437 = {});
    void EndLine();
    void ClearToEndOfRow();
    // Foreground 0-15, background 0-7, blink.
    void SetColour(int foreground, int background, bool blink = false);
    int CursorColumn() const { return screen_.CursorColumn(); }
    int CursorRow() const { return screen_.CursorRow(); }

    // Reads one key without echo: acts on noted signals first, and lets the
    // view draw before waiting.
    int ReadKey();
    // Drops the keys typed ahead.
    void DiscardWaitingKeys() { keys_.DiscardWaiting(); }
    // Lets the view draw whatever has not been drawn yet. Program code that
    // blocks on anything but ReadKey calls it first.
    void PresentScreen();

private:
    void Changed();

    ScreenModel& screen_;
    KeySource& keys_;
    ScreenView* view_;
};

}  // namespace platform

/*
 * Each console operation acts on noted signals, passes the work to the screen model and then tells
 * the view, if there is one, that the screen changed. Key reads let the view draw before every
 * wait and try again when a signal ends the wait.
 */
#include "platform/screen_console.h"

#include "platform/signals.h"

namespace platform {

ScreenConsole::ScreenConsole(ScreenModel& screen, KeySource& keys, ScreenView* view)
    : screen_(screen), keys_(keys), view_(view) {}

void ScreenConsole::Changed() {
    if (view_ != nullptr) view_->ScreenChanged();
}

void ScreenConsole::ClearScreen() {
    ActOnSignals();
    screen_.Clear();
    Changed();
}

void ScreenConsole::SetCursor(int column, int row) {
    ActOnSignals();
    screen_.SetCursor(column, row);
    Changed();
}

void ScreenConsole::WriteText(std::string_view cp437) {
    ActOnSignals();
    screen_.Write(cp437);
    Changed();
}

void ScreenConsole::WriteLine(std::string_view cp437) {
    ActOnSignals();
    screen_.Write(cp437);
    screen_.EndLine();
    Changed();
}

void ScreenConsole::EndLine() {
    ActOnSignals();
    screen_.EndLine();
    Changed();
}

void ScreenConsole::ClearToEndOfRow() {
    ActOnSignals();
    screen_.ClearToEndOfRow();
    Changed();
}

// No cell or cursor changes here, so the view is not told and no signal is acted on; the attribute
// only affects text written afterwards.
void ScreenConsole::SetColour(int foreground, int background, bool blink) {
    screen_.SetAttribute(TextAttribute{foreground, background, blink});
}

int ScreenConsole::ReadKey() {
    ActOnSignals();
    for (;;) {
        if (view_ != nullptr) view_->BeforeKeyWait();
        const int code = keys_.NextCode();
        if (code == kWaitInterrupted) continue;  // a signal ended the wait: draw again
        // Signals noted while waiting are acted on before the key is handed back.
        ActOnSignals();
        return code;
    }
}

void ScreenConsole::PresentScreen() {
    if (view_ != nullptr) view_->Present();
}

}  // namespace platform

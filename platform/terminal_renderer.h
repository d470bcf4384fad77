// Shows a screen model in the real terminal.
//
// A small renderer of our own: it keeps a copy of what the terminal shows
// and sends only the cells that changed, code page 437 as UTF-8, DOS colours
// as SGR sequences (none when NO_COLOR is set), and puts the terminal's
// cursor where the model has it. The 80 x 25 screen stands in the top-left
// corner; on a terminal of 24 rows it shows rows 2-25; on a smaller one it
// says how large the terminal must be and waits. It never uses the alternate
// screen, so the last screen stays visible when the program has ended.
#pragma once

#include <memory>
#include <string>

#include "platform/keyboard.h"
#include "platform/screen_console.h"
#include "platform/screen_model.h"

namespace platform {

struct TerminalSize {
    int columns = 80;
    int rows = 25;
    friend bool operator==(const TerminalSize&, const TerminalSize&) = default;
};

constexpr int kLeastTerminalRows = 24;

bool LargeEnough(const TerminalSize& size);

// The text shown on a terminal that is too small, word-wrapped to its
// width: lines ended by '\n'.
std::string TooSmallText(const TerminalSize& size);

// Turns the screen model into terminal output, remembering what the
// terminal shows so that the next frame sends only the differences.
class TerminalRenderer {
public:
    explicit TerminalRenderer(bool colour) : colour_(colour) {}

    // The bytes that bring the terminal from its last frame to `model`; empty
    // when nothing changed. A changed size redraws everything. The size must
    // be large enough.
    std::string Render(const ScreenModel& model, const TerminalSize& size);
    // The bytes that show the too-small text (once per size).
    std::string RenderTooSmall(const TerminalSize& size);
    // The last frame on the way out: on a terminal of 24 rows whose cursor
    // row is not 25, rows 1-24 are shown so that the top of the last screen
    // is not lost; the colours are reset and the cursor is shown.
    std::string RenderLast(const ScreenModel& model, const TerminalSize& size);
    // Forgets what the terminal shows: the next frame redraws everything.
    void Invalidate() { valid_ = false; }

private:
    std::string Draw(const ScreenModel& model, const TerminalSize& size, int firstRow);

    bool colour_;
    bool valid_ = false;
    bool tooSmallShown_ = false;
    TerminalSize size_;
    int firstRow_ = 1;  // the model row on the terminal's first row
    ScreenCell shown_[kScreenRows][kScreenColumns];
    int cursorColumn_ = 0;  // where the terminal's cursor is after the last frame
    int cursorRow_ = 0;
};

// The full-screen console's view and keys on the process's terminal.
// Started, standard input is in raw mode (no echo, no line editing, Ctrl-C
// still a signal, Ctrl-Z and Ctrl-\ plain keys), keys are read from it, and
// an exit hook draws the last frame and restores the terminal exactly as it
// was. A resize (SIGWINCH) is drawn at once; a stop from outside (SIGTSTP)
// first restores the terminal, and on continuing (SIGCONT) the console's
// mode comes back and the whole screen is drawn again. The model is drawn
// at most about 60 times a second while it changes, and whenever the
// program is about to wait.
class TerminalScreen : public ScreenView {
public:
    // Shows `screen`, which must outlive the terminal's use.
    explicit TerminalScreen(const ScreenModel& screen);
    // Leaves the terminal as it was found, when the exit hook has not.
    ~TerminalScreen() override;
    TerminalScreen(const TerminalScreen&) = delete;
    TerminalScreen& operator=(const TerminalScreen&) = delete;

    // Starts it. Register it before any other exit hook, so that it runs
    // last. False, with nothing changed, when standard input or output is
    // not a terminal.
    bool Start();

    // The keys typed at the terminal.
    KeySource& Keys();

    void ScreenChanged() override;
    void Present() override;
    // Draws; on a terminal too small, waits until it is large enough,
    // dropping the keys typed meanwhile.
    void BeforeKeyWait() override;

private:
    struct Terminal;
    std::shared_ptr<Terminal> terminal_;
};

}  // namespace platform

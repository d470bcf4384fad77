// The renderer on a Windows console: the Windows side of TerminalScreen.
//
// The console shows a screen buffer of the program's own, 80 x 25 as on the
// PC, made the active one while the program runs; the cells are written
// with WriteConsoleOutputW (each DOS attribute byte is a console attribute
// as it is, code page 437 shown as its Unicode characters), so that no
// escape sequence is needed, which older consoles would show as text. At
// the end the buffer that was active comes back with the input mode as it
// was, and the last screen is carried into it, where it stays visible.
#include "platform/terminal_renderer.h"

#include <chrono>
#include <cstdint>

#include "platform/colours.h"
#include "platform/exit_hooks.h"
#include "platform/keyboard.h"
#include "platform/windows/console_cells.h"
#include "platform/windows/console_input.h"
#include "platform/windows/native.h"

namespace platform {

namespace {

constexpr std::int64_t kFrameIntervalNs = 16'000'000;  // about 60 frames a second

std::int64_t NowNs() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

}  // namespace

struct TerminalScreen::Terminal {
    explicit Terminal(const ScreenModel& drawn) : model(drawn) {}

    void DrawNow();
    void KeepSize();
    void Leave();

    const ScreenModel& model;
    TerminalKeys keys{kStandardInput};
    HANDLE input = INVALID_HANDLE_VALUE;
    DWORD savedInputMode = 0;
    HANDLE found = INVALID_HANDLE_VALUE;   // the buffer that was active at the start
    HANDLE screen = INVALID_HANDLE_VALUE;  // the program's own
    windows::CellColours colours;
    windows::ScreenCells shown{};
    bool valid = false;  // whether `shown` is what the buffer holds
    COORD cursor{-1, -1};
    std::int64_t lastDrawNs = 0;
    std::uint64_t drawnGeneration = ~std::uint64_t{0};
    bool started = false;
};

// Draws the model when it changed: one write of the rectangle that holds
// every changed cell.
void TerminalScreen::Terminal::DrawNow() {
    lastDrawNs = NowNs();
    if (model.Generation() == drawnGeneration) return;
    drawnGeneration = model.Generation();
    windows::ScreenCells frame;
    windows::CellsOfModel(model, colours, frame);
    const windows::CellRegion changed = windows::ChangedRegion(shown, frame, valid);
    if (!changed.Empty()) {
        SMALL_RECT region{static_cast<SHORT>(changed.left), static_cast<SHORT>(changed.top),
                          static_cast<SHORT>(changed.right), static_cast<SHORT>(changed.bottom)};
        if (::WriteConsoleOutputW(screen, frame.data(), COORD{kScreenColumns, kScreenRows},
                                  COORD{region.Left, region.Top}, &region)) {
            shown = frame;
            valid = true;
        } else {
            valid = false;  // a console that is going away: drawn whole next time
        }
    }
    const COORD want{static_cast<SHORT>(model.CursorColumn() - 1), static_cast<SHORT>(model.CursorRow() - 1)};
    if (want.X != cursor.X || want.Y != cursor.Y) {
        if (::SetConsoleCursorPosition(screen, want)) cursor = want;
    }
}

// A window that was resized may have resized the buffer with it (a console
// that wraps text on resizing does): 80 x 25 again, drawn whole.
void TerminalScreen::Terminal::KeepSize() {
    if (windows::ScreenBufferIs80x25(screen)) return;
    windows::FitTo80x25(screen);
    valid = false;
    cursor = COORD{-1, -1};
    drawnGeneration = ~std::uint64_t{0};
}

void TerminalScreen::Terminal::Leave() {
    if (!started) return;
    started = false;
    ::SetConsoleActiveScreenBuffer(found);
    windows::CarryLastScreen(found, model, colours);
    ::SetConsoleMode(input, savedInputMode);
    ::CloseHandle(screen);
    ::CloseHandle(found);
    screen = found = INVALID_HANDLE_VALUE;
}

TerminalScreen::TerminalScreen(const ScreenModel& screen) : terminal_(std::make_shared<Terminal>(screen)) {}

TerminalScreen::~TerminalScreen() { terminal_->Leave(); }

KeySource& TerminalScreen::Keys() { return terminal_->keys; }

void TerminalScreen::ScreenChanged() {
    Terminal& t = *terminal_;
    if (t.started && NowNs() - t.lastDrawNs >= kFrameIntervalNs) t.DrawNow();
}

void TerminalScreen::Present() {
    if (terminal_->started) terminal_->DrawNow();
}

void TerminalScreen::BeforeKeyWait() {
    if (!terminal_->started) return;
    terminal_->KeepSize();
    terminal_->DrawNow();
}

bool TerminalScreen::Start() {
    if (!IsTerminal(kStandardInput) || !IsTerminal(kStandardOutput)) return false;
    Terminal& t = *terminal_;
    t.input = windows::NativeOf(kStandardInput);
    if (!::GetConsoleMode(t.input, &t.savedInputMode)) return false;
    // CONOUT$ is the buffer the console shows now, whatever standard output
    // names.
    t.found = ::CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                            OPEN_EXISTING, 0, nullptr);
    CONSOLE_SCREEN_BUFFER_INFO info{};
    CONSOLE_CURSOR_INFO cursorInfo{};
    if (t.found == INVALID_HANDLE_VALUE) return false;
    if (!::GetConsoleScreenBufferInfo(t.found, &info) || !::GetConsoleCursorInfo(t.found, &cursorInfo)) {
        ::CloseHandle(t.found);
        t.found = INVALID_HANDLE_VALUE;
        return false;
    }
    t.screen = ::CreateConsoleScreenBuffer(GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                           CONSOLE_TEXTMODE_BUFFER, nullptr);
    if (t.screen == INVALID_HANDLE_VALUE) {
        ::CloseHandle(t.found);
        t.found = INVALID_HANDLE_VALUE;
        return false;
    }
    windows::FitTo80x25(t.screen);
    cursorInfo.bVisible = TRUE;
    ::SetConsoleCursorInfo(t.screen, &cursorInfo);
    windows::SetKeyMode(t.input, t.savedInputMode);
    ::SetConsoleActiveScreenBuffer(t.screen);

    t.colours = windows::CellColours{ColourWanted(kStandardOutput), static_cast<WORD>(info.wAttributes & 0xFF)};
    t.valid = false;
    t.cursor = COORD{-1, -1};
    t.drawnGeneration = ~std::uint64_t{0};
    t.started = true;
    // The exit hook shares the console's state, so that it stays harmless
    // once the console has been left.
    const std::shared_ptr<Terminal> shared = terminal_;
    RegisterExitHook([shared] { shared->Leave(); });
    return true;
}

}  // namespace platform

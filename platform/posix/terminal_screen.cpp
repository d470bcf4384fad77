// The renderer on the process's terminal: the POSIX side of TerminalScreen.
#include "platform/terminal_renderer.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <ctime>
#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include "platform/colours.h"
#include "platform/cp437.h"
#include "platform/exit_hooks.h"
#include "platform/keyboard.h"
#include "platform/signals.h"
#include "platform/text_writer.h"

namespace platform {

namespace {

constexpr std::int64_t kFrameIntervalNs = 16'000'000;  // about 60 frames a second

// The coarse clock (a few milliseconds' resolution) costs a quarter of the
// fine one, and it is asked after every change of the screen.
std::int64_t NowNs() {
    timespec ts{};
    ::clock_gettime(CLOCK_MONOTONIC_COARSE, &ts);
    return std::int64_t{ts.tv_sec} * 1'000'000'000 + ts.tv_nsec;
}

}  // namespace

struct TerminalScreen::Terminal {
    explicit Terminal(const ScreenModel& shown) : model(shown) {}

    TerminalSize QuerySize() const;
    void TakeResize();
    void DrawNow();
    void RedrawAll();
    void OnStop(int signalNumber);
    void OnContinue();
    void WaitUntilLargeEnough();
    void Leave();

    const ScreenModel& model;
    termios saved{};
    termios raw{};
    TerminalRenderer renderer{true};
    TerminalKeys keys{0};
    TerminalSize size;
    std::int64_t lastDrawNs = 0;
    std::uint64_t drawnGeneration = ~std::uint64_t{0};
    bool started = false;
    bool resized = false;
};

namespace {

void Send(const std::string& bytes) {
    if (!bytes.empty()) WriteAll(1, bytes);  // a terminal that has gone away is ignored
}

}  // namespace

TerminalSize TerminalScreen::Terminal::QuerySize() const {
    winsize ws{};
    if (::ioctl(1, TIOCGWINSZ, &ws) == 0 && ws.ws_col > 0 && ws.ws_row > 0) {
        return TerminalSize{ws.ws_col, ws.ws_row};
    }
    return TerminalSize{};
}

void TerminalScreen::Terminal::TakeResize() {
    if (!resized) return;
    resized = false;
    size = QuerySize();
    renderer.Invalidate();
    // The terminal lost what it showed: the next draw sends everything, also
    // when the model has not changed since the last frame.
    drawnGeneration = ~std::uint64_t{0};
}

// Draws the model when it changed; on a terminal too small, the message.
void TerminalScreen::Terminal::DrawNow() {
    TakeResize();
    lastDrawNs = NowNs();
    if (!LargeEnough(size)) {
        Send(renderer.RenderTooSmall(size));
        return;
    }
    if (model.Generation() == drawnGeneration) return;
    drawnGeneration = model.Generation();
    Send(renderer.Render(model, size));
}

// Draws everything again, whatever the terminal is thought to show.
void TerminalScreen::Terminal::RedrawAll() {
    renderer.Invalidate();
    drawnGeneration = ~std::uint64_t{0};
    DrawNow();
}

// SIGCONT: whoever had the terminal meanwhile may have changed its mode and
// what it shows; the console's mode comes back and the whole screen is drawn.
void TerminalScreen::Terminal::OnContinue() {
    if (!started) return;
    ::tcsetattr(0, TCSADRAIN, &raw);
    resized = true;  // the size may have changed while stopped
    RedrawAll();
}

// SIGTSTP from outside (Ctrl-Z is a key): the terminal as it was found, then
// stop as the signal's default does.
void TerminalScreen::Terminal::OnStop(int signalNumber) {
    if (!started) return;
    Send("\x1b[0m\x1b[?25h");
    ::tcsetattr(0, TCSADRAIN, &saved);
    // Continued (or never stopped: a group without a job-control shell is
    // not stopped by SIGTSTP): the console's mode and screen come back.
    StopBySignal(signalNumber);
    OnContinue();
}

void TerminalScreen::Terminal::WaitUntilLargeEnough() {
    for (;;) {
        ActOnSignals();
        if (!started) return;
        TakeResize();
        drawnGeneration = ~std::uint64_t{0};  // a forced redraw after a resize
        DrawNow();
        if (LargeEnough(size)) return;
        WaitSource p{kStandardInput};
        if (WaitWithSignals(&p, 1, -1) > 0 && p.ready) ::tcflush(0, TCIFLUSH);
    }
}

void TerminalScreen::Terminal::Leave() {
    if (!started) return;
    TakeResize();
    if (LargeEnough(size)) Send(renderer.RenderLast(model, size));
    else Send("\x1b[0m\x1b[?25h\r\n");
    ::tcsetattr(0, TCSADRAIN, &saved);
    started = false;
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

// Before a key is read: draw; on a terminal too small, wait until it is large
// enough, dropping the keys typed meanwhile.
void TerminalScreen::BeforeKeyWait() {
    if (terminal_->started) terminal_->WaitUntilLargeEnough();
}

bool TerminalScreen::Start() {
    if (::isatty(0) != 1 || ::isatty(1) != 1) return false;
    Terminal& t = *terminal_;
    if (::tcgetattr(0, &t.saved) != 0) return false;
    termios raw = t.saved;
    raw.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO | ECHONL | IEXTEN);
    raw.c_lflag |= ISIG;  // Ctrl-C stays a signal: the PC's Ctrl-Break
    raw.c_iflag &= ~static_cast<tcflag_t>(IXON | ICRNL | INLCR | IGNCR | ISTRIP);
    raw.c_cc[VMIN] = 1;
    raw.c_cc[VTIME] = 0;
    raw.c_cc[VSUSP] = _POSIX_VDISABLE;  // Ctrl-Z is a key (26), as on the PC
    raw.c_cc[VQUIT] = _POSIX_VDISABLE;  // Ctrl-\ is a key (28)
#ifdef VDSUSP
    raw.c_cc[VDSUSP] = _POSIX_VDISABLE;
#endif
    if (::tcsetattr(0, TCSADRAIN, &raw) != 0) return false;

    t.raw = raw;
    t.renderer = TerminalRenderer(ColourWanted(1));
    t.size = t.QuerySize();
    t.started = true;

    // The reactions and the exit hook share the terminal's state, so that
    // they stay harmless once the terminal has been left.
    const std::shared_ptr<Terminal> shared = terminal_;
    // SIGWINCH: the new size is drawn at once, also in the middle of a wait.
    OnSignal(SIGWINCH, [shared](int) {
        shared->resized = true;
        if (shared->started) shared->RedrawAll();
    });
    OnSignal(SIGTSTP, [shared](int signalNumber) { shared->OnStop(signalNumber); });
    OnSignal(SIGCONT, [shared](int) { shared->OnContinue(); });
    RegisterExitHook([shared] { shared->Leave(); });
    return true;
}

}  // namespace platform

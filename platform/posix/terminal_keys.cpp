// Keys read from the terminal: the POSIX side of TerminalKeys.
#include "platform/keyboard.h"

#include <cerrno>
#include <csignal>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include "platform/exit_hooks.h"
#include "platform/signals.h"

namespace platform {

TerminalKeys::TerminalKeys(int fd) : fd_(fd) {}

TerminalKeys::Read TerminalKeys::ReadAvailable(int timeoutMs) {
    if (gone_) return Read::Nothing;
    WaitSource p{fd_};
    const int r = WaitWithSignals(&p, 1, timeoutMs);
    if (r <= 0) return r == 0 && timeoutMs < 0 ? Read::Interrupted : Read::Nothing;
    if (!p.ready) return Read::Nothing;
    char buffer[256];
    const ssize_t n = ::read(fd_, buffer, sizeof buffer);
    if (n > 0) {
        decoder_.Feed(std::string_view(buffer, static_cast<std::size_t>(n)));
        return Read::Bytes;
    }
    if (n < 0 && (errno == EINTR || errno == EAGAIN)) return Read::Nothing;
    gone_ = true;
    return Read::Nothing;
}

int TerminalKeys::WaitCode() {
    for (;;) {
        if (decoder_.HasCode()) return decoder_.TakeCode();
        if (gone_) return -1;
        if (decoder_.Holding()) {
            if (ReadAvailable(kEscWaitMs) != Read::Bytes && !SignalNoted()) decoder_.Timeout();
            continue;
        }
        ReadAvailable(-1);
    }
}

int TerminalKeys::NextCode() {
    for (;;) {
        if (decoder_.HasCode()) return decoder_.TakeCode();
        if (gone_) break;
        if (decoder_.Holding()) {
            if (ReadAvailable(kEscWaitMs) != Read::Bytes && !SignalNoted()) decoder_.Timeout();
            continue;
        }
        // A signal ended the wait for a key (a resize, a continue): the
        // caller draws again.
        if (ReadAvailable(-1) == Read::Interrupted) return kWaitInterrupted;
    }
    // The terminal has gone away: end as on a hang-up.
    NoteSignal(SIGHUP);
    ActOnSignals();
    EndProgram(128 + SIGHUP);
}

bool TerminalKeys::CodeWaiting() {
    if (decoder_.HasCode()) return true;
    ReadAvailable(0);
    // A lone Esc is told apart from an escape sequence by the short wait, so
    // that it does not stay held back until the next key.
    if (!decoder_.HasCode() && decoder_.Holding() && ReadAvailable(kEscWaitMs) != Read::Bytes && !SignalNoted())
        decoder_.Timeout();
    return decoder_.HasCode();
}

void TerminalKeys::DiscardWaiting() {
    ::tcflush(fd_, TCIFLUSH);
    decoder_.Clear();
}

}  // namespace platform

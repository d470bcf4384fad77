// Keys read from the terminal: the POSIX side of TerminalKeys (reading the
// bytes, flushing them, the end on a hang-up).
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

void TerminalKeys::EndAsHungUp() {
    // The terminal has gone away: end as on a hang-up.
    NoteSignal(kHangUpSignal);
    ActOnSignals();
    EndProgram(128 + kHangUpSignal);
}

void TerminalKeys::DiscardWaiting() {
    ::tcflush(fd_, TCIFLUSH);
    decoder_.Clear();
}

}  // namespace platform

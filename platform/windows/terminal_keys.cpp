// Keys read from a Windows console: the Windows side of TerminalKeys. The
// console's input records are read a key at a time; a key press becomes the
// bytes a terminal sends for it (console_keys.h), which the decoder turns
// into codes.
#include "platform/keyboard.h"

#include "platform/exit_hooks.h"
#include "platform/signals.h"
#include "platform/windows/console_keys.h"
#include "platform/windows/native.h"

namespace platform {

TerminalKeys::TerminalKeys(HostHandle fd) : fd_(fd) {}

TerminalKeys::Read TerminalKeys::ReadAvailable(int timeoutMs) {
    if (gone_) return Read::Nothing;
    WaitSource p{fd_};
    const int r = WaitWithSignals(&p, 1, timeoutMs);
    if (r <= 0) return r == 0 && timeoutMs < 0 ? Read::Interrupted : Read::Nothing;
    if (!p.ready) return Read::Nothing;
    const HANDLE console = windows::NativeOf(fd_);
    DWORD waiting = 0;
    if (!::GetNumberOfConsoleInputEvents(console, &waiting)) {
        gone_ = true;
        return Read::Nothing;
    }
    // The records that are there, up to the first that is a key: the read
    // never waits, and the keys typed after it stay in the console for the
    // next read (a page pause takes one key, and no more).
    INPUT_RECORD records[64];
    DWORD got = 0;
    if (waiting == 0) return Read::Nothing;
    if (!::PeekConsoleInputW(console, records, waiting < 64 ? waiting : 64, &got)) {
        gone_ = true;
        return Read::Nothing;
    }
    DWORD take = got;
    for (DWORD i = 0; i < got; ++i) {
        if (records[i].EventType == KEY_EVENT && !windows::KeyOfRecord(records[i].Event.KeyEvent).bytes.empty()) {
            take = i + 1;
            break;
        }
    }
    if (!::ReadConsoleInputW(console, records, take, &got)) {
        gone_ = true;
        return Read::Nothing;
    }
    bool keys = false;
    bool resized = false;
    for (DWORD i = 0; i < got; ++i) {
        if (records[i].EventType == WINDOW_BUFFER_SIZE_EVENT) resized = true;
        if (records[i].EventType != KEY_EVENT) continue;  // focus, mouse and menu events
        const windows::ConsoleKey key = windows::KeyOfRecord(records[i].Event.KeyEvent);
        if (key.bytes.empty()) continue;
        decoder_.Feed(key.bytes);
        if (key.loneEsc) decoder_.Timeout();  // no sequence follows the Esc key
        keys = true;
    }
    if (keys) return Read::Bytes;
    // A changed window ends a key wait as a resize does on a terminal: the
    // caller draws again.
    return resized && timeoutMs < 0 ? Read::Interrupted : Read::Nothing;
}

void TerminalKeys::EndAsHungUp() {
    // The console has gone away: end as on a hang-up.
    NoteSignal(kHangUpSignal);
    ActOnSignals();
    EndProgram(128 + kHangUpSignal);
}

void TerminalKeys::DiscardWaiting() {
    ::FlushConsoleInputBuffer(windows::NativeOf(fd_));
    decoder_.Clear();
}

}  // namespace platform

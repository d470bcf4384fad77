// Keys read from the terminal: what TerminalKeys does with the bytes the
// host hands it (the lone Esc told apart from an escape sequence by a short
// wait); the host side reads them (platform/<host>/terminal_keys.cpp).
#include "platform/keyboard.h"

#include "platform/signals.h"

namespace platform {

void TerminalKeys::SettleHeldEsc() {
    if (ReadAvailable(kEscWaitMs) != Read::Bytes && !SignalNoted()) decoder_.Timeout();
}

int TerminalKeys::WaitCode() {
    for (;;) {
        if (decoder_.HasCode()) return decoder_.TakeCode();
        if (gone_) return -1;
        if (decoder_.Holding()) {
            SettleHeldEsc();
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
            SettleHeldEsc();
            continue;
        }
        // A signal ended the wait for a key (a resize, a continue): the
        // caller draws again.
        if (ReadAvailable(-1) == Read::Interrupted) return kWaitInterrupted;
    }
    EndAsHungUp();
}

bool TerminalKeys::CodeWaiting() {
    if (decoder_.HasCode()) return true;
    ReadAvailable(0);
    // A lone Esc is told apart from an escape sequence by the short wait, so
    // that it does not stay held back until the next key.
    if (!decoder_.HasCode() && decoder_.Holding()) SettleHeldEsc();
    return decoder_.HasCode();
}

}  // namespace platform

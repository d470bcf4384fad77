// Placeholder: keys from a Windows console are still to be written.
#include "platform/keyboard.h"

#include "platform/exit_hooks.h"
#include "platform/signals.h"

namespace platform {

TerminalKeys::TerminalKeys(HostHandle fd) : fd_(fd) {}
TerminalKeys::Read TerminalKeys::ReadAvailable(int) { return Read::Nothing; }
void TerminalKeys::EndAsHungUp() { EndProgram(128 + kHangUpSignal); }
void TerminalKeys::DiscardWaiting() { decoder_.Clear(); }

}  // namespace platform

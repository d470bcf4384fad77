// Placeholder: the page pause on a Windows console is still to be written.
#include "platform/key_pause.h"

namespace platform {

struct KeyPause::Undo {};

HostHandle OpenControllingTerminal() { return kNoHandle; }
KeyPause::KeyPause() = default;
KeyPause::~KeyPause() = default;
void KeyPause::RestoreTerminalOnSignals(HostHandle, const char*) {}
bool KeyPause::WaitForKey(HostHandle, const std::function<void()>&) { return false; }

}  // namespace platform

// The transfer screen: receives one ADF or ROM image over the serial line
// into a file, byte for byte, with a status box that follows every byte.
#pragma once

#include "importer/pelk_state.h"
#include "platform/serial_port.h"

namespace pelk {

// The transfer screen, for the main menu's I. Returns after an empty name,
// after a port that cannot be used, or after a transfer has ended (complete
// or aborted) and a key was pressed.
void ImportImage(PelkState& state);

// Sets the port's speed and line format from comPort and baudRate through
// the kit's SetupCOMPort. False, with `error` filled, when the port cannot be
// used.
bool SetLineSpeed(const Settings& settings, platform::ComError& error);

}  // namespace pelk

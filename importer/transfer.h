// The transfer screen: receives one ADF or ROM image over the serial line
// into a file, batch by batch as the bytes come, with a status box that
// follows them, and checks what arrived.
#pragma once

#include "importer/pelk_state.h"
#include "importer/transfer_watch.h"
#include "platform/serial_port.h"

namespace pelk {

// The transfer screen, for the main menu's I. Returns after an empty name,
// after a port that cannot be used, or after a transfer has ended (complete
// or aborted) and a key was pressed.
void ImportImage(PelkState& state);
// The same with the line-error counters and the clock given.
void ImportImage(PelkState& state, const TransferServices& services);

// Sets the port's speed and line format from comPort and baudRate through
// the kit's SetupCOMPort. False, with `error` filled, when the port cannot be
// used.
bool SetLineSpeed(const Settings& settings, platform::ComError& error);

}  // namespace pelk

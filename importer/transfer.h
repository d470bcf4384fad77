// The transfer screen: receives one ADF or ROM image over the serial line
// into a file, batch by batch as the bytes come, with a status box that
// follows them, and checks what arrived.
#pragma once

#include "importer/com_ports.h"
#include "importer/pelk_state.h"
#include "importer/transfer_watch.h"
#include "platform/screen_console.h"
#include "platform/serial_port.h"

namespace pelk {

// The transfer screen, for the main menu's I. Returns after an empty name,
// after a port that cannot be used, or after a transfer has ended (complete
// or aborted) and a key was pressed.
void ImportImage(platform::ScreenConsole& console, ComPorts& ports, PelkState& state);
// The same with the line-error counters and the clock given.
void ImportImage(platform::ScreenConsole& console, ComPorts& ports, PelkState& state,
                 const TransferServices& services);

// Sets up the line of comPort at baudRate (8 data bits, no parity, 1 stop
// bit). The line, or nullptr with `error` filled when the port cannot be
// used.
platform::SerialLine* SetLineSpeed(ComPorts& ports, const Settings& settings, platform::ComError& error);

}  // namespace pelk

// The configuration menu: the settings screen, from which the port, the
// speed, the file type, the ADF size and the ROM type are changed and the
// settings saved to the configuration file.
#pragma once

#include "importer/com_ports.h"
#include "importer/pelk_state.h"
#include "platform/screen_console.h"

namespace pelk {

// Shows the settings screen and runs one action per key until Enter.
// A change acts on `state.settings` at once; K saves them (fatal-error stop when
// the configuration file cannot be written).
void ConfigMenu(platform::ScreenConsole& console, const ComPorts& ports, PelkState& state);

// Clears the screen and draws the settings screen for the current `settings`
// and `actionStatus`; the cursor ends at (1, 25).
void DrawSettingsScreen(platform::ScreenConsole& console, const PelkState& state);

}  // namespace pelk

// The configuration menu: the settings screen, from which the port, the
// speed, the file type, the ADF size and the ROM type are changed and the
// settings saved to the configuration file.
#pragma once

#include "importer/pelk_state.h"

namespace pelk {

// Shows the settings screen and runs one action per key until Enter.
// A change acts on `state.settings` at once; K saves them (fatal-error stop when
// the configuration file cannot be written).
void ConfigMenu(PelkState& state);

// Clears the screen and draws the settings screen for the current `settings`
// and `actionStatus`; the cursor ends at (1, 25).
void DrawSettingsScreen(const PelkState& state);

}  // namespace pelk

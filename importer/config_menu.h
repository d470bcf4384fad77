// The configuration menu: the settings screen, from which the port, the
// speed, the file type, the ADF size and the ROM type are changed and the
// settings saved to the configuration file.
#pragma once

#include <string_view>

// The status word of the settings screen after K.
inline constexpr std::string_view kJustSaved = "Just_Saved";

// Shows the settings screen and runs one action per key until Enter.
// A change acts on `settings` at once; K saves them (fatal-error stop when
// the configuration file cannot be written).
void ConfigMenu();

// Clears the screen and draws the settings screen for the current `settings`
// and `actionStatus`; the cursor ends at (1, 25).
void DrawSettingsScreen();

// The frame of PELK: the main menu and its actions, the quick-help and exit
// screens.
#pragma once

#include "importer/com_ports.h"
#include "importer/pelk_state.h"
#include "platform/screen_console.h"

namespace pelk {

// The main-menu loop; never returns.
[[noreturn]] void MainMenu(platform::ScreenConsole& console, ComPorts& ports, PelkState& state);

// One pass of the main menu: resets the screens' shared state, draws the
// menu, reads a key and runs its action.
void MainMenuPass(platform::ScreenConsole& console, ComPorts& ports, PelkState& state);

// Runs the action for an upper-cased main-menu key; nothing for other keys.
void RunChoice(platform::ScreenConsole& console, ComPorts& ports, PelkState& state, int choice);

// The quick-help screen; waits for a key.
void QuickHelp(platform::ScreenConsole& console);

// The exit screen; ends the program with exit code 0.
[[noreturn]] void ExitScreen(platform::ScreenConsole& console);

}  // namespace pelk

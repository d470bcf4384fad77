// The frame of PELK: the main menu and its actions, the quick-help and exit
// screens.
#pragma once

#include "importer/pelk_state.h"

namespace pelk {

// The main-menu loop; never returns.
[[noreturn]] void MainMenu(PelkState& state);

// One pass of the main menu: resets the screens' shared state, draws the
// menu, reads a key and runs its action.
void MainMenuPass(PelkState& state);

// Runs the action for an upper-cased main-menu key; nothing for other keys.
void RunChoice(PelkState& state, int choice);

// The quick-help screen; waits for a key.
void QuickHelp();

// The exit screen; ends the program with exit code 0.
[[noreturn]] void ExitScreen();

}  // namespace pelk

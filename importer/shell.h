// The frame of PELK: the title banner, the main menu and its actions, the
// quick-help, exit and error screens.
#pragma once

#include <string>

// The six banner lines (74 characters each, code page 437).
const std::string (&BannerLines())[6];

// Moves the cursor to (1, 3) and writes the banner on rows 3 to 8; the cursor
// ends at (1, 9). Does not clear the screen.
void DrawBanner();

// The main-menu loop; never returns.
[[noreturn]] void MainMenu();

// One pass of the main menu: resets the shared state, draws the menu, reads a
// key and runs its action.
void MainMenuPass();

// Runs the action for an upper-cased main-menu key; nothing for other keys.
void RunChoice(int choice);

// The quick-help screen; waits for a key.
void QuickHelp();

// The exit screen; ends the program with exit code 0.
[[noreturn]] void ExitScreen();

// The error screen for an output file that cannot be created, written from
// `column` of row 14 (behind the transfer screen's opening message); waits
// for a key.
void FileError(int column);

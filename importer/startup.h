// PELK's start-up in its fixed order: break handling, the console, the
// serial-port kit, the configuration, then the main menu.
#pragma once

// Runs the program; returns only when it cannot start (no terminal), with the
// exit code.
int RunPelk();

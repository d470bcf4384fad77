// Ctrl-C as the PC's Ctrl-Break in the full-screen console, and the other
// signals that end a program that runs the console.
//
// The meanings registered with signals.h: Ctrl-C (SIGINT) discards the keys
// that are waiting, writes "^C" and a line break where the cursor stands,
// runs the clean-up and ends the program with exit code 255. SIGTERM and
// SIGHUP run the same clean-up and end with exit code 128 plus the signal's
// number, as a shell reports a process ended by that signal. The console acts
// on them at its next key read, screen write or wait.
#pragma once

#include "platform/screen_console.h"

namespace platform {

constexpr int kBreakExitCode = 255;

// Registers the meanings above for `console`, which must outlive them
// (signals ignored at start stay ignored).
void InstallBreakHandling(ScreenConsole& console);

}  // namespace platform

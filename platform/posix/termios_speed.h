// The termios code of each serial speed index (platform/serial_speeds.h).
#pragma once

#include <termios.h>

namespace platform {

// The termios code of `speedIndex`; false when there is no such index.
bool TermiosSpeedOfIndex(int speedIndex, speed_t& code);

// The speed index of a termios code, or -1 for a speed outside the table.
int SpeedIndexOfTermios(speed_t code);

}  // namespace platform

/*
 * Translates a serial speed index to its termios speed code and back, through one table kept in
 * the index order of kSerialSpeeds; the static_assert fails the build when the two tables differ
 * in length.
 */
#include "platform/posix/termios_speed.h"

#include <iterator>

#include "platform/serial_speeds.h"

namespace platform {

namespace {

// In speed-index order, as kSerialSpeeds.
constexpr speed_t kTermiosSpeeds[] = {B110,  B150,  B300,   B600,   B1200,  B2400,
                                      B4800, B9600, B19200, B38400, B57600, B115200};
static_assert(std::size(kTermiosSpeeds) == std::size(kSerialSpeeds));

}  // namespace

bool TermiosSpeedOfIndex(int speedIndex, speed_t& code) {
    if (speedIndex < 0 || speedIndex >= kSerialSpeedCount) return false;
    code = kTermiosSpeeds[speedIndex];
    return true;
}

// A linear search where the first match wins; a code outside the table, B0 among them, gives -1.
int SpeedIndexOfTermios(speed_t code) {
    for (int i = 0; i < kSerialSpeedCount; ++i)
        if (kTermiosSpeeds[i] == code) return i;
    return -1;
}

}  // namespace platform

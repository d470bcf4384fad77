/*
 * Turns DOS text attributes into ANSI SGR escape sequences for a terminal, and decides whether
 * colour output is wanted on a descriptor at all.
 */
#include "platform/colours.h"

#include <cstdlib>

#include "platform/host_handle.h"

namespace platform {

int AnsiColourOfDos(int dosColour) {
    const int c = dosColour & 7;
    // Swaps bits 0 and 2 of the low three bits: DOS 1 (blue) gives ANSI 4, DOS 6 (brown) gives
    // ANSI 3.
    return ((c & 1) << 2) | (c & 2) | ((c & 4) >> 2);
}

std::string SgrForAttribute(const TextAttribute& attribute) {
    const int fg = attribute.foreground & 15;
    const int bg = attribute.background & 7;
    if (fg == 7 && bg == 0 && !attribute.blink) return "\x1b[0m";
    std::string sgr = "\x1b[0;";
    // Foreground 14 gives 90 plus the ANSI number of 6, which is 3, so 93.
    sgr += std::to_string((fg >= 8 ? 90 : 30) + AnsiColourOfDos(fg));
    sgr += ';';
    sgr += std::to_string(40 + AnsiColourOfDos(bg));
    if (attribute.blink) sgr += ";5";
    sgr += 'm';
    return sgr;
}

bool ColourWanted(int fd) {
    // Any value of NO_COLOR turns colour off; only an unset variable leaves the choice to
    // IsTerminal.
    const char* noColour = std::getenv("NO_COLOR");
    if (noColour != nullptr) return false;
    return IsTerminal(fd);
}

}  // namespace platform

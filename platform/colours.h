// DOS text attributes as terminal colours.
#pragma once

#include <string>

#include "platform/host_handle.h"

namespace platform {

// A DOS text attribute: foreground 0-15, background 0-7, blink.
struct TextAttribute {
    int foreground = 7;
    int background = 0;
    bool blink = false;
    friend bool operator==(const TextAttribute&, const TextAttribute&) = default;
};

// The SGR sequence that selects `attribute` from any previous state. Light
// grey on black without blink (the DOS default) is the terminal's own
// default colours ("\x1b[0m"); every other attribute is given as it is: DOS
// colour numbers swap bits 0 and 2 against ANSI, 8-15 are the bright
// colours 90-97, backgrounds 40-47, blink SGR 5.
std::string SgrForAttribute(const TextAttribute& attribute);

// The ANSI colour number (0-7) of a DOS colour's low three bits.
int AnsiColourOfDos(int dosColour);

// True when colour output is wanted for the descriptor: it is a terminal and
// NO_COLOR is not set.
bool ColourWanted(HostHandle fd);

}  // namespace platform

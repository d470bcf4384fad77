// PELK's title banner: a double-lined box of six rows that heads every
// screen but the help and exit screens.
#pragma once

#include <string>

#include "platform/screen_console.h"

namespace pelk {

// The six banner lines (74 characters each, code page 437).
const std::string (&BannerLines())[6];

// Moves the cursor to (1, 3) and writes the banner on rows 3 to 8; the cursor
// ends at (1, 9). Does not clear the screen.
void DrawBanner(platform::ScreenConsole& console);

}  // namespace pelk

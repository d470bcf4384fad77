/*
 * Builds the six banner rows once and writes them from the screen's third row. Each row is four
 * blanks, a border character, 68 inner columns and a border character: the top and bottom rows are
 * filled with a line character, the middle four hold centred text.
 */
#include "importer/banner.h"

#include "platform/screen_console.h"

namespace pelk {

namespace {

constexpr int kBannerInside = 68;

// `text` filled out with blanks to 68 columns, half of them on the left and
// the odd one on the right.
std::string Centred(const std::string& text) {
    // For example, "Version 2.1  - 05/02/99" has 23 characters, so 45 blanks are left: 22 go on
    // the left and 23 on the right.
    const std::size_t spaces = kBannerInside - text.size();
    const std::size_t left = spaces / 2;
    return std::string(left, ' ') + text + std::string(spaces - left, ' ');
}

std::string BoxLine(char left, const std::string& inside, char right) {
    // 4 + 1 + 68 + 1 gives the 74 columns of every row.
    return std::string(4, ' ') + left + inside + right;
}

}  // namespace

const std::string (&BannerLines())[6] {
    // Static, so the rows are built on the first call and every later call returns the same array.
    static const std::string lines[6] = {
        BoxLine('\xC9', std::string(kBannerInside, '\xCD'), '\xBB'),
        BoxLine('\xBA', Centred("PELK for DOS"), '\xBA'),
        BoxLine('\xBA', Centred("Version 2.1  - 05/02/99"), '\xBA'),
        BoxLine('\xBA', Centred("Copyright (c) 1999 the PELK developers"), '\xBA'),
        BoxLine('\xBA', Centred("Based on the original PELK, (c) the PELK developers"), '\xBA'),
        BoxLine('\xC8', std::string(kBannerInside, '\xCD'), '\xBC'),
    };
    return lines;
}

void DrawBanner(platform::ScreenConsole& console) {
    console.SetCursor(1, 3);
    for (const std::string& line : BannerLines()) console.WriteLine(line);
}

}  // namespace pelk

// Grenlo's usage text.
#pragma once

#include <array>
#include <string_view>

#include "platform/text_writer.h"

namespace imagemaker {

// The usage text in its seven pieces, code page 437 ('\n' is a line break).
inline constexpr std::array<std::string_view, 7> kUsagePieces = {
    "Grenlo  Version 0.02\xE1\n\n",
    "Usage:\n\n",
    "Grenlo hf <size>\n",
    "       Makes a large harfile of <size> bytes, <size> must be multiple of\n",
    "       16384, otherwize it will be rounded up.\n\n",
    "Grenlo df\n",
    "       Makes a small diskfile.\n",
};

// Writes the usage text, one piece after the other.
void WriteUsage(platform::TextWriter& out);

}  // namespace imagemaker

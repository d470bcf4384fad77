// Code page 437, the PC's screen character set, shown as UTF-8 on this host.
#pragma once

#include <string>
#include <string_view>
#include <utility>

namespace platform {

// The Unicode character a code shows as (0 as a blank, 1-31 and 127 as
// their glyphs).
char32_t Cp437CodePoint(unsigned char code);

// UTF-8 bytes of one code.
std::string_view Cp437ToUtf8(unsigned char code);

// Appends every byte of `cp437` as its UTF-8 glyph. No byte passes raw: a
// control code in data never reaches a terminal as a control code.
void AppendCp437AsUtf8(std::string& out, std::string_view cp437);
std::string Cp437StringToUtf8(std::string_view cp437);

// An Amiga name (ISO 8859-1) for the PC screen: the seven German letters
// (\xE4 \xF6 \xFC \xC4 \xD6 \xDC \xDF) become their code page 437 codes, every
// other byte stays. Second: whether any was replaced.
std::pair<std::string, bool> Latin1UmlautsToCp437(std::string_view name);

}  // namespace platform

// Names on an Amiga disk: ISO 8859-1 bytes, compared and hashed with the
// file system's own letter case fold.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace pelk {

// An Amiga name (or any ISO 8859-1 text) as UTF-8: every byte value is the
// Unicode character of the same number, and control characters (0-31, 127
// and 128-159) are shown as '?', so that a name from a disk can never act
// on a terminal.
std::string AmigaTextUtf8(std::string_view latin1);

// The file system's upper-case fold of one byte: a-z always; in
// international mode also the ISO 8859-1 letters 224-254 but 247.
unsigned char AmigaUpper(unsigned char c, bool international);

// The hash bucket (0-71) a name belongs in.
std::uint32_t AmigaNameHash(std::string_view name, bool international);

// The name with every byte folded to upper case: names are in order on a
// disk by this, then by the bytes as stored.
std::string AmigaNameFolded(std::string_view name, bool international);

}  // namespace pelk

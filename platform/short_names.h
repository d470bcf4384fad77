// DOS 8.3 names for host file names. A host name that already is a valid
// 8.3 name is shown upper-cased; any other name (too long, blanks, several
// dots, characters DOS does not allow, control characters, non-ASCII bytes)
// gets a generated name of the form BASE~N.EXT, the way DOS-compatible
// systems show long names.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace platform {

struct ShortName {
    std::string base;   // 1 to 8 characters, upper case
    std::string ext;    // 0 to 3 characters, upper case
    // "BASE.EXT", or "BASE" without an extension.
    std::string Joined() const;
};

// True when `hostName` is a DOS name as it stands (letters of either case):
// a base of 1 to 8 characters, optionally a dot and an extension of 1 to 3,
// all of them letters, digits or ! # $ % & ' ( ) - @ ^ _ ` { } ~.
bool IsValidShortName(std::string_view hostName);

// The DOS names of the entries of one folder, in the order given. The caller
// passes the host names in a fixed order (we use byte order); the result is
// the same for the same names and order. Names are unique within the list:
//  1. every valid 8.3 name keeps its upper-cased self, unless an earlier name
//     already took that upper-cased name;
//  2. every other name, in order, gets BASE~N.EXT with the smallest N >= 1
//     that no name of the folder uses yet. BASE is the first 6 characters of
//     the name's base (blanks and dots removed, leading dots dropped, letters
//     upper-cased, any other disallowed byte or UTF-8 character made '_'),
//     shortened so that BASE~N fits in 8; EXT is the first 3 characters after
//     the last dot, cleaned the same way.
std::vector<ShortName> AssignShortNames(const std::vector<std::string>& hostNames);

}  // namespace platform

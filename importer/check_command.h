// pelk --check FILE...: the image checks on files, without a terminal.
#pragma once

#include <ostream>
#include <span>
#include <string>

namespace pelk {

// Checks each file as an ADF or a ROM by its content and size and writes one
// line per file to `out`; with "--list" or "-l" before the files, a walked
// DOS disk's listing follows its line. A file that cannot be read gets
// "pelk: FILE: reason" on `err` (the name with control bytes shown as '?'). Returns the exit code: 2 when a file could
// not be read, otherwise 1 when any image is DAMAGED, SWAPPED or UNKNOWN,
// otherwise 0. No terminal is touched and no PELK.CFG is read or written.
int RunCheckCommand(std::span<const std::string> arguments, std::ostream& out, std::ostream& err);

}  // namespace pelk

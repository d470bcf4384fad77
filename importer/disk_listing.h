// What `pelk --check --list` shows of a walked DOS disk: one line per entry
// and a summary line, in UTF-8.
#pragma once

#include <string>
#include <vector>

#include "importer/adf_walk.h"

namespace pelk {

// One line per entry, in listing order:
//   "  <size in 10 columns, or DIR or LINK>  <YYYY-MM-DD HH:MM:SS>  <path>"
// a link followed by " -> " and its target, a damaged entry by two blanks,
// "DAMAGED - " and its first damage. Then the summary line:
//   "  3 files, 1 folder, 12 blocks used, 1748 blocks free, 0 lost blocks"
std::vector<std::string> DiskListingLines(const DiskWalk& walk);

}  // namespace pelk

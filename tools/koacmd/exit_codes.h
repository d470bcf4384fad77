// How koacmd ends: the exit codes that tell zol whether DIR's output is a
// listing, DIR's own message, or the interpreter's failure.
#pragma once

namespace koacmd {

inline constexpr int kExitListed = 0;          // the listing was written
inline constexpr int kExitDirFailed = 1;       // DIR wrote a message instead (File not found, ...)
inline constexpr int kExitNotUnderstood = 2;   // "Bad command or file name", wrong arguments
inline constexpr int kExitOutputFailed = 3;    // the redirection target could not be created or written

}  // namespace koacmd

// A name that came from outside (the command line, the host, an image) as
// it may appear in a message on standard output or standard error: no
// control byte reaches the terminal, so a name can never move the cursor,
// clear the screen or start an escape sequence.
#pragma once

#include <string>
#include <string_view>

namespace platform {

// `name` (UTF-8 or any bytes) with every control byte shown as '?': C0
// (0-31), DEL (127), and the C1 range 128-159 both as a raw byte and in
// its UTF-8 form (C2 80 to C2 9F). Every other byte, valid UTF-8 or not,
// stays as it is.
std::string ShownName(std::string_view name);

}  // namespace platform

// The command interpreter: runs one command text, as "/C <text>" asks.
#pragma once

#include <string_view>

namespace koacmd {

// Runs `commandText`. DIR's output goes to the redirection target when one is
// given (created, or truncated; appended to with ">>"), otherwise to
// `outputFd`; the interpreter's own messages ("Bad command or file name",
// "File creation error") go to `errorFd`. Gives the exit code (dir_command.h).
int RunCommandText(std::string_view commandText, int outputFd, int errorFd);

}  // namespace koacmd

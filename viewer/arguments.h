// The command line: the argument text, the pause switch, the listing
// suffix, the volume path; and the help screen.
#pragma once

#include <string>
#include <string_view>

#include "platform/stream_console.h"
#include "viewer/zol_state.h"

namespace zol {

// The command tail as the viewer works on it: leading blanks skipped, cut
// before the first carriage return or NUL, a-z turned into A-Z.
std::string PrepareArgumentText(std::string_view commandTail);

// True for exactly "/?", nothing before or after it.
bool IsHelpRequest(std::string_view argumentText);

// Where the pause switch "/P" stands in the argument text: the first "/P"
// at the end of the text or before a blank; npos when there is none.
std::size_t FindPauseSwitch(std::string_view argumentText);

// The start-up state from the command tail (the help request is not
// looked at here).
StartupState ParseArguments(std::string_view commandTail);

// The help screen, one line each.
void ShowHelp(platform::LineConsole& console);

}  // namespace zol

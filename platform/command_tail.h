// The program's command tail as DOS hands it over: the words after the
// program name, joined with one blank each (a blank inside a word, such as a
// trailing blank typed inside quotes, stays where it is).
#pragma once

#include <string>

namespace platform {

std::string CommandTail(int argc, const char* const* argv);

}  // namespace platform

// The program's command tail as DOS hands it over: the words after the
// program name, joined with one blank each (a blank inside a word, such as a
// trailing blank typed inside quotes, stays where it is).
#pragma once

#include <string>

namespace platform {

std::string CommandTail(int argc, const char* const* argv);

// The command tail of the running program's own arguments (argc, argv as
// main got them), in UTF-8: CommandTail(argc, argv) where the host hands
// a program its words as bytes; where the C runtime gives them in a narrower
// code page (Windows), the same words read again from the command line in
// UTF-16 and split as the C runtime splits them.
std::string ProgramCommandTail(int argc, const char* const* argv);

// The command tail as the host handed it over, quotes and all, for a
// program that must see them (a command interpreter, whose quotes keep a
// path one literal word). Where the host hands a program one command line
// (Windows), all of that line after the program's name and the blanks
// behind it, in UTF-8; elsewhere the words joined as CommandTail joins them.
std::string RawCommandTail(int argc, const char* const* argv);

}  // namespace platform

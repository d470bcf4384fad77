// A POSIX program gets its words one by one, already split by the shell
// that started it: the raw tail is the words joined.
#include "platform/command_tail.h"

namespace platform {

std::string ProgramCommandTail(int argc, const char* const* argv) { return CommandTail(argc, argv); }

std::string RawCommandTail(int argc, const char* const* argv) { return CommandTail(argc, argv); }

}  // namespace platform

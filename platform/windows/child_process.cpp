// Placeholder: starting a child on Windows is still to be written.
#include "platform/child_process.h"

#include <cerrno>

namespace platform {

ChildOutcome RunCommandInterpreter(const std::string&, const std::string&) { return {false, ENOSYS, -1, 0}; }
std::string OwnBinaryFolder() { return {}; }
ProcessId OwnProcessId() { return 0; }
bool ProcessExists(ProcessId) { return false; }

}  // namespace platform

// Running the command interpreter as a child process and waiting for it.
#pragma once

#include <cstdint>
#include <string>

namespace platform {

struct ChildOutcome {
    bool started = false;  // false: the program could not be started
    int startError = 0;    // the host error when it could not be started
    int exitCode = -1;     // its exit status, or 128 + the signal that ended it
    int endSignal = 0;     // the signal that ended it; 0 when it exited
};

// Starts `program` (a host path) with the two arguments "/C" and
// `commandText`, as DOS hands a command to its interpreter, and waits until
// it has finished. The child inherits the environment and the descriptors
// and runs in a process group of its own. The wait acts on noted signals
// (signals.h); while the child runs, the clean-up (exit_hooks.h) first ends
// the child's whole process group and waits for the child, so that nothing
// it started goes on writing after the program's own clean-up.
ChildOutcome RunCommandInterpreter(const std::string& program, const std::string& commandText);

// The folder that holds the running program's own binary ("" if unknown).
std::string OwnBinaryFolder();

// A process's number as the host gives it.
using ProcessId = std::int64_t;

// This process's number.
ProcessId OwnProcessId();

// Whether the process `pid` exists (also one of another user).
bool ProcessExists(ProcessId pid);

}  // namespace platform

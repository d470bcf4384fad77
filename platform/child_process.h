// Running the command interpreter as a child process and waiting for it.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace platform {

struct ChildOutcome {
    bool started = false;  // false: the program could not be started
    int startError = 0;    // the host error when it could not be started
    int exitCode = -1;     // its exit status, or 128 + the signal that ended it
    int endSignal = 0;     // the signal that ended it; 0 when it exited
};

// Starts `program` (a host path) with the two arguments "/C" and
// `commandText`, as DOS hands a command to its interpreter, and waits until
// it has finished. Where the host hands a program one command line (Windows),
// that line is the quoted program, "/C" and the command text as it stands,
// as the interpreters there read it. The child inherits the environment and
// the standard handles and runs in a process group (on Windows a job) of its
// own. The wait acts on noted signals (signals.h); while the child runs, the
// clean-up (exit_hooks.h) first ends the child's whole process group and
// waits for the child, so that nothing it started goes on writing after the
// program's own clean-up. Where the host can, ending the program in any way
// ends the child too.
ChildOutcome RunCommandInterpreter(const std::string& program, const std::string& commandText);

// The file name of the program called `name` on this host ("koacmd", or
// "koacmd.exe" where programs carry their extension).
std::string ProgramFileName(std::string_view name);

// The folder that holds the running program's own binary ("" if unknown).
std::string OwnBinaryFolder();

// A process's number as the host gives it.
using ProcessId = std::int64_t;

// This process's number.
ProcessId OwnProcessId();

// Whether the process `pid` exists (also one of another user).
bool ProcessExists(ProcessId pid);

}  // namespace platform

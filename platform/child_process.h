// Running the command interpreter as a child process and waiting for it.
#pragma once

#include <string>

namespace platform {

struct ChildOutcome {
    bool started = false;  // false: the program could not be started
    int startError = 0;    // the host error when it could not be started
    int exitCode = -1;     // its exit status, or 128 + the signal that ended it
};

// Starts `program` (a host path) with the two arguments "/C" and
// `commandText`, as DOS hands a command to its interpreter, and waits until
// it has finished. The child inherits the environment and the descriptors.
ChildOutcome RunCommandInterpreter(const std::string& program, const std::string& commandText);

// The folder that holds the running program's own binary ("" if unknown).
std::string OwnBinaryFolder();

}  // namespace platform

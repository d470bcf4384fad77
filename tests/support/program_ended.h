// A program end that tests can catch: the handler that tests put in place of
// the real end of the program (platform::SetProgramEndHandler) throws
// ProgramEnded with the exit code, after the clean-up has run.
#pragma once

namespace testsupport {

struct ProgramEnded {
    int exitCode;
};

[[noreturn]] inline void ThrowProgramEnded(int exitCode) { throw ProgramEnded{exitCode}; }

}  // namespace testsupport

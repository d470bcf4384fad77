// The command interpreter: runs one command text.
#include "tools/koacmd/interpreter.h"

#include <cerrno>
#include <cstring>
#include <string>

#include "platform/dos_file.h"
#include "platform/dos_path.h"
#include "platform/text_writer.h"
#include "tools/koacmd/command_line.h"
#include "tools/koacmd/dir_command.h"

namespace koacmd {

namespace {

void Say(int fd, std::string_view line) {
    std::string text(line);
    // The interpreter's own messages end with a plain newline, unlike DIR's CR LF lines.
    text += '\n';
    platform::WriteAll(fd, text);
}

// Opens the redirection target for writing; -1 when it cannot be created.
int OpenTarget(const std::string& target, bool append) {
    if (target.empty()) return -1;
    const platform::ResolvedPath resolved = platform::ResolveDosPath(target);
    // A name that does not resolve, or that names a folder, gets no file, and the caller reports
    // "File creation error".
    if (resolved.dosError != 0 || resolved.isFolder) return -1;
    return platform::OpenForOutput(resolved.hostPath, append);
}

}  // namespace

int RunCommandText(std::string_view commandText, int outputFd, int errorFd) {
    const ParsedCommand command = ParseCommand(commandText);
    // Blank command text gives exit code 0 with nothing written.
    if (command.kind == CommandKind::Empty) return kExitListed;
    if (command.kind == CommandKind::Unknown) {
        Say(errorFd, "Bad command or file name");
        return kExitNotUnderstood;
    }

    int targetFd = outputFd;
    if (command.redirected) {
        // The target is opened before DIR runs, so a failure here stops DIR entirely, and a target
        // created in the listed folder shows up in the listing.
        targetFd = OpenTarget(command.redirectTarget, command.append);
        if (targetFd < 0) {
            Say(errorFd, "File creation error");
            return kExitOutputFailed;
        }
    }

    const DirResult result = RunDir(command);
    const platform::HostError failedWrite = platform::WriteAll(targetFd, result.output);
    bool written = !failedWrite;
    int writeError = failedWrite.reason;
    // A close failure counts only when the write succeeded, so the first error's reason is kept;
    // errno is read right after the close.
    if (command.redirected && !platform::CloseHandle(targetFd) && written) {
        written = false;
        writeError = errno;
    }
    if (!written) {
        Say(errorFd, std::string("koacmd: cannot write DIR's output: ") + std::strerror(writeError));
        return kExitOutputFailed;
    }
    // DIR's messages also go to the target, with exit code kExitDirFailed.
    return result.exitCode;
}

}  // namespace koacmd

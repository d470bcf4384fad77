// koacmd: the stand-in for the DOS command interpreter that zol runs to get
// DIR's listing. Started as "koacmd /C <command text>".
#include <string>
#include <string_view>

#include "platform/command_tail.h"
#include "platform/signals.h"
#include "platform/text_writer.h"
#include "tools/koacmd/dir_command.h"
#include "tools/koacmd/interpreter.h"
#include "koa_build_info.h"

namespace {

constexpr std::string_view kHelpText =
    "Usage: koacmd /C COMMAND\n"
    "The stand-in for the DOS command interpreter that zol runs to list a folder.\n"
    "Runs one command, given as one argument, and ends; the one command it knows\n"
    "is DIR:\n"
    "\n"
    "  dir [>FILE | >>FILE] [PATH] [/-P] [/-B] [/-W] [/-S]\n"
    "\n"
    "PATH and FILE are DOS paths (X: for the folder named by DOS_DRIVE_X, letter\n"
    "case ignored) or host paths; a word in double quotes is one literal path.\n"
    "\n"
    "  -h, --help show this help and exit\n"
    "  --version  show the version and exit\n"
    "\n"
    "Exit status: 0 listing written; 1 DIR gave a message instead; 2 command not\n"
    "understood; 3 the output could not be written.\n";

}  // namespace

int main(int argc, char** argv) {
    // A file-size limit shows as a failed write of DIR's output.
    platform::IgnoreFileSizeLimit();
    if (const int code = koa::AnswerStandardOption(argc, argv, "koacmd", [] { return kHelpText; }); code >= 0) return code;
    // The command tail as it came, quotes and all: "/C", a blank or tab,
    // and the command text (the rest, as a DOS command tail holds it).
    const std::string tail = platform::RawCommandTail(argc, argv);
    const bool commandGiven = tail.size() >= 3 && tail[0] == '/' && (tail[1] == 'C' || tail[1] == 'c') &&
                              (tail[2] == ' ' || tail[2] == '\t');
    if (!commandGiven) {
        platform::WriteAll(2, "usage: koacmd /C \"command\"\n"
                              "Runs one command; understood: dir [>file] [path] [/-p] [/-b] [/-w] [/-s]\n");
        return koacmd::kExitNotUnderstood;
    }
    const std::string text = tail.substr(3);
    return koacmd::RunCommandText(text, 1, 2);
}

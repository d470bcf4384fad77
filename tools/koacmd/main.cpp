// koacmd: the stand-in for the DOS command interpreter that zol runs to get
// DIR's listing. Started as "koacmd /C <command text>".
#include <string>
#include <string_view>

#include "platform/text_writer.h"
#include "tools/koacmd/dir_command.h"
#include "tools/koacmd/interpreter.h"

int main(int argc, char** argv) {
    const bool commandGiven = argc >= 3 && (std::string_view(argv[1]) == "/C" || std::string_view(argv[1]) == "/c");
    if (!commandGiven) {
        platform::WriteAll(2, "usage: koacmd /C \"command\"\n"
                              "Runs one command; understood: dir [>file] [path] [/-p] [/-b] [/-w] [/-s]\n");
        return koacmd::kExitNotUnderstood;
    }
    // The command text is one argument; more are joined with blanks, as a
    // DOS command tail would hold them.
    std::string text = argv[2];
    for (int i = 3; i < argc; ++i) {
        text += ' ';
        text += argv[i];
    }
    return koacmd::RunCommandText(text, 1, 2);
}

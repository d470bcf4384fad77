// zol: lists a folder that the KOA emulator uses as a virtual Amiga volume.
#include <new>
#include <string_view>

#include "platform/command_tail.h"
#include "platform/dos_file.h"
#include "platform/host_handle.h"
#include "platform/signals.h"
#include "platform/stream_console.h"
#include "platform/text_writer.h"
#include "viewer/zol_run.h"
#include "viewer/zol_state.h"
#include "koa_build_info.h"

namespace {

// --help: the Linux user's summary; "zol /?" keeps the program's own help
// screen.
constexpr std::string_view kHelpText =
    "Usage: zol [DRIVE:][PATH][.|#] [/P]\n"
    "       zol /?\n"
    "Lists a folder that the KOA emulator uses as a virtual Amiga volume, with the\n"
    "Amiga name that its index #KOA.VFS gives each entry.\n"
    "\n"
    "  PATH       the volume's folder, a DOS path (\\ or /, X: for the folder named\n"
    "             by DOS_DRIVE_X, letter case ignored) or the current folder;\n"
    "             listed as DIR lists it, each entry's Amiga name appended\n"
    "  PATH#      the index's entries that exist and have an Amiga name, sorted\n"
    "  PATH.      every entry of the index, deleted ones too, sorted\n"
    "  /P         pause after each screenful\n"
    "  /?         the program's own help screen\n"
    "  -h, --help show this help and exit\n"
    "  --version  show the version and exit\n"
    "\n"
    "Environment: DOS_DRIVE_X (the folder of drive X:), COMSPEC (the command\n"
    "interpreter that lists the folder; koacmd when unset or when it names\n"
    "cmd.exe), TEMP (the folder of its temporary file), NO_COLOR (no colours).\n"
    "Exit status: 0 after a listing, a help screen or \"This is not a KOA virtual\n"
    "volume!\"; 255 after a fatal error, reported on standard error.\n";

// The fatal-error report: one line on standard error, after the listing so
// far and the terminal's colours are back in order. Allocates nothing.
int ReportFatal(platform::StreamConsole* console, std::string_view text) {
    if (console != nullptr) console->Finish();
    platform::WriteAll(platform::kStandardError, "zol: ");
    platform::WriteAll(platform::kStandardError, text);
    platform::WriteAll(platform::kStandardError, "\n");
    return 255;
}

}  // namespace

int main(int argc, char** argv) {
    if (const int code = koa::AnswerStandardOption(argc, argv, "zol", [] { return kHelpText; }); code >= 0) return code;
    // Every signal that would end zol (Ctrl-C, Ctrl-\, SIGTERM, SIGHUP, a
    // closed output pipe, SIGALRM, SIGUSR1, ...) ends it by the same signal
    // after the clean-up: the interpreter ended, the temporary file removed,
    // the terminal's colours and mode restored.
    platform::IgnoreFileSizeLimit();
    platform::OnEveryEndingSignal(platform::CleanUpAndEndBySignal);
    try {
        platform::StreamConsole console(platform::kStandardOutput);
        try {
            std::string whyNotAVolume;
            const int exitCode = zol::RunZol(platform::ProgramCommandTail(argc, argv), console, whyNotAVolume);
            console.Finish();
            // Which folder was looked at and why it is no volume: for the
            // user, on standard error only, after the message.
            if (!whyNotAVolume.empty()) platform::WriteAll(platform::kStandardError, "zol: " + whyNotAVolume + "\n");
            platform::ActOnSignals();
            // A listing that could not be written (a full disk, a closed
            // output) is a failure, not a success.
            if (console.OutputError() != 0) {
                return ReportFatal(nullptr, platform::DosErrorText(platform::DosErrorFromErrno(console.OutputError())));
            }
            return exitCode;
        } catch (const zol::FatalError& error) {
            return ReportFatal(&console, error.text);
        } catch (const std::bad_alloc&) {
            return ReportFatal(&console, zol::kOutOfMemory);
        }
    } catch (const std::bad_alloc&) {
        return ReportFatal(nullptr, zol::kOutOfMemory);
    }
}

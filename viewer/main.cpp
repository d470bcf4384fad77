// zol: lists a folder that the KOA emulator uses as a virtual Amiga volume.
#include <new>
#include <string_view>
#include <unistd.h>

#include "platform/command_tail.h"
#include "platform/dos_file.h"
#include "platform/stream_console.h"
#include "platform/text_writer.h"
#include "viewer/zol_run.h"
#include "viewer/zol_state.h"

namespace {

// The fatal-error report: one line on standard error, after the listing so
// far and the terminal's colours are back in order. Allocates nothing.
int ReportFatal(platform::StreamConsole* console, std::string_view text) {
    if (console != nullptr) console->Finish();
    platform::WriteAll(STDERR_FILENO, "zol: ");
    platform::WriteAll(STDERR_FILENO, text);
    platform::WriteAll(STDERR_FILENO, "\n");
    return 255;
}

}  // namespace

int main(int argc, char** argv) {
    try {
        platform::StreamConsole console(STDOUT_FILENO);
        try {
            const int exitCode = zol::RunZol(platform::CommandTail(argc, argv), console);
            console.Finish();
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

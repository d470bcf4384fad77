// Grenlo, the blank image maker: "grenlo hf <size>" makes "hardfile",
// "grenlo df" makes "diskfile", anything else shows the usage text.
#include <string_view>
#include <vector>

#include "imagemaker/grenlo.h"
#include "platform/host_handle.h"
#include "platform/signals.h"
#include "koa_build_info.h"

namespace {

// --help: the Linux user's summary; wrong arguments keep the program's own
// usage text.
constexpr std::string_view kHelpText =
    "Usage: grenlo hf SIZE\n"
    "       grenlo df\n"
    "Makes a blank disk image for the KOA emulator in the current folder.\n"
    "\n"
    "  hf SIZE    \"hardfile\" of SIZE bytes, rounded up to a multiple of 16384\n"
    "             (16384 to 2147467264); a unit after the digits counts K, M, G\n"
    "             or KiB, MiB, GiB as powers of 1024, KB, MB, GB as powers of\n"
    "             1000, with a decimal fraction if wanted (10M, 200MB, 1.5G)\n"
    "  df         \"diskfile\" of 901120 bytes, an 880K Amiga floppy\n"
    "  -h, --help show this help and exit\n"
    "  --version  show the version and exit\n"
    "\n"
    "The keyword may be written in any letter case; other arguments show the\n"
    "usage text. An existing image of that name is replaced once the new one is\n"
    "complete; when making it fails, the old image stays as it was. Nothing is\n"
    "printed on success.\n"
    "Exit status: 0 image made or usage text shown; 1 size out of range;\n"
    "255 the image could not be created or written.\n";

}  // namespace

int main(int argc, char** argv) {
    if (const int code = koa::AnswerStandardOption(argc, argv, "grenlo", [] { return kHelpText; }); code >= 0) return code;
    // A file-size limit must show as a failed write (exit code 255), not
    // end the program with a signal.
    platform::IgnoreFileSizeLimit();
    // A signal that would end the program ends it after the clean-up, which
    // removes an image still being made; the old image stays as it was.
    platform::OnEveryEndingSignal(platform::CleanUpAndEndBySignal);
    const std::vector<std::string_view> arguments(argv + (argc > 0 ? 1 : 0), argv + argc);
    const int exitCode = imagemaker::RunGrenlo(arguments, platform::kStandardOutput, platform::kStandardError);
    // A signal noted on the way still ends the program by that signal.
    platform::ActOnSignals();
    return exitCode;
}

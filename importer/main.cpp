// PELK, the serial image importer. Besides --check [--list] FILE... it takes
// no arguments: any others given are ignored.
#include <cstdio>
#include <filesystem>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "importer/check_command.h"
#include "importer/com_ports.h"
#include "importer/startup.h"
#include "platform/child_process.h"
#include "platform/handle_stream.h"
#include "platform/host_handle.h"
#include "koa_build_info.h"

namespace {

constexpr std::string_view kHelpText =
    "Usage: pelk\n"
    "       pelk --check [--list] FILE...\n"
    "Receives an Amiga floppy image (ADF) or Kickstart ROM image from a real Amiga\n"
    "over a null-modem serial cable into a file in the current folder, and checks\n"
    "it. A full-screen program for a terminal of at least 80 x 24; its settings are\n"
    "kept in PELK.CFG in the current folder. Other arguments are ignored.\n"
    "\n"
    "  --check FILE...  check each file as an ADF or a ROM, one line per file,\n"
    "                   without a terminal (exit status 0 all good, 1 a bad image,\n"
    "                   2 a file that cannot be read)\n"
    "  --list, -l       after --check: list the files of each AmigaDOS disk\n"
    "  -h, --help       show this help and exit\n"
    "  --version        show the version and exit\n"
    "\n"
    "Environment: PELK_COM1, PELK_COM2 (the devices of COM1 and COM2, default\n";

// The user's guide: where it is installed for this program, or beside the
// program in a build folder.
std::string UserGuidePath() {
    const std::filesystem::path folder = platform::OwnBinaryFolder();
    if (folder.empty()) return "PELK.DOC";
    const std::filesystem::path installed = koa::InstalledDocument(folder, "PELK.DOC");
    std::error_code error;
    if (!std::filesystem::exists(installed, error) && std::filesystem::exists(folder / "PELK.DOC", error))
        return (folder / "PELK.DOC").string();
    return installed.string();
}

}  // namespace

int main(int argc, char** argv) {
    const auto helpText = [] {
        return std::string(kHelpText) + pelk::DefaultComDevice(1) + " and " + pelk::DefaultComDevice(2) +
               "), NO_COLOR (no colours).\nThe user's guide: " + UserGuidePath() + "\n";
    };
    if (const int code = koa::AnswerStandardOption(argc, argv, "pelk", helpText); code >= 0) return code;
    if (argc >= 2 && std::string_view(argv[1]) == "--check") {
        // Streams over standard output and error, made only here:
        // <iostream>'s own streams would be set up at every start of the
        // program, which costs as much as a shared library more.
        platform::HandleStreamBuffer outBuffer(platform::kStandardOutput), errBuffer(platform::kStandardError);
        std::ostream out(&outBuffer), err(&errBuffer);
        err.setf(std::ios::unitbuf);  // as std::cerr: each message at once
        return pelk::RunCheckCommand(std::vector<std::string>(argv + 2, argv + argc), out, err);
    }
    return pelk::RunPelk();
}

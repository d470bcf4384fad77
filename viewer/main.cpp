// zol: lists a folder that the KOA emulator uses as a virtual Amiga volume.
#include <new>
#include <string>
#include <unistd.h>

#include "platform/command_tail.h"
#include "platform/stream_console.h"
#include "platform/text_writer.h"
#include "viewer/zol_run.h"
#include "viewer/zol_state.h"

namespace {

int Fail(platform::StreamConsole& console, const std::string& text) {
    console.Finish();
    platform::WriteAll(STDERR_FILENO, "zol: " + text + "\n");
    return 255;
}

}  // namespace

int main(int argc, char** argv) {
    platform::StreamConsole console(STDOUT_FILENO);
    try {
        const int exitCode = zol::RunZol(platform::CommandTail(argc, argv), console);
        console.Finish();
        return exitCode;
    } catch (const zol::FatalError& error) {
        return Fail(console, error.text);
    } catch (const std::bad_alloc&) {
        return Fail(console, zol::kOutOfMemory);
    }
}

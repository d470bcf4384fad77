#include "importer/startup.h"

#include <cstdlib>
#include <exception>
#include <new>
#include <unistd.h>

#include "importer/fatal_error.h"
#include "importer/pelk_state.h"
#include "importer/settings.h"
#include "importer/shell.h"
#include "platform/break_signal.h"
#include "platform/dos_error.h"
#include "platform/exit_hooks.h"
#include "platform/screen_model.h"
#include "platform/serial_port.h"
#include "platform/signals.h"
#include "platform/terminal_renderer.h"
#include "platform/whole_io.h"

namespace pelk {

namespace {

constexpr int kNoTerminalExitCode = 1;

// An exception that nobody caught still leaves the terminal as it was found:
// running out of memory is the fatal error 8, anything else ends the program
// after the clean-up.
[[noreturn]] void OnTerminate() {
    try {
        if (const auto e = std::current_exception()) std::rethrow_exception(e);
    } catch (const std::bad_alloc&) {
        FatalStop(platform::kDosOutOfMemory);
    } catch (...) {
    }
    platform::RunExitHooks();
    std::abort();
}

int NoTerminal() {
    platform::WriteAll(2, "pelk: needs a terminal: standard input and standard output must be a terminal\n");
    return kNoTerminalExitCode;
}

}  // namespace

int RunPelk(const std::string& configFolder) {
    if (::isatty(0) != 1 || ::isatty(1) != 1) return NoTerminal();

    // 1. Break handling. Critical disk errors never prompt on this host: a
    // failing file operation simply reports its error.
    platform::InstallBreakHandling();
    // A file-size limit shows as a failed write with the program's own
    // error, not as a signal that ends it without its clean-up.
    platform::IgnoreFileSizeLimit();
    std::set_terminate(OnTerminate);

    // 2. The console: light grey on black, the colours the screen starts in.
    if (!platform::StartTerminalConsole()) return NoTerminal();
    platform::SetColour(7, 0, false);

    // 3. The serial-port kit; its exit hook runs ahead of the console's.
    platform::InitComPorts();
    platform::RegisterExitHook(platform::RemoveAllComPorts);

    // The program-wide records, alive until the program ends.
    PelkState state;
    state.configFolder = configFolder;

    // 4. The configuration.
    LoadSettings(state);

    // 5. The main menu, which never returns.
    MainMenu(state);
}

}  // namespace pelk

#include "importer/startup.h"

#include <cstdlib>
#include <exception>
#include <new>

#include "importer/com_ports.h"
#include "importer/fatal_error.h"
#include "importer/pelk_state.h"
#include "importer/settings.h"
#include "importer/shell.h"
#include "platform/break_signal.h"
#include "platform/dos_error.h"
#include "platform/exit_hooks.h"
#include "platform/host_handle.h"
#include "platform/screen_console.h"
#include "platform/signals.h"
#include "platform/terminal_renderer.h"
#include "platform/whole_io.h"

namespace pelk {

namespace {

constexpr int kNoTerminalExitCode = 1;

// An exception that nobody caught still leaves the terminal as it was found:
// the program ends after the clean-up. (Running out of memory is caught in
// RunPelk: the fatal error 8.)
[[noreturn]] void OnTerminate() {
    platform::RunExitHooks();
    std::abort();
}

int NoTerminal() {
    platform::WriteAll(2, "pelk: needs a terminal: standard input and standard output must be a terminal\n");
    return kNoTerminalExitCode;
}

}  // namespace

int RunPelk(const std::string& configFolder) {
    if (!platform::IsTerminal(platform::kStandardInput) || !platform::IsTerminal(platform::kStandardOutput)) return NoTerminal();

    // The program's world, alive until the program ends: the screen, the
    // terminal that shows it and gives its keys, the console over both.
    platform::ScreenModel screen;
    platform::TerminalScreen terminal(screen);
    platform::ScreenConsole console(screen, terminal.Keys(), &terminal);

    // 1. Break handling. Critical disk errors never prompt on this host: a
    // failing file operation simply reports its error.
    platform::InstallBreakHandling(console);
    // A file-size limit shows as a failed write with the program's own
    // error, not as a signal that ends it without its clean-up.
    platform::IgnoreFileSizeLimit();
    std::set_terminate(OnTerminate);

    // 2. The console: light grey on black, the colours the screen starts in.
    if (!terminal.Start()) return NoTerminal();
    console.SetColour(7, 0, false);

    // 3. The serial ports, whose devices are decided here; their exit hook
    // runs ahead of the console's.
    ComPorts ports;
    platform::RegisterExitHook([&ports] { ports.RemoveAll(); });

    // The program-wide records.
    PelkState state;
    state.configFolder = configFolder;

    try {
        // 4. The configuration.
        LoadSettings(console, state);
        // 5. The main menu, which never returns.
        MainMenu(console, ports, state);
    } catch (const std::bad_alloc&) {
        FatalStop(console, platform::kDosOutOfMemory);
    }
}

}  // namespace pelk

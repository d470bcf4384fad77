#include "importer/startup.h"

#include <unistd.h>

#include "importer/settings.h"
#include "importer/shell.h"
#include "platform/break_signal.h"
#include "platform/exit_hooks.h"
#include "platform/screen_model.h"
#include "platform/serial_port.h"
#include "platform/terminal_renderer.h"
#include "platform/text_writer.h"

namespace {

constexpr int kNoTerminalExitCode = 1;

int NoTerminal() {
    platform::WriteAll(2, "pelk: needs a terminal: standard input and standard output must be a terminal\n");
    return kNoTerminalExitCode;
}

}  // namespace

int RunPelk() {
    if (::isatty(0) != 1 || ::isatty(1) != 1) return NoTerminal();

    // 1. Break handling. Critical disk errors never prompt on this host: a
    // failing file operation simply reports its error.
    platform::InstallBreakHandling();

    // 2. The console: light grey on black, the colours the screen starts in.
    if (!platform::StartTerminalConsole()) return NoTerminal();
    platform::SetColour(7, 0, false);

    // 3. The serial-port kit; its exit hook runs ahead of the console's.
    platform::InitComPorts();
    platform::RegisterExitHook(platform::RemoveAllComPorts);

    // 4. The configuration.
    LoadSettings();

    // 5. The main menu, which never returns.
    MainMenu();
}

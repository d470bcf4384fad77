#include "importer/fatal_error.h"

#include <string>

#include "platform/exit_hooks.h"
#include "platform/host_handle.h"
#include "platform/whole_io.h"

namespace pelk {

void FatalStop(const platform::ScreenConsole& console, int errorNumber) {
    // The clean-up first: the serial ports are released and the terminal is
    // restored, so that the report stands below the last screen.
    platform::RunExitHooks();
    std::string report;
    if (platform::IsTerminal(platform::kStandardError) && console.CursorColumn() != 1) report += '\n';
    report += "Runtime error " + std::to_string(errorNumber) + "\n";
    platform::WriteAll(2, report);
    platform::EndProgram(errorNumber);
}

void FatalStop(const platform::ScreenConsole& console, const platform::HostError& error) { FatalStop(console, error.dos); }

}  // namespace pelk

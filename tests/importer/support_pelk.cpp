#include "tests/importer/support_pelk.h"

#include "platform/signals.h"
#include "platform/exit_hooks.h"

void PelkScreenTest::SetUp() {
    platform::ResetConsoleForTesting();
    platform::ClearExitHooksForTesting();
    platform::ResetSignalsForTesting();
    platform::SetProgramEndHandler(platform::ThrowProgramEnded);
    platform::SetKeySource(&keys);
    keys.OnRead([this](int) { screensAtReads.push_back(platform::Screen()); });
    state.configFolder = dir.path().string();
}

void PelkScreenTest::TearDown() {
    platform::SetKeySource(nullptr);
    platform::ClearExitHooksForTesting();
    platform::ResetSignalsForTesting();
    platform::SetProgramEndHandler(nullptr);
}

std::string PelkScreenTest::Row(int row) { return platform::Screen().RowTextTrimmed(row); }

std::string PelkScreenTest::RowAtRead(int read, int row) const {
    if (read < 0 || read >= static_cast<int>(screensAtReads.size())) return "<no such key read>";
    return screensAtReads[static_cast<std::size_t>(read)].RowTextTrimmed(row);
}

int PelkScreenTest::ExitCodeOf(const std::function<void()>& body) {
    try {
        body();
    } catch (const platform::ProgramEnded& e) {
        return e.exitCode;
    }
    return -1;
}

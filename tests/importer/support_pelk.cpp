/*
 * Sets up and tears down the PELK screen fixture. SetUp quiets signal handling, turns the
 * program's end into a thrown exception, keeps a copy of the screen at every key read, and points
 * the configuration folder at the scratch folder. TearDown undoes each step: it disarms the
 * watchdog and gives back the ports if the serial kit was started, returns to the folder WorkIn
 * left, and ends the test program. The serial ports live in one owned object that Ports replaces
 * and PortsInUse reuses.
 */
#include "tests/importer/support_pelk.h"

#include "platform/exit_hooks.h"
#include "platform/serial_port.h"
#include "platform/signals.h"
#include "tests/support/program_ended.h"
#include "tests/support/test_support.h"

void PelkScreenTest::SetUp() {
    testsupport::DropSignalReactions();
    platform::SetProgramEndHandler(testsupport::ThrowProgramEnded);
    // The copy is taken at each read, so entry n of screensAtReads is the screen the program
    // showed while waiting for key n.
    keys.OnRead([this](int) { screensAtReads.push_back(screen); });
    state.configFolder = dir.path().string();
}

void PelkScreenTest::TearDown() {
    // The watchdog and ports are only undone when StartSerialKit ran.
    if (serialKit_) {
        testsupport::ArmTestWatchdog(0);
        if (ports_) ports_->RemoveAll();
    }
    if (!oldDir_.empty()) std::filesystem::current_path(oldDir_);
    testsupport::EndTestProgram();
    platform::SetProgramEndHandler(nullptr);
}

void PelkScreenTest::WorkIn(const std::filesystem::path& folder) {
    // Only the first call records the folder, so after several WorkIn calls TearDown still returns
    // to the folder the test started in.
    if (oldDir_.empty()) oldDir_ = std::filesystem::current_path();
    std::filesystem::current_path(folder);
}

void PelkScreenTest::StartSerialKit() {
    // The hook gives the ports back when the program ends too, not only at TearDown.
    platform::RegisterExitHook([this] {
        if (ports_) ports_->RemoveAll();
    });
    serialKit_ = true;
    testsupport::ArmTestWatchdog(120);
}

pelk::ComPorts& PelkScreenTest::Ports() {
    // Resetting first gives the old ports back before the new ones open the same devices.
    ports_.reset();
    ports_ = std::make_unique<pelk::ComPorts>();
    return *ports_;
}

std::string PelkScreenTest::Row(int row) const { return screen.RowTextTrimmed(row); }

pelk::ComPorts& PelkScreenTest::PortsInUse() {
    if (!ports_) ports_ = std::make_unique<pelk::ComPorts>();
    return *ports_;
}

std::string PelkScreenTest::RowAtRead(int read, int row) const {
    // An out-of-range read index gives a marker text instead of failing the access.
    if (read < 0 || read >= static_cast<int>(screensAtReads.size())) return "<no such key read>";
    return screensAtReads[static_cast<std::size_t>(read)].RowTextTrimmed(row);
}

int PelkScreenTest::ExitCodeOf(const std::function<void()>& body) {
    try {
        body();
    } catch (const testsupport::ProgramEnded& e) {
        return e.exitCode;
    }
    // Reached only when body returns normally. Other exceptions pass through to the caller.
    return -1;
}


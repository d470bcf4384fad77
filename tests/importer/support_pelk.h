// A fixture for PELK's screens: the program's records with a scratch folder
// for the configuration file, a blank console over a screen model, scripted
// keys, the screen kept at every key read, the serial ports, and the
// program's end caught as an exception.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "importer/com_ports.h"
#include "importer/pelk_state.h"
#include "platform/keyboard.h"
#include "platform/screen_console.h"
#include "platform/screen_model.h"
#include "tests/support/scripted_keys.h"
#include "tests/support/test_support.h"

namespace testsupport {

// Keys handed on from another source, which a test may change while the
// console stays: the script by default.
class SwitchedKeys : public platform::KeySource {
public:
    explicit SwitchedKeys(platform::KeySource& source) : source_(&source) {}
    void Use(platform::KeySource& source) { source_ = &source; }
    int WaitDescriptor() const override { return source_->WaitDescriptor(); }
    int NextCode() override { return source_->NextCode(); }
    bool CodeWaiting() override { return source_->CodeWaiting(); }
    void DiscardWaiting() override { source_->DiscardWaiting(); }

private:
    platform::KeySource* source_;
};

// A view of the console that only calls back: a test looks at the screen
// as the program changes it, or acts then.
class HookedView : public platform::ScreenView {
public:
    void ScreenChanged() override {
        if (onChange) onChange();
    }
    void Present() override {}

    std::function<void()> onChange;
};

}  // namespace testsupport

class PelkScreenTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Row text of the console now, without trailing blanks.
    std::string Row(int row) const;
    // Row text of the screen as it stood at key read `read` (0 first).
    std::string RowAtRead(int read, int row) const;

    // Runs `body` and expects it to end the program; returns the exit code
    // (-1 when it did not end it).
    static int ExitCodeOf(const std::function<void()>& body);

    // Runs `body` in a forked child, as ExitCodeOf does, and gives the exit
    // code; -2 when the child did not end within `seconds` (it is killed
    // then), -3 when a signal ended it. For what may block or must run under
    // limits of its own. POSIX hosts only (posix/support_pelk_child.cpp).
    static int ExitCodeInChild(const std::function<void()>& body, int seconds = 30);

    // Makes `folder` the current folder until the test ends: a file name
    // typed into the program is relative to it.
    void WorkIn(const std::filesystem::path& folder);
    // Starts the serial ports as the program does (given back at the
    // program's end and at the test's); a transfer that hangs ends the test
    // run instead of blocking it.
    void StartSerialKit();
    // The serial ports with the devices PELK_COM1 and PELK_COM2 name now, as
    // the program's start-up decides them (made again at each call, the
    // ports before given back).
    pelk::ComPorts& Ports();
    // The serial ports Ports made last (made now when there are none).
    pelk::ComPorts& PortsInUse();
    // The console's keys come from `source` from now on.
    void UseKeys(platform::KeySource& source) { switched_.Use(source); }

    testsupport::ScratchDir dir;
    pelk::PelkState state;
    testsupport::ScriptedKeys keys;
    platform::ScreenModel screen;
    testsupport::HookedView view;
    std::vector<platform::ScreenModel> screensAtReads;

private:
    testsupport::SwitchedKeys switched_{keys};

protected:
    platform::ScreenConsole console{screen, switched_, &view};

private:
    std::filesystem::path oldDir_;
    std::unique_ptr<pelk::ComPorts> ports_;
    bool serialKit_ = false;
};

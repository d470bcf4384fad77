// A fixture for PELK's screens: the program's records with a scratch folder
// for the configuration file, a blank console, scripted keys, the screen
// kept at every key read, and the program's end caught as an exception.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "importer/pelk_state.h"
#include "platform/keyboard.h"
#include "platform/screen_model.h"
#include "tests/support/test_support.h"

class PelkScreenTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Row text of the console now, without trailing blanks.
    static std::string Row(int row);
    // Row text of the screen as it stood at key read `read` (0 first).
    std::string RowAtRead(int read, int row) const;

    // Runs `body` and expects it to end the program; returns the exit code
    // (-1 when it did not end it).
    static int ExitCodeOf(const std::function<void()>& body);

    // Runs `body` in a forked child, as ExitCodeOf does, and gives the exit
    // code; -2 when the child did not end within `seconds` (it is killed
    // then), -3 when a signal ended it. For what may block or must run under
    // limits of its own.
    static int ExitCodeInChild(const std::function<void()>& body, int seconds = 30);

    // Makes `folder` the current folder until the test ends: a file name
    // typed into the program is relative to it.
    void WorkIn(const std::filesystem::path& folder);
    // Starts the serial-port kit as the program does (its ports given back
    // at the program's end and at the test's); a transfer that hangs ends
    // the test run instead of blocking it.
    void StartSerialKit();

    testsupport::ScratchDir dir;
    pelk::PelkState state;
    platform::ScriptedKeys keys;
    std::vector<platform::ScreenModel> screensAtReads;

private:
    std::filesystem::path oldDir_;
    bool serialKit_ = false;
};

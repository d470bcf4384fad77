// A fixture for PELK's screens: a scratch folder as the current folder, a
// blank console, scripted keys, the screen kept at every key read, and the
// program's end caught as an exception.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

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

    testsupport::ScratchDir dir;
    platform::ScriptedKeys keys;
    std::vector<platform::ScreenModel> screensAtReads;

private:
    std::filesystem::path oldDir_;
};

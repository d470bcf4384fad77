// A screen console over scripted keys, with Ctrl-Break installed on it and
// the program's end turned into an exception, put back after each test.
#pragma once

#include <gtest/gtest.h>

#include "platform/break_signal.h"
#include "platform/exit_hooks.h"
#include "platform/screen_console.h"
#include "platform/screen_model.h"
#include "platform/signals.h"
#include "tests/support/scripted_keys.h"
#include "tests/support/program_ended.h"

namespace platformtest {

class ConsoleTest : public ::testing::Test {
protected:
    void SetUp() override {
        testsupport::DropSignalReactions();
        platform::InstallBreakHandling(console);
        platform::SetProgramEndHandler(testsupport::ThrowProgramEnded);
    }
    void TearDown() override {
        testsupport::EndTestProgram();
        platform::SetProgramEndHandler(nullptr);
    }
    platform::ScreenModel screen;
    testsupport::ScriptedKeys keys;
    platform::ScreenConsole console{screen, keys};
};

}  // namespace platformtest

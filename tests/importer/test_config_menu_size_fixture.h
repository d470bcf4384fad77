// The configuration menu's size entry as the tests drive it.
#pragma once

#include <filesystem>
#include <initializer_list>

#include "tests/importer/test_config_menu_fixture.h"

namespace configtest {

class SizeEntryTest : public ConfigMenuTest {
protected:
    void SetUp() override {
        ConfigMenuTest::SetUp();
        state.settings = SettingsWith(2, 19200, 555, 120);
    }

    // S, then `keys` in the size entry, then Enter on the settings screen.
    void RunEntry(std::initializer_list<int> keys) {
        keys_.AddText("s");
        keys_.Add(keys);
        RunMenu("\r");
    }
};

// The entry runs in the scratch folder as the current folder, where a file
// of its own would land.
class SizeEntryFilesTest : public SizeEntryTest {
protected:
    void SetUp() override {
        SizeEntryTest::SetUp();
        oldDir_ = std::filesystem::current_path();
        std::filesystem::current_path(Folder());
    }
    void TearDown() override {
        std::filesystem::current_path(oldDir_);
        SizeEntryTest::TearDown();
    }
    std::filesystem::path oldDir_;
};

}  // namespace configtest

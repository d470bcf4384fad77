// A fixture for the configuration menu's tests: a console over a screen
// model and the program's records, keys from a script, the screen kept at every key
// read, and a scratch folder that holds the configuration file.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "importer/config_menu.h"
#include "importer/settings.h"
#include "importer/banner.h"
#include "importer/shell.h"
#include "platform/signals.h"
#include "platform/exit_hooks.h"
#include "platform/keyboard.h"
#include "platform/screen_console.h"
#include "platform/screen_model.h"
#include "tests/support/scripted_keys.h"
#include "tests/support/test_support.h"
#include "tests/support/program_ended.h"

namespace configtest {

using namespace pelk;

// Settings as the loader leaves them for the four stored values.
inline Settings SettingsWith(int port, int speed, int size, int typeCode) {
    Settings s;
    s.comPort = static_cast<std::int16_t>(port);
    s.baudRate = speed;
    s.imageSize = size;
    s.typeCode = static_cast<std::int16_t>(typeCode);
    s.fileTypeName = typeCode / 100 == 9 ? "ROM" : "ADF";
    s.romSize = typeCode % 100 == 13 ? 262144 : 524288;
    return s;
}

// A key as a test's name shows it: printable keys as themselves, the others
// by name or code.
inline std::string KeyName(int key) {
    switch (key) {
        case 8: return "<Backspace>";
        case 13: return "<Enter>";
        case 27: return "<Esc>";
        case 32: return "<Space>";
        default: break;
    }
    if (key > 32 && key < 127) return std::string(1, static_cast<char>(key));
    return "<" + std::to_string(key) + ">";
}

inline std::string KeysName(std::string_view keys) {
    std::string name;
    for (const char k : keys) name += KeyName(static_cast<unsigned char>(k));
    return name;
}

// The four stored values, for a test's name.
inline std::string SettingsName(const Settings& s) {
    return std::to_string(s.comPort) + "," + std::to_string(s.baudRate) + "," + std::to_string(s.imageSize) + "," +
           std::to_string(s.typeCode);
}

// Expected screen rows by number (from 1); rows not given are blank.
using Rows = std::map<int, std::string>;

// The rows 3 to 8 of the title banner added to `rows`.
inline Rows WithBanner(Rows rows) {
    for (int i = 0; i < 6; ++i) rows[3 + i] = BannerLines()[i];
    return rows;
}

// The settings screen: its fixed rows and the five that show the settings
// (13, 15, 17, 19 and 21), given as the screen shows them from column 1.
inline Rows SettingsScreen(const std::string& port, const std::string& speed, const std::string& type,
                           const std::string& size, const std::string& saveRow) {
    return WithBanner({
        {11, " PELK is currently Configured as Shown:"},
        {13, port},
        {15, speed},
        {17, type},
        {19, size},
        {21, saveRow},
        {23, " Select a setting from the menu to change it, Press <Enter> to use these"},
        {24, " settings and return to the Main Menu."},
    });
}

inline const std::string kKeepRow = "   <K>eep these Settings and Save them to the Configuration File";
inline const std::string kSavedRow = "    Settings Saved!";

// Checks every row of `shot` against `rows`, character by character (each
// row padded with blanks to 80 columns), and the cursor.
inline void ExpectScreen(const platform::ScreenModel& shot, const Rows& rows, int cursorColumn, int cursorRow) {
    for (int row = 1; row <= platform::kScreenRows; ++row) {
        const auto it = rows.find(row);
        std::string expected = it == rows.end() ? std::string() : it->second;
        ASSERT_LE(expected.size(), 80u) << "row " << row;
        expected.resize(80, ' ');
        EXPECT_EQ(shot.RowText(row), expected) << "row " << row;
    }
    EXPECT_EQ(shot.CursorColumn(), cursorColumn);
    EXPECT_EQ(shot.CursorRow(), cursorRow);
}

class ConfigMenuTest : public ::testing::Test {
protected:
    void SetUp() override {
        testsupport::DropSignalReactions();
        platform::SetProgramEndHandler(testsupport::ThrowProgramEnded);
        state.configFolder = scratch_.path().string();
        keys_.OnRead([this](int) { shots.push_back(screen); });
    }
    void TearDown() override {
        testsupport::EndTestProgram();
        platform::SetProgramEndHandler(nullptr);
    }

    // The serial ports with the devices PELK_COM1 and PELK_COM2 name now, as
    // the program's start-up decides them.
    ComPorts& Ports() {
        ports_ = std::make_unique<ComPorts>();
        return *ports_;
    }

    // Runs the configuration menu on keys as typed ('\r' is Enter, '\b'
    // Backspace); every key must be read and the menu must return.
    void RunMenu(std::string_view typed) {
        keys_.AddText(typed);
        ConfigMenu(console, Ports(), state);
        EXPECT_EQ(keys_.CodesLeft(), 0u) << "keys left unread after the menu returned";
    }

    // The screen as it stood when key `index` (from 0) was read.
    const platform::ScreenModel& Shot(std::size_t index) const {
        if (index >= shots.size()) {
            ADD_FAILURE() << "no key read " << index << " (only " << shots.size() << ")";
            return screen;
        }
        return shots[index];
    }

    std::filesystem::path Folder() const { return scratch_.path(); }

    testsupport::ScratchDir scratch_;
    PelkState state;
    testsupport::ScriptedKeys keys_;
    platform::ScreenModel screen;
    platform::ScreenConsole console{screen, keys_};
    std::unique_ptr<ComPorts> ports_;
    std::vector<platform::ScreenModel> shots;
};

}  // namespace configtest

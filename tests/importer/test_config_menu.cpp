// The configuration menu's settings screen: what it shows for each type code,
// its keys, the save with K and its notice, and what a change without K
// amounts to.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <initializer_list>
#include <ostream>
#include <random>
#include <string>
#include <vector>

#include "importer/transfer.h"
#include "importer/transfer_progress.h"
#include "tests/importer/test_config_menu_fixture.h"
#include "tests/support/program_ended.h"

using namespace pelk;

namespace configtest {
namespace {

using platform::ScreenModel;
using platform::TextAttribute;

std::vector<std::string> FolderNames(const std::filesystem::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// ---- The settings screen ----------------------------------------------------

struct ScreenCase {
    Settings before;
    std::string port, speed, type, size;
};

void PrintTo(const ScreenCase& c, std::ostream* os) { *os << "settings " << SettingsName(c.before); }

class SettingsScreenTest : public ConfigMenuTest, public ::testing::WithParamInterface<ScreenCase> {};

TEST_P(SettingsScreenTest, ShowsTheSettingsPositionByPosition) {
    const ScreenCase& c = GetParam();
    state.settings = c.before;
    RunMenu("\r");
    ExpectScreen(Shot(0), SettingsScreen(c.port, c.speed, c.type, c.size, kKeepRow), 1, 25);
    // Enter leaves at once and changes nothing; no file is written.
    EXPECT_EQ(state.settings, c.before);
    EXPECT_EQ(state.actionStatus, pelk::ActionStatus::OK);
    EXPECT_TRUE(FolderNames(Folder()).empty());
}

INSTANTIATE_TEST_SUITE_P(
    TypeCodes, SettingsScreenTest,
    ::testing::Values(
        ScreenCase{SettingsWith(1, 300, 4321, 113), "   <C>om Port: 1", "   <B>aud Rate: 300",
                   "   <T>ype of incoming File: ADF", "   <S>ize of ADF File: 4321 byte(s)"},
        ScreenCase{SettingsWith(2, 19200, 901120, 120), "   <C>om Port: 2", "   <B>aud Rate: 19200",
                   "   <T>ype of incoming File: ADF", "   <S>ize of ADF File: 901120 byte(s)"},
        ScreenCase{SettingsWith(2, 38400, 4321, 913), "   <C>om Port: 2", "   <B>aud Rate: 38400",
                   "   <T>ype of incoming File: ROM (256K - Kickstart Version 1.3 or below)",
                   "   <S>ize/Type of ROM File: 262144 bytes"},
        ScreenCase{SettingsWith(1, 9600, 999999999, 920), "   <C>om Port: 1", "   <B>aud Rate: 9600",
                   "   <T>ype of incoming File: ROM (512K - Kickstart Version 2.04 or higher)",
                   "   <S>ize/Type of ROM File: 524288 bytes"},
        // A port the loader lets through, though the menu offers only 1 and 2.
        ScreenCase{SettingsWith(-3, 2400, 1, 120), "   <C>om Port: -3", "   <B>aud Rate: 2400",
                   "   <T>ype of incoming File: ADF", "   <S>ize of ADF File: 1 byte(s)"}));

// ---- Keys of the settings screen ------------------------------------------------

constexpr const char* kPortTitle = " Below is a list of available COM Ports, select a Port:";
constexpr const char* kSpeedTitle = " Below is a list of Supported Baud rates, Select a Baud rate:";
constexpr const char* kTypeTitle = " Below is a list of the two types of file that you can transfer, Select a file";
constexpr const char* kRomTitle = " Below is a list of the two ROM Types and their sizes, Select a ROM Type/Size:";
constexpr const char* kSizeTitle = " Please Enter the size of the ADF File in bytes, 901120 bytes";
constexpr const char* kSettingsTitle = " PELK is currently Configured as Shown:";

struct KeyCase {
    int typeCode;
    int key;
    const char* screenAfter;  // row 11 of the screen the key leads to
};

void PrintTo(const KeyCase& c, std::ostream* os) {
    *os << "type code " << c.typeCode << ", key " << KeyName(c.key);
}

class SettingsKeyTest : public ConfigMenuTest, public ::testing::WithParamInterface<KeyCase> {};

TEST_P(SettingsKeyTest, OpensItsScreen) {
    const KeyCase& c = GetParam();
    state.settings = SettingsWith(1, 2400, 4321, c.typeCode);
    const Settings before = state.settings;
    const bool opensScreen = std::string(c.screenAfter) != kSettingsTitle;
    keys_.Add({c.key});
    // A sub-screen is left with a choice that changes nothing here: the
    // port list's 1, the speed list's 3, the file type it has, the ROM type
    // it has, and the size 4321 typed again.
    const std::string typeDigit = c.typeCode / 100 == 9 ? "2" : "1";
    const std::string romDigit = c.typeCode % 100 == 13 ? "1" : "2";
    const std::string title = c.screenAfter;
    if (title == kPortTitle) keys_.AddText("1");
    if (title == kSpeedTitle) keys_.AddText("3");
    if (title == kTypeTitle) keys_.AddText(typeDigit);
    if (title == kRomTitle) keys_.AddText(romDigit);
    if (title == kSizeTitle) keys_.AddText("4321\r");
    RunMenu("\r");

    EXPECT_EQ(Shot(1).RowTextTrimmed(11), c.screenAfter);
    EXPECT_EQ(state.settings, before);
    if (!opensScreen) {
        // Only a redraw: the same screen, drawn again.
        EXPECT_NE(Shot(1).Generation(), Shot(0).Generation());
        for (int row = 1; row <= 25; ++row) EXPECT_EQ(Shot(1).RowText(row), Shot(0).RowText(row)) << "row " << row;
        EXPECT_EQ(keys_.ReadsDone(), 2);
    }
}

std::vector<KeyCase> KeyCases() {
    std::vector<KeyCase> cases;
    for (const int key : {'c', 'C'}) cases.push_back({120, key, kPortTitle});
    for (const int key : {'b', 'B'}) cases.push_back({913, key, kSpeedTitle});
    for (const int key : {'t', 'T'}) cases.push_back({113, key, kTypeTitle});
    for (const int key : {'s', 'S'}) {
        cases.push_back({120, key, kSizeTitle});
        cases.push_back({113, key, kSizeTitle});
        cases.push_back({913, key, kRomTitle});
        cases.push_back({920, key, kRomTitle});
    }
    // R, which the screen does not offer, goes to the ROM type list only
    // while the file type is ROM.
    for (const int key : {'r', 'R'}) {
        cases.push_back({913, key, kRomTitle});
        cases.push_back({920, key, kRomTitle});
        cases.push_back({113, key, kSettingsTitle});
        cases.push_back({120, key, kSettingsTitle});
    }
    // Keys that only redraw the settings screen.
    for (const int key : std::initializer_list<int>{'x', 'E', '1', ' ', 27, 8, 3, 0, 0xE4}) cases.push_back({120, key, kSettingsTitle});
    return cases;
}

INSTANTIATE_TEST_SUITE_P(Keys, SettingsKeyTest, ::testing::ValuesIn(KeyCases()));

TEST_F(ConfigMenuTest, RWithAdfLeavesTypeCodeAndFileTypeInStep) {
    state.settings = SettingsWith(2, 19200, 901120, 120);
    // R, then 1 (which the ROM type list would take), then Enter.
    RunMenu("r1\r");
    EXPECT_EQ(state.settings, SettingsWith(2, 19200, 901120, 120));
    EXPECT_EQ(Shot(2).RowTextTrimmed(17), "   <T>ype of incoming File: ADF");
}

// ---- T, 2, T, 1 ---------------------------------------------------------------------

TEST_F(ConfigMenuTest, FileTypeRoundTripKeepsRomGenerationAndImageSize) {
    state.settings = SettingsWith(1, 19200, 4321, 113);
    RunMenu("t2t1\r");
    // After T 2: a 256K ROM.
    ExpectScreen(Shot(2),
                 SettingsScreen("   <C>om Port: 1", "   <B>aud Rate: 19200",
                                "   <T>ype of incoming File: ROM (256K - Kickstart Version 1.3 or below)",
                                "   <S>ize/Type of ROM File: 262144 bytes", kKeepRow),
                 1, 25);
    // After T 1: an ADF of the size it had before.
    ExpectScreen(Shot(4),
                 SettingsScreen("   <C>om Port: 1", "   <B>aud Rate: 19200", "   <T>ype of incoming File: ADF",
                                "   <S>ize of ADF File: 4321 byte(s)", kKeepRow),
                 1, 25);
    EXPECT_EQ(state.settings, SettingsWith(1, 19200, 4321, 113));
}

// ---- K --------------------------------------------------------------------------------

TEST_F(ConfigMenuTest, KSavesTheFourValuesAndShowsTheBlinkingNotice) {
    // Yellow on blue, so that the colours the notice leaves behind show.
    console.SetColour(14, 1, false);
    state.settings = SettingsWith(1, 38400, 4321, 913);
    RunMenu("k\r");

    EXPECT_EQ(testsupport::ReadFile(Folder() / "PELK.CFG"), "1\r\n38400\r\n4321\r\n913");
    EXPECT_EQ(state.actionStatus, pelk::ActionStatus::Just_Saved);
    const ScreenModel& saved = Shot(1);
    ExpectScreen(saved,
                 SettingsScreen("   <C>om Port: 1", "   <B>aud Rate: 38400",
                                "   <T>ype of incoming File: ROM (256K - Kickstart Version 1.3 or below)",
                                "   <S>ize/Type of ROM File: 262144 bytes", kSavedRow),
                 1, 25);
    const TextAttribute before{14, 1, false};
    const TextAttribute blinking{7, 1, true};
    const TextAttribute after{7, 1, false};
    EXPECT_EQ(saved.At(4, 13).attribute, before);
    EXPECT_EQ(saved.At(4, 19).attribute, before);
    EXPECT_EQ(saved.At(3, 21).attribute, before);
    for (int column = 4; column <= 19; ++column) EXPECT_EQ(saved.At(column, 21).attribute, blinking) << column;
    for (int column = 2; column <= 72; ++column) EXPECT_EQ(saved.At(column, 23).attribute, after) << column;
    for (int column = 1; column <= 38; ++column) EXPECT_EQ(saved.At(column, 24).attribute, after) << column;
    // Light grey without blink stays the colour of what follows.
    EXPECT_EQ(screen.Attribute(), after);
}

TEST_F(ConfigMenuTest, SavedFileIsWhatTheLoaderReadsBack) {
    state.settings = SettingsWith(-2, 300, 999999999, 120);
    RunMenu("K\r");
    EXPECT_EQ(testsupport::ReadFile(Folder() / "PELK.CFG"), "-2\r\n300\r\n999999999\r\n120");
    const ConfigReading reading = ReadConfigFile(console, (Folder() / "PELK.CFG").string());
    EXPECT_EQ(reading.verdict, ConfigVerdict::Valid);
    EXPECT_EQ(reading.settings, state.settings);
}

TEST_F(ConfigMenuTest, KReplacesTheConfigurationFile) {
    testsupport::WriteFile(Folder() / "PELK.CFG", "1\r\n300\r\n100\r\n913\r\nmore text behind\r\n");
    state.settings = SettingsWith(2, 19200, 901120, 120);
    RunMenu("k\r");
    EXPECT_EQ(testsupport::ReadFile(Folder() / "PELK.CFG"), kDefaultConfigFile);
}

struct ChangeCase {
    int typeCode;
    const char* change;  // keys that make an accepted change
};

void PrintTo(const ChangeCase& c, std::ostream* os) {
    *os << "type code " << c.typeCode << ", keys " << KeysName(c.change);
}

class SavedNoticeTest : public ConfigMenuTest, public ::testing::WithParamInterface<ChangeCase> {};

TEST_P(SavedNoticeTest, NextAcceptedChangeBringsTheKEntryBack) {
    state.settings = SettingsWith(1, 2400, 4321, GetParam().typeCode);
    // K, a key the screen ignores, then the change.
    keys_.AddText("kx");
    keys_.AddText(GetParam().change);
    RunMenu("\r");
    EXPECT_EQ(Shot(1).RowText(21).substr(0, 19), kSavedRow);
    EXPECT_EQ(Shot(2).RowText(21).substr(0, 19), kSavedRow) << "an ignored key keeps the notice";
    const ScreenModel& last = shots.back();
    EXPECT_EQ(last.RowTextTrimmed(21), kKeepRow);
    EXPECT_EQ(last.At(4, 21).attribute, TextAttribute{});
    EXPECT_EQ(state.actionStatus, pelk::ActionStatus::OK);
}

INSTANTIATE_TEST_SUITE_P(Changes, SavedNoticeTest,
                         ::testing::Values(ChangeCase{120, "c2"}, ChangeCase{120, "c\r"}, ChangeCase{120, "b3"},
                                           ChangeCase{120, "t1"}, ChangeCase{120, "s\r"},
                                           ChangeCase{120, "s4321\r"}, ChangeCase{913, "s1"},
                                           ChangeCase{913, "r\r"}, ChangeCase{913, "t2"},
                                           // A refused digit first: the list is drawn again.
                                           ChangeCase{120, "c3c1"}));

TEST_F(ConfigMenuTest, LeavingAndEnteringAgainShowsTheKEntry) {
    // Through the main menu: C, K, Enter, then C again.
    keys_.AddText("ck\rc\r");
    MainMenuPass(console, Ports(), state);
    EXPECT_EQ(state.actionStatus, pelk::ActionStatus::Just_Saved);
    MainMenuPass(console, Ports(), state);
    ASSERT_EQ(shots.size(), 5u);
    EXPECT_EQ(Shot(2).RowText(21).substr(0, 19), kSavedRow);
    EXPECT_EQ(Shot(3).RowTextTrimmed(11), " Please select from the menu:");
    EXPECT_EQ(Shot(4).RowTextTrimmed(21), kKeepRow);
    EXPECT_EQ(keys_.CodesLeft(), 0u);
}

TEST_F(ConfigMenuTest, ConfigurationFileThatCannotBeWrittenStopsTheProgram) {
    // A folder in the configuration file's place: creating it is refused
    // (access denied), whoever runs the test.
    std::filesystem::create_directory(Folder() / "PELK.CFG");
    state.settings = SettingsWith(1, 38400, 4321, 913);
    keys_.AddText("k\r");
    try {
        ConfigMenu(console, Ports(), state);
        FAIL() << "the menu went on after a failed save";
    } catch (const testsupport::ProgramEnded& ended) {
        EXPECT_EQ(ended.exitCode, 5);
    }
    EXPECT_EQ(keys_.ReadsDone(), 1);
    EXPECT_TRUE(std::filesystem::is_directory(Folder() / "PELK.CFG"));
}

// ---- A change without K -----------------------------------------------------------

TEST_F(ConfigMenuTest, ChangeWithoutKLastsOnlyForTheRun) {
    testsupport::WriteFile(Folder() / "PELK.CFG", std::string(kDefaultConfigFile));
    LoadSettings(console, state);
    ASSERT_EQ(state.settings, SettingsWith(2, 19200, 901120, 120));

    RunMenu("c1b7s100\r\r");
    EXPECT_EQ(state.settings, SettingsWith(1, 38400, 100, 120));
    // The next transfer takes its byte count and line speed from here.
    EXPECT_EQ(ExpectedSizeFor(state.settings.typeCode, state.settings.imageSize), 100);
    EXPECT_EQ(SpeedIndexFor(state.settings.baudRate), 9);
    RunMenu("t2s1\r");
    EXPECT_EQ(ExpectedSizeFor(state.settings.typeCode, state.settings.imageSize), 262144);
    EXPECT_EQ(testsupport::ReadFile(Folder() / "PELK.CFG"), kDefaultConfigFile);

    // The next start reads the file again.
    LoadSettings(console, state);
    EXPECT_EQ(state.settings, SettingsWith(2, 19200, 901120, 120));
}

// ---- Any keys at all -----------------------------------------------------------------

// Whatever keys come, the settings stay a combination the loader accepts,
// the type code agrees with the file type and the ROM size, and a saved file
// holds exactly what is in memory at the save.
TEST_F(ConfigMenuTest, RandomKeysKeepTheSettingsConsistent) {
    const std::string alphabet = "cCbBtTsSrRkKx0123456789\r\r\b\x1b";
    std::mt19937 random(20261212);
    for (int run = 0; run < 300; ++run) {
        SCOPED_TRACE("run " + std::to_string(run));
        std::filesystem::remove(Folder() / "PELK.CFG");
        state.settings = Settings{};
        state.actionStatus = pelk::ActionStatus::OK;
        testsupport::ScriptedKeys keys;
        std::string typed;
        for (int i = 0; i < 40; ++i) {
            const int key = random() % 8 == 0 ? 0 : static_cast<unsigned char>(alphabet[random() % alphabet.size()]);
            typed += KeyName(key);
            keys.Add({key});
        }
        // While the notice stands, the file holds what memory holds.
        keys.OnRead([&](int) {
            if (state.actionStatus == pelk::ActionStatus::Just_Saved && std::filesystem::exists(Folder() / "PELK.CFG")) {
                EXPECT_EQ(testsupport::ReadFile(Folder() / "PELK.CFG"), ConfigFileText(state.settings)) << typed;
            }
        });
        platform::ScreenConsole keyed(screen, keys);
        try {
            ConfigMenu(keyed, Ports(), state);
        } catch (const testsupport::KeysExhausted&) {
        }
        const Settings& s = state.settings;
        EXPECT_TRUE(s.comPort == 1 || s.comPort == 2) << typed;
        EXPECT_TRUE(s.typeCode == 113 || s.typeCode == 120 || s.typeCode == 913 || s.typeCode == 920) << typed;
        EXPECT_EQ(s.fileTypeName, s.typeCode / 100 == 9 ? "ROM" : "ADF") << typed;
        EXPECT_EQ(s.romSize, s.typeCode % 100 == 13 ? 262144 : 524288) << typed;
        EXPECT_GE(s.imageSize, 1) << typed;
        EXPECT_LE(s.imageSize, 999999999) << typed;
        if (std::filesystem::exists(Folder() / "PELK.CFG")) {
            EXPECT_EQ(ReadConfigFile(console, (Folder() / "PELK.CFG").string()).verdict, ConfigVerdict::Valid)
                << typed;
        }
    }
}

}  // namespace
}  // namespace configtest

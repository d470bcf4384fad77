// PELK.CFG on Windows, where names ignore letter case and an open file
// cannot simply be written over: a save still replaces the file in one
// step, and replacing a file of another spelling loses nothing.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "importer/settings.h"
#include "platform/dos_file.h"
#include "tests/importer/settings_files.h"
#include "tests/importer/support_pelk.h"

using namespace pelk;
namespace fs = std::filesystem;
using testsupport::ReadFile;
using testsupport::WriteFile;

namespace {

using pelktest::kDefaults;
using pelktest::Make;
using SettingsOnWindows = PelkScreenTest;

// The names in the scratch folder.
std::vector<std::string> Entries(const fs::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename().string());
    return names;
}

// The new default file takes the place of the invalid one, whose other
// spelling names the same file here: nothing is deleted after it.
TEST_F(SettingsOnWindows, AnInvalidFileUnderAnotherSpellingIsReplacedNotLost) {
    WriteFile(dir / "Pelk.cfg", "0\r\n");
    keys.Add({13});
    EXPECT_EQ(ExitCodeOf([&] { LoadSettings(console, state); }), -1);
    EXPECT_EQ(state.settings, Make(2, 19200, 901120, 120));
    const std::vector<std::string> names = Entries(dir.path());
    ASSERT_EQ(names.size(), 1u);
    EXPECT_EQ(ReadFile(dir / names.front()), kDefaults);
    // Loaded again: the file is valid, nothing is written.
    keys.Add({13});
    LoadSettings(console, state);
    EXPECT_EQ(keys.ReadsDone(), 1) << "no second default-settings screen";
}

// A reader that has PELK.CFG open reads the old bytes whole; the save
// still replaces the file (it is moved aside until the reader closes it).
TEST_F(SettingsOnWindows, ASaveReplacesTheFileThatAReaderHolds) {
    WriteFile(dir / "PELK.CFG", kDefaults);
    platform::DosFile reader;
    ASSERT_EQ(reader.OpenHost((dir / "PELK.CFG").string()), 0);
    state.settings = Make(1, 4800, 1234567, 913);
    EXPECT_EQ(ExitCodeOf([&] { SaveSettings(console, state); }), -1);
    EXPECT_EQ(ReadFile(dir / "PELK.CFG"), "1\r\n4800\r\n1234567\r\n913");
    EXPECT_EQ(reader.Read(100), kDefaults);
    reader.Close();
    EXPECT_EQ(Entries(dir.path()), std::vector<std::string>{"PELK.CFG"});
}

}  // namespace

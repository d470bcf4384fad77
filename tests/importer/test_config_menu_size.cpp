// The configuration menu's size entry: the digits typed, Backspace, the keys
// it ignores or starts again on, and that it touches no file.
#include <gtest/gtest.h>

#include <filesystem>
#include <initializer_list>
#include <ostream>
#include <string>
#include <tuple>
#include <vector>

#include "importer/config_size_entry.h"
#include "tests/importer/test_config_menu_fixture.h"

using namespace pelk;

namespace configtest {
namespace {

// The prompt " Size in byte(s): " is 18 characters including its trailing blank, so typing starts
// at column 19. Row 14 is the only row that changes while typing.
const Rows kSizeScreen = WithBanner({
    {11, " Please Enter the size of the ADF File in bytes, 901120 bytes"},
    {12, " is the normal size for an 80 Cylinder 880K Amiga disk."},
    {14, " Size in byte(s): "},
});

// The size entry's screen with `digits` behind the prompt.
Rows SizeScreenWith(const std::string& digits) {
    Rows rows = kSizeScreen;
    // Digits are appended directly after the prompt's trailing blank.
    rows[14] += digits;
    return rows;
}

class SizeEntryTest : public ConfigMenuTest {
protected:
    void SetUp() override {
        ConfigMenuTest::SetUp();
        // Type 120 is an ADF, so S opens the size entry. The size 555 matches no expected result,
        // so a size left unchanged would fail the checks.
        state.settings = SettingsWith(2, 19200, 555, 120);
    }

    // S, then `keys` in the size entry, then Enter on the settings screen.
    void RunEntry(std::initializer_list<int> keys) {
        keys_.AddText("s");
        keys_.Add(keys);
        RunMenu("\r");
    }
};

TEST_F(SizeEntryTest, DrawsThePromptAndWaitsBehindIt) {
    // Enter alone finishes the entry, so the menu returns after only the S, this Enter and the
    // final Enter.
    RunEntry({'\r'});
    // Read 0 is S on the settings screen. Read 1 is the empty entry with the cursor just after the
    // prompt.
    ExpectScreen(Shot(1), kSizeScreen, 19, 14);
}

// ---- What the keys amount to -----------------------------------------------------------

struct SizeCase {
    const char* name;
    std::vector<int> keys;  // in the size entry, up to its last Enter
    std::int32_t size;
};

void PrintTo(const SizeCase& c, std::ostream* os) { *os << c.name; }

class SizeCaseTest : public SizeEntryTest, public ::testing::WithParamInterface<SizeCase> {};

TEST_P(SizeCaseTest, SetsTheSize) {
    const SizeCase& c = GetParam();
    // Just_Saved is set first, so the checks show that an entered size resets the status to OK.
    state.actionStatus = pelk::ActionStatus::Just_Saved;
    keys_.AddText("s");
    for (const int key : c.keys) keys_.Add({key});
    RunMenu("\r");
    EXPECT_EQ(state.settings.imageSize, c.size);
    EXPECT_EQ(state.actionStatus, pelk::ActionStatus::OK);
    // The entry changes only the size: the type code and its name stay as set in SetUp.
    EXPECT_EQ(state.settings.typeCode, 120);
    EXPECT_EQ(state.settings.fileTypeName, "ADF");
    // This is the settings screen's size row at the final Enter, showing the number taken.
    EXPECT_EQ(shots.back().RowTextTrimmed(19), "   <S>ize of ADF File: " + std::to_string(c.size) + " byte(s)");
}

// These codes match what KeyName prints as <Backspace> and <Enter>.
constexpr int kBs = 8;
constexpr int kEnter = 13;

// Traces: in "Backspace after the ignored tenth", 1234567890 keeps 123456789, and Backspace then
// takes the 9, leaving 12345678. In "nine nines", ten nines keep 999999999. In "0 first, then
// Enter", the restart leaves the entry empty, so Enter gives the default 901120.
INSTANTIATE_TEST_SUITE_P(
    Keys, SizeCaseTest,
    ::testing::Values(
        SizeCase{"Enter alone is 901120", {kEnter}, 901120},
        SizeCase{"ten digits keep nine", {'1', '2', '3', '4', '5', '6', '7', '8', '9', '0', kEnter}, 123456789},
        SizeCase{"nine nines", {'9', '9', '9', '9', '9', '9', '9', '9', '9', '9', kEnter}, 999999999},
        SizeCase{"one hundred", {'1', '0', '0', kEnter}, 100},
        SizeCase{"a single digit", {'1', kEnter}, 1},
        SizeCase{"0 first starts again", {'0', '7', kEnter}, 7},
        SizeCase{"0 first, then Enter is the default", {'0', kEnter}, 901120},
        SizeCase{"a letter first starts again", {'x', '4', '2', kEnter}, 42},
        SizeCase{"Backspace first starts again", {kBs, '4', '2', kEnter}, 42},
        SizeCase{"a cursor key first starts again", {0, 75, '4', '2', kEnter}, 42},
        SizeCase{"a letter later is ignored", {'4', 'x', 'K', ' ', 27, '2', kEnter}, 42},
        SizeCase{"a cursor key later is ignored", {'4', 0, 83, '2', kEnter}, 42},
        SizeCase{"Backspace takes the last digit", {'1', '2', kBs, '3', kEnter}, 13},
        SizeCase{"Backspace to one digit", {'1', '2', '3', kBs, kBs, kEnter}, 1},
        SizeCase{"Backspace after the ninth", {'1', '2', '3', '4', '5', '6', '7', '8', '9', kBs, '7', kEnter},
                 123456787},
        SizeCase{"Backspace after the ignored tenth",
                 {'1', '2', '3', '4', '5', '6', '7', '8', '9', '0', kBs, kEnter},
                 12345678},
        SizeCase{"Backspace on the only digit starts again", {'5', kBs, kEnter}, 901120},
        SizeCase{"Backspace on the only digit, then digits", {'5', kBs, '0', '6', '1', kEnter}, 61}));

// ---- The screen while typing -------------------------------------------------------

TEST_F(SizeEntryTest, DigitsStandFromColumn19AndTheTenthIsIgnored) {
    RunEntry({'1', '2', '3', '4', '5', '6', '7', '8', '9', '0', kEnter});
    // Read 1 is the empty entry; read 1 + k follows the k-th digit.
    for (int k = 1; k <= 9; ++k) {
        SCOPED_TRACE("after digit " + std::to_string(k));
        ExpectScreen(Shot(1 + k), SizeScreenWith(std::string("123456789").substr(0, k)), 19 + k, 14);
    }
    // The tenth digit changed nothing on the screen.
    EXPECT_EQ(Shot(11).Generation(), Shot(10).Generation());
    // Column 28 is 19 + 9, one past the ninth digit.
    ExpectScreen(Shot(11), SizeScreenWith("123456789"), 28, 14);
}

TEST_F(SizeEntryTest, LetterAfterTheFirstDigitLeavesTheScreenAlone) {
    RunEntry({'4', 'x', 'Q', 27, '2', kEnter});
    // Reads 3 to 5 follow 'x', 'Q' and Esc. Their generation equals that of read 2, which came
    // right after the '4', so the three keys drew nothing.
    for (int read = 3; read <= 5; ++read) EXPECT_EQ(Shot(read).Generation(), Shot(2).Generation()) << read;
    ExpectScreen(Shot(5), SizeScreenWith("4"), 20, 14);
}

// Backspace blanks the last digit's column and leaves the cursor there.
TEST_F(SizeEntryTest, BackspaceBlanksTheLastDigit) {
    const struct {
        const char* what;
        std::vector<int> keys;
        // The screen at key reads: the digits shown and the cursor column.
        std::vector<std::tuple<std::size_t, std::string, int>> shots;
        int size;
    } cases[] = {
        {"after the ninth", {'1', '2', '3', '4', '5', '6', '7', '8', '9', kBs, '7', kEnter},
         {{11, "12345678", 27}, {12, "123456787", 28}}, 123456787},
        {"in the middle", {'9', '8', '7', kBs, kBs, '1', kEnter}, {{5, "98", 21}, {6, "9", 20}, {7, "91", 21}}, 91},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Every case runs the menu again on the same fixture, so the old shots are dropped and
        // read numbers start from 0 again.
        shots.clear();
        keys_.AddText("s");
        for (const int key : c.keys) keys_.Add({key});
        RunMenu("\r");
        for (const auto& [read, digits, column] : c.shots) {
            SCOPED_TRACE("key read " + std::to_string(read));
            ExpectScreen(Shot(read), SizeScreenWith(digits), column, 14);
            // The cell under the cursor must be blank, whether it is the column just cleared or
            // the one just past the last digit.
            EXPECT_EQ(Shot(read).At(column, 14).code, ' ');
        }
        EXPECT_EQ(state.settings.imageSize, c.size);
    }
}

struct RestartCase {
    const char* name;
    std::vector<int> keys;  // ending in the key that starts the entry again
};

void PrintTo(const RestartCase& c, std::ostream* os) { *os << c.name; }

class SizeRestartTest : public SizeEntryTest, public ::testing::WithParamInterface<RestartCase> {};

TEST_P(SizeRestartTest, StartsAgainWithACleanScreen) {
    const RestartCase& c = GetParam();
    keys_.AddText("s");
    for (const int key : c.keys) keys_.Add({key});
    keys_.Add({'3', kEnter});
    RunMenu("\r");
    // Read 0 is S and reads 1 to n are the listed keys, so read n + 1 is the '3', read with the
    // screen as the last listed key left it. For example, {'8', kBs} gives read 3.
    const std::size_t again = c.keys.size() + 1;  // the read after the last key
    // A new generation against the read before shows that the screen was redrawn, not only left
    // looking the same.
    EXPECT_NE(Shot(again).Generation(), Shot(again - 1).Generation()) << "not drawn again";
    ExpectScreen(Shot(again), kSizeScreen, 19, 14);
    // The '3' typed after the restart is taken, so the entry carries on normally after starting
    // again.
    EXPECT_EQ(state.settings.imageSize, 3);
}

INSTANTIATE_TEST_SUITE_P(Keys, SizeRestartTest,
                         ::testing::Values(RestartCase{"0 first", {'0'}}, RestartCase{"a letter first", {'a'}},
                                           RestartCase{"Esc first", {27}},
                                           RestartCase{"Backspace on the only digit", {'8', kBs}},
                                           RestartCase{"Backspace back to nothing", {'8', '1', kBs, kBs}}));

// ---- No file ------------------------------------------------------------------------------

// The entry runs in the scratch folder as the current folder, where a file
// of its own would land.
class SizeEntryFilesTest : public SizeEntryTest {
protected:
    void SetUp() override {
        SizeEntryTest::SetUp();
        oldDir_ = std::filesystem::current_path();
        // The current folder is process-wide, so it is saved first and restored in TearDown, and
        // no other test runs in the scratch folder.
        std::filesystem::current_path(Folder());
    }
    void TearDown() override {
        std::filesystem::current_path(oldDir_);
        SizeEntryTest::TearDown();
    }
    std::filesystem::path oldDir_;
};

TEST_F(SizeEntryFilesTest, LeavesAFileNamedTempDatUntouched) {
    const std::filesystem::path temp = Folder() / "~TEMP.DAT";
    testsupport::WriteFile(temp, "the user's own file\r\n");
    // The write time is checked as well as the content, so a rewrite with the same bytes would
    // also be seen.
    const auto written = std::filesystem::last_write_time(temp);
    // Trace: 1, 2, Backspace leaves 1, then 3 and 4 give 134.
    RunEntry({'1', '2', kBs, '3', '4', kEnter});
    EXPECT_EQ(state.settings.imageSize, 134);
    EXPECT_EQ(testsupport::ReadFile(temp), "the user's own file\r\n");
    EXPECT_EQ(std::filesystem::last_write_time(temp), written);
    std::vector<std::string> names;
    // Listing the whole folder also shows that no PELK.CFG or other new file appeared.
    for (const auto& entry : std::filesystem::directory_iterator(Folder())) names.push_back(entry.path().filename().string());
    EXPECT_EQ(names, std::vector<std::string>{"~TEMP.DAT"});
}

TEST_F(SizeEntryFilesTest, WorksWhereNoFileCanBeCreated) {
    // A current folder that no longer exists: nothing can be created in it.
    const std::filesystem::path gone = Folder() / "gone";
    std::filesystem::create_directory(gone);
    std::filesystem::current_path(gone);
    // The folder is removed while it is still the current one, so relative file creation fails.
    // TearDown then returns to oldDir_, which still exists.
    std::filesystem::remove(gone);
    RunEntry({'6', '5', '5', '3', '6', kEnter});
    EXPECT_EQ(state.settings.imageSize, 65536);
}

}  // namespace
}  // namespace configtest

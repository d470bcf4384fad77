// The configuration menu's four lists: their screens, their digits, Enter as
// each list's default, and the keys that only draw a list again.
#include <gtest/gtest.h>

#include <filesystem>
#include <ostream>
#include <string>

#include "tests/importer/test_config_menu_fixture.h"

using namespace pelk;

namespace configtest {
namespace {

// ---- The screens ----------------------------------------------------------------------

struct ListScreenCase {
    const char* name;
    Settings before;
    const char* open;  // the settings screen's key for the list
    Rows rows;         // the list's own rows
};

// gtest finds this PrintTo by argument-dependent lookup and prints the case's name in test output
// and failure messages, instead of the struct's raw bytes.
void PrintTo(const ListScreenCase& c, std::ostream* os) { *os << c.name; }

// The port list shows the devices the ports stand for: COM1 one that is
// there (the null device), COM2 one that is not.
class ListScreenTest : public ConfigMenuTest, public ::testing::WithParamInterface<ListScreenCase> {
protected:
    // The base SetUp runs first. The environment is set before any RunMenu call, and Ports()
    // builds a new ComPorts inside each RunMenu, so the list sees these two device names.
    void SetUp() override {
        ConfigMenuTest::SetUp();
        // COM1 names a device that exists and COM2 one that does not, so one case covers both the
        // plain row and the row marked "(not present)".
        testsupport::SetEnvironment("PELK_COM1", testsupport::PresentDevice());
        testsupport::SetEnvironment("PELK_COM2", "/dev/koa-no-tty");
    }
    // The variables are unset before the base TearDown, the reverse of the order in SetUp, so they
    // do not reach later tests in the same process.
    void TearDown() override {
        testsupport::UnsetEnvironment("PELK_COM1");
        testsupport::UnsetEnvironment("PELK_COM2");
        ConfigMenuTest::TearDown();
    }
};

// Reads: read 0 is the open key on the settings screen and read 1 is the first key read on the
// list. The first Enter takes the list's default and the second leaves the settings screen, so
// every queued key is read and the menu returns.
TEST_P(ListScreenTest, DrawsTheListPositionByPosition) {
    const ListScreenCase& c = GetParam();
    state.settings = c.before;
    // The open key is queued before RunMenu adds its text, so it is the first key read.
    keys_.AddText(c.open);
    RunMenu("\r\r");
    // Shot(1) is the list as it stands while it waits for a choice. The cursor sits at column 1 of
    // row 25, below every row the list draws.
    ExpectScreen(Shot(1), WithBanner(c.rows), 1, 25);
}

// Lowercase and uppercase open keys are both covered. The two port cases differ only in speed,
// which shows that each port row prints the current baud rate, for example "Baud rate: 38400".
INSTANTIATE_TEST_SUITE_P(
    Lists, ListScreenTest,
    ::testing::Values(
        ListScreenCase{"port list",
                       SettingsWith(1, 9600, 901120, 120),
                       "c",
                       {{11, " Below is a list of available COM Ports, select a Port:"},
                        {13, std::string(" <1> Port No: 1 COM: 1 IRQ: 4 Baud rate: 9600  ") + testsupport::PresentDevice()},
                        {14, " <2> Port No: 2 COM: 2 IRQ: 3 Baud rate: 9600  /dev/koa-no-tty (not present)"}}},
        ListScreenCase{"port list at 38400",
                       SettingsWith(2, 38400, 901120, 913),
                       "C",
                       {{11, " Below is a list of available COM Ports, select a Port:"},
                        {13, std::string(" <1> Port No: 1 COM: 1 IRQ: 4 Baud rate: 38400  ") + testsupport::PresentDevice()},
                        {14, " <2> Port No: 2 COM: 2 IRQ: 3 Baud rate: 38400  /dev/koa-no-tty (not present)"}}},
        ListScreenCase{"speed list",
                       SettingsWith(2, 300, 901120, 120),
                       "b",
                       {{11, " Below is a list of Supported Baud rates, Select a Baud rate:"},
                        {13, " <1> 300"},
                        {14, " <2> 1200"},
                        {15, " <3> 2400"},
                        {16, " <4> 4800"},
                        {17, " <5> 9600"},
                        {18, " <6> 19200"},
                        {19, " <7> 38400"},
                        {20, " <8> 57600"},
                        {21, " <9> 115200"}}},
        ListScreenCase{"file type list",
                       SettingsWith(2, 19200, 901120, 913),
                       "t",
                       {{11, " Below is a list of the two types of file that you can transfer, Select a file"},
                        {12, " type:"},
                        {14, " <1> ADF - Amiga Disk File"},
                        {15, " <2> ROM - Amiga Kickstart ROM"}}},
        ListScreenCase{"ROM type list",
                       SettingsWith(2, 19200, 901120, 913),
                       "s",
                       {{11, " Below is a list of the two ROM Types and their sizes, Select a ROM Type/Size:"},
                        {13, " <1> Kickstart 1.3 or lower - 262144 bytes (256K)"},
                        {14, " <2> Kickstart 2.04 or higher - 524288 bytes (512K)"}}}));

// ---- Choices ------------------------------------------------------------------------------

struct ChoiceCase {
    Settings before;
    const char* keys;  // from the settings screen: the list's key and the choice
    Settings after;
};

// The name is built from the settings and the key names, so a case such as "c\r" prints as
// "c<Enter>" and the control key stays readable.
void PrintTo(const ChoiceCase& c, std::ostream* os) {
    *os << "settings " << SettingsName(c.before) << ", keys " << KeysName(c.keys);
}

class ListChoiceTest : public ConfigMenuTest, public ::testing::WithParamInterface<ChoiceCase> {};

TEST_P(ListChoiceTest, ChoiceChangesTheSettings) {
    const ChoiceCase& c = GetParam();
    state.settings = c.before;
    // The status starts as Just_Saved so that the test can see a choice reset it to OK.
    state.actionStatus = pelk::ActionStatus::Just_Saved;
    keys_.AddText(c.keys);
    // The one Enter after the choice leaves the settings screen, and the menu returns.
    RunMenu("\r");
    EXPECT_EQ(state.settings, c.after);
    EXPECT_EQ(state.actionStatus, pelk::ActionStatus::OK);
    // Back on the settings screen after the choice; nothing is written.
    EXPECT_EQ(shots.back().RowTextTrimmed(11), " PELK is currently Configured as Shown:");
    // configFolder is the scratch folder, so a save would create PELK.CFG there. A choice alone
    // must not create it.
    EXPECT_FALSE(std::filesystem::exists(Folder() / "PELK.CFG"));
}

// SettingsWith derives fileTypeName and romSize from the type code, so comparing whole Settings
// also checks those two. For example, 913 gives 913/100 = 9, which is "ROM", and 913%100 = 13,
// which is 262144; 920 gives ROM and 524288; 120 gives ADF and 524288. Port 7, outside the list,
// is replaced by the digit chosen.
INSTANTIATE_TEST_SUITE_P(
    Digits, ListChoiceTest,
    ::testing::Values(
        // Port list.
        ChoiceCase{SettingsWith(2, 19200, 901120, 120), "c1", SettingsWith(1, 19200, 901120, 120)},
        ChoiceCase{SettingsWith(1, 19200, 901120, 120), "C2", SettingsWith(2, 19200, 901120, 120)},
        ChoiceCase{SettingsWith(7, 19200, 901120, 120), "c1", SettingsWith(1, 19200, 901120, 120)},
        // Speed list.
        ChoiceCase{SettingsWith(2, 19200, 901120, 120), "b1", SettingsWith(2, 300, 901120, 120)},
        ChoiceCase{SettingsWith(2, 19200, 901120, 120), "b2", SettingsWith(2, 1200, 901120, 120)},
        ChoiceCase{SettingsWith(2, 19200, 901120, 120), "B3", SettingsWith(2, 2400, 901120, 120)},
        ChoiceCase{SettingsWith(2, 19200, 901120, 120), "b4", SettingsWith(2, 4800, 901120, 120)},
        ChoiceCase{SettingsWith(2, 19200, 901120, 120), "b5", SettingsWith(2, 9600, 901120, 120)},
        ChoiceCase{SettingsWith(2, 300, 901120, 120), "b6", SettingsWith(2, 19200, 901120, 120)},
        ChoiceCase{SettingsWith(2, 19200, 901120, 120), "b7", SettingsWith(2, 38400, 901120, 120)},
        ChoiceCase{SettingsWith(2, 19200, 901120, 120), "b8", SettingsWith(2, 57600, 901120, 120)},
        ChoiceCase{SettingsWith(2, 19200, 901120, 120), "b9", SettingsWith(2, 115200, 901120, 120)},
        // File type list: the ROM generation stays in the type code, the
        // ROM size and the ADF size stay as they are.
        ChoiceCase{SettingsWith(2, 19200, 4321, 113), "t1", SettingsWith(2, 19200, 4321, 113)},
        ChoiceCase{SettingsWith(2, 19200, 4321, 113), "t2", SettingsWith(2, 19200, 4321, 913)},
        ChoiceCase{SettingsWith(2, 19200, 4321, 120), "T1", SettingsWith(2, 19200, 4321, 120)},
        ChoiceCase{SettingsWith(2, 19200, 4321, 120), "t2", SettingsWith(2, 19200, 4321, 920)},
        ChoiceCase{SettingsWith(2, 19200, 4321, 913), "t1", SettingsWith(2, 19200, 4321, 113)},
        ChoiceCase{SettingsWith(2, 19200, 4321, 913), "t2", SettingsWith(2, 19200, 4321, 913)},
        ChoiceCase{SettingsWith(2, 19200, 4321, 920), "t1", SettingsWith(2, 19200, 4321, 120)},
        ChoiceCase{SettingsWith(2, 19200, 4321, 920), "t2", SettingsWith(2, 19200, 4321, 920)},
        // ROM type list, by S and by R.
        ChoiceCase{SettingsWith(2, 19200, 4321, 920), "s1", SettingsWith(2, 19200, 4321, 913)},
        ChoiceCase{SettingsWith(2, 19200, 4321, 913), "S2", SettingsWith(2, 19200, 4321, 920)},
        ChoiceCase{SettingsWith(2, 19200, 4321, 913), "s1", SettingsWith(2, 19200, 4321, 913)},
        ChoiceCase{SettingsWith(2, 19200, 4321, 920), "r1", SettingsWith(2, 19200, 4321, 913)},
        ChoiceCase{SettingsWith(2, 19200, 4321, 913), "R2", SettingsWith(2, 19200, 4321, 920)}));

// Enter chooses each list's default; in the size entry it is 901120.
INSTANTIATE_TEST_SUITE_P(
    EnterIsTheDefault, ListChoiceTest,
    ::testing::Values(ChoiceCase{SettingsWith(1, 300, 4321, 113), "c\r", SettingsWith(2, 300, 4321, 113)},
                      ChoiceCase{SettingsWith(1, 300, 4321, 113), "b\r", SettingsWith(1, 19200, 4321, 113)},
                      ChoiceCase{SettingsWith(1, 38400, 4321, 113), "b\r", SettingsWith(1, 19200, 4321, 113)},
                      ChoiceCase{SettingsWith(1, 300, 4321, 920), "t\r", SettingsWith(1, 300, 4321, 120)},
                      ChoiceCase{SettingsWith(1, 300, 4321, 913), "t\r", SettingsWith(1, 300, 4321, 113)},
                      ChoiceCase{SettingsWith(1, 300, 4321, 913), "s\r", SettingsWith(1, 300, 4321, 920)},
                      ChoiceCase{SettingsWith(1, 300, 4321, 913), "r\r", SettingsWith(1, 300, 4321, 920)},
                      ChoiceCase{SettingsWith(1, 300, 4321, 113), "s\r", SettingsWith(1, 300, 901120, 113)},
                      ChoiceCase{SettingsWith(1, 300, 4321, 120), "S\r", SettingsWith(1, 300, 901120, 120)}));

// ---- Keys that only draw the list again ---------------------------------------

struct RedrawCase {
    Settings before;
    const char* open;
    int ignored;
    const char* choice;
    Settings after;
};

void PrintTo(const RedrawCase& c, std::ostream* os) {
    *os << "list " << c.open << ", key " << KeyName(c.ignored) << ", then " << c.choice;
}

class ListRedrawTest : public ConfigMenuTest, public ::testing::WithParamInterface<RedrawCase> {};

TEST_P(ListRedrawTest, KeyOutsideTheListDrawsItAgain) {
    const RedrawCase& c = GetParam();
    state.settings = c.before;
    keys_.AddText(c.open);
    // The ignored key is added by code, not as text, so codes such as 0, 8 and 27 can be queued
    // between the open key and the choice.
    keys_.Add({c.ignored});
    keys_.AddText(c.choice);
    // Reads: read 0 is the open key, 1 the ignored key on the list, 2 the choice on the redrawn
    // list, and 3 the final Enter on the settings screen.
    RunMenu("\r");
    // Read 1 is the list, read 2 the list drawn again after the ignored key.
    EXPECT_NE(Shot(2).Generation(), Shot(1).Generation()) << "not drawn again";
    // Each of the 25 rows must be identical, so drawing the list again reproduces the same screen.
    for (int row = 1; row <= 25; ++row) EXPECT_EQ(Shot(2).RowText(row), Shot(1).RowText(row)) << "row " << row;
    EXPECT_EQ(Shot(2).CursorColumn(), 1);
    EXPECT_EQ(Shot(2).CursorRow(), 25);
    // Each choice picks the value already set, such as "c1" with port 1 or "b3" with 2400. So
    // settings equal to before show that the ignored key changed nothing.
    EXPECT_EQ(state.settings, c.after);
}

// Port 1, speed 2400 and type 120 match the choices "c1", "b3" and "t1", so those choices leave
// the settings unchanged.
const Settings kAdf = SettingsWith(1, 2400, 4321, 120);
// Type 913 makes "s1" pick the ROM type already set.
const Settings kRom = SettingsWith(1, 2400, 4321, 913);

// The keys probe just outside each list: '0' and '3' around the port digits 1 to 2, and '0' and
// ':' around 1 to 9. They also include a letter such as 'B', which opens the speed list from the
// settings screen but is ignored inside it, plus Esc, Backspace, Space and code 0.
INSTANTIATE_TEST_SUITE_P(
    Keys, ListRedrawTest,
    ::testing::Values(RedrawCase{kAdf, "c", '3', "1", kAdf}, RedrawCase{kAdf, "c", '0', "1", kAdf},
                      RedrawCase{kAdf, "c", 'x', "1", kAdf}, RedrawCase{kAdf, "c", 27, "1", kAdf},
                      RedrawCase{kAdf, "c", 0, "1", kAdf}, RedrawCase{kAdf, "b", '0', "3", kAdf},
                      RedrawCase{kAdf, "b", ':', "3", kAdf}, RedrawCase{kAdf, "b", 'a', "3", kAdf},
                      RedrawCase{kAdf, "b", 'B', "3", kAdf}, RedrawCase{kAdf, "t", '3', "1", kAdf},
                      RedrawCase{kAdf, "t", '0', "1", kAdf}, RedrawCase{kAdf, "t", 8, "1", kAdf},
                      RedrawCase{kRom, "s", '3', "1", kRom}, RedrawCase{kRom, "s", '0', "1", kRom},
                      RedrawCase{kRom, "s", ' ', "1", kRom}));

}  // namespace
}  // namespace configtest

// The configuration menu's port list on a POSIX host: each port's row shows
// its device, a pseudo-terminal that is there or a path that is not.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <filesystem>
#include <stdlib.h>
#include <string>
#include <unistd.h>

#include "tests/importer/test_config_menu_fixture.h"

using namespace pelk;

namespace configtest {
namespace {

class PortListScreenTest : public ConfigMenuTest {
protected:
    void TearDown() override {
        testsupport::UnsetEnvironment("PELK_COM1");
        testsupport::UnsetEnvironment("PELK_COM2");
        ConfigMenuTest::TearDown();
    }
};

// Each port's row ends with the device the port stands for and whether it
// is there, within the row: a long path is cut at its front, so that its
// end, which tells one adapter from another, stays, and the rows keep their
// places and their text.
TEST_F(PortListScreenTest, EachPortsRowShowsItsDeviceCutToTheRow) {
    const std::filesystem::path link = Folder() / "a-very-long-name-for-the-usb-adapter-ttyUSB0";
    std::filesystem::create_symlink("/dev/null", link);
    const std::string missing = "/dev/koa-missing/" + std::string(40, 'd') + "/ttyUSB7";
    const int pty = ::posix_openpt(O_RDWR | O_NOCTTY);
    ASSERT_GE(pty, 0);
    ASSERT_EQ(::grantpt(pty), 0);
    ASSERT_EQ(::unlockpt(pty), 0);
    const std::string ptyPath = ::ptsname(pty);
    const struct {
        std::string com1, com2;
        int speed;
        std::string row13, row14;
    } cases[] = {
        {ptyPath, "/dev/koa-no-tty", 300, " <1> Port No: 1 COM: 1 IRQ: 4 Baud rate: 300  " + ptyPath,
         " <2> Port No: 2 COM: 2 IRQ: 3 Baud rate: 300  /dev/koa-no-tty (not present)"},
        {link.string(), missing, 115200,
         " <1> Port No: 1 COM: 1 IRQ: 4 Baud rate: 115200  ...for-the-usb-adapter-ttyUSB0",
         " <2> Port No: 2 COM: 2 IRQ: 3 Baud rate: 115200  ...ddddd/ttyUSB7 (not present)"},
        // A folder is no device.
        {"/dev/null", Folder().string() + "/", 9600, " <1> Port No: 1 COM: 1 IRQ: 4 Baud rate: 9600  /dev/null",
         ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.com1 + " " + c.com2);
        testsupport::SetEnvironment("PELK_COM1", c.com1);
        testsupport::SetEnvironment("PELK_COM2", c.com2);
        state.settings = SettingsWith(2, c.speed, 901120, 120);
        shots.clear();
        RunMenu("c\r\r");
        EXPECT_EQ(Shot(1).RowText(12), std::string(80, ' '));
        EXPECT_EQ(Shot(1).RowTextTrimmed(13), c.row13);
        if (!c.row14.empty()) EXPECT_EQ(Shot(1).RowTextTrimmed(14), c.row14);
        else EXPECT_TRUE(Shot(1).RowTextTrimmed(14).ends_with("/ (not present)")) << Shot(1).RowTextTrimmed(14);
        EXPECT_EQ(Shot(1).RowText(15), std::string(80, ' '));
        EXPECT_EQ(Shot(1).CursorRow(), 25);
    }
    ::close(pty);
}

}  // namespace
}  // namespace configtest

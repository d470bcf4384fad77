// The checks after a transfer, end to end: pelk in a real terminal (tmux,
// 80 x 25) receiving from the simulated Amiga (amigasend) on COM2.
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "importer/image_check.h"
#include "tests/importer/image_builder.h"
#include "tests/importer/posix/support_pelk_window.h"
#include "tests/support/test_support.h"
#include "tests/support/posix/tmux_session.h"
#include "tests/tools/posix/test_amigasend_child.h"

using namespace std::chrono_literals;
using namespace testimages;
using testsupport::ScratchDir;
using testsupport::SenderProcess;

namespace {

// End-to-end tests that run the program in a tmux terminal while a separate sender process plays
// the Amiga on a link path inside a scratch folder. Each test writes PELK.CFG, starts the sender
// with an image, and opens the program window with PELK_COM2 set to that link. It then reads
// screen rows to check the CRC-32, the image description and the result. Crc builds the expected
// CRC text with the program's own Crc32 and HexText, so rows can be compared exactly.
std::string Crc(const std::string& bytes) {
    pelk::Crc32 crc;
    crc.Update({reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size()});
    return pelk::HexText(crc.Value());
}

class ChecksInTerminal : public ::testing::Test {
protected:
    void SetUp() override {
        // Without tmux the tests are skipped rather than failed.
        if (!testsupport::TmuxInstalled()) GTEST_SKIP() << "tmux is not installed";
    }
    // PELK.CFG: COM2 at `speed`, an ADF of 901120 bytes, type code `type`.
    void Config(const std::string& speed, const std::string& type) const {
        // The lines, in order, are the COM port number 2, the speed, the image size 901120 and the
        // type code, with CRLF endings. These tests use 120 for floppies and 913 for ROMs.
        testsupport::WriteFile(dir / "PELK.CFG", "2\r\n" + speed + "\r\n901120\r\n" + type);
    }
    // The simulated Amiga sending `image` (written to a file) with `options`.
    std::unique_ptr<SenderProcess> Sender(const std::string& image, std::vector<std::string> options = {}) const {
        testsupport::WriteFile(dir / "sent.img", image);
        // The file and link options go after the caller's options, so extras such as --stop-after
        // 5000 come first on the sender's command line.
        options.insert(options.end(), {"--file", (dir / "sent.img").string(), "--link", com2});
        auto sender = std::make_unique<SenderProcess>(options);
        // An empty first line from the sender fails the test, but the sender is still returned so
        // the test goes on.
        EXPECT_FALSE(sender->ReadLine().empty());
        return sender;
    }
    PelkWindowOptions Options() const {
        PelkWindowOptions options;
        options.environment["PELK_COM2"] = com2;
        options.wait = std::chrono::seconds(30);
        return options;
    }

    ScratchDir dir;
    // One path serves as the sender's --link and as pelk's PELK_COM2, so the two ends of the line
    // meet there.
    const std::string com2 = (dir / "com2").string();
};

TEST_F(ChecksInTerminal, FloppiesAreCheckedRightAfterTheLastByte) {
    Bytes damaged = DosDisk(kDD, 1, "Spiele");
    // Flipping a bit 300 bytes into the root block breaks its checksum, which row 16 reports as
    // block 880.
    damaged[RootOffset(kDD) + 300] ^= 4;
    struct Case {
        const char* file;
        std::string image;
        std::string row15;  // behind the CRC-32
        std::string row16;
    };
    const std::vector<Case> cases = {
        {"GOOD.ADF", AsString(DosDisk(kDD, 1, "B\xE4r")), "   ADF DD FFS   Volume: Bär", "Result: OK"},
        {"BAD.ADF", AsString(damaged), "   ADF DD FFS   Volume: Spiele", "Result: DAMAGED - root block 880 checksum wrong"},
    };
    Config("19200", "120");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        auto sender = Sender(c.image);
        PelkWindowOptions options = Options();
        options.notes = std::string(".") + c.file + ".";
        PelkWindow pelk(dir.path(), options);
        ASSERT_TRUE(pelk.Import(c.file));
        ASSERT_TRUE(pelk.WaitForText("Status: Transfer Complete....")) << pelk.ScreenText();
        // The result is there with the completion, before any key.
        ASSERT_TRUE(pelk.WaitForRow(16, c.row16, 2s)) << pelk.ScreenText();
        // Each case's row15 text starts with the three spaces that follow the CRC on the screen.
        EXPECT_EQ(pelk.Row(15), "CRC-32: " + Crc(c.image) + c.row15);
        EXPECT_EQ(pelk.Row(17), "");
        EXPECT_EQ(testsupport::ReadFile(dir / c.file), c.image);
        // x leaves the finished transfer; pelk must then show its menu, and e must exit with code
        // 0.
        pelk.SendKeys("x");
        ASSERT_TRUE(pelk.WaitForText("<E>xit the program.")) << pelk.ScreenText();
        pelk.SendKeys("e");
        EXPECT_EQ(pelk.ExitCode(), 0);
    }
}

TEST_F(ChecksInTerminal, ARomAt115200ChosenWithTheSpeedListsNewKey) {
    Config("19200", "913");
    const std::string rom = AsString(Rom(262144, 0x1111, 34, 5));
    auto sender = Sender(rom);
    PelkWindow pelk(dir.path(), Options());
    ASSERT_TRUE(pelk.WaitForText("<E>xit the program.")) << pelk.ScreenText();
    // The config screen shows the current speed of 19200 from PELK.CFG. Key 9 picks 115200 from
    // the speed list, and Enter returns before the import.
    pelk.SendKeys("c");
    ASSERT_TRUE(pelk.WaitForText("<B>aud Rate: 19200")) << pelk.ScreenText();
    pelk.SendKeys("b");
    ASSERT_TRUE(pelk.WaitForRow(21, " <9> 115200")) << pelk.ScreenText();
    EXPECT_EQ(pelk.Row(20), " <8> 57600");
    pelk.SendKeys("9");
    ASSERT_TRUE(pelk.WaitForRow(15, "   <B>aud Rate: 115200")) << pelk.ScreenText();
    pelk.SendKeys("Enter");
    ASSERT_TRUE(pelk.Import("KICK.ROM"));
    // The kit set the line to 115200 bit/s, as the sender sees it.
    EXPECT_EQ(sender->WaitForLine("ready"), "ready 115200 8N1");
    ASSERT_TRUE(pelk.WaitForText("Status: Transfer Complete....")) << pelk.ScreenText();
    ASSERT_TRUE(pelk.WaitForRow(16, "Result: OK", 2s)) << pelk.ScreenText();
    EXPECT_EQ(pelk.Row(12), "Opening Serial Port at 115200....Done.");
    EXPECT_EQ(pelk.Row(15), "CRC-32: " + Crc(rom) + "   ROM 256K 34.5");
    EXPECT_EQ(testsupport::ReadFile(dir / "KICK.ROM"), rom);
}

TEST_F(ChecksInTerminal, EscMidTransferShowsTheCrcOfWhatArrived) {
    Config("57600", "120");
    const std::string image = AsString(DosDisk(kDD, 0, "Half"));
    // The sender stops after 5000 bytes, so the transfer stalls at that count until Escape is
    // pressed.
    auto sender = Sender(image, {"--stop-after", "5000"});
    PelkWindow pelk(dir.path(), Options());
    ASSERT_TRUE(pelk.Import("HALF.ADF"));
    EXPECT_EQ(sender->WaitForLine("ready"), "ready 57600 8N1");
    ASSERT_TRUE(pelk.WaitForText("Bytes received: 5000 out of 901120 Bytes")) << pelk.ScreenText();
    pelk.SendKeys("Escape");
    ASSERT_TRUE(pelk.WaitForText("Status: Transfer Aborted....")) << pelk.ScreenText();
    // After an abort, row 15 gives the CRC of only the received bytes, with the count written with
    // a thousands separator. The file keeps exactly those 5000 bytes.
    ASSERT_TRUE(pelk.WaitForRow(15, "CRC-32: " + Crc(image.substr(0, 5000)) + " of the 5,000 bytes received"))
        << pelk.ScreenText();
    EXPECT_EQ(pelk.Row(16), "");
    EXPECT_EQ(testsupport::ReadFile(dir / "HALF.ADF"), image.substr(0, 5000));
}

}  // namespace

// Transfers end to end: pelk in a real terminal (tmux, 80 x 25) with the
// simulated Amiga (amigasend) on a pseudo-terminal as COM2.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "tests/importer/posix/support_pelk_window.h"
#include "tests/support/test_support.h"
#include "tests/support/posix/tmux_session.h"
#include "tests/tools/posix/test_amigasend_child.h"

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using testsupport::Quoted;
using testsupport::ReadFile;
using testsupport::ScratchDir;
using testsupport::SenderProcess;

namespace {

// Byte i of the result is i modulo 256, so 90112 bytes are the run 0 to 255 repeated 352 times;
// every received file is compared with a prefix of this run.
std::string Pattern(std::size_t count) {
    std::string s(count, '\0');
    for (std::size_t i = 0; i < count; ++i) s[i] = static_cast<char>(i & 0xFF);
    return s;
}

// Hashes through the sha256sum tool and keeps the text before its first space, which is the hex
// digest, so two files compare equal only when their digests match.
std::string Sha256Of(const fs::path& file) {
    const std::string line = testsupport::Shell("sha256sum " + Quoted(file.string()));
    return line.substr(0, line.find(' '));
}

// pelk with COM2 on `com2`; its notes on the run kept under ".<name>." so
// that several can share a folder. `limit`: the `ulimit -f` to run it with.
PelkWindowOptions WithCom2(const std::string& name, const std::string& com2, const std::string& limit = "") {
    PelkWindowOptions options;
    // pelk takes its COM2 device from the PELK_COM2 environment variable, as the missing-device
    // test's screen text also tells the user.
    options.environment["PELK_COM2"] = com2;
    options.notes = "." + name + ".";
    options.fileSizeLimit = limit;
    options.wait = std::chrono::seconds(20);
    return options;
}

class TransferInTerminal : public ::testing::Test {
protected:
    // Every test drives pelk through tmux, so each one is skipped rather than failed when tmux is
    // absent.
    void SetUp() override {
        if (!testsupport::TmuxInstalled()) GTEST_SKIP() << "tmux is not installed";
    }
    // PELK.CFG: COM2, 38400 bit/s, an ADF of `size` bytes.
    void Config(long size) const {
        // Four CR LF separated values in the layout of pelk's defaults file: port 2, the 38400
        // speed that pelk then reports on row 12, the image size in bytes that rows 21 and 22
        // count towards, and a fourth value kept as the defaults have it.
        testsupport::WriteFile(dir / "PELK.CFG", "2\r\n38400\r\n" + std::to_string(size) + "\r\n120");
    }
    std::unique_ptr<SenderProcess> Sender(std::vector<std::string> options) const {
        // Every sender talks over this fixture's com2 path, the same path WithCom2 hands to pelk.
        options.insert(options.end(), {"--link", com2});
        auto sender = std::make_unique<SenderProcess>(options);
        // The sender's first line is awaited before returning, so a test goes on only once the
        // sender has started; an empty line fails the test, but the sender is still returned.
        EXPECT_FALSE(sender->ReadLine().empty());
        return sender;
    }

    ScratchDir dir;
    // Built from dir, so dir must stay declared above it: members are initialised in declaration
    // order.
    const std::string com2 = (dir / "com2").string();
};

TEST_F(TransferInTerminal, AnImageAsFastAsTheLineTakesIt) {
    // 90112 bytes are 176 blocks of 512. At 38400 bit/s with 10 bits a byte they would take 90112
    // × 10 / 38400 ≈ 23.5 s, inside the 60 s wait below.
    Config(90112);
    auto sender = Sender({"--count", "90112"});
    PelkWindow pelk(dir.path(), WithCom2("p", com2));
    ASSERT_TRUE(pelk.Import("DISK.ADF"));
    // The sender reports the line settings pelk put on the port: 38400 bit/s, 8 data bits, no
    // parity and 1 stop bit.
    EXPECT_EQ(sender->WaitForLine("ready"), "ready 38400 8N1");
    ASSERT_TRUE(pelk.WaitForText("Status: Transfer Complete....", 60s)) << pelk.ScreenText();
    EXPECT_EQ(pelk.Row(12), "Opening Serial Port at 38400....Done.");
    EXPECT_EQ(pelk.Row(14), "Opening DISK.ADF For Output....Done.");
    std::string blocks;
    // A full progress bar is 60 block characters between the 0% and 100% labels.
    for (int i = 0; i < 60; ++i) blocks += "▓";
    EXPECT_EQ(pelk.Row(20), "    ║  0%" + blocks + "100%║");
    EXPECT_NE(pelk.Row(21).find("Percentage Complete: 100%"), std::string::npos);
    EXPECT_NE(pelk.Row(22).find("Bytes received: 90112 out of 90112 Bytes"), std::string::npos);
    // The sender reports that the port was released, together with the number of bytes it sent.
    EXPECT_EQ(sender->WaitForLine("released"), "released 90112");

    // The reference run is written into the same folder so that both files go through the same
    // hashing.
    testsupport::WriteFile(dir / "sent.img", Pattern(90112));
    EXPECT_EQ(Sha256Of(dir / "DISK.ADF"), Sha256Of(dir / "sent.img"));
    EXPECT_EQ(fs::file_size(dir / "DISK.ADF"), 90112u);

    // x leaves the transfer screen for the menu that offers exit with e.
    pelk.SendKeys("x");
    ASSERT_TRUE(pelk.WaitForText("<E>xit the program.")) << pelk.ScreenText();
    pelk.SendKeys("e");
    EXPECT_EQ(pelk.ExitCode(), 0);
    EXPECT_TRUE(pelk.TerminalRestored());
}

TEST_F(TransferInTerminal, ASlowLineIsNotDrawnForEveryByte) {
    // 10000 bytes at 38400 bit/s: 2.6 seconds, a byte every 260 us.
    Config(10000);
    auto sender = Sender({"--count", "10000", "--bps", "38400"});
    PelkWindow pelk(dir.path(), WithCom2("p", com2));
    ASSERT_TRUE(pelk.Import("SLOW.ADF"));
    ASSERT_FALSE(sender->WaitForLine("ready").empty());
    // The count starts once the sender is ready, so writes made while pelk drew its screen before
    // the transfer are left out.
    const long before = pelk.WriteCalls();
    const auto start = std::chrono::steady_clock::now();
    ASSERT_FALSE(sender->WaitForLine("released", 30000).empty());
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    // At most one write request a byte into the file (one for each batch of
    // bytes that came together); the rest are the terminal's frames: about
    // 60 a second at most, not one a byte.
    const long writes = pelk.WriteCalls() - before;
    EXPECT_GE(writes, 1);
    // Worked for 2.6 s: 10000 + 195 + 10 = 10205. At 75 frames a second plus 10 spare calls, this
    // leaves room above the rate of about 60 a second.
    EXPECT_LE(writes, 10000 + static_cast<long>(seconds * 75) + 10) << seconds << " s";
    EXPECT_EQ(ReadFile(dir / "SLOW.ADF"), Pattern(10000));
    EXPECT_TRUE(pelk.WaitForText("Status: Transfer Complete....")) << pelk.ScreenText();
}

TEST_F(TransferInTerminal, BytesSentBeforeDoneAreNotInTheFile) {
    Config(20000);
    // --early 3000: the sender puts 3000 bytes on the line and reports that it has done so before
    // pelk is started below.
    auto sender = Sender({"--count", "20000", "--early", "3000"});
    EXPECT_EQ(sender->WaitForLine("early"), "early 3000");
    PelkWindow pelk(dir.path(), WithCom2("p", com2));
    ASSERT_TRUE(pelk.Import("EARLY.ADF"));
    ASSERT_TRUE(pelk.WaitForText("Status: Transfer Complete....", 60s)) << pelk.ScreenText();
    // The file must be the 20000-byte run from its first byte, with none of the early bytes ahead
    // of it.
    EXPECT_EQ(ReadFile(dir / "EARLY.ADF"), Pattern(20000));
}

TEST_F(TransferInTerminal, EscWhileWaitingAndWhileReceiving) {
    Config(901120);
    PelkWindow pelk(dir.path(), WithCom2("p", com2));
    {
        // --stop-after 0: the sender sends no bytes, so pelk stays in its waiting state until Esc.
        auto sender = Sender({"--stop-after", "0"});
        ASSERT_TRUE(pelk.Import("WAIT.ADF"));
        ASSERT_TRUE(pelk.WaitForText("Status: Waiting for File....")) << pelk.ScreenText();
        ASSERT_FALSE(sender->WaitForLine("ready").empty());
        pelk.SendKeys("Escape");
        ASSERT_TRUE(pelk.WaitForText("Status: Transfer Aborted....")) << pelk.ScreenText();
        EXPECT_NE(pelk.Row(22).find("Bytes received: 0 out of 901120 Bytes"), std::string::npos) << pelk.ScreenText();
        EXPECT_EQ(sender->WaitForLine("released"), "released 0");
        EXPECT_EQ(sender->Wait(), 0);
        // Unlike the missing-device case below, the output file is created while pelk waits and
        // stays, empty, after the abort.
        EXPECT_EQ(fs::file_size(dir / "WAIT.ADF"), 0u);
        // Back to the menu; the same pelk window runs the second import.
        pelk.SendKeys("x");
    }
    {
        // At 38400 bit/s the whole image would take four minutes.
        auto sender = Sender({"--bps", "38400"});
        ASSERT_TRUE(pelk.Import("PART.ADF"));
        // Esc once some bytes have come.
        ASSERT_TRUE(pelk.WaitFor([&] {
            const std::string row = pelk.Row(22);
            const auto at = row.find("Bytes received: ");
            return at != std::string::npos && std::stol(row.substr(at + 16)) >= 1000;
        })) << pelk.ScreenText();
        pelk.SendKeys("Escape");
        ASSERT_TRUE(pelk.WaitForText("Status: Transfer Aborted....")) << pelk.ScreenText();
        const std::string row = pelk.Row(22);
        const auto at = row.find("Bytes received: ");
        ASSERT_NE(at, std::string::npos) << pelk.ScreenText();
        const long shown = std::stol(row.substr(at + 16));
        EXPECT_GT(shown, 0);
        EXPECT_LT(shown, 901120);
        EXPECT_NE(row.find(" out of 901120 Bytes"), std::string::npos);
        // The file must hold exactly as many bytes as the screen shows, every one in pattern
        // order.
        EXPECT_EQ(ReadFile(dir / "PART.ADF"), Pattern(static_cast<std::size_t>(shown)));
        EXPECT_FALSE(sender->WaitForLine("released").empty());
        pelk.SendKeys("x");
    }
    ASSERT_TRUE(pelk.WaitForText("<E>xit the program.")) << pelk.ScreenText();
    pelk.SendKeys("e");
    EXPECT_EQ(pelk.ExitCode(), 0);
    EXPECT_TRUE(pelk.TerminalRestored());
}

TEST_F(TransferInTerminal, TheSenderClosingMidTransferLosesThePort) {
    Config(901120);
    // --close-after 100000: the sender closes its end after 100000 bytes, which pelk must report
    // as a lost port.
    auto sender = Sender({"--close-after", "100000"});
    PelkWindow pelk(dir.path(), WithCom2("p", com2));
    ASSERT_TRUE(pelk.Import("CUT.ADF"));
    ASSERT_TRUE(pelk.WaitForText("Status: Serial Port Lost....", 60s)) << pelk.ScreenText();
    EXPECT_EQ(sender->WaitForLine("closed"), "closed 100000");
    const std::string file = ReadFile(dir / "CUT.ADF");
    // The file's length is not fixed here; the test checks only that its content is a prefix of
    // the run and that the screen count matches that length.
    EXPECT_EQ(file, Pattern(file.size()));
    EXPECT_NE(pelk.Row(22).find("Bytes received: " + std::to_string(file.size()) + " out of 901120 Bytes"),
              std::string::npos)
        << pelk.ScreenText();
    pelk.SendKeys("x");
    ASSERT_TRUE(pelk.WaitForText("<E>xit the program.")) << pelk.ScreenText();
}

TEST_F(TransferInTerminal, AMissingDeviceAndABusyPortAreExplained) {
    Config(901120);
    {
        // COM2 points at a path in the scratch folder that does not exist.
        PelkWindow pelk(dir.path(), WithCom2("missing", (dir / "ttyS9").string()));
        ASSERT_TRUE(pelk.Import("NEW.ADF"));
        ASSERT_TRUE(pelk.WaitForText("there is no such device.")) << pelk.ScreenText();
        EXPECT_EQ(pelk.Row(12), "Opening Serial Port at 38400....Error!");
        EXPECT_EQ(pelk.Row(14), "COM2 (" + (dir / "ttyS9").string() + ") cannot be used:");
        EXPECT_EQ(pelk.Row(16), "Set PELK_COM2 to the serial device to use.");
        // The port is opened before the output file, as the row order in the first test shows, so
        // a failed open leaves no file behind.
        EXPECT_FALSE(fs::exists(dir / "NEW.ADF"));
        pelk.SendKeys("x");
        ASSERT_TRUE(pelk.WaitForText("<E>xit the program.")) << pelk.ScreenText();
    }
    // This sender sends nothing, so the first window keeps the port open while the second one
    // tries it.
    auto sender = Sender({"--stop-after", "0"});
    PelkWindow first(dir.path(), WithCom2("first", com2));
    ASSERT_TRUE(first.Import("ONE.ADF"));
    ASSERT_TRUE(first.WaitForText("Status: Waiting for File....")) << first.ScreenText();
    // The two windows get different notes names so their notes stay apart in the shared folder.
    PelkWindow second(dir.path(), WithCom2("second", com2));
    ASSERT_TRUE(second.Import("TWO.ADF"));
    ASSERT_TRUE(second.WaitForText("it is in use by another program.")) << second.ScreenText();
    EXPECT_TRUE(second.WaitForText("Another terminal program, ModemManager or brltty may hold it."));
    EXPECT_FALSE(fs::exists(dir / "TWO.ADF"));
    second.SendKeys("x");
    ASSERT_TRUE(second.WaitForText("<E>xit the program.")) << second.ScreenText();
    // The first still has the port.
    EXPECT_NE(first.Row(19).find("Status: Waiting for File...."), std::string::npos);
}

TEST_F(TransferInTerminal, AFullDiskEndsWith101ReleasesThePortAndKeepsTheBytes) {
    Config(901120);
    auto sender = Sender({});
    // `ulimit -f 4`: 4 blocks of 512 bytes (1024 in some shells).
    PelkWindow pelk(dir.path(), WithCom2("p", com2, "4"));
    ASSERT_TRUE(pelk.Import("FULL.ADF"));
    // ExitCode waits up to 60 s here; code 101 ends the program by itself, with no key pressed.
    EXPECT_EQ(pelk.ExitCode(60s), 101) << pelk.ScreenText();
    EXPECT_TRUE(pelk.WaitForText("Runtime error 101")) << pelk.ScreenText();
    EXPECT_TRUE(pelk.TerminalRestored());
    const std::string file = ReadFile(dir / "FULL.ADF");
    // 4 blocks give 2048 bytes with 512-byte blocks or 4096 with 1024-byte ones.
    EXPECT_TRUE(file.size() == 2048 || file.size() == 4096) << file.size();
    EXPECT_EQ(file, Pattern(file.size()));
    // The port was released: the sender saw its settings put back.
    EXPECT_FALSE(sender->WaitForLine("released").empty());
}

TEST_F(TransferInTerminal, CtrlCWhileWaitingEndsAtOnceWith255) {
    Config(901120);
    auto sender = Sender({"--stop-after", "0"});
    PelkWindow pelk(dir.path(), WithCom2("p", com2));
    ASSERT_TRUE(pelk.Import("WAIT.ADF"));
    ASSERT_TRUE(pelk.WaitForText("Status: Waiting for File....")) << pelk.ScreenText();
    ASSERT_FALSE(sender->WaitForLine("ready").empty());
    pelk.SendKeys("C-c");
    // Ctrl-C ends pelk with code 255 at once, without going through the menu.
    EXPECT_EQ(pelk.ExitCode(), 255) << pelk.ScreenText();
    EXPECT_TRUE(pelk.WaitForText("^C")) << pelk.ScreenText();
    EXPECT_TRUE(pelk.TerminalRestored());
    EXPECT_EQ(sender->WaitForLine("released"), "released 0");
}

}  // namespace

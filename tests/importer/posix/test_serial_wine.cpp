// The Windows serial line under Wine, driven from the Linux side: COM ports
// of the Windows build's Wine prefix are mapped to pseudo-terminals on which
// the simulated Amiga (amigasend) sends, and the Windows programs receive
// through them: the Windows backend's own tests that need a port, and pelk.exe
// in a real terminal (tmux, 80 x 25).
//
// The Windows build's bin folder is KOA_WINDOWS_BIN_DIR, its Wine prefix
// WINEPREFIX (or wineprefix beside that folder), made when missing; without
// them, or without Wine, the tests are skipped.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <sys/file.h>
#include <unistd.h>
#include <vector>

#include "importer/image_check.h"
#include "tests/importer/image_builder.h"
#include "tests/support/posix/tmux_session.h"
#include "tests/support/posix/wine.h"
#include "tests/support/test_support.h"
#include "tests/tools/posix/test_amigasend_child.h"

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using testsupport::Quoted;
using testsupport::SenderProcess;
using testsupport::Shell;

namespace {

// The Wine prefix of the Windows build in `bin`.
fs::path WinePrefix(const fs::path& bin) {
    const char* named = std::getenv("WINEPREFIX");
    return named != nullptr && *named != '\0' ? fs::path(named) : bin.parent_path() / "wineprefix";
}

// The COM ports the tests map, each to a link of its own in the prefix's
// koa-serial folder (one test's sender never meets another's), so that tests
// may run side by side.
const std::vector<int> kMappedPorts = {1, 5, 6, 7, 8};

// Holds an exclusive lock on `file` while it lives.
class FileLock {
public:
    explicit FileLock(const fs::path& file) : fd_(::open(file.c_str(), O_CREAT | O_RDWR | O_CLOEXEC, 0644)) {
        if (fd_ >= 0) ::flock(fd_, LOCK_EX);
    }
    ~FileLock() {
        if (fd_ >= 0) ::close(fd_);
    }
    FileLock(const FileLock&) = delete;
    FileLock& operator=(const FileLock&) = delete;

private:
    int fd_;
};

class WineSerial : public ::testing::Test {
protected:
    void SetUp() override {
        if (bin.empty()) GTEST_SKIP() << "no Windows build named (KOA_WINDOWS_BIN_DIR)";
        if (Shell("command -v wine").empty()) GTEST_SKIP() << "Wine is not installed";
        ASSERT_TRUE(fs::exists(bin / "platform_tests.exe")) << bin;
        ASSERT_TRUE(PreparePrefix());
    }

    // Shell text that sets the Wine prefix for what follows.
    std::string WineEnvironment() const {
        return "WINEPREFIX=" + Quoted(prefix.string()) + " WINEDEBUG=-all ";
    }

    // The prefix exists and its COM ports of kMappedPorts lead to the links
    // in its koa-serial folder. Wine maps COMn to the Unix path that
    // dosdevices/comn leads to, looked up at each open; the same path in the
    // registry keeps Wine's mount manager, when a server starts, from
    // mapping the port elsewhere (to a /dev/ttyS device it finds).
    bool PreparePrefix() const {
        // One test at a time, the prefix made first.
        fs::create_directories(prefix.parent_path());
        const FileLock lock(prefix.string() + ".koa-serial-lock");
        const std::string wine = WineEnvironment();
        if (!fs::exists(prefix / "system.reg")) Shell(wine + "wineboot -i > /dev/null 2>&1 < /dev/null");
        fs::create_directories(links);
        std::string ports = "REGEDIT4\r\n\r\n[HKEY_LOCAL_MACHINE\\Software\\Wine\\Ports]\r\n";
        for (const int n : kMappedPorts) ports += "\"COM" + std::to_string(n) + "\"=\"" + Link(n).string() + "\"\r\n";
        // Imported once into each prefix: the copy in the prefix says which.
        const fs::path registered = prefix / "koa-serial-ports.reg";
        std::error_code error;
        if (!fs::exists(registered, error) || testsupport::ReadFile(registered) != ports) {
            testsupport::WriteFile(links / "new.reg", ports);
            Shell(wine + "wine reg import " + Quoted((links / "new.reg").string()) + " > /dev/null 2>&1 < /dev/null");
            fs::rename(links / "new.reg", registered, error);
        }
        for (const int n : kMappedPorts) {
            const fs::path link = prefix / "dosdevices" / ("com" + std::to_string(n));
            if (fs::read_symlink(link, error) == Link(n)) continue;
            fs::remove(link, error);
            fs::create_symlink(Link(n), link, error);
            if (error) {
                ADD_FAILURE() << "cannot link " << link << ": " << error.message();
                return false;
            }
        }
        return true;
    }

    // Where COMn leads: the link that a sender for COMn makes to its
    // pseudo-terminal.
    fs::path Link(int n) const { return links / ("com" + std::to_string(n)); }

    // The simulated Amiga on COMn with `options`; its first line (the
    // pseudo-terminal's path) read.
    std::unique_ptr<SenderProcess> Sender(int n, std::vector<std::string> options) const {
        options.insert(options.end(), {"--link", Link(n).string()});
        auto sender = std::make_unique<SenderProcess>(options);
        EXPECT_FALSE(sender->ReadLine().empty()) << "amigasend did not start";
        return sender;
    }

    struct WindowsRun {
        int exitCode = -1;
        std::string output;
    };

    // One test of the Windows build's `program` (platform_tests.exe, ...)
    // run under Wine with `environment`.
    WindowsRun RunWindowsTest(const std::string& program, const std::string& test,
                              const std::map<std::string, std::string>& environment) const {
        std::string command = WineEnvironment();
        for (const auto& [name, value] : environment) command += name + "=" + Quoted(value) + " ";
        const fs::path log = scratch / (program + ".log");
        command += "timeout 120 wine " + Quoted((bin / program).string()) + " --gtest_filter=" +
                   Quoted(test) + " > " + Quoted(log.string()) + " 2>&1 < /dev/null; echo $?";
        WindowsRun run;
        run.exitCode = std::atoi(Shell(command).c_str());
        run.output = testsupport::ReadFile(log);
        return run;
    }

    // The test ran (not skipped, not filtered away) and passed.
    static void ExpectPassed(const WindowsRun& run) {
        EXPECT_EQ(run.exitCode, 0) << run.output;
        EXPECT_NE(run.output.find("[  PASSED  ] 1 test."), std::string::npos) << run.output;
        EXPECT_EQ(run.output.find("SKIPPED"), std::string::npos) << run.output;
    }

    const fs::path bin = testsupport::WindowsBinDir();
    const fs::path prefix = bin.empty() ? fs::path() : WinePrefix(bin);
    const fs::path links = prefix / "koa-serial";
    testsupport::ScratchDir scratch;
};

TEST_F(WineSerial, TheLineReceivesAFloppyWholeAtTheSpeedItSets) {
    struct Case {
        long speed;
        long count;
    };
    // A floppy as fast as the line takes it; the slowest and a middle
    // speed with fewer bytes (the sender does not pace them: the speed is
    // only what the pseudo-terminal is set to).
    for (const Case c : {Case{115200, 901120}, Case{110, 3000}, Case{9600, 70000}}) {
        SCOPED_TRACE(c.speed);
        auto sender = Sender(5, {"--count", std::to_string(c.count), "--hold", "20"});
        const WindowsRun run = RunWindowsTest("platform_tests.exe", "SerialPortWithSender.ReceivesEveryByteInOrderAndPutsThePortBack",
                                              {{"KOA_SERIAL_PORT", "COM5"},
                                               {"KOA_SERIAL_SPEED", std::to_string(c.speed)},
                                               {"KOA_SERIAL_COUNT", std::to_string(c.count)}});
        ExpectPassed(run);
        EXPECT_EQ(sender->WaitForLine("ready"), "ready " + std::to_string(c.speed) + " 8N1");
        EXPECT_EQ(sender->WaitForLine("sent"), "sent " + std::to_string(c.count));
    }
}

TEST_F(WineSerial, ASenderThatEndsMidwayIsALostLine) {
    auto sender = Sender(6, {"--count", "5000", "--close-after", "700"});
    const WindowsRun run = RunWindowsTest("platform_tests.exe", "SerialPortWithSender.ASenderThatGoesAwayIsALostLine",
                                          {{"KOA_SERIAL_PORT", "COM6"}, {"KOA_SERIAL_COUNT", "700"}});
    ExpectPassed(run);
    EXPECT_EQ(sender->WaitForLine("closed"), "closed 700");
}

// The prefix's COM ports lead to the links, in the registry too. The
// Windows step runs this first, before Wine's mount manager starts for the
// other tests: it reads the registry's ports only when it starts.
TEST_F(WineSerial, ThePrefixMapsItsComPortsToTheLinks) {
    for (const int n : kMappedPorts) {
        std::error_code error;
        EXPECT_EQ(fs::read_symlink(prefix / "dosdevices" / ("com" + std::to_string(n)), error), Link(n)) << "COM" << n;
    }
    const std::string registered = testsupport::ReadFile(prefix / "koa-serial-ports.reg");
    for (const int n : kMappedPorts) {
        EXPECT_NE(registered.find("\"COM" + std::to_string(n) + "\"=\"" + Link(n).string() + "\""), std::string::npos) << registered;
    }
}

TEST_F(WineSerial, EverySpeedIsTaken) {
    auto sender = Sender(7, {"--stop-after", "0"});
    const WindowsRun run = RunWindowsTest("platform_tests.exe",
                                          "SerialPortWithSender.EverySpeedIsTakenAndThePortIsFoundAmongTheDevices",
                                          {{"KOA_SERIAL_PORT", "COM7"}});
    ExpectPassed(run);
}

// pelk.exe in an 80 x 25 terminal, with the simulated Amiga on the COM
// port it is given.
class WinePelkTransfer : public WineSerial {
protected:
    void SetUp() override {
        WineSerial::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        if (!testsupport::TmuxInstalled()) GTEST_SKIP() << "tmux is not installed";
        ASSERT_TRUE(fs::exists(bin / "pelk.exe")) << bin;
    }
    // PELK.CFG: COM1 at 115200 bit/s, an ADF of 901120 bytes.
    void Config() const { testsupport::WriteFile(scratch / "PELK.CFG", "1\r\n115200\r\n901120\r\n120"); }
    // pelk.exe with `environment` (PELK_COM1=...) in the scratch folder, at
    // its main menu. Wine's own messages go to a file, not into the terminal.
    std::unique_ptr<testsupport::ProgramInTmux> Pelk(const std::string& environment) const {
        const std::string command = "env " + WineEnvironment() + environment + " wine " + Quoted((bin / "pelk.exe").string()) +
                                    " 2>> " + Quoted((scratch / "wine.log").string());
        testsupport::TmuxOptions terminal = testsupport::TerminalIn(scratch.path());
        terminal.wait = 30s;
        auto pelk = std::make_unique<testsupport::ProgramInTmux>(command, testsupport::NotesIn(scratch.path(), "pelk."),
                                                                 terminal);
        EXPECT_TRUE(pelk->WaitForText("<E>xit the program.")) << pelk->ScreenText();
        return pelk;
    }
    // From the main menu: I, the name, Enter.
    static bool Import(const testsupport::ProgramInTmux& pelk, const std::string& name) {
        pelk.SendKeys("i");
        if (!pelk.WaitForText("Enter filename to save")) return false;
        return pelk.SendKeys(name + " Enter");
    }
};

TEST_F(WinePelkTransfer, AFloppyArrivesOverCom1WithItsVerdict) {
    Config();
    const std::string image = testimages::AsString(testimages::DosDisk(testimages::kDD, 1, "Work"));
    testsupport::WriteFile(scratch / "sent.adf", image);
    auto sender = Sender(1, {"--file", (scratch / "sent.adf").string(), "--hold", "30"});
    // COM1 as pelk.exe finds it without being told: \\.\COM1.
    const auto pelk = Pelk("");
    ASSERT_TRUE(Import(*pelk, "DISK.ADF")) << pelk->ScreenText();
    EXPECT_EQ(sender->WaitForLine("ready", 30000), "ready 115200 8N1");
    ASSERT_TRUE(pelk->WaitForText("Status: Transfer Complete....", 60s)) << pelk->ScreenText();
    EXPECT_EQ(pelk->Row(12), "Opening Serial Port at 115200....Done.");
    EXPECT_EQ(pelk->Row(14), "Opening DISK.ADF For Output....Done.");
    pelk::Crc32 crc;
    crc.Update({reinterpret_cast<const unsigned char*>(image.data()), image.size()});
    ASSERT_TRUE(pelk->WaitForRow(16, "Result: OK", 5s)) << pelk->ScreenText();
    EXPECT_EQ(pelk->Row(15), "CRC-32: " + pelk::HexText(crc.Value()) + "   ADF DD FFS   Volume: Work");
    EXPECT_EQ(pelk->Row(17), "");
    EXPECT_EQ(testsupport::ReadFile(scratch / "DISK.ADF"), image);
    pelk->SendKeys("x");
    ASSERT_TRUE(pelk->WaitForText("<E>xit the program.")) << pelk->ScreenText();
    pelk->SendKeys("e");
    EXPECT_EQ(pelk->ExitCode(30s), 0) << pelk->ScreenText();
}

TEST_F(WinePelkTransfer, EscWhileWaitingAndALostPortOnAnotherPort) {
    Config();
    // COM1 named as a Windows user names a USB adapter's port.
    const auto pelk = Pelk("PELK_COM1=COM8");
    {
        auto sender = Sender(8, {"--stop-after", "0", "--hold", "30"});
        ASSERT_TRUE(Import(*pelk, "WAIT.ADF")) << pelk->ScreenText();
        ASSERT_TRUE(pelk->WaitForText("Status: Waiting for File....")) << pelk->ScreenText();
        ASSERT_FALSE(sender->WaitForLine("ready", 30000).empty());
        pelk->SendKeys("Escape");
        ASSERT_TRUE(pelk->WaitForText("Status: Transfer Aborted....")) << pelk->ScreenText();
        EXPECT_NE(pelk->Row(22).find("Bytes received: 0 out of 901120 Bytes"), std::string::npos) << pelk->ScreenText();
        EXPECT_EQ(fs::file_size(scratch / "WAIT.ADF"), 0u);
        pelk->SendKeys("x");
        ASSERT_TRUE(pelk->WaitForText("<E>xit the program.")) << pelk->ScreenText();
    }
    {
        auto sender = Sender(8, {"--close-after", "100000"});
        ASSERT_TRUE(Import(*pelk, "CUT.ADF")) << pelk->ScreenText();
        ASSERT_TRUE(pelk->WaitForText("Status: Serial Port Lost....", 60s)) << pelk->ScreenText();
        EXPECT_EQ(sender->WaitForLine("closed"), "closed 100000");
        const std::string file = testsupport::ReadFile(scratch / "CUT.ADF");
        EXPECT_EQ(file.size(), 100000u);
        std::string pattern(file.size(), '\0');
        for (std::size_t i = 0; i < pattern.size(); ++i) pattern[i] = static_cast<char>(i & 0xFF);
        EXPECT_EQ(file, pattern);
        EXPECT_NE(pelk->Row(22).find("Bytes received: 100000 out of 901120 Bytes"), std::string::npos)
            << pelk->ScreenText();
        pelk->SendKeys("x");
        ASSERT_TRUE(pelk->WaitForText("<E>xit the program.")) << pelk->ScreenText();
    }
    pelk->SendKeys("e");
    EXPECT_EQ(pelk->ExitCode(30s), 0) << pelk->ScreenText();
}

}  // namespace

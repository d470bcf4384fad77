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

TEST_F(WineSerial, EverySpeedIsTaken) {
    auto sender = Sender(7, {"--stop-after", "0"});
    const WindowsRun run = RunWindowsTest("platform_tests.exe",
                                          "SerialPortWithSender.EverySpeedIsTakenAndThePortIsFoundAmongTheDevices",
                                          {{"KOA_SERIAL_PORT", "COM7"}});
    ExpectPassed(run);
}

}  // namespace

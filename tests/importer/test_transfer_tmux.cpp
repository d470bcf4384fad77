// Transfers end to end: pelk in a real terminal (tmux, 80 x 25) with the
// simulated Amiga (amigasend) on a pseudo-terminal as COM2.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

#include "tests/support/test_support.h"
#include "tests/tools/test_amigasend_child.h"

namespace fs = std::filesystem;
using testsupport::ReadFile;
using testsupport::ScratchDir;
using testsupport::SenderProcess;

namespace {

std::string Shell(const std::string& command) {
    std::string out;
    FILE* p = ::popen(command.c_str(), "r");
    if (p == nullptr) return out;
    char buffer[4096];
    std::size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, p)) > 0) out.append(buffer, n);
    ::pclose(p);
    return out;
}

std::string Quoted(const std::string& s) {
    std::string q = "'";
    for (const char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return q + "'";
}

std::string Pattern(std::size_t count) {
    std::string s(count, '\0');
    for (std::size_t i = 0; i < count; ++i) s[i] = static_cast<char>(i & 0xFF);
    return s;
}

std::string Sha256Of(const fs::path& file) {
    const std::string line = Shell("sha256sum " + Quoted(file.string()));
    return line.substr(0, line.find(' '));
}

bool WaitUntil(const std::function<bool()>& done, int seconds) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    while (std::chrono::steady_clock::now() < until) {
        if (done()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return done();
}

// pelk in a private tmux server, started in `dir` (below the folder
// `dir/name`, so that two can share a folder) with COM2 on `com2`. The
// window's shell notes the terminal settings before and after and pelk's
// exit code, then stays so the screen can be read.
class PelkWindow {
public:
    PelkWindow(const fs::path& dir, const std::string& name, const std::string& com2, const std::string& limit = "")
        : dir_(dir), name_(name) {
        static int counter = 0;
        socket_ = "pelk-transfer-" + std::to_string(::getpid()) + "-" + std::to_string(counter++);
        const std::string pelk = testsupport::BinPath("pelk");
        const std::string script = "trap : INT; cd " + Quoted(dir_.string()) + " && stty -g > ." + name_ + ".before && " +
                                   "PELK_COM2=" + Quoted(com2) + " sh -c 'echo $$ > ." + name_ + ".pid; " +
                                   (limit.empty() ? "" : "ulimit -f " + limit + "; ") +
                                   "exec " + pelk + "'; echo $? > ." + name_ + ".rc.tmp; stty -g > ." + name_ +
                                   ".after; mv ." + name_ + ".rc.tmp ." + name_ + ".rc; sleep 600";
        Shell("tmux -L " + socket_ + " -f /dev/null -u new-session -d -x 80 -y 25 -e LANG=C.UTF-8 -e LC_ALL=C.UTF-8 " +
              Quoted("sh -c " + Quoted(script)) + " 2>&1");
    }
    ~PelkWindow() { Shell("tmux -L " + socket_ + " kill-server 2>/dev/null"); }

    std::string Text() const { return Shell("tmux -L " + socket_ + " capture-pane -p 2>/dev/null"); }
    std::string Row(int row) const {
        const std::string text = Text();
        std::size_t start = 0;
        for (int r = 1; r < row && start != std::string::npos; ++r) {
            start = text.find('\n', start);
            if (start != std::string::npos) ++start;
        }
        if (start == std::string::npos) return "";
        std::string line = text.substr(start, text.find('\n', start) - start);
        while (!line.empty() && line.back() == ' ') line.pop_back();
        return line;
    }
    bool WaitForText(const std::string& text, int seconds = 20) const {
        return WaitUntil([&] { return Text().find(text) != std::string::npos; }, seconds);
    }
    void Keys(const std::string& keys) const { Shell("tmux -L " + socket_ + " send-keys " + keys); }
    int ExitCode(int seconds = 20) const {
        if (!WaitUntil([&] { return fs::exists(dir_ / ("." + name_ + ".rc")); }, seconds)) return -1;
        return std::stoi(ReadFile(dir_ / ("." + name_ + ".rc")));
    }
    bool TerminalRestored() const {
        return ReadFile(dir_ / ("." + name_ + ".before")) == ReadFile(dir_ / ("." + name_ + ".after"));
    }

    // Write requests the program has made so far (from /proc/PID/io).
    long WriteCalls() const {
        WaitUntil([&] { return fs::exists(dir_ / ("." + name_ + ".pid")); }, 10);
        const std::string pid = ReadFile(dir_ / ("." + name_ + ".pid"));
        const std::string io = ReadFile("/proc/" + std::to_string(std::stol(pid)) + "/io");
        const auto at = io.find("syscw: ");
        return at == std::string::npos ? -1 : std::stol(io.substr(at + 7));
    }

    // From the main menu: I, the name, Enter.
    void Import(const std::string& fileName) const {
        ASSERT_TRUE(WaitForText("<E>xit the program.")) << Text();
        Keys("i");
        ASSERT_TRUE(WaitForText("Enter filename to save")) << Text();
        Keys(fileName + " Enter");
    }

private:
    fs::path dir_;
    std::string name_;
    std::string socket_;
};

class TransferInTerminal : public ::testing::Test {
protected:
    void SetUp() override {
        if (Shell("command -v tmux").empty()) GTEST_SKIP() << "tmux is not installed";
    }
    // PELK.CFG: COM2, 38400 bit/s, an ADF of `size` bytes.
    void Config(long size) const {
        testsupport::WriteFile(dir / "PELK.CFG", "2\r\n38400\r\n" + std::to_string(size) + "\r\n120");
    }
    std::unique_ptr<SenderProcess> Sender(std::vector<std::string> options) const {
        options.insert(options.end(), {"--link", com2});
        auto sender = std::make_unique<SenderProcess>(options);
        EXPECT_FALSE(sender->ReadLine().empty());
        return sender;
    }

    ScratchDir dir;
    const std::string com2 = (dir / "com2").string();
};

TEST_F(TransferInTerminal, AWholeFloppyImageAsFastAsTheLineTakesIt) {
    Config(901120);
    auto sender = Sender({});
    PelkWindow pelk(dir.path(), "p", com2);
    pelk.Import("DISK.ADF");
    EXPECT_EQ(sender->WaitForLine("ready"), "ready 38400 8N1");
    ASSERT_TRUE(pelk.WaitForText("Status: Transfer Complete....", 180)) << pelk.Text();
    EXPECT_EQ(pelk.Row(12), "Opening Serial Port at 38400....Done.");
    EXPECT_EQ(pelk.Row(14), "Opening DISK.ADF For Output....Done.");
    std::string blocks;
    for (int i = 0; i < 60; ++i) blocks += "▓";
    EXPECT_EQ(pelk.Row(20), "    ║  0%" + blocks + "100%║");
    EXPECT_NE(pelk.Row(21).find("Percentage Complete: 100%"), std::string::npos);
    EXPECT_NE(pelk.Row(22).find("Bytes received: 901120 out of 901120 Bytes"), std::string::npos);
    EXPECT_EQ(sender->WaitForLine("released"), "released 901120");

    testsupport::WriteFile(dir / "sent.img", Pattern(901120));
    EXPECT_EQ(Sha256Of(dir / "DISK.ADF"), Sha256Of(dir / "sent.img"));
    EXPECT_EQ(fs::file_size(dir / "DISK.ADF"), 901120u);

    pelk.Keys("x");
    ASSERT_TRUE(pelk.WaitForText("<E>xit the program.")) << pelk.Text();
    pelk.Keys("e");
    EXPECT_EQ(pelk.ExitCode(), 0);
    EXPECT_TRUE(pelk.TerminalRestored());
}

TEST_F(TransferInTerminal, ASlowLineIsNotDrawnForEveryByte) {
    // 10000 bytes at 38400 bit/s: 2.6 seconds, a byte every 260 us.
    Config(10000);
    auto sender = Sender({"--count", "10000", "--bps", "38400"});
    PelkWindow pelk(dir.path(), "p", com2);
    pelk.Import("SLOW.ADF");
    ASSERT_FALSE(sender->WaitForLine("ready").empty());
    const long before = pelk.WriteCalls();
    const auto start = std::chrono::steady_clock::now();
    ASSERT_FALSE(sender->WaitForLine("released", 30000).empty());
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    // One write request a byte into the file; the rest are the terminal's
    // frames: about 60 a second at most.
    const long frames = pelk.WriteCalls() - before - 10000;
    EXPECT_GE(frames, 1);
    EXPECT_LE(frames, static_cast<long>(seconds * 75) + 10) << seconds << " s";
    EXPECT_EQ(ReadFile(dir / "SLOW.ADF"), Pattern(10000));
    EXPECT_TRUE(pelk.WaitForText("Status: Transfer Complete....")) << pelk.Text();
}

TEST_F(TransferInTerminal, BytesSentBeforeDoneAreNotInTheFile) {
    Config(20000);
    auto sender = Sender({"--count", "20000", "--early", "3000"});
    EXPECT_EQ(sender->WaitForLine("early"), "early 3000");
    PelkWindow pelk(dir.path(), "p", com2);
    pelk.Import("EARLY.ADF");
    ASSERT_TRUE(pelk.WaitForText("Status: Transfer Complete....", 60)) << pelk.Text();
    EXPECT_EQ(ReadFile(dir / "EARLY.ADF"), Pattern(20000));
}

TEST_F(TransferInTerminal, EscWhileWaitingAndWhileReceiving) {
    Config(901120);
    PelkWindow pelk(dir.path(), "p", com2);
    {
        auto sender = Sender({"--stop-after", "0"});
        pelk.Import("WAIT.ADF");
        ASSERT_TRUE(pelk.WaitForText("Status: Waiting for File....")) << pelk.Text();
        ASSERT_FALSE(sender->WaitForLine("ready").empty());
        pelk.Keys("Escape");
        ASSERT_TRUE(pelk.WaitForText("Status: Transfer Aborted....")) << pelk.Text();
        EXPECT_NE(pelk.Row(22).find("Bytes received: 0 out of 901120 Bytes"), std::string::npos) << pelk.Text();
        EXPECT_EQ(sender->WaitForLine("released"), "released 0");
        EXPECT_EQ(sender->Wait(), 0);
        EXPECT_EQ(fs::file_size(dir / "WAIT.ADF"), 0u);
        pelk.Keys("x");
    }
    {
        // At 38400 bit/s the whole image would take four minutes.
        auto sender = Sender({"--bps", "38400"});
        pelk.Import("PART.ADF");
        ASSERT_TRUE(pelk.WaitForText("Status: Receiving File....")) << pelk.Text();
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
        pelk.Keys("Escape");
        ASSERT_TRUE(pelk.WaitForText("Status: Transfer Aborted....")) << pelk.Text();
        const std::string row = pelk.Row(22);
        const auto at = row.find("Bytes received: ");
        ASSERT_NE(at, std::string::npos) << pelk.Text();
        const long shown = std::stol(row.substr(at + 16));
        EXPECT_GT(shown, 0);
        EXPECT_LT(shown, 901120);
        EXPECT_NE(row.find(" out of 901120 Bytes"), std::string::npos);
        EXPECT_EQ(ReadFile(dir / "PART.ADF"), Pattern(static_cast<std::size_t>(shown)));
        EXPECT_FALSE(sender->WaitForLine("released").empty());
        pelk.Keys("x");
    }
    ASSERT_TRUE(pelk.WaitForText("<E>xit the program.")) << pelk.Text();
    pelk.Keys("e");
    EXPECT_EQ(pelk.ExitCode(), 0);
    EXPECT_TRUE(pelk.TerminalRestored());
}

TEST_F(TransferInTerminal, TheSenderClosingMidTransferLosesThePort) {
    Config(901120);
    auto sender = Sender({"--close-after", "100000"});
    PelkWindow pelk(dir.path(), "p", com2);
    pelk.Import("CUT.ADF");
    ASSERT_TRUE(pelk.WaitForText("Status: Serial Port Lost....", 60)) << pelk.Text();
    EXPECT_EQ(sender->WaitForLine("closed"), "closed 100000");
    const std::string file = ReadFile(dir / "CUT.ADF");
    EXPECT_EQ(file, Pattern(file.size()));
    EXPECT_NE(pelk.Row(22).find("Bytes received: " + std::to_string(file.size()) + " out of 901120 Bytes"),
              std::string::npos)
        << pelk.Text();
    pelk.Keys("x");
    ASSERT_TRUE(pelk.WaitForText("<E>xit the program.")) << pelk.Text();
}

TEST_F(TransferInTerminal, AMissingDeviceAndABusyPortAreExplained) {
    Config(901120);
    {
        PelkWindow pelk(dir.path(), "missing", (dir / "ttyS9").string());
        pelk.Import("NEW.ADF");
        ASSERT_TRUE(pelk.WaitForText("there is no such device.")) << pelk.Text();
        EXPECT_EQ(pelk.Row(12), "Opening Serial Port at 38400....Error!");
        EXPECT_EQ(pelk.Row(14), "COM2 (" + (dir / "ttyS9").string() + ") cannot be used:");
        EXPECT_EQ(pelk.Row(16), "Set PELK_COM2 to the serial device to use.");
        EXPECT_FALSE(fs::exists(dir / "NEW.ADF"));
        pelk.Keys("x");
        ASSERT_TRUE(pelk.WaitForText("<E>xit the program.")) << pelk.Text();
    }
    auto sender = Sender({"--stop-after", "0"});
    PelkWindow first(dir.path(), "first", com2);
    first.Import("ONE.ADF");
    ASSERT_TRUE(first.WaitForText("Status: Waiting for File....")) << first.Text();
    PelkWindow second(dir.path(), "second", com2);
    second.Import("TWO.ADF");
    ASSERT_TRUE(second.WaitForText("it is in use by another program.")) << second.Text();
    EXPECT_TRUE(second.WaitForText("Another terminal program, ModemManager or brltty may hold it."));
    EXPECT_FALSE(fs::exists(dir / "TWO.ADF"));
    second.Keys("x");
    ASSERT_TRUE(second.WaitForText("<E>xit the program.")) << second.Text();
    // The first still has the port.
    EXPECT_NE(first.Row(19).find("Status: Waiting for File...."), std::string::npos);
}

TEST_F(TransferInTerminal, AFullDiskEndsWith101ReleasesThePortAndKeepsTheBytes) {
    Config(901120);
    auto sender = Sender({});
    // `ulimit -f 4`: 4 blocks of 512 bytes (1024 in some shells).
    PelkWindow pelk(dir.path(), "p", com2, "4");
    pelk.Import("FULL.ADF");
    EXPECT_EQ(pelk.ExitCode(60), 101) << pelk.Text();
    EXPECT_TRUE(pelk.WaitForText("Runtime error 101")) << pelk.Text();
    EXPECT_TRUE(pelk.TerminalRestored());
    const std::string file = ReadFile(dir / "FULL.ADF");
    EXPECT_TRUE(file.size() == 2048 || file.size() == 4096) << file.size();
    EXPECT_EQ(file, Pattern(file.size()));
    // The port was released: the sender saw its settings put back.
    EXPECT_FALSE(sender->WaitForLine("released").empty());
}

TEST_F(TransferInTerminal, CtrlCWhileWaitingEndsAtOnceWith255) {
    Config(901120);
    auto sender = Sender({"--stop-after", "0"});
    PelkWindow pelk(dir.path(), "p", com2);
    pelk.Import("WAIT.ADF");
    ASSERT_TRUE(pelk.WaitForText("Status: Waiting for File....")) << pelk.Text();
    ASSERT_FALSE(sender->WaitForLine("ready").empty());
    pelk.Keys("C-c");
    EXPECT_EQ(pelk.ExitCode(), 255) << pelk.Text();
    EXPECT_TRUE(pelk.WaitForText("^C")) << pelk.Text();
    EXPECT_TRUE(pelk.TerminalRestored());
    EXPECT_EQ(sender->WaitForLine("released"), "released 0");
}

}  // namespace

// zol and its command interpreter: how the interpreter ended decides whether
// its output is a listing, and a signal that reaches zol while the
// interpreter runs leaves no temporary file behind.
#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <random>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "tests/support/test_support.h"
#include "tests/viewer/index_builder.h"

namespace fs = std::filesystem;
using testsupport::BinPath;
using testsupport::RunOptions;
using testsupport::RunResult;
using testsupport::ScratchDir;
using testsupport::WriteFile;

namespace {

// An executable shell script.
void WriteScript(const fs::path& file, const std::string& body) {
    WriteFile(file, "#!/bin/sh\n" + body);
    fs::permissions(file, fs::perms::owner_all);
}

class ZolInterpreter : public ::testing::Test {
protected:
    void SetUp() override {
        if (!fs::exists(BinPath("koacmd"))) GTEST_SKIP() << "koacmd is not built";
        const fs::path vol = dir / "Vol";
        fs::create_directories(vol);
        // Enough entries that DIR's output is several hundred bytes long.
        std::vector<zoltest::TestRecord> records;
        for (int i = 0; i < 20; ++i) {
            const std::string name = "FILE" + std::to_string(10 + i) + ".TXT";
            WriteFile(vol / name, std::string(static_cast<std::size_t>(100 + i), 'x'));
            records.push_back({name, "Amiga file " + std::to_string(i)});
        }
        WriteFile(vol / "#KOA.VFS", zoltest::IndexBytesOf(records));
        fs::create_directories(dir / "temp");
        fs::create_directories(dir / "marks");
        options.setEnv["TEMP"] = (dir / "temp").string();
        options.setEnv["KOACMD"] = BinPath("koacmd");
        options.setEnv["MARKS"] = (dir / "marks").string();
        options.setEnv["COMSPEC"] = BinPath("koacmd");
        options.unsetEnv = {"NO_COLOR"};
    }

    RunResult Zol(RunOptions o) {
        return testsupport::Run({"/usr/bin/setsid", "-w", BinPath("zol"), (dir / "Vol").string()}, o);
    }

    ScratchDir dir;
    RunOptions options;
};

// The interpreter's script finds zol's temporary file as the only file in
// TEMP.
const std::string kTarget = "t=$(ls \"$TEMP\"/*)\n";

TEST_F(ZolInterpreter, AnInterpreterThatListedNothingIsAFatalError) {
    struct Case {
        const char* what;
        std::string comspec;      // a program, or the body of a script
        bool script;
    };
    const std::vector<Case> cases = {
        {"an interpreter that fails at once", "/bin/false", false},
        {"an interpreter killed by a signal", "kill -KILL $$\n", true},
        {"an interpreter killed by a signal after writing part of a listing",
         kTarget + "printf 'FILE10   TXT       100 01-01-26  9:05a\\r\\n' > \"$t\"\nkill -TERM $$\n", true},
        {"koacmd does not understand the command", "exec \"$KOACMD\" /C 'frobnicate'\n", true},
        {"koacmd cannot write its output", "exec \"$KOACMD\" /C 'dir >/no/such/folder/out.txt'\n", true},
        // koacmd's own failures are failures whatever stands in the file.
        {"koacmd does not understand the command after a listing was written",
         kTarget + "\"$KOACMD\" /C \"dir >$t\"\nexec \"$KOACMD\" /C 'frobnicate'\n", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        RunOptions o = options;
        if (c.script) {
            WriteScript(dir / "cmd", c.comspec);
            o.setEnv["COMSPEC"] = (dir / "cmd").string();
        } else {
            o.setEnv["COMSPEC"] = c.comspec;
        }
        const RunResult r = Zol(o);
        EXPECT_EQ(r.exitCode, 255);
        EXPECT_EQ(r.out, "");
        // The interpreter's own complaint may come first.
        EXPECT_TRUE(r.err.ends_with("zol: Illegal function call\n")) << r.err;
        EXPECT_TRUE(fs::is_empty(dir / "temp"));
    }
}

// DIR that gives its own message instead of a listing ends non-zero after
// writing it: the message is listed, as DOS's DIR shows it.
TEST_F(ZolInterpreter, DirsOwnMessageIsListed) {
    WriteScript(dir / "cmd", kTarget + "printf 'File not found\\r\\n' > \"$t\"\nexit 1\n");
    RunOptions o = options;
    o.setEnv["COMSPEC"] = (dir / "cmd").string();
    const RunResult r = Zol(o);
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.err, "");
    EXPECT_NE(r.out.find("File not found"), std::string::npos) << r.out;
    EXPECT_TRUE(fs::is_empty(dir / "temp"));
}

// A file-size limit cuts koacmd's output short in the middle of the listing:
// zol says so instead of listing what there is.
TEST_F(ZolInterpreter, ListingCutByAFileSizeLimitIsAFatalError) {
    const RunResult whole = Zol(options);
    ASSERT_EQ(whole.exitCode, 0) << whole.err;
    ASSERT_NE(whole.out.find("FILE29"), std::string::npos) << whole.out;

    RunOptions o = options;
    o.fileSizeLimit = 300;  // DIR's header and a few entries
    const RunResult r = Zol(o);
    EXPECT_EQ(r.exitCode, 255);
    // The interpreter's own complaint may come first.
    EXPECT_TRUE(r.err.ends_with("zol: Disk full\n")) << r.err;
    EXPECT_EQ(r.out.find("FILE29"), std::string::npos) << r.out;
    EXPECT_TRUE(fs::is_empty(dir / "temp"));
}

// koacmd stops with "cannot write DIR's output" when the disk of the
// temporary file fills: a listing that fell short is never listed as if it
// were whole, whether the limit is the interpreter's alone or the disk's.
TEST_F(ZolInterpreter, ListingCutByAFullDiskIsAFatalError) {
    // A file-size limit of 512 bytes that only the interpreter has: zol
    // itself sees no limit.
    WriteScript(dir / "cmd", "ulimit -f 1\nexec \"$KOACMD\" \"$@\"\n");
    RunOptions o = options;
    o.setEnv["COMSPEC"] = (dir / "cmd").string();
    const RunResult r = Zol(o);
    EXPECT_EQ(r.exitCode, 255);
    // koacmd's own complaint comes first.
    EXPECT_TRUE(r.err.ends_with("zol: Disk full\n")) << r.err;
    EXPECT_EQ(r.out, "");
    EXPECT_TRUE(fs::is_empty(dir / "temp"));
}

// TEMP on a file system of its own that is (nearly) full: a tmpfs of one
// page, mounted in a mount namespace of the run's own, so that nothing
// outlives the run. Needs the right to mount (root, as the tests run in CI).
TEST_F(ZolInterpreter, TemporaryFolderOnAFullFileSystem) {
    // A listing longer than the page: 150 entries more.
    for (int i = 0; i < 150; ++i) WriteFile(dir / "Vol" / ("MORE" + std::to_string(100 + i) + ".TXT"), "x");
    struct Case {
        const char* what;
        int fillerBytes;  // written to the file system before zol starts
    };
    const std::vector<Case> cases = {
        {"the listing fills the disk part way through", 0},
        {"the disk is full before the listing starts", 4096},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all(dir / "marks");
        fs::create_directories(dir / "marks");
        const std::string script =
            "mount -t tmpfs -o size=4k tmpfs \"$TEMP\" || exit 77\n"
            "head -c " + std::to_string(c.fillerBytes) + " /dev/zero > \"$TEMP/FILLER\"\n"
            "/usr/bin/setsid -w \"$ZOL\" \"$VOL\"\nstatus=$?\n"
            "ls -A \"$TEMP\" > \"$MARKS/left\"\nexit $status\n";
        RunOptions o = options;
        o.setEnv["ZOL"] = BinPath("zol");
        o.setEnv["VOL"] = (dir / "Vol").string();
        const RunResult r = testsupport::Run({"/usr/bin/unshare", "-m", "/bin/sh", "-c", script}, o);
        if (r.exitCode == 77 || (r.exitCode != 0 && !fs::exists(dir / "marks" / "left"))) {
            GTEST_SKIP() << "no tmpfs can be mounted here: " << r.err;
        }
        EXPECT_EQ(r.exitCode, 255);
        // koacmd's own complaint comes first.
        EXPECT_TRUE(r.err.ends_with("zol: Disk full\n")) << r.err;
        EXPECT_EQ(r.out, "");
        // Only the filler is left: zol removed its temporary file.
        EXPECT_EQ(testsupport::ReadFile(dir / "marks" / "left"), "FILLER\n");
    }
}

// Whether a process has ended (gone, or a zombie nobody collects).
bool Ended(pid_t pid) {
    std::string stat;
    try {
        stat = testsupport::ReadFile("/proc/" + std::to_string(pid) + "/stat");
    } catch (...) {
        return true;
    }
    const auto close = stat.rfind(')');
    return close == std::string::npos || stat.size() < close + 3 || stat[close + 2] == 'Z';
}

// Starts zol in a session of its own, its output thrown away; its pid.
pid_t StartZol(const std::vector<std::string>& environment, const std::string& volume) {
    const pid_t pid = ::fork();
    if (pid != 0) return pid;
    ::setsid();
    const rlimit noCore{0, 0};  // SIGQUIT's default would leave a core file
    ::setrlimit(RLIMIT_CORE, &noCore);
    const int devNull = ::open("/dev/null", O_RDWR);
    ::dup2(devNull, 0);
    ::dup2(devNull, 1);
    ::dup2(devNull, 2);
    ::unsetenv("NO_COLOR");
    for (const auto& assignment : environment) ::putenv(const_cast<char*>(assignment.c_str()));
    const std::string zol = BinPath("zol");
    ::execl(zol.c_str(), zol.c_str(), volume.c_str(), static_cast<char*>(nullptr));
    ::_exit(127);
}

// A signal that ends zol (SIGTERM, SIGHUP, SIGQUIT, SIGALRM, SIGUSR1, ...)
// and reaches zol alone, at any moment of a run with a slow interpreter: zol
// ends the interpreter and waits for it before it removes its temporary
// file, so that nothing creates the file again afterwards, and it ends by the
// same signal.
TEST_F(ZolInterpreter, SignalToZolAloneLeavesNoTemporaryFile) {
    // The interpreter notes its process, waits a little, then runs DIR.
    WriteScript(dir / "slowcmd", "echo $$ > \"$MARKS/$$\"\nsleep 0.2\nexec \"$KOACMD\" \"$@\"\n");
    const std::vector<std::string> environment = {
        "TEMP=" + (dir / "temp").string(), "COMSPEC=" + (dir / "slowcmd").string(),
        "KOACMD=" + BinPath("koacmd"), "MARKS=" + (dir / "marks").string()};
    std::mt19937 random(12345);
    std::uniform_int_distribution<int> delayMs(0, 120);
    const std::vector<int> signals = {SIGTERM, SIGHUP, SIGQUIT, SIGALRM, SIGUSR1, SIGUSR2, SIGRTMIN};
    const int kTries = 5 * static_cast<int>(signals.size());
    int interpreterRuns = 0;
    for (int attempt = 0; attempt < kTries; ++attempt) {
        const int signalNumber = signals[static_cast<std::size_t>(attempt) % signals.size()];
        SCOPED_TRACE("try " + std::to_string(attempt) + ", signal " + std::to_string(signalNumber));
        const pid_t zol = StartZol(environment, (dir / "Vol").string());
        ASSERT_GT(zol, 0);
        // A moment anywhere from zol's start to the middle of the
        // interpreter's run.
        std::this_thread::sleep_for(std::chrono::milliseconds(delayMs(random)));
        ::kill(zol, signalNumber);
        int status = 0;
        ASSERT_EQ(::waitpid(zol, &status, 0), zol);
        ASSERT_TRUE(WIFSIGNALED(status)) << "exit status " << status;
        EXPECT_EQ(WTERMSIG(status), signalNumber);
        // Every interpreter started has ended before the temporary folder
        // is looked at.
        for (const auto& mark : fs::directory_iterator(dir / "marks")) {
            ++interpreterRuns;
            const pid_t interpreter = std::stoi(mark.path().filename().string());
            const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
            while (!Ended(interpreter) && std::chrono::steady_clock::now() < deadline) {
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            }
            EXPECT_TRUE(Ended(interpreter));
            fs::remove(mark.path());
        }
        EXPECT_TRUE(fs::is_empty(dir / "temp"));
        for (const auto& left : fs::directory_iterator(dir / "temp")) fs::remove(left.path());
    }
    // Most tries reach the interpreter's run, where the file exists.
    EXPECT_GT(interpreterRuns, kTries / 2);
}

}  // namespace

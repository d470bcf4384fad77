// The zol binary end to end: arguments, listings, index faults, fatal
// errors and exit codes, and the default listing through the real
// interpreter.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <string>
#include <chrono>
#include <csignal>
#include <thread>
#include <vector>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "tests/support/posix/host.h"
#include "tests/support/test_support.h"
#include "tests/support/posix/tmux_session.h"
#include "tests/viewer/index_builder.h"

namespace fs = std::filesystem;
using testsupport::BinPath;
using testsupport::Run;
using testsupport::RunOptions;
using testsupport::RunResult;
using testsupport::ScratchDir;
using testsupport::WriteFile;
using zoltest::IndexBytesOf;
using zoltest::Word;

namespace {

const std::string kNotAVolume = "This is not a KOA virtual volume!\n";
const std::string kHeader =
    "\nAmiga filename                  DOS filename  Size      \n"
    "------------------------------  ------------  ----------\n";
// The worked example's rows as listed.
const std::string kSoundsLine = "sounds" + std::string(24, ' ') + "  -" + std::string(11, ' ') + "  <DIR>     \n";
const std::string kLetterLine = "Brief an J\u00fcrgen.txt" + std::string(11, ' ') + "  LETTER01.TXT        1234\n";

// Runs zol without a controlling terminal (so that a pause never waits).
RunResult Zol(const std::vector<std::string>& args, RunOptions options = {}) {
    std::vector<std::string> argv = {"/usr/bin/setsid", "-w", BinPath("zol")};
    argv.insert(argv.end(), args.begin(), args.end());
    options.unsetEnv.push_back("NO_COLOR");
    return testsupport::Run(argv, options);
}

class ZolBinary : public ::testing::Test {
protected:
    void SetUp() override { zoltest::MakeWorkedExampleVolume(dir / "Vol"); }
    ScratchDir dir;
};

TEST_F(ZolBinary, WorkedExampleInBothInternalModes) {
    RunOptions here;
    here.workDir = dir.path();
    const RunResult all = Zol({"vol."}, here);
    EXPECT_EQ(all.exitCode, 0);
    EXPECT_EQ(all.err, "");
    EXPECT_EQ(all.out, kHeader + kSoundsLine + kLetterLine);

    // The argument is upper-cased; every part of the host path is still found.
    const RunResult existing = Zol({(dir / "Vol").string() + "#"});
    EXPECT_EQ(existing.exitCode, 0);
    EXPECT_EQ(existing.err, "");
    EXPECT_EQ(existing.out, kHeader + kLetterLine);
}

TEST_F(ZolBinary, ArgumentsEndToEnd) {
    struct Case {
        std::vector<std::string> args;
        std::string workSub;      // folder under the scratch folder to run in
        std::string out;          // exact standard output ("*help" for the help screen)
        std::string err = "";     // standard error
    };
    const std::vector<Case> cases = {
        {{"."}, "Vol", kHeader + kSoundsLine + kLetterLine},
        {{"#"}, "Vol", kHeader + kLetterLine},
        {{"vol#", "/p"}, "", kHeader + kLetterLine},
        {{"VOL#/P"}, "", kHeader + kLetterLine},
        {{"c:#"}, "", kHeader + kLetterLine},
        {{"C:\\."}, "", kHeader + kSoundsLine + kLetterLine},
        {{"/?"}, "", "*help"},
        {{"/? "}, "Vol", kNotAVolume, "zol: /? : no such folder\n"},
        {{"/?", "/P"}, "Vol", kNotAVolume, "zol: /?: no such folder\n"},
        {{"vol", "#"}, "", kNotAVolume, "zol: VOL : no such folder\n"},  // "VOL #": the blank is part of the path
        {{"vol #"}, "", kNotAVolume, "zol: VOL : no such folder\n"},
        {{"nothing#"}, "", kNotAVolume, "zol: NOTHING: no such folder\n"},
        {{"d:#"}, "", kNotAVolume, "zol: D: is no drive (DOS_DRIVE_D is not set)\n"},
    };
    for (const auto& c : cases) {
        std::string shown;
        for (const auto& a : c.args) shown += "[" + a + "]";
        SCOPED_TRACE(shown);
        RunOptions options;
        options.workDir = dir.path() / c.workSub;
        options.setEnv["DOS_DRIVE_C"] = (dir / "Vol").string();
        options.unsetEnv.push_back("DOS_DRIVE_D");
        const RunResult r = Zol(c.args, options);
        EXPECT_EQ(r.exitCode, 0);
        EXPECT_EQ(r.err, c.err);
        if (c.out == "*help") {
            EXPECT_EQ(r.out.substr(0, 69), "Directory Viewer for KOA-Virtual-Volumes.                  ZOL 0.81b\n");
            EXPECT_EQ(std::count(r.out.begin(), r.out.end(), '\n'), 18);
        } else {
            EXPECT_EQ(r.out, c.out);
        }
    }
}

// Not a volume: the message and exit code 0 on standard output as ever;
// on standard error one line with the folder looked at and why.
TEST_F(ZolBinary, NotAVolume) {
    const std::string d = dir.path().string();
    fs::create_directories(dir / "plain");
    fs::create_directories(dir / "odd" / "#KOA.VFS");  // a folder is no index
    WriteFile(dir / "file", "x");
    fs::create_directories(dir / "fifo");
    ASSERT_EQ(::mkfifo((dir / "fifo" / "#KOA.VFS").c_str(), 0600), 0);
    // A writer that is there but never writes: the FIFO must not hold zol.
    const int writer = ::open((dir / "fifo" / "#KOA.VFS").c_str(), O_RDWR | O_NONBLOCK);
    ASSERT_GE(writer, 0);
    fs::create_directories(dir / "tty");
    fs::create_symlink("/dev/tty", dir / "tty" / "#KOA.VFS");
    fs::create_directories(dir / "null");
    fs::create_symlink("/dev/null", dir / "null" / "#koa.vfs");
    struct Case {
        std::string argument;
        std::string err;
    };
    const std::vector<Case> cases = {
        {d + "/plain", "zol: " + d + "/plain: no #KOA.VFS in it\n"},
        {d + "/odd", "zol: " + d + "/odd: #KOA.VFS cannot be read: not a regular file\n"},
        // A name that matches nothing keeps its spelling: upper case, as zol reads its argument.
        {d + "/missing", "zol: " + d + "/MISSING: no such folder\n"},
        {d + "/missing/deeper", "zol: " + d + "/MISSING/DEEPER: no such folder\n"},
        {d + "/file", "zol: " + d + "/file: not a folder\n"},
        {d + "/fifo", "zol: " + d + "/fifo: #KOA.VFS cannot be read: not a regular file\n"},
        {d + "/null", "zol: " + d + "/null: #koa.vfs cannot be read: not a regular file\n"},
        {"q:\\vol", "zol: Q: is no drive (DOS_DRIVE_Q is not set)\n"},
        {d + "/bad\x1b[2Jname", "zol: " + d + "/BAD?[2JNAME: no such folder\n"},
    };
    RunOptions options;
    options.unsetEnv = {"DOS_DRIVE_Q"};
    // No path: the current folder, by its name.
    RunOptions inPlain = options;
    inPlain.workDir = dir / "plain";
    for (const std::vector<std::string>& args : {std::vector<std::string>{}, {"#"}, {"/p"}}) {
        const RunResult r = Zol(args, inPlain);
        EXPECT_EQ(r.exitCode, 0);
        EXPECT_EQ(r.out, kNotAVolume);
        EXPECT_EQ(r.err, "zol: " + fs::canonical(dir / "plain").string() + ": no #KOA.VFS in it\n");
    }
    for (const auto& c : cases) {
        SCOPED_TRACE(c.argument);
        for (const char* suffix : {"", "#", "."}) {
            const RunResult r = Zol({c.argument + suffix}, options);
            EXPECT_EQ(r.exitCode, 0);
            EXPECT_EQ(r.out, kNotAVolume);
            EXPECT_EQ(r.err, c.err);
        }
    }
    // A link to the terminal is never read: refused like the FIFO (or, with
    // no terminal at all, because it cannot be opened).
    const RunResult tty = Zol({d + "/tty"}, options);
    EXPECT_EQ(tty.exitCode, 0);
    EXPECT_EQ(tty.out, kNotAVolume);
    EXPECT_EQ(tty.err.rfind("zol: " + d + "/tty: #KOA.VFS cannot be read: ", 0), 0u) << tty.err;
    ::close(writer);

    // The index of a folder that cannot be read is named with the reason.
    zoltest::MakeWorkedExampleVolume(dir / "locked");
    fs::permissions(dir / "locked" / "#KOA.VFS", fs::perms::none);
    EXPECT_TRUE(testsupport::RunUnprivileged(dir.path(), [&] {
        const RunResult r = Zol({d + "/locked"});
        EXPECT_EQ(r.exitCode, 0);
        EXPECT_EQ(r.out, kNotAVolume);
        EXPECT_EQ(r.err, "zol: " + d + "/locked: #KOA.VFS cannot be read: Permission denied\n");
    }));
}

// A volume folder that may be searched but not listed (mode 711): its index
// is found under its exact name, and the listing works.
TEST_F(ZolBinary, IndexInAFolderThatCannotBeListed) {
    fs::permissions(dir / "Vol", fs::perms::owner_write | fs::perms::owner_exec | fs::perms::group_exec | fs::perms::others_exec);
    const std::string vol = (dir / "Vol").string();
    EXPECT_TRUE(testsupport::RunUnprivileged(dir.path(), [&] {
        // The path is typed as the host names it; zol upper-cases it, so the
        // folders above are found case-insensitively (they can be listed).
        const RunResult r = Zol({vol + "."});
        EXPECT_EQ(r.exitCode, 0) << r.err;
        EXPECT_EQ(r.err, "");
        EXPECT_EQ(r.out, kHeader + kSoundsLine + kLetterLine);
    }));
}

TEST_F(ZolBinary, IndexFaults) {
    const std::string letter = zoltest::RecordBytes({"LETTER01.TXT", "Brief an J\xFCrgen.txt"});
    const std::string sounds = zoltest::RecordBytes({"sounds", ""});
    struct Case {
        const char* what;
        std::string index;
        int exitCode;
        std::string out;
        std::string err;
    };
    const std::vector<Case> cases = {
        {"empty file", "", 255, "", "zol: Illegal function call\n"},
        {"count above the records present", Word(3) + letter + sounds, 255, "", "zol: Illegal function call\n"},
        {"count 16383", Word(16383) + letter, 255, "", "zol: Subscript out of range\n"},
        {"cut inside the DOS name", Word(2) + letter + Word(6) + "sou", 255, "", "zol: Illegal function call\n"},
        {"cut inside the Amiga name", Word(2) + sounds + Word(12) + "LETTER01.TXT" + Word(19) + "Brief",
         0, kHeader + kSoundsLine + "Brief" + std::string(25, ' ') + "  LETTER01.TXT        1234\n", ""},
        {"cut inside the tail", Word(2) + letter + sounds.substr(0, sounds.size() - 2), 0, kHeader + kSoundsLine + kLetterLine, ""},
        {"bytes after the last counted record", Word(1) + letter + sounds + "junk", 0, kHeader + kLetterLine, ""},
        {"a length above 32767", Word(1) + Word(0x8000) + "X", 255, "", "zol: Illegal function call\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        WriteFile(dir / "Vol" / "#KOA.VFS", c.index);
        const RunResult r = Zol({(dir / "Vol").string() + "."});
        EXPECT_EQ(r.exitCode, c.exitCode);
        EXPECT_EQ(r.out, c.out);
        EXPECT_EQ(r.err, c.err);
    }
}

#if defined(__SANITIZE_ADDRESS__)
#define ZOL_UNDER_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define ZOL_UNDER_SANITIZER 1
#endif
#endif

TEST_F(ZolBinary, OutOfMemoryIsAFatalError) {
#ifdef ZOL_UNDER_SANITIZER
    GTEST_SKIP() << "address space limits do not work under the sanitizers";
#else
    std::vector<zoltest::TestRecord> records;
    for (int i = 0; i < 16382; ++i) records.push_back({"F" + std::to_string(i), "Amiga name number " + std::to_string(i)});
    WriteFile(dir / "Vol" / "#KOA.VFS", IndexBytesOf(records));
    // Under growing address-space limits the run either completes or ends
    // with the fatal error; it never crashes. (Too small a limit fails
    // before the program starts: the loader's exit code 127.)
    int listed = 0, outOfMemory = 0;
    for (int limitKb = 4000; limitKb <= 14000; limitKb += 500) {
        SCOPED_TRACE(limitKb);
        const RunResult r = testsupport::Run({"/bin/sh", "-c", "ulimit -v " + std::to_string(limitKb) + "; exec \"$0\" \"$1\"",
                                 BinPath("zol"), (dir / "Vol").string() + "."});
        if (r.exitCode == 127) continue;
        if (r.exitCode == 255) {
            EXPECT_EQ(r.err, "zol: Out of memory\n");
            ++outOfMemory;
        } else {
            ASSERT_EQ(r.exitCode, 0) << r.err;
            EXPECT_EQ(std::count(r.out.begin(), r.out.end(), '\n'), 16382 + 3);
            ++listed;
        }
    }
    EXPECT_GT(outOfMemory, 0);
    EXPECT_GT(listed, 0);
#endif
}

// --- the default listing through the real interpreter ---

class ZolWithKoacmd : public ::testing::Test {
protected:
    void SetUp() override {
        if (!fs::exists(BinPath("koacmd"))) GTEST_SKIP() << "koacmd is not built";
        const fs::path vol = dir / "Vol";
        fs::create_directories(vol / "SOUNDS");
        fs::create_directories(dir / "temp");
        WriteFile(vol / "LETTER01.TXT", std::string(1234, 'x'));
        WriteFile(vol / "README", "read me");
        WriteFile(vol / "#KOA.VFS", IndexBytesOf({{"LETTER01.TXT", "Brief an J\xFCrgen.txt"},
                                                  {"SOUNDS", "Kl\xE4nge"},
                                                  {"README", ""},
                                                  {"GONE.TXT", "Gel\xF6scht"}}));
        options.setEnv["TEMP"] = (dir / "temp").string();
        options.unsetEnv = {"COMSPEC"};
    }
    ScratchDir dir;
    RunOptions options;
};

std::vector<std::string> SplitLines(const std::string& text) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (start < text.size()) {
        const auto nl = text.find('\n', start);
        lines.push_back(text.substr(start, nl - start));
        if (nl == std::string::npos) break;
        start = nl + 1;
    }
    return lines;
}

// The line of DIR's output for `name` (its first 13 characters), or "".
std::string LineFor(const std::vector<std::string>& lines, const std::string& first13) {
    for (const auto& line : lines) {
        if (line.compare(0, 13, first13) == 0) return line;
    }
    return "";
}

void ExpectMergedListing(const RunResult& r) {
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.err, "");
    const auto lines = SplitLines(r.out);
    const std::string letter = LineFor(lines, "LETTER01 TXT ");
    const std::string sounds = LineFor(lines, "SOUNDS       ");
    const std::string readme = LineFor(lines, "README       ");
    const std::string index = LineFor(lines, "#KOA     VFS ");
    ASSERT_FALSE(letter.empty()) << r.out;
    EXPECT_NE(letter.find("1,234"), std::string::npos) << letter;
    EXPECT_EQ(letter.substr(letter.size() - 23), "   Brief an J\u00fcrgen.txt");
    ASSERT_FALSE(sounds.empty()) << r.out;
    EXPECT_EQ(sounds.substr(13, 5), "<DIR>");
    EXPECT_EQ(sounds.substr(sounds.size() - 10), "   Kl\u00e4nge");
    ASSERT_FALSE(readme.empty()) << r.out;
    // Nothing appended: the line ends with DIR's time ("9:05a").
    EXPECT_TRUE(readme.back() == 'a' || readme.back() == 'p') << readme;
    ASSERT_FALSE(index.empty()) << r.out;
    EXPECT_EQ(index.substr(index.size() - 26), "   KOA Virtual File System");
    EXPECT_EQ(LineFor(lines, "GONE     TXT "), "");
    EXPECT_EQ(r.out.find("Gel"), std::string::npos);
}

TEST_F(ZolWithKoacmd, ListsEveryEntryWithItsAmigaName) {
    const RunResult r = Zol({(dir / "Vol").string()}, options);
    ExpectMergedListing(r);
    EXPECT_TRUE(fs::is_empty(dir / "temp"));
}

// Host folders may have blanks in their names, the volume's and TEMP's alike.
TEST_F(ZolWithKoacmd, FoldersWithBlanksInTheirNames) {
    fs::rename(dir / "Vol", dir / "Amiga Vol");
    fs::create_directories(dir / "my temp");
    options.setEnv["TEMP"] = (dir / "my temp").string();
    ExpectMergedListing(Zol({(dir / "Amiga Vol").string()}, options));
    EXPECT_TRUE(fs::is_empty(dir / "my temp"));
    EXPECT_FALSE(fs::exists(dir / "my")) << "DIR's output went to the first word of TEMP";
}

// A blank at either end of a folder's name is part of the name: DIR lists
// that folder, not its namesake without the blank beside it.
TEST_F(ZolWithKoacmd, FolderNamesEndingInABlank) {
    struct Case {
        std::string folder;    // where the volume goes, below the scratch folder
        std::string argument;  // zol's argument, from the scratch folder
        std::string decoy;     // the namesake without the blank
    };
    const std::vector<Case> cases = {
        {"Vol ", "Vol ", "Vol"},
        {"P/ ", "P/ ", "P"},
        {"Q/Vol  ", "q\\vol  ", "Q/Vol"},
        {"Abs ", (dir / "Abs ").string(), "Abs"},
    };
    fs::create_directories(dir / "P");
    fs::create_directories(dir / "Q");
    for (const auto& c : cases) {
        SCOPED_TRACE("'" + c.argument + "'");
        fs::rename(dir / "Vol", dir / c.folder);
        fs::create_directories(dir / c.decoy);
        WriteFile(dir / c.decoy / "DECOY.TXT", "not the volume");
        RunOptions o = options;
        o.workDir = dir.path();
        const RunResult r = Zol({c.argument}, o);
        ExpectMergedListing(r);
        EXPECT_EQ(r.out.find("DECOY"), std::string::npos) << r.out;
        EXPECT_TRUE(fs::is_empty(dir / "temp"));
        fs::remove(dir / c.decoy / "DECOY.TXT");
        fs::rename(dir / c.folder, dir / "Vol");
    }
}

TEST_F(ZolWithKoacmd, PauseSwitchAloneListsTheCurrentFolder) {
    options.workDir = dir / "Vol";
    ExpectMergedListing(Zol({"/p"}, options));
    ExpectMergedListing(Zol({"/P", (dir / "elsewhere").string()}, options));
    EXPECT_TRUE(fs::is_empty(dir / "temp"));
}

TEST_F(ZolWithKoacmd, TwoRunsAtOnceOnTheSameTemp) {
    std::vector<RunResult> results(4);
    std::vector<std::thread> runs;
    for (auto& result : results) {
        runs.emplace_back([&] { result = Zol({(dir / "Vol").string()}, options); });
    }
    for (auto& run : runs) run.join();
    for (const auto& r : results) ExpectMergedListing(r);
    EXPECT_TRUE(fs::is_empty(dir / "temp"));
}

TEST_F(ZolWithKoacmd, FatalErrorsOfTheDefaultListing) {
    struct Case {
        const char* what;
        std::map<std::string, std::string> env;
        const char* err;
    };
    const std::vector<Case> cases = {
        {"TEMP folder missing", {{"TEMP", (dir / "no-such").string()}}, "zol: Path not found\n"},
        {"interpreter cannot be started", {{"COMSPEC", (dir / "no-such-program").string()}}, "zol: Illegal function call\n"},
        {"command over 124 characters", {{"TEMP", (dir / "temp").string() + std::string(100, '/')}}, "zol: Illegal function call\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        RunOptions o = options;
        for (const auto& [k, v] : c.env) {
            o.setEnv[k] = v;
            std::erase(o.unsetEnv, k);
        }
        const RunResult r = Zol({(dir / "Vol").string()}, o);
        EXPECT_EQ(r.exitCode, 255);
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(r.err, c.err);
        EXPECT_TRUE(fs::is_empty(dir / "temp"));
    }
}

TEST_F(ZolWithKoacmd, SignalDuringTheListingRemovesTheTemporaryFile) {
    // An interpreter that notes zol's process and its own, then waits.
    WriteFile(dir / "slowcmd", "#!/bin/sh\necho $PPID > '" + (dir / "zol.pid").string() + "'\necho $$ > '" +
                                   (dir / "cmd.pid.tmp").string() + "'\nmv '" + (dir / "cmd.pid.tmp").string() + "' '" +
                                   (dir / "cmd.pid").string() + "'\nexec sleep 30\n");
    fs::permissions(dir / "slowcmd", fs::perms::owner_all);
    RunOptions o = options;
    o.setEnv["COMSPEC"] = (dir / "slowcmd").string();
    std::erase(o.unsetEnv, std::string("COMSPEC"));
    RunResult result;
    std::thread run([&] { result = Zol({(dir / "Vol").string()}, o); });
    ASSERT_TRUE(testsupport::WaitUntil([&] { return fs::exists(dir / "cmd.pid"); }, std::chrono::seconds(20)));
    EXPECT_FALSE(fs::is_empty(dir / "temp")) << "the temporary file exists while DIR runs";
    const pid_t zolPid = std::stoi(testsupport::ReadFile(dir / "zol.pid"));
    const pid_t cmdPid = std::stoi(testsupport::ReadFile(dir / "cmd.pid"));
    ::kill(zolPid, SIGTERM);
    ::kill(cmdPid, SIGTERM);
    run.join();
    EXPECT_EQ(result.exitCode, 128 + SIGTERM);
    EXPECT_TRUE(fs::is_empty(dir / "temp"));
}

// `zol VOL | head`: the reader goes away long before the listing ends, and
// the broken pipe ends zol as it ends any program, without leaving its
// temporary file behind.
TEST_F(ZolWithKoacmd, OutputPipeClosedEarlyRemovesTheTemporaryFile) {
    // An interpreter that writes far more DIR lines than a pipe holds. (zol
    // starts with the broken-pipe signal in its default state, as from a
    // shell.)
    WriteFile(dir / "bigcmd",
              "#!/bin/sh\nt=${2#dir >}\nt=$(printf '%s' \"${t%% *}\" | tr '\\\\' /)\n"
              "awk 'BEGIN { for (i = 0; i < 40000; i++) printf \"LINE%05d TXT\\r\\n\", i }' > \"$t\"\n");
    fs::permissions(dir / "bigcmd", fs::perms::owner_all);
    RunOptions o = options;
    o.setEnv["COMSPEC"] = (dir / "bigcmd").string();
    std::erase(o.unsetEnv, std::string("COMSPEC"));
    o.unsetEnv.push_back("NO_COLOR");
    const std::string command =
        "/usr/bin/env --default-signal=PIPE '" + BinPath("zol") + "' '" + (dir / "Vol").string() +
        "' | true; exit ${PIPESTATUS[0]}";
    const RunResult result = testsupport::Run({"/usr/bin/setsid", "-w", "/bin/bash", "-c", command}, o);
    EXPECT_EQ(result.exitCode, 128 + SIGPIPE);
    EXPECT_EQ(result.err, "");
    EXPECT_TRUE(fs::is_empty(dir / "temp"));
}

}  // namespace

namespace {

// A listing that cannot be written is a failure: the report names it and the
// exit code says so, in every listing mode.
TEST_F(ZolBinary, AListingThatCannotBeWrittenIsAFatalError) {
    for (const std::string mode : {".", "#", ""}) {
        const std::string command =
            "exec '" + BinPath("zol") + "' '" + (dir / "Vol").string() + mode + "' >/dev/full";
        RunOptions options;
        options.unsetEnv.push_back("NO_COLOR");
        const RunResult result = testsupport::Run({"/usr/bin/setsid", "-w", "/bin/sh", "-c", command}, options);
        EXPECT_EQ(result.exitCode, 255) << "mode '" << mode << "'";
        EXPECT_EQ(result.err, "zol: Disk full\n") << "mode '" << mode << "'";
    }
}

}  // namespace

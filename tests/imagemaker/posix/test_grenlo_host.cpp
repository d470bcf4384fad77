// grenlo on a POSIX host: the largest hard file is sparse; a FIFO, a device
// or a socket under the image's name is refused without waiting; the old
// image survives every failure (permissions, file-size limits, faults
// injected into each call, signals), and keeps its rights and its link.
#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <string>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>
#include <vector>

#include "tests/support/posix/host.h"
#include "tests/imagemaker/grenlo_run.h"
#include "tests/support/test_support.h"

namespace {

namespace fs = std::filesystem;
using testsupport::Run;
using testsupport::RunOptions;
using testsupport::RunResult;
using testsupport::ScratchDir;

using grenlotest::FolderEntries;
using grenlotest::Join;
using grenlotest::RunGrenlo;


// For a grenlo that might wait: stopped after 20 s (exit code 124).
RunResult RunGrenloWithin20Seconds(const ScratchDir& dir, std::vector<std::string> arguments) {
    arguments.insert(arguments.begin(), {"/usr/bin/timeout", "20", testsupport::BinPath("grenlo")});
    RunOptions options;
    options.workDir = dir.path();
    return Run(arguments, options);
}

TEST(GrenloImages, LargestHardFileIsMadeAtOnceAndSparse) {
    ScratchDir dir;
    const RunResult r = RunGrenlo(dir, {"hf", "2147467264"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.out + r.err, "");
    struct stat info {};
    ASSERT_EQ(::stat((dir / "hardfile").c_str(), &info), 0);
    EXPECT_EQ(info.st_size, 2147467264);
    // One written byte takes a block or a few, not 2 GiB.
    EXPECT_LT(static_cast<long long>(info.st_blocks) * 512, 1024 * 1024);
    // The last byte is 0.
    const int fd = ::open((dir / "hardfile").c_str(), O_RDONLY);
    ASSERT_GE(fd, 0);
    char last = 'x';
    EXPECT_EQ(::pread(fd, &last, 1, 2147467263), 1);
    EXPECT_EQ(last, '\0');
    ::close(fd);
}

// An image name that is a FIFO, a device or a socket is refused at once
// with the reason, and left as it is: grenlo never waits on it (a FIFO
// without a reader) and never writes into it (a FIFO that has one).
TEST(GrenloFailures, SpecialFileAsTheImageIsRefusedWithoutWaiting) {
    struct Case {
        const char* what;
        const char* keyword;
        const char* name;
        std::function<void(const fs::path&)> make;
        std::function<bool(const fs::file_status&)> stillThere;
    };
    const auto makeFifo = [](const fs::path& p) { ASSERT_EQ(::mkfifo(p.c_str(), 0666), 0); };
    const auto isFifo = [](const fs::file_status& st) { return st.type() == fs::file_type::fifo; };
    const Case cases[] = {
        {"FIFO without a reader", "hf", "hardfile", makeFifo, isFifo},
        {"FIFO without a reader", "df", "diskfile", makeFifo, isFifo},
        {"link to a character device", "hf", "hardfile",
         [](const fs::path& p) { fs::create_symlink("/dev/null", p); },
         [](const fs::file_status& st) { return st.type() == fs::file_type::character; }},
        {"socket", "df", "diskfile",
         [](const fs::path& p) {
             const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
             ASSERT_GE(fd, 0);
             sockaddr_un address {};
             address.sun_family = AF_UNIX;
             ASSERT_LT(p.string().size(), sizeof(address.sun_path));
             p.string().copy(address.sun_path, sizeof(address.sun_path) - 1);
             ASSERT_EQ(::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof(address)), 0);
             ::close(fd);
         },
         [](const fs::file_status& st) { return st.type() == fs::file_type::socket; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.what) + " as " + c.name);
        ScratchDir dir;
        c.make(dir / c.name);
        // A limit of its own, so that a grenlo that waits ends the case.
        const RunResult r = RunGrenloWithin20Seconds(dir, {c.keyword, "1M"});
        EXPECT_EQ(r.exitCode, 255);
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(r.err, std::string("grenlo: cannot create ") + c.name + ": Not a regular file\n");
        EXPECT_TRUE(c.stillThere(fs::symlink_status(dir / c.name)) || c.stillThere(fs::status(dir / c.name)));
    }
}

// A FIFO that has a reader could be opened for writing: it is refused all
// the same, and its reader gets nothing.
TEST(GrenloFailures, FifoWithAReaderGetsNothing) {
    ScratchDir dir;
    ASSERT_EQ(::mkfifo((dir / "hardfile").c_str(), 0666), 0);
    const int reader = ::open((dir / "hardfile").c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(reader, 0);
    const RunResult r = RunGrenloWithin20Seconds(dir, {"hf", "16384"});
    EXPECT_EQ(r.exitCode, 255);
    EXPECT_EQ(r.err, "grenlo: cannot create hardfile: Not a regular file\n");
    char byte = 'x';
    EXPECT_EQ(::read(reader, &byte, 1), 0) << "the FIFO received a byte";
    ::close(reader);
}

// The same for a read-only file, where permissions count (run as a user
// without privileges, since root may write any file).
TEST(GrenloFailures, ReadOnlyImageFileIsReportedWith255) {
    ScratchDir dir;
    testsupport::WriteFile(dir / "hardfile", "read-only");
    fs::permissions(dir / "hardfile", fs::perms::owner_read);
    EXPECT_TRUE(testsupport::RunUnprivileged(dir.path(), [&] {
        const RunResult r = RunGrenlo(dir, {"hf", "1"});
        EXPECT_EQ(r.exitCode, 255);
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(r.err, "grenlo: cannot create hardfile: Permission denied\n");
    }));
    EXPECT_EQ(testsupport::ReadFile(dir / "hardfile"), "read-only");
}

// A file-size limit below the image's length makes the write of the last
// byte fail: exit code 255 and nothing printed, whether or not the caller
// left SIGXFSZ ignored. An image that fits under the limit is still made.
TEST(GrenloFailures, WriteBeyondAFileSizeLimitGives255AndNoMessage) {
    for (const bool ignoreSigxfsz : {true, false}) {
        SCOPED_TRACE(ignoreSigxfsz ? "SIGXFSZ ignored by the caller" : "SIGXFSZ left as it is");
        ScratchDir dir;
        RunOptions options;
        options.fileSizeLimit = 32768;
        options.ignoreSigxfsz = ignoreSigxfsz;

        const RunResult fits = RunGrenlo(dir, {"hf", "32768"}, options);
        EXPECT_EQ(fits.exitCode, 0);
        EXPECT_EQ(fs::file_size(dir / "hardfile"), 32768u);

        const RunResult tooLarge = RunGrenlo(dir, {"hf", "32769"}, options);
        EXPECT_EQ(tooLarge.exitCode, 255);
        EXPECT_EQ(tooLarge.out, "");
        EXPECT_EQ(tooLarge.err, "");
        // The image made before is kept as it was.
        EXPECT_EQ(testsupport::ReadFile(dir / "hardfile"), std::string(32768, '\0'));

        const RunResult floppy = RunGrenlo(dir, {"df"}, options);
        EXPECT_EQ(floppy.exitCode, 255);
        EXPECT_EQ(floppy.out + floppy.err, "");
        EXPECT_EQ(FolderEntries(dir.path()), std::vector<std::string>{"hardfile"});
    }
}

// An image that cannot be made whole leaves the user's old image as it was
// (its bytes, its permissions) and no file of its own, under whatever name
// the old image has (DOS names know no letter case).
TEST(GrenloFailures, FailedImageKeepsTheOldOneAndLeavesNothingBehind) {
    struct Case {
        std::vector<std::string> arguments;
        std::string oldName;
    };
    const Case cases[] = {
        {{"hf", "200M"}, "hardfile"},
        {{"hf", "200MB"}, "HardFile"},
        {{"HF", "1.5G"}, "HARDFILE"},
        {{"df"}, "diskfile"},
        {{"df"}, "DiskFile"},
    };
    const std::string oldImage(100000, '\xAA');
    for (const Case& c : cases) {
        SCOPED_TRACE("arguments " + Join(c.arguments) + " over " + c.oldName);
        ScratchDir dir;
        testsupport::WriteFile(dir / c.oldName, oldImage);
        fs::permissions(dir / c.oldName, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
        RunOptions options;
        options.fileSizeLimit = 200000;
        const RunResult r = RunGrenlo(dir, c.arguments, options);
        EXPECT_EQ(r.exitCode, 255);
        EXPECT_EQ(r.out + r.err, "");
        EXPECT_EQ(FolderEntries(dir.path()), std::vector<std::string>{c.oldName});
        EXPECT_EQ(testsupport::ReadFile(dir / c.oldName), oldImage);
        EXPECT_EQ(fs::status(dir / c.oldName).permissions(),
                  fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    }
}

// Whichever step of making the new image fails (the disk full at the last
// byte, the move to its end refused, the rename refused), the old image
// stays and nothing else is left; a signal on the way ends grenlo by that
// signal, with the same result. The faults are injected by strace.
TEST(GrenloFailures, FaultAtEachStepKeepsTheOldImage) {
    if (testsupport::Run({"/usr/bin/strace", "-o", "/dev/null", "/bin/true"}).exitCode != 0) {
        GTEST_SKIP() << "strace cannot trace here";
    }
    struct Case {
        const char* fault;  // strace's -e inject= of the syscall named first
        int exitCode;
        std::string err;
    };
    const Case cases[] = {
        {"write:error=ENOSPC", 255, ""},
        {"write:error=EDQUOT", 255, ""},
        {"lseek:error=EFBIG", 255, ""},
        {"write:error=EIO", 255, ""},
        {"lseek:error=EINVAL", 255, ""},
        {"rename:error=EXDEV", 255, "grenlo: cannot create hardfile: Invalid cross-device link\n"},
        {"rename:error=ENOSPC", 255, "grenlo: cannot create hardfile: No space left on device\n"},
        {"lseek:signal=SIGTERM:when=1", 128 + SIGTERM, ""},
        {"lseek:signal=SIGINT:when=1", 128 + SIGINT, ""},
        {"lseek:signal=SIGHUP:when=1", 128 + SIGHUP, ""},
        {"write:signal=SIGINT:when=1", 128 + SIGINT, ""},
        {"fchmod:signal=SIGTERM:when=1", 128 + SIGTERM, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fault);
        ScratchDir dir;
        testsupport::WriteFile(dir / "hardfile", "old image");
        const std::string fault = c.fault;
        RunOptions options;
        options.workDir = dir.path();
        // A sanitizer build's leak check cannot run under ptrace; the rest
        // of its checks can.
        const char* const sanitizerOptions = std::getenv("ASAN_OPTIONS");
        options.setEnv["ASAN_OPTIONS"] = std::string(sanitizerOptions ? sanitizerOptions : "") + ":detect_leaks=0";
        const RunResult r = testsupport::Run({"/usr/bin/timeout", "20", "/usr/bin/strace", "-o", "/dev/null", "-e", "trace=" + fault.substr(0, fault.find(':')),
                                 "-e", "inject=" + fault, testsupport::BinPath("grenlo"), "hf", "1M"},
                                options);
        EXPECT_EQ(r.exitCode, c.exitCode);
        EXPECT_EQ(r.err, c.err);
        EXPECT_EQ(FolderEntries(dir.path()), std::vector<std::string>{"hardfile"});
        EXPECT_EQ(testsupport::ReadFile(dir / "hardfile"), "old image");
    }
}

// The new image takes the old one's place and what the old one was: its
// permissions, and the place a link leads to (the link stays a link).
TEST(GrenloImages, ReplacedImageKeepsItsPermissionsAndItsLink) {
    ScratchDir dir;
    testsupport::WriteFile(dir / "hardfile", "old");
    fs::permissions(dir / "hardfile", fs::perms::owner_read | fs::perms::owner_write);
    ASSERT_EQ(RunGrenlo(dir, {"hf", "1"}).exitCode, 0);
    EXPECT_EQ(fs::status(dir / "hardfile").permissions(), fs::perms::owner_read | fs::perms::owner_write);
    EXPECT_EQ(fs::file_size(dir / "hardfile"), 16384u);

    fs::create_directory(dir / "images");
    testsupport::WriteFile(dir / "images" / "floppy.adf", "old floppy");
    fs::create_symlink("images/floppy.adf", dir / "diskfile");
    ASSERT_EQ(RunGrenlo(dir, {"df"}).exitCode, 0);
    EXPECT_TRUE(fs::is_symlink(dir / "diskfile"));
    EXPECT_EQ(testsupport::ReadFile(dir / "images" / "floppy.adf"), std::string(901120, '\0'));
    EXPECT_EQ(FolderEntries(dir / "images"), std::vector<std::string>{"floppy.adf"});
    EXPECT_EQ(FolderEntries(dir.path()), (std::vector<std::string>{"diskfile", "hardfile", "images"}));
}

// A folder that takes no new file, holding an image the user may write:
// the image is made in place, as the only way left.
TEST(GrenloImages, WritableImageInAFolderThatTakesNoNewFileIsMadeInPlace) {
    ScratchDir dir;
    fs::create_directory(dir / "locked");
    testsupport::WriteFile(dir / "locked" / "hardfile", "old");
    EXPECT_TRUE(testsupport::RunUnprivileged(dir.path(), [&] {
        fs::permissions(dir / "locked", fs::perms::owner_read | fs::perms::owner_exec);
        RunOptions options;
        options.workDir = dir / "locked";
        const RunResult made = testsupport::Run({testsupport::BinPath("grenlo"), "hf", "20000"}, options);
        EXPECT_EQ(made.exitCode, 0);
        EXPECT_EQ(made.out + made.err, "");
        const RunResult fresh = testsupport::Run({testsupport::BinPath("grenlo"), "df"}, options);
        EXPECT_EQ(fresh.exitCode, 255);
        EXPECT_EQ(fresh.err, "grenlo: cannot create diskfile: Permission denied\n");
        fs::permissions(dir / "locked", fs::perms::owner_all);
    }));
    EXPECT_EQ(testsupport::ReadFile(dir / "locked" / "hardfile"), std::string(32768, '\0'));
    EXPECT_EQ(FolderEntries(dir / "locked"), std::vector<std::string>{"hardfile"});
}

}  // namespace

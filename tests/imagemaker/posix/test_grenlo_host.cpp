// grenlo on a POSIX host: the largest hard file is sparse, and a FIFO, a
// device or a socket under the image's name is refused without waiting.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <string>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>
#include <vector>

#include "tests/support/test_support.h"

namespace {

namespace fs = std::filesystem;
using testsupport::Run;
using testsupport::RunOptions;
using testsupport::RunResult;
using testsupport::ScratchDir;

RunResult RunGrenlo(const ScratchDir& dir, std::vector<std::string> arguments, RunOptions options = {}) {
    arguments.insert(arguments.begin(), testsupport::BinPath("grenlo"));
    options.workDir = dir.path();
    return Run(arguments, options);
}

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

}  // namespace

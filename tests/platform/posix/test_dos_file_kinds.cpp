// DOS file services on a POSIX host: only regular files are opened (FIFOs,
// sockets, devices refused without waiting), and whole reads and writes
// across the pieces of a pipe.
#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <string>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <thread>
#include <fcntl.h>
#include <unistd.h>

#include "platform/dos_error.h"
#include "platform/dos_file.h"
#include "platform/whole_io.h"
#include "tests/support/test_support.h"

namespace fs = std::filesystem;
using testsupport::ScratchDir;
using testsupport::WriteFile;

namespace {

// Files that must be regular files: nothing else is opened, and the open
// never waits (a FIFO with a writer that never writes, or none at all).
TEST(DosFile, OnlyRegularFilesAreOpened) {
    ScratchDir dir;
    ASSERT_EQ(::mkfifo((dir / "fifo").c_str(), 0600), 0);
    const int fifoWriter = ::open((dir / "fifo").c_str(), O_RDWR | O_NONBLOCK);  // a writer that never writes
    ASSERT_GE(fifoWriter, 0);
    ASSERT_EQ(::mkfifo((dir / "lonely").c_str(), 0600), 0);  // no writer at all
    const int sock = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::snprintf(address.sun_path, sizeof address.sun_path, "%s", (dir / "sock").c_str());
    ASSERT_EQ(::bind(sock, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    fs::create_symlink("/dev/tty", dir / "tty");
    fs::create_symlink("/dev/null", dir / "null");
    fs::create_directories(dir / "folder");
    WriteFile(dir / "plain", "x");
    fs::create_symlink(dir / "plain", dir / "link");
    struct Case {
        const char* name;
        bool opened;
    };
    const Case cases[] = {
        {"plain", true}, {"link", true}, {"fifo", false}, {"lonely", false}, {"sock", false},
        {"tty", false},  {"null", false}, {"folder", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = (dir / c.name).string();
        platform::DosFile file;
        const int error = file.OpenHost(path);
        EXPECT_EQ(error == 0, c.opened);
        if (!c.opened) {
            EXPECT_NE(error, 0);
            EXPECT_TRUE(file.NotRegular() || file.OpenHostError() != 0);
        }
        const platform::RegularFileOpen raw = platform::OpenRegularFile(path, platform::OpenMode::Read);
        EXPECT_EQ(raw.fd >= 0, c.opened);
        if (raw.fd >= 0) ::close(raw.fd);
    }
    // For writing too: a FIFO is refused, not truncated or written into.
    const platform::RegularFileOpen fifoWrite = platform::OpenRegularFile((dir / "fifo").string(), platform::OpenMode::Write);
    EXPECT_LT(fifoWrite.fd, 0);
    EXPECT_TRUE(fifoWrite.notRegular);
    EXPECT_EQ(fifoWrite.error.dos, platform::kDosAccessDenied);
    const platform::RegularFileOpen created = platform::OpenRegularFile((dir / "new").string(), platform::OpenMode::CreateNew);
    EXPECT_GE(created.fd, 0);
    EXPECT_EQ(platform::WriteAll(created.fd, "made").dos, 0);
    ::close(created.fd);
    EXPECT_EQ(testsupport::ReadFile(dir / "new"), "made");
    ::close(fifoWriter);
    ::close(sock);
}

// Whole reads and writes across pieces: a pipe takes at most its capacity
// at once, and a reader gets what is there.
TEST(WholeIo, ReadAllAndWriteAllCarryOn) {
    int fds[2];
    ASSERT_EQ(::pipe(fds), 0);
    const std::string big(1 << 20, 'q');
    std::string got(big.size() + 10, '\0');
    ssize_t n = -2;
    std::thread reader([&] { n = platform::ReadAll(fds[0], got.data(), got.size()); });
    EXPECT_EQ(platform::WriteAll(fds[1], big.substr(0, 1000)).dos, 0);
    EXPECT_EQ(platform::WriteAll(fds[1], big.substr(1000)).dos, 0);
    ::close(fds[1]);
    reader.join();
    EXPECT_EQ(n, static_cast<ssize_t>(big.size())) << "the end comes before the count";
    got.resize(big.size());
    EXPECT_EQ(got, big);
    ::close(fds[0]);

    ASSERT_EQ(::pipe(fds), 0);
    ::close(fds[0]);
    ::signal(SIGPIPE, SIG_IGN);
    const platform::HostError broken = platform::WriteAll(fds[1], "x");
    EXPECT_TRUE(broken);
    EXPECT_EQ(broken.reason, EPIPE);
    EXPECT_EQ(broken.dos, platform::DosErrorFromErrno(EPIPE));
    ::close(fds[1]);
}

}  // namespace

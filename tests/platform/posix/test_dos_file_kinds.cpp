// DOS file services on a POSIX host: only regular files are opened (FIFOs,
// sockets, devices refused without waiting), and whole reads and writes
// across the pieces of a pipe.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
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
#include "platform/dos_folder.h"
#include "platform/whole_io.h"
#include "tests/support/posix/host.h"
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

// The answers from one listing of the folder are those of looking each name
// up: case variants (the exact name wins, otherwise the first in byte order),
// links of every kind, names the folder lacks and names too long for it.
TEST(DosFiles, ExamineListedAnswersAsExamine) {
    ScratchDir dir;
    fs::create_directories(dir / "Sub");
    WriteFile(dir / "file.txt", std::string(42, 'x'));
    WriteFile(dir / "EMPTY", "");
    fs::create_directories(dir / "FOO");
    WriteFile(dir / "foo", "abc");          // after the exact folder FOO
    WriteFile(dir / "Bar", "abcdefg");      // a file first in byte order ...
    fs::create_directories(dir / "bar");    // ... before a folder
    fs::create_directories(dir / "Baz");    // a folder first ...
    WriteFile(dir / "baz", "abcdefghi");    // ... before a file
    fs::create_symlink(dir / "nowhere", dir / "DANGLING");
    fs::create_symlink(dir / "file.txt", dir / "LINK.TXT");
    fs::create_symlink(dir / "Sub", dir / "todir");
    fs::create_symlink("LOOP", dir / "LOOP");
    ASSERT_TRUE(testsupport::MakeFifo(dir / "PIPE"));
    WriteFile(dir / (std::string(250, 'x') + ".DAT"), "1");
    const std::string names[] = {
        "FILE.TXT", "file.txt", "File.Txt", "EMPTY", "SUB", "sub", "FOO", "foo", "Foo", "BAR", "bar", "Bar",
        "BAZ", "baz", "NONE", "DANGLING", "dangling", "LINK.TXT", "link.txt", "TODIR", "LOOP", "PIPE", "pipe",
        std::string(250, 'X') + ".DAT", std::string(300, 'X'), "..", ".",
    };
    for (const bool wantSize : {true, false}) {
        platform::DosFolder looked(dir.path().string());
        platform::DosFolder listed(dir.path().string());
        for (const auto& name : names) {
            SCOPED_TRACE(name.substr(0, 20) + (wantSize ? " with size" : " without size"));
            const auto expected = looked.Examine(name);
            const auto answer = listed.ExamineListed(name, wantSize);
            EXPECT_EQ(answer.kind, expected.kind);
            if (wantSize) {
                EXPECT_EQ(answer.size, expected.size);
            }
        }
    }
    // The cases above are the ones that matter: a file's size, a folder, a
    // file first in byte order, one missing.
    platform::DosFolder listed(dir.path().string());
    EXPECT_EQ(listed.ExamineListed("BAR", true).size, 7u);
    EXPECT_EQ(listed.ExamineListed("BAR", true).kind, platform::EntryKind::File);
    EXPECT_EQ(listed.ExamineListed("BAZ", false).kind, platform::EntryKind::Folder);
    EXPECT_EQ(listed.ExamineListed("foo", true).size, 3u);
    EXPECT_EQ(listed.ExamineListed("NONE", true).kind, platform::EntryKind::Missing);
    EXPECT_EQ(listed.ExamineListed("DANGLING", true).kind, platform::EntryKind::Missing);
}

// A folder that may be listed but not searched, and one that may be searched
// but not listed: the listing cannot answer for them, and the answers are
// still those of looking each name up.
TEST(DosFiles, ExamineListedWhereTheListingCannotAnswer) {
    ScratchDir dir;
    for (const char* folder : {"listonly", "searchonly"}) {
        fs::create_directories(dir / folder / "SUB");
        WriteFile(dir / folder / "FILE.TXT", std::string(42, 'x'));
        WriteFile(dir / folder / "lower.txt", "abc");
    }
    using fs::perms;
    fs::permissions(dir / "listonly", perms::owner_read | perms::owner_write | perms::group_read | perms::others_read);
    fs::permissions(dir / "searchonly", perms::owner_write | perms::owner_exec | perms::group_exec | perms::others_exec);
    EXPECT_TRUE(testsupport::RunUnprivileged(dir.path(), [&] {
        for (const char* folderName : {"listonly", "searchonly"}) {
            const std::string folder = (dir / folderName).string();
            platform::DosFolder looked(folder);
            platform::DosFolder listed(folder);
            for (const char* name : {"FILE.TXT", "SUB", "LOWER.TXT", "NONE"}) {
                SCOPED_TRACE(std::string(folderName) + " " + name);
                const auto expected = looked.Examine(name);
                const auto answer = listed.ExamineListed(name, true);
                EXPECT_EQ(answer.kind, expected.kind);
                EXPECT_EQ(answer.size, expected.size);
            }
            // What the look-ups say there: nothing in a folder that cannot be
            // searched; the exact names in one that cannot be listed.
            const auto file = listed.ExamineListed("FILE.TXT", true);
            if (std::string(folderName) == "listonly") {
                EXPECT_EQ(file.kind, platform::EntryKind::Refused);
            } else {
                EXPECT_EQ(file.kind, platform::EntryKind::File);
                EXPECT_EQ(file.size, 42u);
            }
        }
    }));
}

}  // namespace

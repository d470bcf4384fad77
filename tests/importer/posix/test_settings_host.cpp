// PELK.CFG on a POSIX host: a write cut short by a file-size limit, FIFOs
// and devices, the leftovers of saves whose process was killed, a folder the
// user may not write to (as another user).
#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "importer/settings.h"
#include "tests/importer/settings_files.h"
#include "tests/support/posix/host.h"
#include "tests/importer/support_pelk.h"


using namespace pelk;

namespace fs = std::filesystem;
using testsupport::ReadFile;
using testsupport::WriteFile;

namespace {

using LoadSettingsTest = PelkScreenTest;

using pelktest::File;
using pelktest::kDefaults;
using pelktest::Make;

// The names in the scratch folder, sorted.
std::vector<std::string> Names(const fs::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// ---- Nothing lost ------------------------------------------------------------------

// A write that fails part-way (a file-size limit, as a full disk) stops with
// 101 and leaves the configuration file as it was, and no other file.
TEST_F(LoadSettingsTest, AFailedWriteKeepsTheOldFile) {
    const struct {
        const char* what;
        const char* name;  // the file there before, or ""
        std::string data;
        bool save;         // SaveSettings rather than the loader
        rlim_t limit;      // bytes any file may have
    } cases[] = {
        {"saved over a valid file", "PELK.CFG", File("1", "4800", "1234567", "913"), true, 5},
        {"saved over a file under another case", "pelk.cfg", File("1", "4800", "1234567", "913"), true, 0},
        {"an invalid file replaced", "PELK.CFG", File("2", "600", "901120", "120"), false, 10},
        {"an invalid file under another case", "Pelk.Cfg", "0\r\n", false, 20},
        {"no file yet", "", "", false, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        for (const auto& name : Names(dir.path())) fs::remove(dir / name);
        if (*c.name != '\0') WriteFile(dir / c.name, c.data);
        state.settings = Make(2, 38400, 999999999, 920);
        keys.Add({'x'});
        const bool save = c.save;
        const rlim_t limit = c.limit;
        const int code = ExitCodeInChild([&] {
            // As pelk does from its start: the limit shows as a failed write.
            std::signal(SIGXFSZ, SIG_IGN);
            const rlimit small{limit, limit};
            if (::setrlimit(RLIMIT_FSIZE, &small) != 0) return;
            if (save) SaveSettings(console, state);
            else LoadSettings(console, state);
        });
        EXPECT_EQ(code, 101);
        if (*c.name != '\0') {
            EXPECT_EQ(Names(dir.path()), std::vector<std::string>{c.name});
            EXPECT_EQ(ReadFile(dir / c.name), c.data);
        } else {
            EXPECT_EQ(Names(dir.path()), std::vector<std::string>{});
        }
    }
}

// Files that are no regular files are refused at once with 5 and left as
// they are: a FIFO whose writer never writes, a device that never ends.
TEST_F(LoadSettingsTest, SpecialFilesAreRefusedWithoutWaiting) {
    ASSERT_EQ(::mkfifo((dir / "fifo").c_str(), 0666), 0);
    // A writer that never writes (and a reader, so that a writer's open
    // would not wait either).
    const int held = ::open((dir / "fifo").c_str(), O_RDWR | O_NONBLOCK);
    ASSERT_GE(held, 0);
    const struct {
        const char* what;
        fs::path target;
        bool save;
    } cases[] = {
        {"a FIFO read", dir / "fifo", false},
        {"a FIFO saved over", dir / "fifo", true},
        {"a link to /dev/zero read", "/dev/zero", false},
        {"a link to /dev/null saved over", "/dev/null", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove(dir / "PELK.CFG");
        fs::create_symlink(c.target, dir / "PELK.CFG");
        const bool save = c.save;
        EXPECT_EQ(ExitCodeInChild([&] {
                      if (save) SaveSettings(console, state);
                      else LoadSettings(console, state);
                  }),
                  5);
        EXPECT_TRUE(fs::is_symlink(dir / "PELK.CFG"));
        EXPECT_EQ(fs::read_symlink(dir / "PELK.CFG"), c.target);
    }
    ::close(held);
    EXPECT_TRUE(fs::is_fifo(dir / "fifo"));
}

// A huge file of zeros (a sparse 4 GB file) is found invalid as soon as one
// value's line is too long: only a little of it is read.
TEST_F(LoadSettingsTest, AHugeFileOfZerosIsFoundInvalidAfterReadingLittle) {
    {
        const int fd = ::open((dir / "PELK.CFG").c_str(), O_WRONLY | O_CREAT, 0666);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(::ftruncate(fd, off_t{4} << 30), 0);
        ::close(fd);
    }
    const auto bytesRead = [] {
        std::ifstream io("/proc/self/io");
        std::string key;
        long long value = -1;
        while (io >> key >> value)
            if (key == "rchar:") return value;
        return -1LL;
    };
    const long long before = bytesRead();
    keys.Add({13});
    LoadSettings(console, state);
    const long long after = bytesRead();
    ASSERT_GE(before, 0) << "no /proc/self/io";
    EXPECT_LT(after - before, 1 << 20);
    EXPECT_EQ(ReadFile(dir / "PELK.CFG"), kDefaults);
    EXPECT_EQ(state.settings, Make(2, 19200, 901120, 120));
}

// ---- Leftovers of killed saves ----------------------------------------------------

// A process id that was in use a moment ago and is free now.
pid_t EndedProcess() {
    const pid_t child = ::fork();
    if (child == 0) ::_exit(0);
    int status = 0;
    ::waitpid(child, &status, 0);
    return child;
}

// The temporary files of saves that were killed are removed when PELK
// starts: only regular files of exactly that name, and only those of a
// process that is gone (or of this one's number, which has saved nothing
// yet). A PELK that runs now may be in the middle of a save: its file stays.
TEST_F(LoadSettingsTest, LeftoversOfKilledSavesAreRemovedAtStart) {
    const std::string gone = std::to_string(EndedProcess());
    const std::string self = std::to_string(::getpid());
    const pid_t running = ::fork();
    if (running == 0) {
        ::pause();
        ::_exit(0);
    }
    ASSERT_GT(running, 0);
    const std::string live = std::to_string(running);
    enum Kind { Regular, Folder, Link, Fifo };
    const struct {
        std::string name;
        Kind kind;
        bool kept;
    } cases[] = {
        {".PELK.CFG." + gone + ".1.new", Regular, false},
        {".PELK.CFG." + gone + ".417.new", Regular, false},
        {".PELK.CFG." + self + ".3.new", Regular, false},
        {".PELK.CFG." + live + ".1.new", Regular, true},
        {".PELK.CFG.1.1.new", Regular, true},  // init is always there
        {".PELK.CFG.x.new", Regular, true},
        {".PELK.CFG." + gone + ".4.new.bak", Regular, true},
        {".PELK.CFG." + gone + ".new", Regular, true},
        {".PELK.CFG.0" + gone + ".1.new", Regular, true},
        {".PELK.CFG." + gone + ".01.new", Regular, true},
        {".PELK.CFG." + gone + ".1.2.new", Regular, true},
        {".PELK.CFG.-" + gone + ".1.new", Regular, true},
        {".PELK.CFG.99999999999999999999.1.new", Regular, true},
        {".pelk.cfg." + gone + ".1.new", Regular, true},
        {"PELK.CFG." + gone + ".1.new", Regular, true},
        {".PELK.CFG." + gone + ".2.new", Folder, true},
        {".PELK.CFG." + gone + ".5.new", Link, true},
        {".PELK.CFG." + gone + ".6.new", Fifo, true},
    };
    WriteFile(dir / "PELK.CFG", kDefaults);
    WriteFile(dir / "linked-to", "kept");
    std::vector<std::string> expected = {"PELK.CFG", "linked-to"};
    for (const auto& c : cases) {
        switch (c.kind) {
            case Regular: WriteFile(dir / c.name, "2\r\n"); break;
            case Folder: fs::create_directory(dir / c.name); break;
            case Link: fs::create_symlink(dir / "linked-to", dir / c.name); break;
            case Fifo: ASSERT_EQ(::mkfifo((dir / c.name).c_str(), 0666), 0); break;
        }
        if (c.kept) expected.push_back(c.name);
    }
    std::sort(expected.begin(), expected.end());
    LoadSettings(console, state);
    ::kill(running, SIGKILL);
    ::waitpid(running, nullptr, 0);
    EXPECT_EQ(Names(dir.path()), expected);
    EXPECT_EQ(ReadFile(dir / "linked-to"), "kept");
    EXPECT_EQ(state.settings, Make(2, 19200, 901120, 120));
}

// A linked PELK.CFG is saved beside the file it leads to: the leftovers of
// its saves are removed there.
TEST_F(LoadSettingsTest, LeftoversBesideALinkedFileAreRemovedThere) {
    const std::string leftover = ".PELK.CFG." + std::to_string(EndedProcess()) + ".1.new";
    fs::create_directory(dir / "real");
    WriteFile(dir / "real" / "settings.txt", kDefaults);
    WriteFile(dir / "real" / leftover, "2\r\n");
    fs::create_symlink(dir / "real" / "settings.txt", dir / "PELK.CFG");
    LoadSettings(console, state);
    EXPECT_EQ(Names(dir / "real"), std::vector<std::string>{"settings.txt"});
    EXPECT_EQ(state.settings, Make(2, 19200, 901120, 120));
}

// A leftover of a process of another user that is gone is removed as well;
// one of another user's process that runs is not (the test for it gives
// EPERM, not "no such process").
TEST_F(LoadSettingsTest, LeftoversAreJudgedByTheirProcessAlsoForAnotherUser) {
    const std::string gone = std::to_string(EndedProcess());
    WriteFile(dir / "PELK.CFG", kDefaults);
    WriteFile(dir / (".PELK.CFG." + gone + ".1.new"), "");
    WriteFile(dir / ".PELK.CFG.1.1.new", "");
    EXPECT_TRUE(testsupport::RunUnprivileged(dir.path(), [&] {
        LoadSettings(console, state);
        EXPECT_EQ(Names(dir.path()), (std::vector<std::string>{".PELK.CFG.1.1.new", "PELK.CFG"}));
    }));
}

// ---- A folder the user may not write to --------------------------------------------

// A PELK.CFG that the user may write, in a folder where the user may make
// no new file, is rewritten in place: the same file (its inode), its bytes
// replaced completely, nothing else in the folder. Without a file to
// rewrite, or with one the user may not write, it is the stop with 5 as
// before; a write that falls short stops with 101.
TEST_F(LoadSettingsTest, AWritableFileInAFolderThatRefusesNewFilesIsRewrittenInPlace) {
    const struct {
        const char* what;
        const char* name;  // the file there before, or ""
        std::string data;
        bool save;          // SaveSettings rather than the loader
        bool readOnly;      // the file itself may not be written
        rlim_t limit;       // bytes any file may have; 0: no limit
        int exitCode;       // -1: no stop
        std::string after;  // the file's bytes afterwards
    } cases[] = {
        {"saved over a longer file", "PELK.CFG", kDefaults + "\r\n\r\nan old tail", true, false, 0, -1,
         File("1", "38400", "999999999", "920")},
        {"saved over a shorter file", "PELK.CFG", "1\r\n300\r\n7\r\n113", true, false, 0, -1,
         File("1", "38400", "999999999", "920")},
        {"an invalid file replaced by the loader", "PELK.CFG", File("2", "600", "901120", "120"), false, false, 0,
         -1, kDefaults},
        {"an invalid file under another case keeps its name", "pelk.cfg", "0\r\n", false, false, 0, -1, kDefaults},
        {"saved under another case", "Pelk.Cfg", kDefaults, true, false, 0, -1, File("1", "38400", "999999999", "920")},
        {"a read-only file", "PELK.CFG", kDefaults, true, true, 0, 5, kDefaults},
        {"no file", "", "", true, false, 0, 5, ""},
        {"a write that falls short", "PELK.CFG", kDefaults, true, false, 4, 101, "1\r\n3" + kDefaults.substr(4)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        for (const auto& name : Names(dir.path())) fs::remove(dir / name);
        if (*c.name != '\0') WriteFile(dir / c.name, c.data);
        if (c.readOnly) fs::permissions(dir / c.name, fs::perms::owner_read);
        keys.Add({'x'});  // for the loader's default-settings screen, in the child
        state.settings = Make(1, 38400, 999999999, 920);
        EXPECT_TRUE(testsupport::RunUnprivileged(dir.path(), [&] {
            struct stat before {};
            if (*c.name != '\0') {
                ASSERT_EQ(::stat((dir / c.name).c_str(), &before), 0);
            }
            fs::permissions(dir.path(), fs::perms::owner_read | fs::perms::owner_exec);
            const int code = ExitCodeInChild([&] {
                std::signal(SIGXFSZ, SIG_IGN);
                const rlimit small{c.limit, c.limit};
                if (c.limit != 0 && ::setrlimit(RLIMIT_FSIZE, &small) != 0) return;
                if (c.save) SaveSettings(console, state);
                else LoadSettings(console, state);
            });
            fs::permissions(dir.path(), fs::perms::owner_all);
            EXPECT_EQ(code, c.exitCode);
            if (*c.name == '\0') {
                EXPECT_EQ(Names(dir.path()), std::vector<std::string>{});
                return;
            }
            EXPECT_EQ(Names(dir.path()), std::vector<std::string>{c.name});
            EXPECT_EQ(ReadFile(dir / c.name), c.after);
            struct stat after {};
            ASSERT_EQ(::stat((dir / c.name).c_str(), &after), 0);
            EXPECT_EQ(after.st_ino, before.st_ino);
            EXPECT_EQ(after.st_mode, before.st_mode);
        }));
        if (c.readOnly) fs::permissions(dir / c.name, fs::perms::owner_all);
    }
}


TEST_F(LoadSettingsTest, HostErrorsGiveTheirDosNumbers) {
    WriteFile(dir / "PELK.CFG", kDefaults);
    fs::permissions(dir / "PELK.CFG", fs::perms::none);
    EXPECT_TRUE(testsupport::RunUnprivileged(dir.path(), [&] {
        EXPECT_EQ(ExitCodeOf([&] { LoadSettings(console, state); }), 5) << "unreadable file";
        fs::remove(dir / "PELK.CFG");
        fs::permissions(dir.path(), fs::perms::owner_read | fs::perms::owner_exec);
        EXPECT_EQ(ExitCodeOf([&] { LoadSettings(console, state); }), 5) << "the folder refuses a new file";
        EXPECT_EQ(ExitCodeOf([&] { SaveSettings(console, state); }), 5) << "the folder refuses a new file";
        fs::permissions(dir.path(), fs::perms::owner_all);
        // A file that others may write but this user may not is not
        // replaced either.
        WriteFile(dir / "PELK.CFG", kDefaults);
        fs::permissions(dir / "PELK.CFG", fs::perms::owner_read | fs::perms::group_write);
        EXPECT_EQ(ExitCodeOf([&] { SaveSettings(console, state); }), 5) << "a file this user may not write";
        fs::permissions(dir / "PELK.CFG", fs::perms::owner_all);
        EXPECT_EQ(ReadFile(dir / "PELK.CFG"), kDefaults);
    }));
}

// A save replaces the file with one of the same permissions, so that a file
// the user keeps private stays private.
TEST_F(LoadSettingsTest, ASavedFileKeepsItsPermissions) {
    WriteFile(dir / "PELK.CFG", kDefaults);
    fs::permissions(dir / "PELK.CFG", fs::perms::owner_read | fs::perms::owner_write);
    state.settings = Make(1, 300, 7, 113);
    SaveSettings(console, state);
    EXPECT_EQ(ReadFile(dir / "PELK.CFG"), File("1", "300", "7", "113"));
    EXPECT_EQ(fs::status(dir / "PELK.CFG").permissions(), fs::perms::owner_read | fs::perms::owner_write);
    EXPECT_EQ(Names(dir.path()), std::vector<std::string>{"PELK.CFG"});
}

// A linked configuration file is replaced where it lies; the link stays.
TEST_F(LoadSettingsTest, ALinkedFileIsSavedWhereItLies) {
    fs::create_directory(dir / "real");
    WriteFile(dir / "real" / "settings.txt", kDefaults);
    fs::create_symlink(dir / "real" / "settings.txt", dir / "PELK.CFG");
    state.settings = Make(1, 300, 7, 113);
    SaveSettings(console, state);
    EXPECT_TRUE(fs::is_symlink(dir / "PELK.CFG"));
    EXPECT_EQ(ReadFile(dir / "real" / "settings.txt"), File("1", "300", "7", "113"));
    EXPECT_EQ(Names(dir / "real"), std::vector<std::string>{"settings.txt"});
}

}  // namespace

// The Windows backend's files, folders, host paths and child processes,
// run under Windows (or Wine): UTF-8 names reach the disk as the same
// UTF-16 names, DOS's error numbers come out, a save replaces a file in one
// step, and the interpreter's exit code comes back.
#include <gtest/gtest.h>

#include <windows.h>

#include <cerrno>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "platform/child_process.h"
#include "platform/dos_file.h"
#include "platform/dos_folder.h"
#include "platform/dos_path.h"
#include "platform/host_files.h"
#include "platform/whole_io.h"
#include "tests/support/test_support.h"

namespace fs = std::filesystem;
using testsupport::ReadFile;
using testsupport::ScratchDir;
using testsupport::WriteFile;

namespace {

using testsupport::Utf8;

fs::path PathOf(const std::string& utf8) { return fs::path(std::u8string(utf8.begin(), utf8.end())); }

void SetVariable(const char* name, const std::string& value) { ASSERT_EQ(::_putenv_s(name, value.c_str()), 0); }
void RemoveVariable(const char* name) { ::_putenv_s(name, ""); }

// A drive letter that this machine does not have, or 0.
char MissingDrive() {
    const DWORD drives = ::GetLogicalDrives();
    for (char letter = 'M'; letter <= 'Y'; ++letter) {
        if ((drives & (1u << (letter - 'A'))) == 0) return letter;
    }
    return 0;
}

// "Ärger ß Übung.txt" in UTF-8, and the same with its ASCII letters in the
// other case ("äRGER ß üBUNG.TXT" keeps Ä, ß and Ü as they are).
const std::string kUmlautName = "\xC3\x84rger \xC3\x9F \xC3\x9C" "bung.txt";
const std::string kUmlautNameOtherCase = "\xC3\x84RGER \xC3\x9F \xC3\x9C" "BUNG.TXT";

class WindowsFiles : public ::testing::Test {
protected:
    void SetUp() override {
        root = Utf8(dir.path());
        fs::create_directories(dir / "sub");
        WriteFile(dir / "plain.txt", "plain");
        SetVariable("DOS_DRIVE_Q", root);
    }
    void TearDown() override { RemoveVariable("DOS_DRIVE_Q"); }
    std::string Host(const std::string& name) const { return platform::JoinHostPath(root, name); }

    ScratchDir dir;
    std::string root;
};

TEST_F(WindowsFiles, NonAsciiNamesAreCreatedListedFoundAndOpened) {
    const platform::RegularFileOpen created = platform::OpenRegularFile(Host(kUmlautName), platform::OpenMode::CreateNew);
    ASSERT_NE(created.fd, platform::kNoHandle) << created.error.reason;
    ASSERT_FALSE(platform::WriteAll(created.fd, "Inhalt\r\n"));
    ASSERT_FALSE(platform::CloseWritten(created.fd));
    // On the disk under the same name in UTF-16.
    EXPECT_TRUE(fs::exists(dir.path() / fs::path(L"\u00C4rger \u00DF \u00DCbung.txt")));
    fs::create_directory(dir.path() / fs::path(L"Kl\u00E4nge"));

    platform::DosFolder folder(root);
    const std::vector<std::string>* names = nullptr;
    ASSERT_TRUE(folder.Names(names));
    EXPECT_EQ(*names, (std::vector<std::string>{"Kl\xC3\xA4nge", "plain.txt", "sub", kUmlautName}));
    // DOS folds ASCII letters only: another case of Ä is another name.
    EXPECT_EQ(folder.Find(kUmlautNameOtherCase), std::optional<std::string>(kUmlautName));
    EXPECT_EQ(folder.Find("\xC3\xA4rger \xC3\x9F \xC3\x9C" "bung.txt"), std::nullopt);
    EXPECT_EQ(folder.Find("PLAIN.TXT"), std::optional<std::string>("plain.txt"));
    EXPECT_EQ(folder.Find("plain.txt."), std::nullopt);  // Windows would drop the dot; DOS's rule does not
    EXPECT_EQ(folder.Find("pl*.txt"), std::nullopt);     // no wildcards
    const platform::EntryFacts facts = folder.Examine(kUmlautNameOtherCase);
    EXPECT_EQ(facts.kind, platform::EntryKind::File);
    EXPECT_EQ(facts.size, 8u);
    EXPECT_EQ(folder.ExamineListed("KL\xC3\xA4NGE", true).kind, platform::EntryKind::Folder);
    EXPECT_EQ(folder.ExamineListed("Kl\xC3\x84nge", true).kind, platform::EntryKind::Missing);

    platform::DosFile file;
    ASSERT_EQ(file.Open("Q:\\" + kUmlautNameOtherCase), 0);
    EXPECT_EQ(file.ReadLine(), "Inhalt");
    const platform::ResolvedPath sounds = platform::ResolveDosPath("q:/KL\xC3\xA4NGE");
    EXPECT_EQ(sounds.hostPath, root + "\\Kl\xC3\xA4nge");
    EXPECT_TRUE(sounds.isFolder);
}

TEST_F(WindowsFiles, ErrorsComeOutAsOnDos) {
    WriteFile(dir / "locked.txt", "old");
    ::SetFileAttributesW((dir.path() / "locked.txt").c_str(), FILE_ATTRIBUTE_READONLY);
    const char missingDrive = MissingDrive();
    ASSERT_NE(missingDrive, 0);
    struct Case {
        std::string dosPath;
        int dosError;
        bool notRegular;
    };
    const std::vector<Case> cases = {
        {"Q:\\missing.txt", 2, false},
        {"Q:\\bell\a.txt", 2, false},  // a name Windows cannot hold is not there
        {"Q:\\no folder\\x.txt", 3, false},
        {"Q:\\plain.txt\\x.txt", 3, false},
        {std::string(1, missingDrive) + ":\\x.txt", 3, false},
        {"Q:\\SUB", 5, true},
        {"Q:\\nul", 5, true},
        {"Q:\\COM1.TXT", 5, true},
        {"Q:\\locked.txt", 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.dosPath);
        platform::DosFile file;
        EXPECT_EQ(file.Open(c.dosPath), c.dosError);
        EXPECT_EQ(file.NotRegular(), c.notRegular);
    }
    const platform::RegularFileOpen folder = platform::OpenRegularFile(Host("sub"), platform::OpenMode::Read);
    EXPECT_TRUE(folder.isFolder);
    // For writing, a folder gives its own reason, as on every host.
    const platform::RegularFileOpen folderForWriting = platform::OpenRegularFile(Host("sub"), platform::OpenMode::Write);
    EXPECT_EQ(folderForWriting.error.reason, EISDIR);
    EXPECT_EQ(folderForWriting.error.dos, 5);
    EXPECT_FALSE(folderForWriting.notRegular);
    const platform::RegularFileOpen locked = platform::OpenRegularFile(Host("locked.txt"), platform::OpenMode::Read);
    EXPECT_TRUE(locked.readOnly);
    platform::CloseHandle(locked.fd);
    EXPECT_EQ(platform::OpenRegularFile(Host("locked.txt"), platform::OpenMode::Write).error.dos, 5);
    EXPECT_EQ(platform::DeleteHostFile(Host("locked.txt")).dos, 5);
    EXPECT_EQ(platform::DeleteHostFile(Host("missing.txt")).dos, 2);
    EXPECT_EQ(platform::DeleteHostFile(Host("sub")).dos, 5);
    EXPECT_EQ(platform::OpenRegularFile(Host("plain.txt"), platform::OpenMode::CreateNew).error.reason, EEXIST);
    EXPECT_EQ(platform::OpenRegularFile(Host("sub"), platform::OpenMode::CreateNew).error.reason, EEXIST);
    EXPECT_EQ(platform::CreateExclusiveFile(Host("plain.txt")).reason, EEXIST);
    EXPECT_EQ(ReadFile(dir / "plain.txt"), "plain");
    ::SetFileAttributesW((dir.path() / "locked.txt").c_str(), FILE_ATTRIBUTE_NORMAL);
}

// A save: the new bytes go to a new file, reach the disk, and the new file
// takes the old one's name in one step. A reader that has the old file open
// meanwhile reads it whole, and does not keep the rename from happening.
TEST_F(WindowsFiles, SaveReplacesTheFileInOneStep) {
    const std::string oldText = "2\r\n19200\r\n901120\r\n113\r\n";
    const std::string newText = "1\r\n9600\r\n901120\r\n920\r\n";
    WriteFile(dir / "PELK.CFG", oldText);
    platform::DosFile reader;
    ASSERT_EQ(reader.OpenHost(Host("PELK.CFG")), 0);

    const platform::RegularFileOpen fresh = platform::OpenRegularFile(Host(".PELK.CFG.1.1.new"), platform::OpenMode::CreateNew);
    ASSERT_NE(fresh.fd, platform::kNoHandle);
    ASSERT_FALSE(platform::WriteAll(fresh.fd, newText));
    ASSERT_FALSE(platform::SyncToDisk(fresh.fd));
    ASSERT_FALSE(platform::CloseWritten(fresh.fd));
    ASSERT_FALSE(platform::RenameHostFile(Host(".PELK.CFG.1.1.new"), Host("PELK.CFG")));

    EXPECT_EQ(reader.Read(1000), oldText);
    reader.Close();
    EXPECT_EQ(ReadFile(dir / "PELK.CFG"), newText);
    EXPECT_FALSE(fs::exists(dir / ".PELK.CFG.1.1.new"));

    // A rename that cannot replace (a folder of the name) changes nothing.
    WriteFile(dir / "other.new", "other");
    EXPECT_EQ(platform::RenameHostFile(Host("other.new"), Host("sub")).dos, 5);
    EXPECT_EQ(ReadFile(dir / "other.new"), "other");
    EXPECT_TRUE(fs::is_directory(dir / "sub"));
}

TEST_F(WindowsFiles, WritePositionLengthAndFacts) {
    const platform::RegularFileOpen opened = platform::OpenRegularFile(Host("image"), platform::OpenMode::CreateNew);
    ASSERT_NE(opened.fd, platform::kNoHandle);
    ASSERT_FALSE(platform::WriteAll(opened.fd, "abcdef"));
    ASSERT_FALSE(platform::SeekTo(opened.fd, 2));
    // Cutting the file leaves the write position where it was.
    ASSERT_FALSE(platform::CutToLength(opened.fd, 4));
    ASSERT_FALSE(platform::WriteAll(opened.fd, "XY"));
    ASSERT_FALSE(platform::SeekTo(opened.fd, 9));
    ASSERT_FALSE(platform::WriteAll(opened.fd, std::string_view("\0", 1)));
    ASSERT_FALSE(platform::CloseWritten(opened.fd));
    EXPECT_EQ(ReadFile(dir / "image"), std::string("abXY\0\0\0\0\0\0", 10));
    EXPECT_EQ(platform::FileSizeOf(Host("image")), std::optional<std::uint64_t>(10));
    EXPECT_EQ(platform::FileSizeOf(Host("missing")), std::nullopt);
    const std::optional<std::time_t> modified = platform::ModifiedTimeOf(Host("image"));
    ASSERT_TRUE(modified.has_value());
    EXPECT_LT(std::abs(static_cast<double>(*modified - std::time(nullptr))), 3600.0);
    EXPECT_EQ(platform::VolumeIdOf(Host("image")), platform::VolumeIdOf(root));
    const std::optional<std::uint64_t> free = platform::FreeBytesOf(Host("image"));
    ASSERT_TRUE(free.has_value());
    EXPECT_GT(*free, 0u);
    EXPECT_EQ(platform::FileSizeLimit(), std::nullopt);

    // Output: cut to nothing first, or written at the end.
    for (const bool append : {true, false}) {
        const platform::HostHandle out = platform::OpenForOutput(Host("plain.txt"), append);
        ASSERT_NE(out, platform::kNoHandle);
        ASSERT_FALSE(platform::WriteAll(out, "+"));
        ASSERT_TRUE(platform::CloseHandle(out));
    }
    EXPECT_EQ(ReadFile(dir / "plain.txt"), "+");
    const platform::HostHandle appended = platform::OpenForOutput(Host("plain.txt"), true);
    ASSERT_FALSE(platform::WriteAll(appended, "+"));
    platform::CloseHandle(appended);
    EXPECT_EQ(ReadFile(dir / "plain.txt"), "++");

    // The file behind a path: full, without "." or ".." parts.
    const std::string behind = platform::FileBehind(root + "\\sub\\..\\.\\plain.txt");
    EXPECT_EQ(platform::HostBaseNameOf(behind), "plain.txt");
    EXPECT_EQ(behind.find(".."), std::string::npos) << behind;
    EXPECT_EQ(platform::FileBehind(behind), behind);
    EXPECT_EQ(platform::FileBehind(Host("missing")), "");
}

TEST_F(WindowsFiles, FolderEntriesWithTheirDosNames) {
    WriteFile(dir / "Long File Name.txt", "abc");
    WriteFile(dir / "LONGFI~1.TXT", "taken");
    platform::DosFolder folder(root);
    std::vector<platform::FolderEntry> entries;
    ASSERT_TRUE(folder.Entries(entries));
    std::vector<std::string> shown;
    for (const auto& entry : entries) {
        shown.push_back(entry.hostName + "=" + entry.name.Joined() + "/" + std::to_string(entry.facts.size) +
                        (entry.facts.kind == platform::EntryKind::Folder ? "/dir" : ""));
    }
    EXPECT_EQ(shown, (std::vector<std::string>{"LONGFI~1.TXT=LONGFI~1.TXT/5", "Long File Name.txt=LONGFI~2.TXT/3",
                                               "plain.txt=PLAIN.TXT/5", "sub=SUB/0/dir"}));
    EXPECT_TRUE(folder.IsPlainFile("plain.txt"));
    EXPECT_FALSE(folder.IsPlainFile("sub"));
    EXPECT_EQ(folder.DeleteEntry("sub"), 5);
    EXPECT_EQ(folder.DeleteEntry("plain.txt"), 0);
    EXPECT_FALSE(fs::exists(dir / "plain.txt"));
    EXPECT_EQ(folder.DeleteEntry("plain.txt"), 2);

    platform::DosFolder missing(Host("nothing"));
    EXPECT_EQ(missing.OpenError(), ENOENT);
    EXPECT_FALSE(missing.Entries(entries));
    platform::DosFolder file(Host("LONGFI~1.TXT"));
    EXPECT_EQ(file.OpenError(), ENOTDIR);
}

// Host paths with drives, shares and both separators.
TEST(WindowsHostPaths, SplitAndJoin) {
    struct Case { const char* path; const char* folder; const char* base; const char* joined; };
    const Case cases[] = {
        {"C:\\KOA\\PELK.CFG", "C:\\KOA", "PELK.CFG", "C:\\KOA\\PELK.CFG"},
        {"C:\\PELK.CFG", "C:\\", "PELK.CFG", "C:\\PELK.CFG"},
        {"C:PELK.CFG", "C:", "PELK.CFG", "C:PELK.CFG"},
        {"C:/KOA/disk.adf", "C:/KOA", "disk.adf", "C:/KOA\\disk.adf"},
        {"\\PELK.CFG", "\\", "PELK.CFG", "\\PELK.CFG"},
        {"\\\\server\\share\\disk.adf", "\\\\server\\share\\", "disk.adf", "\\\\server\\share\\disk.adf"},
        {"a/b\\c.adf", "a/b", "c.adf", "a/b\\c.adf"},
        {"PELK.CFG", ".", "PELK.CFG", "PELK.CFG"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(platform::HostFolderOf(c.path), c.folder);
        EXPECT_EQ(platform::HostBaseNameOf(c.path), c.base);
        EXPECT_EQ(platform::JoinHostPath(platform::HostFolderOf(c.path), platform::HostBaseNameOf(c.path)), c.joined);
    }
}

// A drive that the environment does not name is the machine's own; a path
// that starts with a separator starts at the current drive's root.
TEST_F(WindowsFiles, DrivesAndTheRoot) {
    RemoveVariable("DOS_DRIVE_C");
    EXPECT_EQ(platform::DriveFolder('c'), "C:\\");
    const char missingDrive = MissingDrive();
    ASSERT_NE(missingDrive, 0);
    EXPECT_EQ(platform::DriveFolder(missingDrive), "");
    const platform::ResolvedPath atRoot = platform::ResolveDosPath("\\");
    const std::string here = platform::CurrentFolder();
    ASSERT_GE(here.size(), 3u);
    EXPECT_EQ(atRoot.hostPath, here.substr(0, 3));
    EXPECT_TRUE(atRoot.isFolder);
    // A drive folder written with a separator at its end.
    SetVariable("DOS_DRIVE_Q", root + "\\");
    EXPECT_EQ(platform::ResolveDosPath("Q:\\PLAIN.TXT").hostPath, root + "\\plain.txt");
    SetVariable("DOS_DRIVE_Q", "C:\\");
    EXPECT_EQ(platform::ResolveDosPath("Q:\\").hostPath, "C:\\");
}

TEST(WindowsChild, InterpreterExitCodeAndOwnProcess) {
    wchar_t system[MAX_PATH];
    ASSERT_GT(::GetSystemDirectoryW(system, MAX_PATH), 0u);
    const std::string cmd = Utf8(fs::path(system) / "cmd.exe");
    const platform::ChildOutcome exited = platform::RunCommandInterpreter(cmd, "exit 7");
    EXPECT_TRUE(exited.started);
    EXPECT_EQ(exited.exitCode, 7);
    EXPECT_EQ(exited.endSignal, 0);
    const platform::ChildOutcome missing = platform::RunCommandInterpreter(Utf8(fs::path(system) / "no-such.exe"), "exit 0");
    EXPECT_FALSE(missing.started);
    EXPECT_EQ(missing.startError, ENOENT);

    EXPECT_TRUE(fs::exists(PathOf(platform::OwnBinaryFolder()) / "platform_tests.exe")) << platform::OwnBinaryFolder();
    EXPECT_EQ(platform::ProgramFileName("koacmd"), "koacmd.exe");
    EXPECT_TRUE(platform::ProcessExists(platform::OwnProcessId()));
    EXPECT_FALSE(platform::ProcessExists(0));
    // A process that has ended exists no more.
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    std::wstring line = L"cmd.exe /C exit 0";
    ASSERT_TRUE(::CreateProcessW((fs::path(system) / "cmd.exe").c_str(), line.data(), nullptr, nullptr, FALSE, 0, nullptr,
                                 nullptr, &startup, &process));
    ::WaitForSingleObject(process.hProcess, INFINITE);
    ::CloseHandle(process.hThread);
    EXPECT_FALSE(platform::ProcessExists(process.dwProcessId));
    ::CloseHandle(process.hProcess);
}

}  // namespace

// DOS path names on a POSIX host, whose names differ in case: drives,
// separators, case-insensitive lookup.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <vector>
#include <string>

#include "platform/dos_folder.h"
#include "platform/dos_path.h"
#include "tests/support/posix/host.h"
#include "tests/support/test_support.h"

namespace fs = std::filesystem;
using testsupport::ScratchDir;
using testsupport::WriteFile;

namespace {

class DosPath : public ::testing::Test {
protected:
    void SetUp() override {
        fs::create_directories(dir / "KOA" / "Temp");
        WriteFile(dir / "KOA" / "Temp" / "letter01.txt", "hello");
        fs::create_directories(dir / "DATA");
        fs::create_directories(dir / "Data");
        fs::create_directories(dir / "data");
        WriteFile(dir / "Data" / "in-Data", "");
        WriteFile(dir / "DATA" / "in-DATA", "");
        WriteFile(dir / "plain.txt", "x");
        fs::create_directories(dir / "\xE4rger");  // a non-ASCII byte is matched exactly
        testsupport::SetEnvironment("DOS_DRIVE_Q", dir.path().c_str());
        testsupport::UnsetEnvironment("DOS_DRIVE_Z");
    }
    void TearDown() override { testsupport::UnsetEnvironment("DOS_DRIVE_Q"); }
    std::string Host(const std::string& relative) const { return (dir.path() / relative).string(); }

    ScratchDir dir;
};

TEST_F(DosPath, ResolvesEachPartAsDosWould) {
    struct Case {
        const char* dosPath;
        const char* hostRelative;  // nullptr: the drive folder itself
        int dosError;
        bool exists;
        bool isFolder;
    };
    const Case cases[] = {
        {"Q:", nullptr, 0, true, true},
        {"Q:\\", nullptr, 0, true, true},
        {"q:\\koa\\temp\\LETTER01.TXT", "KOA/Temp/letter01.txt", 0, true, false},
        {"Q:/KOA/TEMP/letter01.txt", "KOA/Temp/letter01.txt", 0, true, false},
        {"Q:\\KOA\\TEMP\\", "KOA/Temp", 0, true, true},
        {"Q:\\KOA\\\\TEMP", "KOA/Temp", 0, true, true},
        {"Q:KOA\\TEMP", "KOA/Temp", 0, true, true},
        // An exact match wins over the others ...
        {"Q:\\data", "data", 0, true, true},
        {"Q:\\Data\\IN-DATA", "Data/in-Data", 0, true, false},
        // ... otherwise the first case-insensitive match in byte order.
        {"Q:\\dAtA\\IN-DATA", "DATA/in-DATA", 0, true, false},
        // A missing last part keeps its spelling; the path is fine.
        {"Q:\\KOA\\TEMP\\New.Txt", "KOA/Temp/New.Txt", 0, false, false},
        // A missing or non-folder part on the way: path not found.
        {"Q:\\NOPE\\X.TXT", "NOPE/X.TXT", 3, false, false},
        {"Q:\\PLAIN.TXT\\X", "plain.txt/X", 3, false, false},
        // Only ASCII letters are folded.
        {"Q:\\\xC4RGER", "\xC4RGER", 0, false, false},
        {"Q:\\\xE4RGER", "\xE4rger", 0, true, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.dosPath);
        const auto r = platform::ResolveDosPath(c.dosPath);
        EXPECT_EQ(r.hostPath, c.hostRelative ? Host(c.hostRelative) : dir.path().string());
        EXPECT_EQ(r.dosError, c.dosError);
        EXPECT_EQ(r.exists, c.exists);
        EXPECT_EQ(r.isFolder, c.isFolder);
    }
}

TEST_F(DosPath, UnsetDriveIsAnInvalidDrive) {
    const auto r = platform::ResolveDosPath("Z:\\ANY");
    EXPECT_EQ(r.dosError, 3);
    EXPECT_FALSE(r.exists);
}

TEST_F(DosPath, RootAndCurrentFolder) {
    const auto root = platform::ResolveDosPath("\\");
    EXPECT_EQ(root.hostPath, "/");
    EXPECT_TRUE(root.isFolder);

    const fs::path before = fs::current_path();
    fs::current_path(dir.path() / "KOA");
    const auto here = platform::ResolveDosPath("");
    const auto relative = platform::ResolveDosPath("temp\\LETTER01.TXT");
    const auto absolute = platform::ResolveDosPath(Host("KOA/TEMP/LETTER01.TXT").c_str());
    fs::current_path(before);

    EXPECT_EQ(here.hostPath, ".");
    EXPECT_TRUE(here.isFolder);
    EXPECT_EQ(relative.hostPath, "Temp/letter01.txt");
    EXPECT_TRUE(relative.exists);
    // A host path typed in upper case (as the viewer's argument always is).
    EXPECT_EQ(absolute.hostPath, Host("KOA/Temp/letter01.txt"));
    EXPECT_TRUE(absolute.exists);
}

TEST_F(DosPath, NameTooLongIsPathNotFound) {
    const auto r = platform::ResolveDosPath("Q:\\" + std::string(300, 'A') + "\\X");
    EXPECT_EQ(r.dosError, 3);
}

TEST_F(DosPath, FolderLookupsFollowTheCaseRule) {
    platform::DosFolder folder(dir.path().string());
    ASSERT_EQ(folder.OpenError(), 0);
    struct Case {
        const char* name;
        std::optional<std::string> found;
    };
    const Case cases[] = {
        {"data", "data"},        // exact wins
        {"DATA", "DATA"},
        {"Data", "Data"},
        {"dAtA", "DATA"},        // otherwise the first in byte order
        {"PLAIN.TXT", "plain.txt"},
        {"koa", "KOA"},
        {"missing", std::nullopt},
        {"", std::nullopt},
        {"KOA/Temp", std::nullopt},  // a name never reaches into a subfolder
        {"\xC4RGER", std::nullopt}, // only ASCII letters have a case
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(folder.Find(c.name), c.found);
    }
}

TEST_F(DosPath, DriveLetters) {
    testsupport::SetEnvironment("DOS_DRIVE_K", "/some/where");
    testsupport::SetEnvironment("DOS_DRIVE_k", "/lower/case/variable");
    struct Case {
        const char* path;
        char letter;
        const char* folder;
    };
    const Case cases[] = {
        {"k:\\X", 'K', "/some/where"},
        {"K:", 'K', "/some/where"},
        {"z:\\", 'Z', ""},
        {"1:\\", 0, ""},
        {"\xE4:", 0, ""},
        {"K", 0, ""},
        {"", 0, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(platform::DriveLetterOf(c.path), c.letter);
        if (c.letter != 0) {
            EXPECT_EQ(platform::DriveFolder(c.letter), c.folder);
        }
    }
    EXPECT_EQ(platform::DriveFolder('k'), "/some/where");
    EXPECT_EQ(platform::DriveFolder('1'), "");
    testsupport::UnsetEnvironment("DOS_DRIVE_K");
    testsupport::UnsetEnvironment("DOS_DRIVE_k");
}

// A folder that may be searched but not listed (mode 711): exact names are
// found, other spellings are not (the folder cannot be read for them).
TEST_F(DosPath, SearchOnlyFolderFindsExactNames) {
    // Search only, also for its owner (the test hands the folder over to the user it runs as).
    fs::permissions(dir.path() / "KOA" / "Temp", fs::perms::owner_exec | fs::perms::group_exec | fs::perms::others_exec);
    EXPECT_TRUE(testsupport::RunUnprivileged(dir.path(), [&] {
        platform::DosFolder folder((dir.path() / "KOA" / "Temp").string());
        EXPECT_EQ(folder.Find("letter01.txt"), std::optional<std::string>("letter01.txt"));
        EXPECT_EQ(folder.Examine("letter01.txt").kind, platform::EntryKind::File);
        EXPECT_EQ(folder.Examine("letter01.txt").size, 5u);
        EXPECT_EQ(folder.Find("LETTER01.TXT"), std::nullopt);
        const std::vector<std::string>* names = nullptr;
        EXPECT_FALSE(folder.Names(names));
        const auto resolved = platform::ResolveDosPath("Q:\\KOA\\TEMP\\letter01.txt");
        EXPECT_EQ(resolved.dosError, 0);
        EXPECT_TRUE(resolved.exists);
    }));
}

// The one model of a folder that koacmd lists: entries in byte order with
// their DOS names and facts, looked at relative to the open folder.
TEST_F(DosPath, FolderEntriesWithTheirDosNames) {
    const fs::path folder = dir / "KOA";
    WriteFile(folder / "Long File Name.txt", "abc");
    WriteFile(folder / "LONGFI~1.TXT", "taken");
    fs::create_symlink(folder / "nowhere", folder / "dangling");
    fs::create_symlink(folder / "Temp", folder / "ToTemp");
    platform::DosFolder dos(folder.string());
    std::vector<platform::FolderEntry> entries;
    ASSERT_TRUE(dos.Entries(entries));
    struct Row {
        std::string host;
        std::string dos;
        platform::EntryKind kind;
        std::uint64_t size;
    };
    const std::vector<Row> expected = {
        {"LONGFI~1.TXT", "LONGFI~1.TXT", platform::EntryKind::File, 5},
        {"Long File Name.txt", "LONGFI~2.TXT", platform::EntryKind::File, 3},
        {"Temp", "TEMP", platform::EntryKind::Folder, 0},
        {"ToTemp", "TOTEMP", platform::EntryKind::Folder, 0},   // a link is followed
        {"dangling", "DANGLING", platform::EntryKind::File, 0}, // one that leads nowhere is itself
    };
    ASSERT_EQ(entries.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        SCOPED_TRACE(expected[i].host);
        EXPECT_EQ(entries[i].hostName, expected[i].host);
        EXPECT_EQ(entries[i].name.Joined(), expected[i].dos);
        EXPECT_EQ(entries[i].facts.kind, expected[i].kind);
        EXPECT_EQ(entries[i].facts.size, expected[i].size);
        EXPECT_EQ(dos.ShortNameOf(expected[i].host).Joined(), expected[i].dos);
    }
    // Looked at by its own name, a link that leads nowhere is missing.
    EXPECT_EQ(dos.Examine("dangling").kind, platform::EntryKind::Missing);
    EXPECT_EQ(dos.ShortNameOf("not here.txt").Joined(), "NOTHER~1.TXT");
    platform::DosFolder missing((dir / "nothing").string());
    EXPECT_NE(missing.OpenError(), 0);
    EXPECT_FALSE(missing.Entries(entries));
    EXPECT_TRUE(entries.empty());
}

}  // namespace

// A host path split at its last '/' and joined again: a bare name lies in
// ".", a name at the root in "/"; joining the parts gives the path back.
TEST(HostPathParts, FolderAndBaseNameSplitAtTheLastSlash) {
    struct Case { const char* path; const char* folder; const char* base; const char* joined; };
    const Case cases[] = {
        {"PELK.CFG", ".", "PELK.CFG", "PELK.CFG"},
        {"/PELK.CFG", "/", "PELK.CFG", "/PELK.CFG"},
        {"a/b/c.adf", "a/b", "c.adf", "a/b/c.adf"},
        {"/home/amiga/disk.adf", "/home/amiga", "disk.adf", "/home/amiga/disk.adf"},
        {"folder/", "folder", "", "folder/"},
        {"", ".", "", ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(platform::HostFolderOf(c.path), c.folder) << c.path;
        EXPECT_EQ(platform::HostBaseNameOf(c.path), c.base) << c.path;
        EXPECT_EQ(platform::JoinHostPath(platform::HostFolderOf(c.path), platform::HostBaseNameOf(c.path)), c.joined)
            << c.path;
    }
}

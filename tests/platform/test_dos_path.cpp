// DOS path names: drives, separators, case-insensitive lookup.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>

#include "platform/dos_path.h"
#include "tests/support/test_support.h"

namespace fs = std::filesystem;
using testsupport::ScratchDir;
using testsupport::WriteFile;

namespace {

class DosPath : public ::testing::Test {
protected:
    // The fixture builds a tree in a scratch folder and maps Q: to it. DATA, Data and data are
    // case twins, and two of them hold one file each so the tests can see which twin a lookup
    // chose. Z: is unset so that it stays unmapped.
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
        ::setenv("DOS_DRIVE_Q", dir.path().c_str(), 1);
        ::unsetenv("DOS_DRIVE_Z");
    }
    void TearDown() override { ::unsetenv("DOS_DRIVE_Q"); }
    // Joins a relative path onto the scratch folder, giving the host path a resolution is expected
    // to produce.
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
        // Either separator, doubled separators, a trailing separator and a missing root separator
        // after the drive all resolve alike. An exact spelling wins; otherwise the first
        // case-insensitive match in byte order is used, and "DATA" comes before "Data" because 'A'
        // sorts before 'a'. Parts that are found take the host spelling and missing parts keep the
        // typed spelling, as in "plain.txt/X". 0xC4 is not folded to 0xE4, but the ASCII "RGER"
        // after 0xE4 still matches "rger".
        EXPECT_EQ(r.hostPath, c.hostRelative ? Host(c.hostRelative) : dir.path().string());
        EXPECT_EQ(r.dosError, c.dosError);
        EXPECT_EQ(r.exists, c.exists);
        EXPECT_EQ(r.isFolder, c.isFolder);
    }
}

TEST_F(DosPath, UnsetDriveIsAnInvalidDrive) {
    // An unset drive gives 3, the same number as a path that is not found.
    const auto r = platform::ResolveDosPath("Z:\\ANY");
    EXPECT_EQ(r.dosError, 3);
    EXPECT_FALSE(r.exists);
}

TEST_F(DosPath, RootAndCurrentFolder) {
    // Without a drive, "\" is the host root. The current folder is changed to KOA only for the
    // three lookups and restored right after them. "" resolves to "." and a relative path keeps
    // the host spelling ("temp" becomes "Temp"). An absolute host path typed in upper case is
    // matched part by part, just as a DOS path is.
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
    // A 300-byte part gives 3 rather than an error of its own.
    const auto r = platform::ResolveDosPath("Q:\\" + std::string(300, 'A') + "\\X");
    EXPECT_EQ(r.dosError, 3);
}

TEST_F(DosPath, FolderIndexAgreesWithSingleLookups) {
    platform::FolderIndex index(dir.path().string());
    for (const char* name : {"data", "DATA", "dAtA", "Data", "PLAIN.TXT", "koa", "missing", ""}) {
        SCOPED_TRACE(name);
        // FolderIndex must answer every name exactly as FindNameInFolder does, including the empty
        // name and a missing one. "dAtA" picks "DATA", the first twin in byte order.
        EXPECT_EQ(index.Find(name), platform::FindNameInFolder(dir.path().string(), name));
    }
    EXPECT_EQ(index.Find("dAtA"), std::optional<std::string>("DATA"));
    EXPECT_EQ(index.Find("missing"), std::nullopt);
}

}  // namespace

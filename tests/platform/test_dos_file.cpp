// DOS file services: text and raw reading rules, refusals, error numbers
// and texts, and looking at folder entries.
#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/dos_file.h"
#include "tests/support/test_support.h"

namespace fs = std::filesystem;
using testsupport::ScratchDir;
using testsupport::WriteFile;

namespace {

std::vector<std::string> TextLines(const fs::path& file) {
    platform::DosTextFile text;
    EXPECT_EQ(text.OpenHost(file.string()), 0);
    std::vector<std::string> lines;
    while (!text.AtEnd()) lines.push_back(text.ReadLine());
    return lines;
}

TEST(DosTextFile, LineRules) {
    ScratchDir dir;
    struct Case {
        const char* what;
        std::string bytes;
        std::vector<std::string> lines;
    };
    const std::string longLine(70000, 'a');  // longer than one read of the file
    const std::vector<Case> cases = {
        {"empty file", "", {}},
        {"CR LF", "one\r\ntwo\r\n", {"one", "two"}},
        {"CR only", "one\rtwo\r", {"one", "two"}},
        {"no line end at the end", "one\r\ntwo", {"one", "two"}},
        {"a lone LF is text", "a\nb\r\n", {"a\nb"}},
        {"LF LF after CR: only the first is dropped", "a\r\n\nb\r\n", {"a", "\nb"}},
        {"empty lines", "\r\n\r\nx\r\n", {"", "", "x"}},
        {"Ctrl-Z ends the file", "one\r\ntw\x1ao\r\nthree\r\n", {"one", "tw"}},
        {"Ctrl-Z first", "\x1a" "one\r\n", {}},
        {"a long line", longLine + "\r\nend\r\n", {longLine, "end"}},
        {"CR LF split across reads", std::string(65535, 'b') + "\r\nnext\r\n", {std::string(65535, 'b'), "next"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        WriteFile(dir / "t", c.bytes);
        EXPECT_EQ(TextLines(dir / "t"), c.lines);
    }
}

TEST(DosBinaryFile, AtEndOnlyAfterAShortRead) {
    ScratchDir dir;
    WriteFile(dir / "b", std::string("\x01\x02\x03\x04", 4) + std::string(70000, 'z'));
    platform::DosBinaryFile file;
    ASSERT_EQ(file.OpenHost((dir / "b").string()), 0);
    EXPECT_EQ(file.Read(2), "\x01\x02");
    EXPECT_EQ(file.Read(2), "\x03\x04");
    EXPECT_EQ(file.Read(70000), std::string(70000, 'z'));
    EXPECT_FALSE(file.AtEnd()) << "reading exactly up to the last byte does not end the file";
    EXPECT_EQ(file.Read(2), "");
    EXPECT_TRUE(file.AtEnd());

    WriteFile(dir / "c", "abc");
    ASSERT_EQ(file.OpenHost((dir / "c").string()), 0);
    EXPECT_FALSE(file.AtEnd());
    EXPECT_EQ(file.Read(5), "abc");
    EXPECT_TRUE(file.AtEnd());
}

TEST(DosFiles, OpenRefusals) {
    ScratchDir dir;
    fs::create_directories(dir / "Sub");
    WriteFile(dir / "Sub" / "file.txt", "x");
    ::setenv("DOS_DRIVE_R", dir.path().c_str(), 1);
    struct Case {
        const char* dosPath;
        int error;
    };
    const Case cases[] = {
        {"R:\\SUB\\FILE.TXT", 0},
        {"R:\\SUB", platform::kDosAccessDenied},          // a folder opened as a file
        {"R:\\SUB\\NONE.TXT", platform::kDosFileNotFound},
        {"R:\\NONE\\FILE.TXT", platform::kDosPathNotFound},
        {"R:\\SUB\\FILE.TXT\\X", platform::kDosPathNotFound},
        {"Y:\\FILE.TXT", platform::kDosPathNotFound},      // a drive that is not set
    };
    ::unsetenv("DOS_DRIVE_Y");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.dosPath);
        platform::DosTextFile text;
        platform::DosBinaryFile binary;
        EXPECT_EQ(text.Open(c.dosPath), c.error);
        EXPECT_EQ(binary.Open(c.dosPath), c.error);
    }
    ::unsetenv("DOS_DRIVE_R");
}

TEST(DosFiles, ErrorNumbersAndTexts) {
    struct Case {
        int hostError;
        bool folderMissing;
        bool reading;
        int dos;
        const char* text;
    };
    const Case cases[] = {
        {ENOENT, false, false, 2, "File not found"},
        {ENOENT, true, false, 3, "Path not found"},
        {ENOTDIR, false, false, 3, "Path not found"},
        {ENAMETOOLONG, false, false, 3, "Path not found"},
        {EMFILE, false, false, 4, "Too many files"},
        {ENFILE, false, false, 4, "Too many files"},
        {EACCES, false, false, 5, "Path/File access error"},
        {EPERM, false, false, 5, "Path/File access error"},
        {EISDIR, false, false, 5, "Path/File access error"},
        {ETXTBSY, false, false, 5, "Path/File access error"},
        {ENOMEM, false, false, 8, "Out of memory"},
        {EIO, false, true, 100, "Device I/O error"},
        {ENOSPC, false, false, 101, "Disk full"},
        {EFBIG, false, false, 101, "Disk full"},
        {EDQUOT, false, false, 101, "Disk full"},
        {EROFS, false, false, 150, "Permission denied"},
        {EINVAL, false, false, 31, "Device I/O error"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.hostError);
        const int dos = platform::DosErrorFromErrno(c.hostError, c.folderMissing, c.reading);
        EXPECT_EQ(dos, c.dos);
        EXPECT_STREQ(platform::DosErrorText(dos), c.text);
    }
}

TEST(DosFiles, ExamineEntry) {
    ScratchDir dir;
    fs::create_directories(dir / "Sub");
    WriteFile(dir / "file.txt", std::string(42, 'x'));
    fs::create_symlink(dir / "nowhere", dir / "DANGLING");
    fs::create_symlink(dir / "file.txt", dir / "LINK.TXT");
    platform::FolderIndex folder(dir.path().string());
    struct Case {
        const char* name;
        platform::EntryKind kind;
        std::uint64_t size;
    };
    const Case cases[] = {
        {"FILE.TXT", platform::EntryKind::File, 42},
        {"file.txt", platform::EntryKind::File, 42},
        {"SUB", platform::EntryKind::Folder, 0},
        {"sub", platform::EntryKind::Folder, 0},
        {"NONE", platform::EntryKind::Missing, 0},
        {"DANGLING", platform::EntryKind::Missing, 0},
        {"link.txt", platform::EntryKind::File, 42},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto facts = platform::ExamineEntry(folder, c.name);
        EXPECT_EQ(facts.kind, c.kind);
        EXPECT_EQ(facts.size, c.size);
    }
}

}  // namespace

// DOS file services: text and raw reading rules, refusals, error numbers
// and texts, and looking at folder entries.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/dos_file.h"
#include "platform/dos_folder.h"
#include "platform/whole_io.h"
#include "platform/ascii_case.h"
#include "tests/support/test_support.h"

namespace fs = std::filesystem;
using testsupport::ScratchDir;
using testsupport::WriteFile;

namespace {

// Opens the file by its host path, not a DOS path, with 0 meaning success. It then collects
// ReadLine results until AtTextEnd, so the vector holds exactly the lines the text reader yields.
std::vector<std::string> TextLines(const fs::path& file) {
    platform::DosFile text;
    EXPECT_EQ(text.OpenHost(file.string()), 0);
    std::vector<std::string> lines;
    while (!text.AtTextEnd()) lines.push_back(text.ReadLine());
    return lines;
}

TEST(DosFile, LineRules) {
    ScratchDir dir;
    struct Case {
        const char* what;
        std::string bytes;
        std::vector<std::string> lines;
    };
    const std::string longLine(70000, 'a');  // longer than one read of the file
    // CR LF, a lone CR and a lone LF each end one line, but LF followed by CR counts as two line
    // ends. A final line end adds no empty line, and a last line without one still counts. Ctrl-Z
    // ends the text: the part of its line before it is kept ("tw") and everything after it is
    // lost. In the last case, a CR LF pair that falls across two reads must still count as one
    // line end, with no empty line before "next".
    const std::vector<Case> cases = {
        {"empty file", "", {}},
        {"CR LF", "one\r\ntwo\r\n", {"one", "two"}},
        {"CR only", "one\rtwo\r", {"one", "two"}},
        {"LF only", "one\ntwo\n", {"one", "two"}},
        {"mixed line ends", "a\nb\r\nc\rd", {"a", "b", "c", "d"}},
        {"no line end at the end", "one\r\ntwo", {"one", "two"}},
        {"LF CR is two line ends", "a\n\rb", {"a", "", "b"}},
        {"LF after CR LF is an empty line", "a\r\n\nb\r\n", {"a", "", "b"}},
        {"empty lines", "\r\n\r\nx\r\n", {"", "", "x"}},
        {"Ctrl-Z ends the file", "one\r\ntw\x1ao\r\nthree\r\n", {"one", "tw"}},
        {"Ctrl-Z first", "\x1a" "one\r\n", {}},
        {"a long line", longLine + "\r\nend\r\n", {longLine, "end"}},
        {"CR LF split across reads", std::string(65535, 'b') + "\r\nnext\r\n", {std::string(65535, 'b'), "next"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The same scratch file is rewritten for each case, and SCOPED_TRACE names the case in any
        // failure.
        WriteFile(dir / "t", c.bytes);
        EXPECT_EQ(TextLines(dir / "t"), c.lines);
    }
}

// ReadLine(cap) returns at most cap bytes. A line of exactly cap bytes is fine, whether or not it
// has a line end. One byte more, as in "1234567" with a cap of 6, returns "123456", sets
// LineTooLong and ends the text, so the next ReadLine gives "". A cap of 0 is fine on an empty
// line.
TEST(DosFile, LineCap) {
    ScratchDir dir;
    struct Case {
        const char* what;
        std::string bytes;
        std::size_t cap;
        std::string first;
        bool tooLong;
    };
    const std::vector<Case> cases = {
        {"shorter than the cap", "12345\r\n", 6, "12345", false},
        {"exactly the cap", "123456\r\n", 6, "123456", false},
        {"exactly the cap at the end", "123456", 6, "123456", false},
        {"one over the cap", "1234567\r\n", 6, "123456", true},
        {"far over the cap, across reads", std::string(200000, '0'), 10, "0000000000", true},
        {"a cap of 0 on an empty line", "\r\nx", 0, "", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        WriteFile(dir / "t", c.bytes);
        platform::DosFile text;
        ASSERT_EQ(text.OpenHost((dir / "t").string()), 0);
        EXPECT_EQ(text.ReadLine(c.cap), c.first);
        EXPECT_EQ(text.LineTooLong(), c.tooLong);
        if (c.tooLong) {
            EXPECT_TRUE(text.AtTextEnd()) << "a line over the cap ends the text";
            EXPECT_EQ(text.ReadLine(c.cap), "");
        }
    }
}

// A file that never ends (/dev/zero through a link) is refused as text at
// once: the cap is met after the first read, it is never read to its end.
TEST(DosFile, CapStopsAFileThatNeverEnds) {
    platform::DosFile text;
    ASSERT_TRUE(fs::exists("/dev/zero"));
    // /dev/zero is not a regular file: refused before anything is read.
    EXPECT_EQ(text.OpenHost("/dev/zero"), platform::kDosAccessDenied);
    EXPECT_TRUE(text.NotRegular());
    // A large sparse file stands for one that is as good as endless.
    ScratchDir dir;
    const fs::path sparse = dir / "sparse";
    WriteFile(sparse, "");
    // 4ull << 30 is 4 GiB of zero bytes with no line end. ReadLine(12) must stop after 12 bytes
    // and flag the line as too long rather than scan the whole file.
    fs::resize_file(sparse, 4ull << 30);
    ASSERT_EQ(text.OpenHost(sparse.string()), 0);
    EXPECT_EQ(text.ReadLine(12).size(), 12u);
    EXPECT_TRUE(text.LineTooLong());
}

// ShortReadSeen turns true only when a Read returns fewer bytes than it asked for. Reading 2 + 2 +
// 70000 bytes ends exactly on the last byte without setting it, and only the empty Read(2) after
// that sets it.
TEST(DosFile, ShortReadSeenOnlyAfterAShortRead) {
    ScratchDir dir;
    WriteFile(dir / "b", std::string("\x01\x02\x03\x04", 4) + std::string(70000, 'z'));
    platform::DosFile file;
    ASSERT_EQ(file.OpenHost((dir / "b").string()), 0);
    EXPECT_EQ(file.Read(2), "\x01\x02");
    EXPECT_EQ(file.Read(2), "\x03\x04");
    EXPECT_EQ(file.Read(70000), std::string(70000, 'z'));
    EXPECT_FALSE(file.ShortReadSeen()) << "reading exactly up to the last byte does not end the file";
    EXPECT_EQ(file.Read(2), "");
    EXPECT_TRUE(file.ShortReadSeen());

    WriteFile(dir / "c", "abc");
    // Opening another file clears the flag. Read(5) on a 3-byte file returns "abc" and sets the
    // flag at once.
    ASSERT_EQ(file.OpenHost((dir / "c").string()), 0);
    EXPECT_FALSE(file.ShortReadSeen());
    EXPECT_EQ(file.Read(5), "abc");
    EXPECT_TRUE(file.ShortReadSeen());
}

TEST(DosFiles, OpenRefusals) {
    ScratchDir dir;
    fs::create_directories(dir / "Sub");
    WriteFile(dir / "Sub" / "file.txt", "x");
    // DOS_DRIVE_R maps drive R: to the scratch folder. Open resolves the DOS path without regard
    // to ASCII case, so "SUB\FILE.TXT" finds "Sub/file.txt".
    testsupport::SetEnvironment("DOS_DRIVE_R", dir.path().string());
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
    // Y: is unset before the loop so that the environment of the run cannot give it a folder. R:
    // is unset after the loop so later tests do not see it.
    testsupport::UnsetEnvironment("DOS_DRIVE_Y");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.dosPath);
        platform::DosFile file;
        EXPECT_EQ(file.Open(c.dosPath), c.error);
    }
    testsupport::UnsetEnvironment("DOS_DRIVE_R");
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
#ifdef EDQUOT
        {EDQUOT, false, false, 101, "Disk full"},
#endif
        {EROFS, false, false, 150, "Permission denied"},
        {EINVAL, false, false, 31, "Device I/O error"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.hostError);
        // folderMissing turns ENOENT from 2 into 3, and EIO maps to 100 in this reading case.
        // EINVAL maps to 31, which shares its text with 100. EDQUOT is listed only where the
        // platform defines it.
        const int dos = platform::DosErrorFromErrno(c.hostError, c.folderMissing, c.reading);
        EXPECT_EQ(dos, c.dos);
        EXPECT_STREQ(platform::DosErrorText(dos), c.text);
    }
}

// Only ASCII letters change case. Bytes next to the letters in ASCII ('@', '[', '`', '{') and
// every byte above 127 stay as they are. SameIgnoringCase also requires equal lengths, so "ab" and
// "abc" differ. It folds letters only, so 0xE4 and 0xC4 differ too.
TEST(DosNames, AsciiCaseOnly) {
    struct Case {
        std::string text;
        std::string upper;
        std::string lower;
    };
    const std::vector<Case> cases = {
        {"Letter01.txt", "LETTER01.TXT", "letter01.txt"},
        {"az@[`{AZ", "AZ@[`{AZ", "az@[`{az"},     // the bytes around the letters stay
        {"\x84\x8e\xe4\xc4", "\x84\x8e\xe4\xc4", "\x84\x8e\xe4\xc4"},  // CP437 and Latin-1 letters stay
        {"", "", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(platform::UpperCaseAscii(c.text), c.upper);
        EXPECT_EQ(platform::LowerCaseAscii(c.text), c.lower);
        EXPECT_TRUE(platform::SameIgnoringCase(c.text, c.upper));
        EXPECT_TRUE(platform::SameIgnoringCase(c.lower, c.upper));
    }
    EXPECT_FALSE(platform::SameIgnoringCase("ab", "abc"));
    EXPECT_FALSE(platform::SameIgnoringCase("@", "`"));   // 0x40 and 0x60 differ by the case bit only
    EXPECT_FALSE(platform::SameIgnoringCase("\xe4", "\xc4"));
}

TEST(DosFiles, ExamineEntry) {
    ScratchDir dir;
    fs::create_directories(dir / "Sub");
    WriteFile(dir / "file.txt", std::string(42, 'x'));
    fs::create_symlink(dir / "nowhere", dir / "DANGLING");
    fs::create_symlink(dir / "file.txt", dir / "LINK.TXT");
    platform::DosFolder folder(dir.path().string());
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
        // Examine finds the name without regard to ASCII case. A folder reports size 0, and a link
        // to a file reports the target's kind and its size of 42. A dangling link is reported as
        // Missing, just like a name that does not exist.
        const auto facts = folder.Examine(c.name);
        EXPECT_EQ(facts.kind, c.kind);
        EXPECT_EQ(facts.size, c.size);
    }
}

// A folder's names come in byte order (unsigned): names that share their
// first eight bytes, names shorter than eight that begin others, bytes above
// 127 after every ASCII byte.
TEST(DosFiles, NamesInByteOrder) {
    ScratchDir dir;
    const std::vector<std::string> made = {
        "E0000001.DAT", "E0000001", "E0000001.DA", "E000000", "E0000001.DAT~", "E0000001.dAT", "e0000001.DAT",
        "a", "A", "AB", "Ab", "B\xc3\xa4r", "Bar", "B\x7f", "~", "!", "12345678", "123456789", "1234567",
        "E0000001.D\xff", "E0000001.D\x80x",
    };
    for (const auto& name : made) WriteFile(dir / name, "");
    platform::DosFolder folder(dir.path().string());
    const std::vector<std::string>* names = nullptr;
    // Names returns true and sets names to point at the folder's list, so the pointer is read only
    // after the assertion passes. The expected order is std::sort's order of the names created.
    ASSERT_TRUE(folder.Names(names));
    std::vector<std::string> expected = made;
    std::sort(expected.begin(), expected.end());  // std::string orders unsigned bytes
    EXPECT_EQ(*names, expected);
}

}  // namespace

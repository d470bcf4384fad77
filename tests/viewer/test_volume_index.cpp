// The volume index reader: record format, end-of-file rule, faults, rows,
// umlauts and the probe of each entry's DOS file.
#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "tests/support/test_support.h"
#include "tests/viewer/index_builder.h"
#include "viewer/volume_index.h"
#include "viewer/zol_state.h"

namespace fs = std::filesystem;
using namespace zol;
using zoltest::IndexBytesOf;
using zoltest::RecordBytes;
using zoltest::TestRecord;
using zoltest::Word;

namespace {

// A probe that knows a few names and calls everything else missing.
ProbeResult FakeProbe(const std::string& dosName) {
    // Names are compared exactly, so only these upper-case DOS names are recognised.
    if (dosName == "LETTER01.TXT") return {'!', '1', 1234};
    if (dosName == "SOUNDS") return {' ', '1', 0};
    // This size has 11 digits, more than the 10-wide size field holds.
    if (dosName == "BIG.DAT") return {'!', '1', 98765432109ULL};
    return {'#', '0', 0};
}

// Holds the fatal text when reading stops with a FatalError; the table may still hold rows read
// before that point.
struct ReadOutcome {
    std::optional<std::string> fatal;  // the fatal error's text, if any
    EntryTable table;
};

ReadOutcome ReadFromBytes(const std::string& bytes) {
    ReadOutcome outcome;
    MemoryIndexBytes index(bytes);
    // The probe is a plain function here, so no file system is touched.
    try {
        ReadIndexInto(index, FakeProbe, outcome.table);
    } catch (const FatalError& error) {
        outcome.fatal = error.text;
    }
    return outcome;
}

TEST(VolumeIndex, WorkedExampleGivesTheTwoRows) {
    const std::string bytes = zoltest::WorkedExampleIndex();
    // The builder's worked example is 55 bytes long.
    ASSERT_EQ(bytes.size(), 55u);
    const auto outcome = ReadFromBytes(bytes);
    ASSERT_FALSE(outcome.fatal);
    ASSERT_EQ(outcome.table.entryCount(), 2u);
    // Row 0 stays empty; entries start at row 1.
    EXPECT_EQ(outcome.table.rows[0], "");
    // A row is the marker, the Amiga name padded to 30, the DOS name padded to 12, the size
    // right-aligned in 10 and the present flag.
    EXPECT_EQ(outcome.table.rows[1], "!Brief an J\x81rgen.txt" + std::string(11, ' ') + "LETTER01.TXT" +
                                         std::string(6, ' ') + "1234" + "1");
    // The directory row shows '-' in place of a DOS name and 0 as its size.
    EXPECT_EQ(outcome.table.rows[2], " sounds" + std::string(24, ' ') + "-" + std::string(11, ' ') +
                                         std::string(9, ' ') + "0" + "1");
    // 1 + 30 + 12 + 10 + 1 gives each filled row the length kRowLength.
    for (std::size_t i = 1; i <= 2; ++i) EXPECT_EQ(outcome.table.rows[i].size(), kRowLength);
}

TEST(VolumeIndex, FaultsEndAsTheFormatSays) {
    // Each record is a DOS name, an Amiga name and a tail, as letterRow below shows.
    const std::string letter = RecordBytes({"LETTER01.TXT", "Brief", "TAIL"});
    const std::string sounds = RecordBytes({"SOUNDS", "", "TAIL"});
    // This is the row a complete LETTER01.TXT record yields, shared by several cases.
    const std::string letterRow = zol::BuildEntryRow({'!', '1', 1234}, "Brief", "LETTER01.TXT");
    struct Case {
        const char* what;
        std::string bytes;
        const char* fatal;  // nullptr: the table below
        std::size_t entryCount;
        std::vector<std::string> rows;  // rows 1..: expected contents ("" for an empty row)
    };
    // The count is a 16-bit word. Counts up to 16382 are accepted, and larger ones end with
    // kSubscriptOutOfRange even with no record present. A lone count byte of 2 reads as 257 * 2 =
    // 514.
    const std::vector<Case> cases = {
        {"empty file", "", kIllegalFunctionCall, 0, {}},
        {"count only, zero records", Word(0), nullptr, 0, {}},
        {"one byte of count: 257 times its code, no record", "\x02", nullptr, 514, {}},
        {"count above the records present", Word(3) + letter + sounds, kIllegalFunctionCall, 0, {}},
        {"count 16382 is accepted", Word(16382), kIllegalFunctionCall, 0, {}},
        {"count 16383", Word(16383) + letter, kSubscriptOutOfRange, 0, {}},
        {"count 65535", Word(65535), kSubscriptOutOfRange, 0, {}},
        {"cut inside the DOS name", Word(1) + Word(12) + "LETTER", kIllegalFunctionCall, 0, {}},
        {"cut right after the DOS name", Word(1) + Word(12) + "LETTER01.TXT", kIllegalFunctionCall, 0, {}},
        {"cut after the first byte of the Amiga length (0)", Word(2) + letter + Word(6) + "SOUNDS" + std::string(1, '\0'),
         nullptr, 2, {letterRow, " SOUNDS" + std::string(24, ' ') + "-" + std::string(11, ' ') + "         0" + "1"}},
        {"cut inside the Amiga name", Word(2) + letter + Word(6) + "SOUNDS" + Word(10) + "Klang",
         nullptr, 2, {letterRow, " Klang" + std::string(25, ' ') + "SOUNDS      " + "         0" + "1"}},
        {"cut inside the tail, then rows stay empty", Word(3) + Word(12) + "LETTER01.TXT" + Word(5) + "Brief" + "TA",
         nullptr, 3, {letterRow, "", ""}},
        {"bytes after the last counted record", Word(1) + letter + sounds + "junk", nullptr, 1, {letterRow}},
        {"a DOS name length above 32767", Word(1) + Word(32768) + "X", kIllegalFunctionCall, 0, {}},
        {"an Amiga name length above 32767", Word(1) + Word(1) + "X" + Word(40000), kIllegalFunctionCall, 0, {}},
        {"a length of 32767 is read (and meets the end)", Word(1) + Word(1) + "X" + Word(32767) + "abc",
         nullptr, 1, {"#abc" + std::string(27, ' ') + "X" + std::string(11, ' ') + "         0" + "0"}},
    };
    // The end of the file inside or right after a DOS name is fatal. Inside the Amiga length or
    // name, the part read is kept. Inside the tail, reading stops and later rows stay empty. A
    // name length above 32767 is fatal, while 32767 is read until the end.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const auto outcome = ReadFromBytes(c.bytes);
        if (c.fatal != nullptr) {
            ASSERT_TRUE(outcome.fatal.has_value());
            EXPECT_EQ(*outcome.fatal, c.fatal);
            // A fatal read leaves no table to compare.
            continue;
        }
        ASSERT_FALSE(outcome.fatal.has_value()) << *outcome.fatal;
        EXPECT_EQ(outcome.table.entryCount(), c.entryCount);
        for (std::size_t i = 0; i < c.rows.size(); ++i) EXPECT_EQ(outcome.table.rows[i + 1], c.rows[i]) << "row " << i + 1;
        // Rows that were counted but never filled must stay empty.
        for (std::size_t i = c.rows.size() + 1; i <= outcome.table.entryCount(); ++i) EXPECT_EQ(outcome.table.rows[i], "");
    }
}

TEST(VolumeIndex, RowFieldsFromRecords) {
    struct Case {
        const char* what;
        TestRecord record;
        std::string row;
    };
    // The probe receives the DOS name upper-cased, so letter01.txt is found as a file of 1234
    // bytes. An empty Amiga name shows the DOS name in its place.
    const std::vector<Case> cases = {
        {"no own name, no umlaut: DOS field is '-'", {"letter01.txt", ""},
         "!letter01.txt" + std::string(18, ' ') + "-" + std::string(11, ' ') + "      1234" + "1"},
        {"no own name but an umlaut in the stored DOS name", {"m\xE4rz.txt", ""},
         "#m\x84rz.txt" + std::string(22, ' ') + "M\xE4RZ.TXT" + std::string(4, ' ') + "         0" + "0"},
        {"Amiga name over 30 is cut", {"BIG.DAT", std::string(40, 'n')},
         "!" + std::string(30, 'n') + "BIG.DAT     " + "8765432109" + "1"},
        {"all seven umlauts converted", {"X", "\xE4\xF6\xFC\xC4\xD6\xDC\xDF\xE9"},
         "#\x84\x94\x81\x8E\x99\x9A\xE1\xE9" + std::string(22, ' ') + "X" + std::string(11, ' ') + "         0" + "0"},
        {"DOS name longer than 12 is cut in the row", {"ABCDEFGHIJKLMNOP", "long"},
         "#long" + std::string(26, ' ') + "ABCDEFGHIJKL" + "         0" + "0"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const auto outcome = ReadFromBytes(IndexBytesOf({c.record}));
        ASSERT_FALSE(outcome.fatal);
        ASSERT_EQ(outcome.table.entryCount(), 1u);
        EXPECT_EQ(outcome.table.rows[1], c.row);
    }
}

TEST(VolumeIndex, WordFromBytes) {
    // The low byte comes first.
    EXPECT_EQ(WordFromBytes(std::string("\x34\x12", 2)), 0x1234u);
    EXPECT_EQ(WordFromBytes(std::string("\xFF\xFF", 2)), 65535u);
    // A one-byte string reads as 257 times its code, here 771.
    EXPECT_EQ(WordFromBytes("\x03"), 257u * 3);
    // An empty string has no word to read, which is fatal.
    EXPECT_THROW(WordFromBytes(""), FatalError);
}

TEST(VolumeIndex, ConvertUmlautsReportsReplacement) {
    EXPECT_EQ(ConvertUmlauts("abc"), std::make_pair(std::string("abc"), false));
    // The flag is true when any character was replaced.
    EXPECT_EQ(ConvertUmlauts("Gr\xFC\xDF"), std::make_pair(std::string("Gr\x81\xE1"), true));
}

// The probe on this host, on a real folder.
class Probe : public ::testing::Test {
protected:
    // The folder lower is in lower case yet is probed as LOWER. secret.bin has no permissions, so
    // the probe must classify it without reading it. outside.txt lies beside the volume, for names
    // that try to leave it.
    void SetUp() override {
        fs::create_directories(dir / "vol" / "SUB");
        fs::create_directories(dir / "vol" / "lower");
        testsupport::WriteFile(dir / "vol" / "FILE.TXT", std::string(321, 'a'));
        testsupport::WriteFile(dir / "vol" / "secret.bin", std::string(77, 's'));
        fs::permissions(dir / "vol" / "secret.bin", fs::perms::none);
        testsupport::WriteFile(dir / "outside.txt", "outside");
        // DOS_DRIVE_V points drive V: at the scratch volume folder.
        testsupport::SetEnvironment("DOS_DRIVE_V", (dir / "vol").string());
    }
    // The variable is unset again so no later test sees the drive.
    void TearDown() override { testsupport::UnsetEnvironment("DOS_DRIVE_V"); }
    testsupport::ScratchDir dir;
};

TEST_F(Probe, ClassifiesEveryKindOfEntry) {
    struct Case {
        std::string name;
        char marker;
        char present;
        std::uint64_t size;
    };
    // Names that are empty, dot names, or contain a separator, a drive colon, wildcards or control
    // characters are never looked up and come back as a present file of size 0. That is why
    // ..\OUTSIDE.TXT shows 0 although outside.txt holds 7 bytes.
    const std::vector<Case> cases = {
        {"FILE.TXT", '!', '1', 321},
        {"SECRET.BIN", '!', '1', 77},  // unreadable, still a file with its length
        {"SUB", ' ', '1', 0},
        {"LOWER", ' ', '1', 0},
        {"GONE.TXT", '#', '0', 0},
        // Not plain file names: never looked up, classed as present size 0.
        {"", '!', '1', 0},
        {".", '!', '1', 0},
        {"..", '!', '1', 0},
        {"..\\OUTSIDE.TXT", '!', '1', 0},
        {"../OUTSIDE.TXT", '!', '1', 0},
        {"C:OUTSIDE.TXT", '!', '1', 0},
        {"*.TXT", '!', '1', 0},
        {"FILE?.TXT", '!', '1', 0},
        {std::string("FI\x01LE.TXT"), '!', '1', 0},
        {std::string("FILE.TXT\x7F"), '!', '1', 0},
    };
    // Without sizes (for the DIR-merged listing) every answer but a file's
    // size is the same.
    for (const bool wantSize : {true, false}) {
        // Without sizes a file's size is reported as 0; the marker and the present flag stay the
        // same.
        VolumeProbe probe("V:\\", wantSize);
        for (const auto& c : cases) {
            SCOPED_TRACE(c.name + (wantSize ? " with its size" : " without sizes"));
            const ProbeResult r = probe.ProbeDosFile(c.name);
            EXPECT_EQ(r.marker, c.marker);
            EXPECT_EQ(r.presentFlag, c.present);
            EXPECT_EQ(r.size, wantSize ? c.size : 0u);
        }
    }
}

// Every outcome the folder can report, and names that are never looked up,
// with the folder's answers given directly (a refusal and a failure cannot
// be made on a real folder when the tests run as root).
TEST(ProbeEntry, EveryOutcomeOfTheFolder) {
    using platform::EntryKind;
    struct Case {
        std::string name;
        EntryKind kind;
        std::uint64_t size;
        ProbeResult expected;
        bool examined;
    };
    // A refused entry counts as a present directory and a failed one as a present file of size 0;
    // only a missing entry gives '#'.
    const std::vector<Case> cases = {
        {"FILE.TXT", EntryKind::File, 321, {'!', '1', 321}, true},
        {"SUB", EntryKind::Folder, 0, {' ', '1', 0}, true},
        {"LOCKED", EntryKind::Refused, 0, {' ', '1', 0}, true},
        {"GONE.TXT", EntryKind::Missing, 0, {'#', '0', 0}, true},
        {"BROKEN", EntryKind::Failed, 0, {'!', '1', 0}, true},
        {"..\\FILE.TXT", EntryKind::File, 321, {'!', '1', 0}, false},
        {"*.TXT", EntryKind::Missing, 0, {'!', '1', 0}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> asked;
        // The callback records each name the folder is asked about, which shows which names were
        // never looked up.
        const ProbeResult r = ProbeEntry(c.name, [&](std::string_view name) {
            asked.emplace_back(name);
            return platform::EntryFacts{c.kind, c.size, 0};
        });
        EXPECT_EQ(r.marker, c.expected.marker);
        EXPECT_EQ(r.presentFlag, c.expected.presentFlag);
        EXPECT_EQ(r.size, c.expected.size);
        // Plain names are asked about exactly once, and the other names never.
        EXPECT_EQ(asked, c.examined ? std::vector<std::string>{c.name} : std::vector<std::string>{});
    }
}

TEST_F(Probe, EachProbeStandsAlone) {
    // A missing entry between two present ones does not change them.
    VolumeProbe probe("V:\\");
    // Probes alternate between missing and present names to show that no answer carries over to
    // the next.
    EXPECT_EQ(probe.ProbeDosFile("GONE").marker, '#');
    EXPECT_EQ(probe.ProbeDosFile("FILE.TXT").marker, '!');
    EXPECT_EQ(probe.ProbeDosFile("NOPE").marker, '#');
    EXPECT_EQ(probe.ProbeDosFile("SUB").marker, ' ');
}

}  // namespace

// The column layout of DIR's lines.
#include <gtest/gtest.h>

#include <cstdint>
#include <set>
#include <string>

#include "tests/tools/support_koacmd.h"
#include "platform/thousands.h"
#include "tools/koacmd/dir_format.h"

namespace {

using namespace koacmd;

// The shared stamp reads year, month, day, hour, minute; the expected lines show it as "12-11-26
// 9:05a", month before day and the year cut to two digits.
const DosStamp kMorning{2026, 12, 11, 9, 5};

// Each entry line has the name padded to 8 columns, a blank and the extension in 3 columns. Column
// 13 is a blank. The size is right-aligned through column 26, or "<DIR>" starts at column 14. Then
// come a blank, the date, and the hour right-aligned in 4 columns after the date's blank with
// ":mm" and "a" or "p". For example, "A        B" plus "   4,294,967,295" fills the 26 columns
// exactly.
TEST(KoacmdFormat, EntryLines) {
    struct Case {
        const char* base;
        const char* ext;
        bool isFolder;
        std::uint64_t size;
        DosStamp stamp;
        const char* expected;
    };
    // The folder cases with sizes 0 and 777 expect the same line, so a folder's size is never
    // printed. Hour 0 shows as 12a, hour 12 as 12p and hour 13 as 1p.
    const Case cases[] = {
        {"LETTER01", "TXT", false, 1234, kMorning, "LETTER01 TXT         1,234 12-11-26   9:05a"},
        {"EMPTY", "", false, 0, kMorning, "EMPTY                    0 12-11-26   9:05a"},
        {"A", "B", false, 999, kMorning, "A        B             999 12-11-26   9:05a"},
        {"A", "B", false, 1000, kMorning, "A        B           1,000 12-11-26   9:05a"},
        {"A", "B", false, 1234567, kMorning, "A        B       1,234,567 12-11-26   9:05a"},
        {"A", "B", false, 4294967295u, kMorning, "A        B   4,294,967,295 12-11-26   9:05a"},
        {"SOUNDS", "", true, 0, kMorning, "SOUNDS       <DIR>         12-11-26   9:05a"},
        {"SOUNDS", "", true, 777, kMorning, "SOUNDS       <DIR>         12-11-26   9:05a"},
        {"#KOA", "VFS", false, 55, kMorning, "#KOA     VFS            55 12-11-26   9:05a"},
        {".", "", true, 0, kMorning, ".            <DIR>         12-11-26   9:05a"},
        {"..", "", true, 0, kMorning, "..           <DIR>         12-11-26   9:05a"},
        {"LONGFI~1", "TXT", false, 5, {1999, 1, 2, 0, 0}, "LONGFI~1 TXT             5 01-02-99  12:00a"},
        {"X", "", false, 5, {2000, 10, 31, 11, 59}, "X                        5 10-31-00  11:59a"},
        {"X", "", false, 5, {2000, 10, 31, 12, 0}, "X                        5 10-31-00  12:00p"},
        {"X", "", false, 5, {2000, 10, 31, 13, 7}, "X                        5 10-31-00   1:07p"},
        {"X", "", false, 5, {2000, 10, 31, 23, 59}, "X                        5 10-31-00  11:59p"},
        // A size too wide for its columns pushes the stamp right; column 13 stays blank.
        {"HUGE", "IMG", false, 12345678901234ull, kMorning, "HUGE     IMG 12,345,678,901,234 12-11-26   9:05a"},
    };
    for (const auto& c : cases) {
        // Each formatted line must also pass the same column test the listing code uses to tell
        // entry lines apart.
        const std::string line = FormatEntryLine(c.base, c.ext, c.isFolder, c.size, c.stamp);
        EXPECT_EQ(line, c.expected);
        EXPECT_TRUE(koacmdtest::NamesAnEntry(line)) << line;
    }
}

// The serial prints as two groups of four upper-case hex digits. The header's four lines end with
// an empty one.
TEST(KoacmdFormat, HeaderAndClosingLines) {
    EXPECT_EQ(FormatHeader('C', 0x1A2B3C4D, "C:\\KOA\\TEMP"),
              (std::vector<std::string>{" Volume in drive C has no label", " Volume Serial Number is 1A2B-3C4D",
                                        " Directory of C:\\KOA\\TEMP", ""}));
    // The file count is right-aligned in 9 columns. The byte total follows " file(s) " in 14
    // columns, ending at column 32.
    EXPECT_EQ(FormatCountLine(5, 1289), "        5 file(s)          1,289 bytes");
    EXPECT_EQ(FormatCountLine(0, 0), "        0 file(s)              0 bytes");
    // The 15-character total "123,456,789,012" overflows the 14 columns by one and pushes " bytes"
    // right.
    EXPECT_EQ(FormatCountLine(16384, 123456789012ull), "    16384 file(s) 123,456,789,012 bytes");
    // The free total also ends at column 32, under the count line's byte total.
    EXPECT_EQ(FormatFreeLine(1234567890), "                   1,234,567,890 bytes free");
    EXPECT_EQ(FormatFreeLine(0), "                               0 bytes free");
    EXPECT_EQ(FormatSerial(0x0000ABCD), "0000-ABCD");
}

// Deep paths, the largest serial and totals up to "99,999,999,999", which fills its whole field,
// must never pass the entry-line column test.
TEST(KoacmdFormat, NoHeaderOrClosingLineLooksLikeAnEntry) {
    for (const auto& line : FormatHeader('C', 0xFFFFFFFF, "C:\\A\\VERY\\DEEP\\PATH")) {
        EXPECT_FALSE(koacmdtest::NamesAnEntry(line)) << line;
    }
    for (std::uint64_t n : {0ull, 5ull, 999999999ull, 99999999999ull}) {
        EXPECT_FALSE(koacmdtest::NamesAnEntry(FormatCountLine(n, n)));
        EXPECT_FALSE(koacmdtest::NamesAnEntry(FormatFreeLine(n)));
    }
}

TEST(KoacmdFormat, ThousandsSeparators) {
    struct Case { std::uint64_t number; const char* text; };
    // The largest 64-bit value checks grouping across 20 digits.
    const Case cases[] = {{0, "0"}, {7, "7"}, {999, "999"}, {1000, "1,000"}, {999999, "999,999"},
                          {1000000, "1,000,000"}, {18446744073709551615ull, "18,446,744,073,709,551,615"}};
    for (const auto& c : cases) EXPECT_EQ(platform::GroupThousands(c.number), c.text);
}

// Device numbers that lie close together (the disks of one machine) get
// serial numbers of their own; none is 0.
TEST(KoacmdFormat, SerialTellsDevicesApart) {
    std::set<std::uint32_t> serials;
    for (std::uint64_t device = 0; device < 4096; ++device) {
        const std::uint32_t serial = SerialForDevice(device);
        EXPECT_NE(serial, 0u) << device;
        serials.insert(serial);
    }
    // Since the set drops duplicates, a size of 4096 means all 4096 neighbouring device numbers
    // got distinct serials.
    EXPECT_EQ(serials.size(), 4096u);
}

}  // namespace

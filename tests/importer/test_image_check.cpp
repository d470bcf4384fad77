// The image checks on images built in memory: CRC-32, floppies and ROMs,
// whole and in batches, and the words they are shown in.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "importer/image_check.h"
#include "tests/importer/image_builder.h"

using namespace testimages;
using pelk::Verdict;

namespace {

// Runs the image checks on floppy and ROM images built in memory by the test image builder. Most
// tests start from a good image, apply one change, and compare the verdict, kind text and failure
// text that CheckImage reports. The batch tests feed the same bytes to an ImageChecker in pieces
// and require the same report as the whole-image call. The word tests turn reports into a one-line
// summary and into result rows, with line-error counts, thousands separators and the volume name
// in UTF-8 or code page 437. Check only forwards to CheckImage, and Span lends a string's bytes to
// calls that take a byte span.
pelk::ImageReport Check(pelk::ImageKind kind, const Bytes& image) { return pelk::CheckImage(kind, image); }

// Views the string's bytes in place without copying, so the string must outlive the span; a
// temporary passed in lives until the end of the full expression, which covers the call it is
// handed to.
std::span<const unsigned char> Span(const std::string& s) {
    return {reinterpret_cast<const unsigned char*>(s.data()), s.size()};
}

// ---- CRC-32 --------------------------------------------------------------------

TEST(Crc32, KnownValues) {
    struct Case {
        std::string bytes;
        const char* crc;
    };
    // The expected CRCs are written as HexText prints them, eight upper-case digits; the empty
    // input must give 00000000, and a single NUL byte gives a different value, so it does not
    // count as empty.
    const std::vector<Case> cases = {
        {"", "00000000"},
        {"123456789", "CBF43926"},
        {"a", "E8B7BE43"},
        {"The quick brown fox jumps over the lazy dog", "414FA339"},
        {std::string(1, '\0'), "D202EF8D"},
    };
    for (const Case& c : cases) {
        // A fresh Crc32 for each case, so no state carries from one case into the next.
        pelk::Crc32 crc;
        crc.Update(Span(c.bytes));
        EXPECT_EQ(pelk::HexText(crc.Value()), c.crc) << "bytes: " << c.bytes;
    }
}

TEST(Crc32, BatchesGiveTheSameValueAsOneUpdate) {
    const std::string text = "The quick brown fox jumps over the lazy dog";
    // cut runs 0, 5, …, 40 over the 43 characters, so the first split feeds an empty first batch
    // and the last a three-byte second batch; every split must give the one-update value.
    for (std::size_t cut = 0; cut <= text.size(); cut += 5) {
        pelk::Crc32 crc;
        crc.Update(Span(text.substr(0, cut)));
        crc.Update(Span(text.substr(cut)));
        EXPECT_EQ(pelk::HexText(crc.Value()), "414FA339") << "cut at " << cut;
    }
}

TEST(Crc32, HexTextIsEightUpperCaseDigits) {
    // Leading zeros are kept: 0xF prints as 0000000F, not F.
    EXPECT_EQ(pelk::HexText(0), "00000000");
    EXPECT_EQ(pelk::HexText(0xABCDEF01u), "ABCDEF01");
    EXPECT_EQ(pelk::HexText(0xFu), "0000000F");
}

// ---- Floppies --------------------------------------------------------------------

struct AdfCase {
    const char* what;
    std::size_t size;
    // DOS flags passed to DosDisk; the table reads 0 as OFS, 1 as FFS, 2 and 3 as their INTL
    // forms, and 4 and 5 as INTL-DC.
    int flags;
    std::function<void(Bytes&)> change;  // applied to a good disk
    Verdict verdict;
    // Exact text KindText must give; it drops DD or HD when the size is not a standard one.
    const char* kind;
    const char* failure;  // the start of the failure text ("" for none)
};

// XOR with 0x10 always changes the byte, and flipping the same byte again restores it.
void FlipByte(Bytes& image, std::size_t at) { image[at] ^= 0x10; }

std::vector<AdfCase> AdfCases() {
    auto none = [](Bytes&) {};
    // Byte 100 lies in the boot block, whose checksum is left as built, so only the boot checksum
    // goes wrong.
    auto flipBoot = [](Bytes& d) { FlipByte(d, 100); };
    auto flipRoot = [](Bytes& d) { FlipByte(d, RootOffset(d.size()) + 200); };
    // Byte 312 of the root holds the bitmap flag that bitmapInvalid clears; flipping it without
    // fixing the checksum makes the root checksum, not the flag, the failure the table expects.
    auto flipBitmapFlag = [](Bytes& d) { FlipByte(d, RootOffset(d.size()) + 312); };
    auto bitmapInvalid = [](Bytes& d) {
        // The lambdas that call FixRootChecksum after an edit keep the root checksum right, so the
        // one changed field is what the check must report.
        PutLong(d, RootOffset(d.size()) + 312, 0);
        FixRootChecksum(d);
    };
    auto rootType = [](Bytes& d) {
        // The type long at the start of the root set to 8; the failure names the type found and
        // the 2 it wants.
        PutLong(d, RootOffset(d.size()), 8);
        FixRootChecksum(d);
    };
    auto secondaryType = [](Bytes& d) {
        // The secondary type at root offset 508; the failure prints it as unsigned decimal, so
        // 0xFFFFFFFD reads 4294967293.
        PutLong(d, RootOffset(d.size()) + 508, 0xFFFFFFFDu);
        FixRootChecksum(d);
    };
    // Keeps "DOS" and the flags in bytes 0-3 but clears the checksum long and all boot code; the
    // table expects OK, so a boot block with neither code nor checksum counts as not installed,
    // not as damage.
    auto notInstalled = [](Bytes& d) { std::fill(d.begin() + 4, d.begin() + 1024, 0); };
    // As a formatter leaves a disk it never made bootable: checksum long 0,
    // bytes 12-511 zero, its fill pattern ("DOS" and a counter) behind.
    auto fillPattern = [](Bytes& d) {
        std::fill(d.begin() + 4, d.begin() + 512, 0);
        for (std::size_t at = 512; at < 1024; at += 4) {
            d[at] = 'D';
            d[at + 1] = 'O';
            d[at + 2] = 'S';
            // Over bytes 512-1020, at / 4 runs from 128 to 255, so the cast to a byte never cuts
            // the counter.
            d[at + 3] = static_cast<unsigned char>(at / 4);
        }
    };
    // Boot code with a checksum long of 0: that disk does not boot.
    auto codeWithoutChecksum = [](Bytes& d) {
        std::fill(d.begin() + 4, d.begin() + 1024, 0);
        // One nonzero byte after the checksum long counts as boot code, so a checksum long of 0 no
        // longer reads as "not installed".
        d[40] = 0x4E;
    };
    // No boot code, but a checksum long that is wrong.
    auto checksumWithoutCode = [](Bytes& d) {
        std::fill(d.begin() + 4, d.begin() + 1024, 0);
        // A nonzero checksum long with no boot code is reported as a wrong checksum, not as an
        // uninstalled disk.
        PutLong(d, 4, 0x12345678u);
    };
    // Byte 40 of the block right after the root, where the expected texts place the bitmap (881 on
    // DD, 1761 on HD); that block's checksum is not fixed.
    const auto bitmapByte = [](Bytes& d) { FlipByte(d, RootOffset(d.size()) + 512 + 40); };
    // The bitmap bit of block `block` set (free) or cleared (used), the
    // bitmap's checksum made right again.
    const auto markBlock = [](Bytes& d, std::size_t block, bool free) {
        const std::size_t bitmap = RootOffset(d.size()) + 512;
        // Bit 0 of the bitmap stands for block 2, as blocks 0 and 1 hold the 1024-byte boot block.
        const std::size_t bit = block - 2;
        // Bitmap longs start after the checksum long at offset 4 and are big-endian, so bit n%32
        // of long n/32 sits in byte 3 - (n%32)/8 of it. Example: block 880 gives bit 878, long 27
        // at offset 4+108, byte 3-1=2, so byte bitmap+114 with mask 1<<6 = 0x40.
        unsigned char& byte = d[bitmap + 4 + bit / 32 * 4 + 3 - bit % 32 / 8];
        const auto mask = static_cast<unsigned char>(1u << (bit % 8));
        byte = free ? static_cast<unsigned char>(byte | mask) : static_cast<unsigned char>(byte & ~mask);
        // The checksum long is zeroed so it drops out of the sum, then set to the negated sum, so
        // all 128 longs of the block add up to 0 modulo 2^32.
        PutLong(d, bitmap, 0);
        std::uint32_t sum = 0;
        for (std::size_t at = bitmap; at < bitmap + 512; at += 4) sum += GetLong(d, at);
        PutLong(d, bitmap, 0u - sum);
    };
    // d.size()/1024 is the root block: 901120/1024 = 880 on DD, 1760 on HD.
    auto rootMarkedFree = [markBlock](Bytes& d) { markBlock(d, d.size() / 1024, true); };
    // Block 100 is marked used though nothing refers to it; the table expects OK, so a used but
    // unreferenced block is not damage.
    auto lostBlock = [markBlock](Bytes& d) { markBlock(d, 100, false); };
    auto noBitmapPointer = [](Bytes& d) {
        // Clears the root's first bitmap pointer at offset 316, which the table expects as "bitmap
        // block missing".
        PutLong(d, RootOffset(d.size()) + 316, 0);
        FixRootChecksum(d);
    };
    auto bitmapPastTheEnd = [](Bytes& d) {
        // size/512 is the block count, 1760 on DD, one past the last valid block 1759.
        PutLong(d, RootOffset(d.size()) + 316, static_cast<std::uint32_t>(d.size() / 512));
        FixRootChecksum(d);
    };
    auto rootChainPastTheEnd = [](Bytes& d) {
        // Hash-table slot 5 of the root (slots start at offset 24) pointed at block 5000, beyond
        // 1760; the failure is named under the path "/".
        PutLong(d, RootOffset(d.size()) + 24 + 4 * 5, 5000);
        FixRootChecksum(d);
    };
    auto rootChainIntoItsBitmap = [](Bytes& d) {
        // On HD, 1802240/1024 + 1 = 1761, the bitmap block itself, so the chain is reported as
        // sharing a block, not as past the end.
        PutLong(d, RootOffset(d.size()) + 24, static_cast<std::uint32_t>(d.size() / 1024 + 1));
        FixRootChecksum(d);
    };
    auto nonDos = [](Bytes& d) {
        // Any first four bytes other than the DOS signature give NON-DOS, a verdict with no
        // failure text and no file-system name in the kind.
        d[0] = 'K';
        d[1] = 'I';
        d[2] = 'C';
        d[3] = 'K';
    };
    auto zeros = [](Bytes& d) { std::fill(d.begin(), d.end(), 0); };
    auto flags8 = [](Bytes& d) {
        // Flags byte 8 is outside 0-5; with the boot checksum fixed, only the type is wrong, and
        // the kind keeps the density but no file system.
        d[3] = 8;
        FixBootChecksum(d);
    };
    // 901119 bytes is no standard size: the kind loses its density but keeps FFS from the boot
    // block.
    auto truncate = [](Bytes& d) { d.pop_back(); };
    auto longName = [](Bytes& d) {
        // Name length byte at root offset 432; 31 is one more than the 30 that
        // VolumeNameOfThirtyCharactersIsWhole accepts.
        d[RootOffset(d.size()) + 432] = 31;
        FixRootChecksum(d);
    };
    return {
        {"DD OFS", kDD, 0, none, Verdict::Ok, "ADF DD OFS", ""},
        {"DD FFS", kDD, 1, none, Verdict::Ok, "ADF DD FFS", ""},
        {"HD FFS", kHD, 1, none, Verdict::Ok, "ADF HD FFS", ""},
        {"DD OFS international", kDD, 2, none, Verdict::Ok, "ADF DD OFS-INTL", ""},
        {"HD FFS international", kHD, 3, none, Verdict::Ok, "ADF HD FFS-INTL", ""},
        {"DD OFS directory cache", kDD, 4, none, Verdict::Ok, "ADF DD OFS-INTL-DC", ""},
        {"HD FFS directory cache", kHD, 5, none, Verdict::Ok, "ADF HD FFS-INTL-DC", ""},
        {"DD OFS boot byte", kDD, 0, flipBoot, Verdict::Damaged, "ADF DD OFS", "boot block checksum wrong (the disk will not boot)"},
        {"DD FFS boot byte", kDD, 1, flipBoot, Verdict::Damaged, "ADF DD FFS", "boot block checksum wrong (the disk will not boot)"},
        {"HD FFS boot byte", kHD, 1, flipBoot, Verdict::Damaged, "ADF HD FFS", "boot block checksum wrong (the disk will not boot)"},
        {"DD OFS root byte", kDD, 0, flipRoot, Verdict::Damaged, "ADF DD OFS", "root block 880 checksum wrong"},
        {"DD FFS root byte", kDD, 1, flipRoot, Verdict::Damaged, "ADF DD FFS", "root block 880 checksum wrong"},
        {"HD FFS root byte", kHD, 1, flipRoot, Verdict::Damaged, "ADF HD FFS", "root block 1760 checksum wrong"},
        {"DD OFS bitmap flag byte", kDD, 0, flipBitmapFlag, Verdict::Damaged, "ADF DD OFS", "root block 880 checksum wrong"},
        {"DD FFS bitmap flag byte", kDD, 1, flipBitmapFlag, Verdict::Damaged, "ADF DD FFS", "root block 880 checksum wrong"},
        {"HD FFS bitmap flag byte", kHD, 1, flipBitmapFlag, Verdict::Damaged, "ADF HD FFS", "root block 1760 checksum wrong"},
        {"bitmap marked invalid", kDD, 1, bitmapInvalid, Verdict::Damaged, "ADF DD FFS", "bitmap not valid"},
        {"HD bitmap marked invalid", kHD, 1, bitmapInvalid, Verdict::Damaged, "ADF HD FFS", "bitmap not valid"},
        {"root block of another type", kDD, 0, rootType, Verdict::Damaged, "ADF DD OFS", "root block 880 type 8, not 2"},
        {"root block of another secondary type", kDD, 0, secondaryType, Verdict::Damaged, "ADF DD OFS",
         "root block 880 secondary type 4294967293, not 1"},
        {"formatted, not made bootable", kDD, 0, notInstalled, Verdict::Ok, "ADF DD OFS", ""},
        {"not made bootable, fill pattern in the second half", kDD, 1, fillPattern, Verdict::Ok, "ADF DD FFS", ""},
        {"HD not made bootable, fill pattern", kHD, 3, fillPattern, Verdict::Ok, "ADF HD FFS-INTL", ""},
        {"boot code, checksum long 0", kDD, 1, codeWithoutChecksum, Verdict::Damaged, "ADF DD FFS",
         "boot block checksum wrong (the disk will not boot)"},
        {"no boot code, wrong checksum long", kDD, 1, checksumWithoutCode, Verdict::Damaged, "ADF DD FFS",
         "boot block checksum wrong (the disk will not boot)"},
        {"bitmap block byte", kDD, 1, bitmapByte, Verdict::Damaged, "ADF DD FFS", "bitmap block 881 checksum wrong"},
        {"HD bitmap block byte", kHD, 1, bitmapByte, Verdict::Damaged, "ADF HD FFS", "bitmap block 1761 checksum wrong"},
        {"root block marked free", kDD, 0, rootMarkedFree, Verdict::Damaged, "ADF DD OFS",
         "root block 880 marked free in the bitmap"},
        {"a lost block is no damage", kDD, 0, lostBlock, Verdict::Ok, "ADF DD OFS", ""},
        {"no bitmap block", kDD, 1, noBitmapPointer, Verdict::Damaged, "ADF DD FFS", "bitmap block missing"},
        {"bitmap pointer past the end", kDD, 1, bitmapPastTheEnd, Verdict::Damaged, "ADF DD FFS",
         "bitmap block pointer 1760 past the end of the disk"},
        {"root hash chain past the end", kDD, 1, rootChainPastTheEnd, Verdict::Damaged, "ADF DD FFS",
         "/: header block pointer 5000 past the end of the disk"},
        {"root hash chain into the bitmap", kHD, 1, rootChainIntoItsBitmap, Verdict::Damaged, "ADF HD FFS",
         "/: header block 1761 also used by the bitmap"},
        {"non-DOS boot block", kDD, 0, nonDos, Verdict::NonDos, "ADF DD", ""},
        {"all zeros", kDD, 0, zeros, Verdict::NonDos, "ADF DD", ""},
        {"HD non-DOS", kHD, 1, nonDos, Verdict::NonDos, "ADF HD", ""},
        {"unknown disk type", kDD, 0, flags8, Verdict::Damaged, "ADF DD", "unknown disk type DOS\\8"},
        {"one byte short", kDD, 1, truncate, Verdict::Damaged, "ADF FFS", "not a standard floppy size"},
        {"volume name too long", kDD, 1, longName, Verdict::Damaged, "ADF DD FFS", "volume name length 31, over 30"},
    };
}

TEST(AdfCheck, TableOfDisks) {
    // Each case starts from a fresh DosDisk named "Test", so the changes never add up across
    // cases.
    for (const AdfCase& c : AdfCases()) {
        Bytes disk = DosDisk(c.size, c.flags, "Test");
        c.change(disk);
        const pelk::ImageReport report = Check(pelk::ImageKind::Adf, disk);
        EXPECT_EQ(report.verdict, c.verdict) << c.what << ": " << report.failure;
        EXPECT_EQ(pelk::KindText(report), c.kind) << c.what;
        // The failure is compared exactly, so an OK disk must report an empty failure.
        EXPECT_EQ(report.failure, c.failure) << c.what;
        // size is the byte count of the image checked, the truncated one included.
        EXPECT_EQ(report.size, disk.size()) << c.what;
    }
}

TEST(AdfCheck, GoodDiskFactsAreAllSet) {
    // HD disk with flags 3: every boot and root fact must be filled in for a good disk.
    const pelk::ImageReport report = Check(pelk::ImageKind::Adf, DosDisk(kHD, 3, "Work"));
    EXPECT_TRUE(report.adf.dos);
    EXPECT_EQ(report.adf.dosFlags, 3);
    EXPECT_TRUE(report.adf.bootInstalled);
    EXPECT_TRUE(report.adf.bootChecksumValid);
    EXPECT_TRUE(report.adf.rootChecked);
    EXPECT_EQ(report.adf.rootBlock, 1760u);
    EXPECT_EQ(report.adf.rootType, 2u);
    EXPECT_EQ(report.adf.rootSecondaryType, 1u);
    EXPECT_TRUE(report.adf.rootChecksumValid);
    EXPECT_TRUE(report.adf.bitmapValid);
    EXPECT_EQ(report.adf.volumeName, "Work");
}

TEST(AdfCheck, VolumeNameWithUmlautsShowsInCodePage437) {
    // "Gr\xFC\xDFe B\xE4r" in ISO 8859-1: ü, ß and ä become 0x81, 0xE1 and 0x84.
    const pelk::ImageReport report = Check(pelk::ImageKind::Adf, DosDisk(kDD, 1, "Gr\xFC\xDF" "e B\xE4r"));
    EXPECT_EQ(report.verdict, Verdict::Ok);
    // The literal is split because a hex escape takes every hex digit after it: "\xDFe" would be
    // one escape, not ß followed by e.
    EXPECT_EQ(report.adf.volumeName, "Gr\xFC\xDF" "e B\xE4r");
    // VolumeNameCp437 gives the same name in code page 437, while CheckLine shows it as UTF-8.
    EXPECT_EQ(pelk::VolumeNameCp437(report), "Gr\x81\xE1" "e B\x84r");
    EXPECT_NE(pelk::CheckLine("disk.adf", report).find("\"Grüße Bär\""), std::string::npos);
}

TEST(AdfCheck, VolumeNameOfThirtyCharactersIsWhole) {
    const std::string name(30, 'N');
    const pelk::ImageReport report = Check(pelk::ImageKind::Adf, DosDisk(kDD, 0, name));
    EXPECT_EQ(report.verdict, Verdict::Ok);
    EXPECT_EQ(report.adf.volumeName, name);
}

TEST(AdfCheck, NonDosDiskHasNoVolumeName) {
    Bytes disk = DosDisk(kDD, 0, "Hidden");
    // Clearing byte 0 makes the disk NON-DOS, so the root is never read and its name stays out of
    // both the report and the line.
    disk[0] = 0;
    const pelk::ImageReport report = Check(pelk::ImageKind::Adf, disk);
    EXPECT_FALSE(report.adf.rootChecked);
    EXPECT_EQ(pelk::VolumeNameCp437(report), "");
    EXPECT_EQ(pelk::CheckLine("game.adf", report).find("Hidden"), std::string::npos);
}

// A file that is neither a floppy nor a ROM by size or content is no image;
// one that begins like a DOS disk is a floppy of the wrong size.
TEST(AdfCheck, FilesThatAreNoImageAreUnknown) {
    struct Case {
        std::string bytes;
        Verdict verdict;
        const char* failure;
        const char* kind;
    };
    // Three bytes "DOS" are no image, while the four bytes "DOS\1" make a damaged floppy; 901119
    // zero bytes, one short of a DD disk, are no image either, as they lack the signature.
    const std::vector<Case> cases = {
        {"", Verdict::Unknown, "not a floppy or ROM image", ""},
        {"D", Verdict::Unknown, "not a floppy or ROM image", ""},
        {"DOS", Verdict::Unknown, "not a floppy or ROM image", ""},
        {"[Settings]\r\nPort=1\r\n", Verdict::Unknown, "not a floppy or ROM image", ""},
        {std::string(901119, '\0'), Verdict::Unknown, "not a floppy or ROM image", ""},
        {std::string("DOS\1", 4), Verdict::Damaged, "not a standard floppy size", "ADF FFS"},
        {std::string("DOS\0", 4) + std::string(2000, 'x'), Verdict::Damaged, "not a standard floppy size", "ADF OFS"},
    };
    for (const Case& c : cases) {
        // Span is used here because Check takes Bytes, not a string.
        const pelk::ImageReport report = pelk::CheckImage(pelk::ImageKind::Adf, Span(c.bytes));
        EXPECT_EQ(report.verdict, c.verdict) << c.bytes.size();
        EXPECT_EQ(report.failure, c.failure) << c.bytes.size();
        EXPECT_EQ(pelk::KindText(report), c.kind) << c.bytes.size();
    }
}

// ---- ROMs ------------------------------------------------------------------------

struct RomCase {
    const char* what;
    Bytes image;
    Verdict verdict;
    const char* kind;
    const char* failure;
};

std::vector<RomCase> RomCases() {
    // Rom's third and fourth arguments appear as version.revision in KindText, so 40 and 68 give
    // "ROM 512K 40.68".
    const Bytes rom512 = Rom(524288, 0x1114, 40, 68, 7);
    const Bytes rom256 = Rom(262144, 0x1111, 34, 5, 9);
    Bytes flipped512 = rom512;
    FlipByte(flipped512, 300000);
    Bytes flipped256 = rom256;
    FlipByte(flipped256, 5);  // inside the header's jump address
    // The byte is flipped after swapping, so the damage survives the swap back and the failure
    // says the checksum is wrong even swapped back.
    Bytes flippedSwapped = SwappedInPairs(rom512);
    FlipByte(flippedSwapped, 1000);
    Bytes short512 = rom512;
    // 524284 is four bytes short of 512K; the kind keeps the version but drops the size.
    short512.resize(524284);
    const Bytes wrongHeader = Rom(262144, 0x1114, 40, 68, 3);
    // Both headers occur at both sizes (a 512K replacement ROM may begin
    // with 1111 4EF9): the checksum tells damage.
    const Bytes otherHeader = Rom(524288, 0x1111, 37, 1, 5);
    Bytes otherHeaderFlipped = otherHeader;
    FlipByte(otherHeaderFlipped, 4000);
    Bytes noJump = rom512;
    // Byte 2 belongs to the 4EF9 half of the header long; changing it leaves "no ROM header" while
    // the kind keeps the size.
    noJump[2] = 0x4F;
    return {
        {"512K", rom512, Verdict::Ok, "ROM 512K 40.68", ""},
        {"256K", rom256, Verdict::Ok, "ROM 256K 34.5", ""},
        {"512K one byte flipped", flipped512, Verdict::Damaged, "ROM 512K 40.68", "checksum "},
        {"256K one byte flipped", flipped256, Verdict::Damaged, "ROM 256K 34.5", "checksum "},
        {"512K swapped in pairs", SwappedInPairs(rom512), Verdict::Swapped, "ROM 512K 40.68",
         "bytes swapped in pairs, checksum right once swapped back"},
        {"256K swapped in pairs", SwappedInPairs(rom256), Verdict::Swapped, "ROM 256K 34.5",
         "bytes swapped in pairs, checksum right once swapped back"},
        {"swapped and flipped", flippedSwapped, Verdict::Swapped, "ROM 512K 40.68",
         "bytes swapped in pairs, checksum wrong even swapped back"},
        {"512K random bytes", RandomBytes(524288, 11), Verdict::Unknown, "ROM 512K", "no ROM header"},
        {"256K random bytes", RandomBytes(262144, 12), Verdict::Unknown, "ROM 256K", "no ROM header"},
        {"header without its jump", noJump, Verdict::Unknown, "ROM 512K", "no ROM header"},
        {"four bytes short", short512, Verdict::Damaged, "ROM 40.68", "size 524284 is not 262144 or 524288"},
        {"1114 header on a 256K ROM", wrongHeader, Verdict::Ok, "ROM 256K 40.68", ""},
        {"1111 header on a 512K ROM", otherHeader, Verdict::Ok, "ROM 512K 37.1", ""},
        {"1111 header on a 512K ROM, one byte flipped", otherHeaderFlipped, Verdict::Damaged, "ROM 512K 37.1",
         "checksum "},
    };
}

TEST(RomCheck, TableOfRoms) {
    for (const RomCase& c : RomCases()) {
        const pelk::ImageReport report = Check(pelk::ImageKind::Rom, c.image);
        EXPECT_EQ(report.verdict, c.verdict) << c.what << ": " << report.failure;
        EXPECT_EQ(pelk::KindText(report), c.kind) << c.what;
        // rfind(x, 0) == 0 holds only when failure starts with c.failure; an empty prefix matches
        // any text, so the OK rows check verdict and kind alone.
        EXPECT_EQ(report.failure.rfind(c.failure, 0), 0u) << c.what << ": " << report.failure;
    }
}

TEST(RomCheck, FlippedByteNamesTheSumFound) {
    Bytes rom = Rom(524288, 0x1114, 40, 68, 7);
    rom[524287] ^= 0x01;  // the last long grows by one
    const pelk::ImageReport report = Check(pelk::ImageKind::Rom, rom);
    EXPECT_EQ(report.failure, "checksum FFFFFFFE, not FFFFFFFF");
    EXPECT_FALSE(report.rom.checksumValid);
}

TEST(RomCheck, ChecksumCarryIsAddedBackIn) {
    // A ROM whose longs overflow 32 bits many times over: all FF bytes but
    // the header, the version and the checksum long.
    Bytes rom(262144, 0xFF);
    // Header long at 0 and version long at 12, where (34 << 16) | 5 reads as 34.5.
    PutLong(rom, 0, 0x11114EF9u);
    PutLong(rom, 12, (34u << 16) | 5u);
    // The checksum long sits 24 bytes before the end; zeroing it before CarrySum and then storing
    // the complement makes the full sum come out FFFFFFFF, the value the report must show.
    PutLong(rom, 262144 - 24, 0);
    PutLong(rom, 262144 - 24, ~CarrySum(rom, 0, 262144));
    const pelk::ImageReport report = Check(pelk::ImageKind::Rom, rom);
    EXPECT_EQ(report.verdict, Verdict::Ok) << report.failure;
    EXPECT_EQ(report.rom.checksum, 0xFFFFFFFFu);
}

// ---- Batches -----------------------------------------------------------------------

TEST(ImageChecker, BatchesOfAnySizeGiveTheWholeImagesReport) {
    struct Image {
        const char* what;
        pelk::ImageKind kind;
        Bytes bytes;
    };
    Bytes damagedRoot = DosDisk(kDD, 1, "Batch");
    // Byte 7 of the DD root changes without a checksum fix, so one damaged disk also runs through
    // the batches.
    FlipByte(damagedRoot, RootOffset(kDD) + 7);
    const std::vector<Image> images = {
        {"HD disk", pelk::ImageKind::Adf, DosDisk(kHD, 1, "Batch")},
        {"DD disk, root damaged", pelk::ImageKind::Adf, damagedRoot},
        {"ROM", pelk::ImageKind::Rom, Rom(262144, 0x1111, 34, 5, 4)},
        {"swapped ROM", pelk::ImageKind::Rom, SwappedInPairs(Rom(262144, 0x1111, 34, 5, 4))},
    };
    for (const Image& image : images) {
        const pelk::ImageReport whole = Check(image.kind, image.bytes);
        // None of 3, 255 or 4093 divides 512, so batch edges fall inside blocks and inside longs,
        // and the checker must carry partial data across Add calls.
        for (const std::size_t batch : {std::size_t{1}, std::size_t{3}, std::size_t{255}, std::size_t{4093}}) {
            pelk::ImageChecker checker(image.kind);
            // Every batch size on a 901120-byte disk one by one would take
            // long: the one-byte batches cover the blocks that matter.
            std::size_t at = 0;
            while (at < image.bytes.size()) {
                std::size_t n = std::min(batch, image.bytes.size() - at);
                // Outside the first 2048 bytes and the window from 16 bytes before the root to 600
                // after it (the root and the start of the next block), one-byte mode moves in
                // 65536-byte steps; n never exceeds the bytes left.
                if (batch == 1 && at > 2048 && (at < RootOffset(image.bytes.size()) - 16 ||
                                                at > RootOffset(image.bytes.size()) + 600))
                    n = std::min<std::size_t>(65536, image.bytes.size() - at);
                checker.Add({image.bytes.data() + at, n});
                at += n;
            }
            // Finish comes once after the last Add, and its report must match CheckImage on the
            // whole image field by field.
            const pelk::ImageReport report = checker.Finish();
            EXPECT_EQ(report.crc, whole.crc) << image.what << " in batches of " << batch;
            EXPECT_EQ(report.size, whole.size) << image.what << " in batches of " << batch;
            EXPECT_EQ(report.verdict, whole.verdict) << image.what << " in batches of " << batch;
            EXPECT_EQ(report.failure, whole.failure) << image.what << " in batches of " << batch;
            EXPECT_EQ(pelk::KindText(report), pelk::KindText(whole)) << image.what << " in batches of " << batch;
        }
    }
}

TEST(ImageChecker, CrcOfAPartialImageIsThatOfTheBytesSoFar) {
    const Bytes disk = DosDisk(kDD, 1, "Part");
    pelk::ImageChecker checker(pelk::ImageKind::Adf);
    // Crc and Size are read mid-stream, with no Finish, after 5000 of the 901120 bytes.
    checker.Add({disk.data(), 5000});
    pelk::Crc32 crc;
    crc.Update({disk.data(), 5000});
    EXPECT_EQ(checker.Crc(), crc.Value());
    EXPECT_EQ(checker.Size(), 5000u);
}

// ---- Kind guess ----------------------------------------------------------------------

TEST(GuessKind, ByHeaderAndSize) {
    struct Case {
        const char* what;
        std::string start;
        std::uint64_t size;
        pelk::ImageKind kind;
    };
    // A std::string built from a literal stops at the first NUL, so the "DOS\0" entries pass only
    // "DOS". The table shows a ROM header in either byte order winning at any size, 256K and 512K
    // sizes meaning ROM even with a DOS start, and anything else, empty included, taken as Adf.
    const std::vector<Case> cases = {
        {"DD disk", "DOS\1", kDD, pelk::ImageKind::Adf},
        {"HD disk", "DOS\0", kHD, pelk::ImageKind::Adf},
        {"ROM header, odd size", "\x11\x14\x4E\xF9", 1000, pelk::ImageKind::Rom},
        {"swapped ROM header", "\x14\x11\xF9\x4E", 1000, pelk::ImageKind::Rom},
        {"256K size", "abcd", 262144, pelk::ImageKind::Rom},
        {"512K size", "DOS\0", 524288, pelk::ImageKind::Rom},
        {"odd size, no header", "abcd", 1000, pelk::ImageKind::Adf},
        {"empty", "", 0, pelk::ImageKind::Adf},
    };
    for (const Case& c : cases) EXPECT_EQ(pelk::GuessKind(Span(c.start), c.size), c.kind) << c.what;
}

// ---- Words -----------------------------------------------------------------------------

TEST(CheckLine, ShowsNameSizeCrcKindVolumeAndVerdict) {
    const Bytes disk = DosDisk(kDD, 1, "Games");
    pelk::Crc32 crc;
    crc.Update(disk);
    const std::string crcText = pelk::HexText(crc.Value());
    // The line reads name, byte count, CRC-32, kind, quoted volume name, verdict.
    EXPECT_EQ(pelk::CheckLine("a.adf", Check(pelk::ImageKind::Adf, disk)),
              "a.adf: 901120 bytes, CRC-32 " + crcText + ", ADF DD FFS, \"Games\", OK");

    Bytes damaged = disk;
    FlipByte(damaged, 100);
    pelk::Crc32 damagedCrc;
    damagedCrc.Update(damaged);
    // A damaged disk appends its failure after " - ", and its CRC differs from the good disk's.
    EXPECT_EQ(pelk::CheckLine("b.adf", Check(pelk::ImageKind::Adf, damaged)),
              "b.adf: 901120 bytes, CRC-32 " + pelk::HexText(damagedCrc.Value()) +
                  ", ADF DD FFS, \"Games\", DAMAGED - boot block checksum wrong (the disk will not boot)");
}

TEST(CheckLine, UmlautsInTheVolumeNameArriveAsUtf8AndControlCodesInTheFileNameDoNot) {
    const pelk::ImageReport report = Check(pelk::ImageKind::Adf, DosDisk(kDD, 1, "S\xFC\xDF"));
    // ESC in the file name becomes '?', so no raw escape reaches the line while the rest of the
    // name stays.
    const std::string line = pelk::CheckLine("x\x1b[2Jy.adf", report);
    EXPECT_NE(line.find("\"Süß\""), std::string::npos) << line;
    EXPECT_EQ(line.rfind("x?[2Jy.adf: ", 0), 0u) << line;
    // Below, the literal is split after \x9b because 2 is a hex digit; the raw byte 0x9B and its
    // two-byte UTF-8 form C2 9B each become one '?'.
    EXPECT_EQ(line.find('\x1b'), std::string::npos);
    // The C1 controls too, raw and in their UTF-8 form.
    EXPECT_EQ(pelk::CheckLine("c1\x9b" "2J\xc2\x9b" "H.adf", report).rfind("c1?2J?H.adf: ", 0), 0u);
}

TEST(LineErrors, TextNamesOnlyTheCountersThatCounted) {
    struct Case {
        pelk::LineErrors errors;
        const char* text;
    };
    // Fields in order are framing, parity, overrun, buffer overrun and breaks; zero counters are
    // left out, all zero gives "", 1200 prints as 1,200, and only breaks takes a plural.
    const std::vector<Case> cases = {
        {{}, ""},
        {{3, 0, 1, 0, 0}, "Line errors: 3 framing, 1 overrun"},
        {{0, 2, 0, 0, 0}, "Line errors: 2 parity"},
        {{0, 0, 0, 1200, 1}, "Line errors: 1,200 buffer overrun, 1 break"},
        {{1, 1, 1, 1, 2}, "Line errors: 1 framing, 1 parity, 1 overrun, 1 buffer overrun, 2 breaks"},
    };
    for (const Case& c : cases) EXPECT_EQ(pelk::LineErrorsText(c.errors), c.text);
}

TEST(ResultRows, GoodDiskWithoutLineErrors) {
    const pelk::ImageReport report = Check(pelk::ImageKind::Adf, DosDisk(kDD, 1, "B\xE4r"));
    // Empty LineErrors, so no third row is added.
    const std::vector<pelk::ResultRow> rows = pelk::ResultRows(report, {});
    ASSERT_EQ(rows.size(), 2u);
    // Row 0 shows the name in code page 437 (ä as 0x84), unlike CheckLine's UTF-8.
    EXPECT_EQ(rows[0].text, "CRC-32: " + pelk::HexText(report.crc) + "   ADF DD FFS   Volume: B\x84r");
    EXPECT_FALSE(rows[0].bad);
    EXPECT_EQ(rows[1].text, "Result: OK");
    EXPECT_FALSE(rows[1].bad);
}

TEST(ResultRows, LineErrorsMakeAGoodImageDamaged) {
    const pelk::ImageReport report = Check(pelk::ImageKind::Adf, DosDisk(kDD, 1, "Disk"));
    pelk::LineErrors errors;
    errors.framing = 3;
    errors.overrun = 1;
    // Any nonzero counter turns an OK image into DAMAGED with the serial-line reason and adds a
    // third, highlighted row.
    const std::vector<pelk::ResultRow> rows = pelk::ResultRows(report, errors);
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[1].text, "Result: DAMAGED - errors on the serial line");
    EXPECT_TRUE(rows[1].bad);
    EXPECT_EQ(rows[2].text, "Line errors: 3 framing, 1 overrun");
    EXPECT_TRUE(rows[2].bad);
}

TEST(ResultRows, VerdictsAndTheirHighlight) {
    Bytes damaged = DosDisk(kDD, 1, "Disk");
    FlipByte(damaged, 100);
    Bytes nonDos = DosDisk(kDD, 1, "Disk");
    nonDos[0] = 'X';
    struct Case {
        const char* what;
        pelk::ImageKind kind;
        Bytes image;
        const char* result;
        bool bad;
    };
    // In this table only OK and NON-DOS leave the result row unhighlighted.
    const std::vector<Case> cases = {
        {"damaged disk", pelk::ImageKind::Adf, damaged,
         "Result: DAMAGED - boot block checksum wrong (the disk will not boot)", true},
        {"no image", pelk::ImageKind::Adf, Bytes(100, 'x'), "Result: UNKNOWN - not a floppy or ROM image", true},
        {"non-DOS disk", pelk::ImageKind::Adf, nonDos,
         "Result: NON-DOS (not the Amiga's own file system; not an error)", false},
        {"good ROM", pelk::ImageKind::Rom, Rom(262144, 0x1111, 34, 5), "Result: OK", false},
        {"swapped ROM", pelk::ImageKind::Rom, SwappedInPairs(Rom(262144, 0x1111, 34, 5)),
         "Result: SWAPPED - bytes swapped in pairs, checksum right once swapped back", true},
        {"random ROM", pelk::ImageKind::Rom, RandomBytes(262144, 5), "Result: UNKNOWN - no ROM header", true},
    };
    for (const Case& c : cases) {
        const std::vector<pelk::ResultRow> rows = pelk::ResultRows(Check(c.kind, c.image), {});
        ASSERT_EQ(rows.size(), 2u) << c.what;
        EXPECT_EQ(rows[1].text, c.result) << c.what;
        EXPECT_EQ(rows[1].bad, c.bad) << c.what;
        // Every row must fit in 80 columns.
        for (const pelk::ResultRow& row : rows) EXPECT_LE(row.text.size(), 80u) << c.what;
    }
}

TEST(ResultRows, PartialTransferShowsOnlyTheCrcOfWhatArrived) {
    // Only the CRC of the bytes received shows, with thousands separators, and a count of 1 takes
    // the singular "byte".
    const std::vector<pelk::ResultRow> rows = pelk::PartialResultRows(0xCBF43926u, 123456);
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].text, "CRC-32: CBF43926 of the 123,456 bytes received");
    EXPECT_EQ(pelk::PartialResultRows(0, 1)[0].text, "CRC-32: 00000000 of the 1 byte received");
}

}  // namespace

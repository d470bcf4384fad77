// The whole-disk check on real AmigaDOS disks written by the test disk
// builder: every kind is found OK and listed as Debian's unadf lists it, and
// each kind of damage is found and named with the path it hurts.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "importer/amiga_name.h"
#include "importer/check_command.h"
#include "importer/disk_listing.h"
#include "importer/image_check.h"
#include "tests/importer/adf_disk_builder.h"
#include "tests/support/test_support.h"

namespace {

using adfbuild::BootKind;
using adfbuild::BuiltDisk;
using adfbuild::Kind;

// One disk variant: hd picks the bigger geometry, flags is the DOS type digit (0 to 7) and boot
// picks the boot block.
struct DiskKind {
    bool hd;
    int flags;
    BootKind boot;
};

// Every kind of DOS disk, DD and HD, both boot blocks.
std::vector<DiskKind> AllKinds() {
    // 2 sizes × 8 flag values × 2 boot blocks gives 32 kinds.
    std::vector<DiskKind> kinds;
    for (const bool hd : {false, true})
        for (int flags = 0; flags <= 7; ++flags)
            for (const BootKind boot : {BootKind::NeverInstalled, BootKind::Installed}) kinds.push_back({hd, flags, boot});
    return kinds;
}

// For example {true, 5, Installed} gives "HD DOS\5 installed", which names the variant in failure
// messages.
std::string Describe(const DiskKind& kind) {
    return std::string(kind.hd ? "HD" : "DD") + " DOS\\" + std::to_string(kind.flags) +
           (kind.boot == BootKind::Installed ? " installed" : " never installed");
}

adfbuild::EntryPlan Entry(std::string path, Kind kind, adfbuild::Bytes data = {}, std::string target = {},
                          adfbuild::AmigaDate date = {}) {
    adfbuild::EntryPlan entry;
    entry.path = std::move(path);
    entry.kind = kind;
    entry.data = std::move(data);
    entry.target = std::move(target);
    entry.date = date;
    return entry;
}

// Every test here checks the image as an ADF.
pelk::ImageReport Check(const adfbuild::Bytes& image) { return pelk::CheckImage(pelk::ImageKind::Adf, image); }

// ---- Healthy disks ----------------------------------------------------------------

TEST(DiskWalk, EveryKindOfHealthyDiskIsOkAndListsEveryEntry) {
    for (const DiskKind& kind : AllKinds()) {
        // The standard tree has 15 entries, 3 folders and 12 files, as the counts below require.
        const adfbuild::DiskPlan plan = adfbuild::StandardTree(kind.hd, kind.flags, kind.boot);
        const BuiltDisk disk = adfbuild::BuildDisk(plan);
        const pelk::ImageReport report = Check(disk.image);
        EXPECT_EQ(report.verdict, pelk::Verdict::Ok) << Describe(kind) << ": " << report.failure;
        ASSERT_TRUE(report.adf.walked) << Describe(kind);
        const pelk::DiskWalk& walk = report.adf.disk;
        EXPECT_EQ(walk.entries.size(), plan.entries.size()) << Describe(kind);
        EXPECT_EQ(walk.folders, 3u) << Describe(kind);
        EXPECT_EQ(walk.files, 12u) << Describe(kind);
        EXPECT_EQ(walk.lostBlocks, 0u) << Describe(kind);
        // Used plus free must cover the whole disk: 1760 blocks DD, 3520 HD.
        EXPECT_EQ(walk.blocksUsed + walk.blocksFree, kind.hd ? 3520u : 1760u) << Describe(kind);
        std::vector<std::string> paths;
        for (std::size_t i = 0; i < walk.entries.size(); ++i) paths.push_back(pelk::EntryPath(walk, static_cast<std::int32_t>(i)));
        for (const adfbuild::EntryPlan& entry : plan.entries) {
            // Folder paths come back with a trailing slash, so the plan's path gets one before the
            // search.
            const std::string path = entry.path + (entry.kind == Kind::Folder ? "/" : "");
            EXPECT_NE(std::find(paths.begin(), paths.end(), path), paths.end()) << Describe(kind) << ": " << path;
        }
    }
}

TEST(DiskWalk, ADiskFullOfSmallFilesIsOkWithEveryBlockAccountedFor) {
    for (const DiskKind& kind : {DiskKind{true, 0, BootKind::Installed}, DiskKind{false, 5, BootKind::NeverInstalled}}) {
        const adfbuild::DiskPlan plan = adfbuild::FullOfSmallFiles(kind.hd, kind.flags);
        const pelk::ImageReport report = Check(adfbuild::BuildDisk(plan).image);
        EXPECT_EQ(report.verdict, pelk::Verdict::Ok) << Describe(kind) << ": " << report.failure;
        EXPECT_EQ(report.adf.disk.entries.size(), plan.entries.size()) << Describe(kind);
        EXPECT_EQ(report.adf.disk.lostBlocks, 0u) << Describe(kind);
        // A disk full of small files may leave a few blocks free, but no more than 8.
        EXPECT_LE(report.adf.disk.blocksFree, 8u) << Describe(kind);
    }
}

// The listing's own format, line by line, on a small disk: sizes, DIR and
// LINK in ten columns, dates from days, minutes and ticks, folders before
// their contents, names in order, ISO 8859-1 names in UTF-8 and control
// bytes as '?'.
TEST(DiskWalk, ListingLines) {
    adfbuild::DiskPlan plan;
    // DOS\3 is FFS with international names.
    plan.flags = 3;
    plan.entries = {
        Entry("zeta", Kind::Folder, {}, {}, {0, 0, 0}),
        Entry("zeta/B\xE4r", Kind::File, adfbuild::Bytes(1234, 'x'), {}, {17532, 61, 2999}),
        Entry("Alpha", Kind::File, {}, {}, {16801, 1439, 3000}),
        Entry("zeta/alt", Kind::HardLink, {}, "Alpha", {1, 0, 50}),
        Entry("Esc\x1b[2J", Kind::SoftLink, {}, "zeta/B\xE4r", {365, 0, 0}),
    };
    const pelk::ImageReport report = Check(adfbuild::BuildDisk(plan).image);
    ASSERT_EQ(report.verdict, pelk::Verdict::Ok) << report.failure;
    // Day 0 is 1978-01-01, as zeta shows. In {17532, 61, 2999}, 61 minutes gives 01:01 and 2999
    // ticks give 59 s, since there are 50 ticks a second (zeta/alt's 50 ticks give 00:00:01). The
    // summary counts 12 used plus 1748 free, which makes 1760.
    const std::vector<std::string> expected = {
        "           0  2024-01-02 00:00:00  Alpha",  // 23:59 and 60 s: the next day
        "        LINK  1979-01-01 00:00:00  Esc?[2J -> zeta/Bär",
        "         DIR  1978-01-01 00:00:00  zeta/",
        "        LINK  1978-01-02 00:00:01  zeta/alt -> Alpha",
        "        1234  2026-01-01 01:01:59  zeta/Bär",
        "  4 files, 1 folder, 12 blocks used, 1748 blocks free, 0 lost blocks",
    };
    EXPECT_EQ(pelk::DiskListingLines(report.adf.disk), expected);
}

// ---- Damage ----------------------------------------------------------------------

void Flip(BuiltDisk& disk, std::uint32_t block) {
    // Offset 330: a comment byte in a header, unused in an extension block,
    // payload in a data block: only the checksum can tell.
    disk.image[std::size_t{block} * 512 + 330] ^= 0x10;
}

// Fixes the checksum after the write, so the checker sees only the changed field and not a
// checksum error.
void SetLong(BuiltDisk& disk, std::uint32_t block, std::size_t offset, std::uint32_t value) {
    adfbuild::PutLong(disk.image, block, offset, value);
    adfbuild::FixChecksum(disk.image, block);
}

// Bit 0 of the flags clear means OFS, whose data blocks carry headers and checksums.
bool Ofs(const DiskKind& kind) { return (kind.flags & 1) == 0; }
// Bits 1 or 2 set choose the international name hash.
bool International(const DiskKind& kind) { return (kind.flags & 6) != 0; }
std::string N(std::uint64_t value) { return std::to_string(value); }

// `what` names the case in failure messages. An empty expected string means the damage must go
// unseen.
struct DamageCase {
    const char* what;
    // Damages the disk; returns the failure expected ("" for OK).
    std::function<std::string(BuiltDisk&, const DiskKind&)> damage;
};

std::vector<DamageCase> DamageCases() {
    return {
        {"a byte in an OFS data block (FFS: cannot be seen)",
         [](BuiltDisk& d, const DiskKind& k) {
             // The file's second data block.
             const std::uint32_t block = d.Entry("Docs/Block513").data.at(1);
             Flip(d, block);
             // On FFS a data block is pure payload, so the flip cannot be found and the disk must
             // still be OK.
             return Ofs(k) ? "Docs/Block513: data block " + N(block) + " checksum wrong" : std::string();
         }},
        {"a byte in a file header",
         [](BuiltDisk& d, const DiskKind&) {
             Flip(d, d.Entry("Docs/Block513").header);
             return "Docs/Block513: header block " + N(d.Entry("Docs/Block513").header) + " checksum wrong";
         }},
        {"a byte in an extension block",
         [](BuiltDisk& d, const DiskKind&) {
             Flip(d, d.Entry("Big").extensions.at(1));
             return "Big: extension block " + N(d.Entry("Big").extensions[1]) + " checksum wrong";
         }},
        {"a byte in a folder header",
         [](BuiltDisk& d, const DiskKind&) {
             Flip(d, d.Entry("Docs/Letters").header);
             return "Docs/Letters/: header block " + N(d.Entry("Docs/Letters").header) + " checksum wrong";
         }},
        {"a byte in a directory-cache block (other kinds: a lost block's byte)",
         [](BuiltDisk& d, const DiskKind& k) {
             // Without bit 2 there is no directory cache, so the case leaves the disk alone and
             // expects OK.
             if ((k.flags & 4) == 0) return std::string();
             Flip(d, d.Entry("Docs").cache.at(0));
             return "Docs/: cache block " + N(d.Entry("Docs").cache[0]) + " checksum wrong";
         }},
        {"a byte in the root's directory-cache block",
         [](BuiltDisk& d, const DiskKind& k) {
             if ((k.flags & 4) == 0) return std::string();
             Flip(d, d.rootCache.at(0));
             return "/: cache block " + N(d.rootCache[0]) + " checksum wrong";
         }},
        {"a byte in the bitmap block",
         [](BuiltDisk& d, const DiskKind&) {
             Flip(d, d.bitmap.at(0));
             return "bitmap block " + N(d.bitmap[0]) + " checksum wrong";
         }},
        {"a used data block marked free",
         [](BuiltDisk& d, const DiskKind&) {
             const std::uint32_t block = d.Entry("Big").data.at(100);
             adfbuild::MarkFree(d, block);
             return "Big: data block " + N(block) + " marked free in the bitmap";
         }},
        {"a header marked free",
         [](BuiltDisk& d, const DiskKind&) {
             const std::uint32_t block = d.Entry("c/One").header;
             adfbuild::MarkFree(d, block);
             return "c/One: header block " + N(block) + " marked free in the bitmap";
         }},
        {"an extension block marked free",
         [](BuiltDisk& d, const DiskKind&) {
             const std::uint32_t block = d.Entry("Big").extensions.at(0);
             adfbuild::MarkFree(d, block);
             return "Big: extension block " + N(block) + " marked free in the bitmap";
         }},
        {"a loop in a hash chain",
         [](BuiltDisk& d, const DiskKind& k) {
             // Finds München's bucket in the root's hash table, then links the second header of
             // that chain (next pointer at 496) back to the first, which closes a loop.
             const std::uint32_t bucket = adfbuild::NameHash("M\xFCnchen", International(k));
             const std::uint32_t first = adfbuild::GetLong(d.image, d.root, 24 + 4 * bucket);
             const std::uint32_t second = adfbuild::GetLong(d.image, first, 496);
             SetLong(d, second, 496, first);
             return "/: hash chain of bucket " + N(bucket) + " reaches header block " + N(first) + " a second time";
         }},
        {"a folder in its own hash table",
         [](BuiltDisk& d, const DiskKind&) {
             const std::uint32_t folder = d.Entry("Docs").header;
             std::uint32_t bucket = 0;
             while (adfbuild::GetLong(d.image, folder, 24 + 4 * bucket) != 0) ++bucket;
             // Points a bucket at the folder's own header, so the walk reaches it a second time.
             SetLong(d, folder, 24 + 4 * bucket, folder);
             return "Docs/: header block " + N(folder) + " reached twice";
         }},
        {"a data block pointer past the end of the disk",
         [](BuiltDisk& d, const DiskKind& k) {
             // Seven blocks past the last block, for either size.
             const std::uint32_t past = (k.hd ? 3520u : 1760u) + 7;
             // Overwrites one of Big's data block pointer slots in its header.
             SetLong(d, d.Entry("Big").header, 308 - 4 * 10, past);
             return "Big: data block pointer " + N(past) + " past the end of the disk";
         }},
        {"a hash chain pointer past the end of the disk",
         [](BuiltDisk& d, const DiskKind&) {
             // 0x10000000 is 268435456, the number the expected text shows. The failure is charged
             // to the folder that holds the chain.
             SetLong(d, d.Entry("Docs/Letters/Full488").header, 496, 0x10000000u);
             return "Docs/Letters/: header block pointer 268435456 past the end of the disk";
         }},
        {"a data block with two owners",
         [](BuiltDisk& d, const DiskKind&) {
             const std::uint32_t shared = d.Entry("Big").data.at(5);
             // c/One's first data pointer now names Big's sixth data block. Big comes first in
             // listing order, so c/One is the one reported.
             SetLong(d, d.Entry("c/One").header, 308, shared);
             return "c/One: data block " + N(shared) + " also used by Big";
         }},
        {"a header naming another parent",
         [](BuiltDisk& d, const DiskKind&) {
             const std::uint32_t folder = d.Entry("c").header;
             // c/One's parent field (offset 500) now names the root instead of folder c.
             SetLong(d, d.Entry("c/One").header, 500, d.root);
             return "c/One: header block " + N(d.Entry("c/One").header) + " names parent block " + N(d.root) + ", not " +
                    N(folder);
         }},
        {"an OFS data block out of sequence",
         [](BuiltDisk& d, const DiskKind& k) {
             if (!Ofs(k)) return std::string();
             const std::uint32_t block = d.Entry("Big").data.at(2);
             // The third data block should carry sequence number 3.
             SetLong(d, block, 8, 7);
             return "Big: data block " + N(block) + " sequence number 7, not 3";
         }},
        {"an OFS data block with a wrong byte count",
         [](BuiltDisk& d, const DiskKind& k) {
             if (!Ofs(k)) return std::string();
             // On OFS, 489 bytes fill one 488-byte block and leave 1 byte for the second, which is
             // now told it holds 2.
             const std::uint32_t block = d.Entry("Docs/Letters/Over489").data.at(1);
             SetLong(d, block, 12, 2);
             return "Docs/Letters/Over489: data block " + N(block) + " holds 2 bytes, not 1";
         }},
        {"a file size that needs more blocks than listed",
         [](BuiltDisk& d, const DiskKind& k) {
             // Payload per data block: 488 on OFS, 512 on FFS. One byte more than a block needs a
             // second block that is not listed.
             const std::uint32_t payload = Ofs(k) ? 488 : 512;
             SetLong(d, d.Entry("c/One").header, 324, payload + 1);
             // On OFS the one data block then holds too few bytes, too.
             return "c/One: size " + N(payload + 1) + " needs 2 data blocks, 1 listed" + (Ofs(k) ? " (and 1 more)" : "");
         }},
        {"a hard link to no file or folder",
         [](BuiltDisk& d, const DiskKind&) {
             // A data block stands as the link target, so the target header holds no file or
             // folder.
             const std::uint32_t target = d.Entry("Big").data.at(0);
             SetLong(d, d.Entry("Letters-Link").header, 468, target);
             return "Letters-Link: links to block " + N(target) + ", which holds no file or folder";
         }},
        // The blocks the extension lists are then missing: the size needs
        // more, and on OFS the last data block taken names a next one.
        {"an extension block of another type: its list is not taken",
         [](BuiltDisk& d, const DiskKind& k) {
             const std::uint32_t extension = d.Entry("Big").extensions.at(1);
             // Type 8 replaces the expected 16, so the checker does not take the block's list.
             SetLong(d, extension, 0, 8);
             return "Big: extension block " + N(extension) + " type 8, not 16" + (Ofs(k) ? " (and 2 more)" : " (and 1 more)");
         }},
        {"an extension block holding another number",
         [](BuiltDisk& d, const DiskKind& k) {
             const std::uint32_t extension = d.Entry("Big").extensions.at(0);
             // Offset 4 should hold the block's own number.
             SetLong(d, extension, 4, 5);
             return "Big: extension block " + N(extension) + " holds the number 5" + (Ofs(k) ? " (and 2 more)" : " (and 1 more)");
         }},
        {"a directory-cache block of another type (other kinds: nothing)",
         [](BuiltDisk& d, const DiskKind& k) {
             if ((k.flags & 4) == 0) return std::string();
             SetLong(d, d.Entry("Docs").cache.at(0), 0, 16);
             return "Docs/: cache block " + N(d.Entry("Docs").cache[0]) + " type 16, not 33";
         }},
        {"a directory-cache block holding another number (other kinds: nothing)",
         [](BuiltDisk& d, const DiskKind& k) {
             if ((k.flags & 4) == 0) return std::string();
             // The root's cache block gets 3 in place of its own number.
             SetLong(d, d.rootCache.at(0), 4, 3);
             return "/: cache block " + N(d.rootCache[0]) + " holds the number 3";
         }},
        {"two damages: the first in listing order is named",
         [](BuiltDisk& d, const DiskKind&) {
             Flip(d, d.Entry("Docs/Block513").header);
             Flip(d, d.Entry("Big").header);
             // Big sorts before Docs, so its damage is named and Docs/Block513's is counted as one
             // more.
             return "Big: header block " + N(d.Entry("Big").header) + " checksum wrong (and 1 more)";
         }},
    };
}

TEST(DiskWalk, DamageTable) {
    for (const DiskKind& kind : AllKinds()) {
        // Skips installed boot blocks on even flags, which leaves 24 of the 32 kinds while still
        // covering both boot blocks.
        if (kind.boot == BootKind::Installed && kind.flags % 2 == 0) continue;  // both boot blocks, fewer rounds
        for (const DamageCase& c : DamageCases()) {
            // Each case gets a freshly built disk, so no damage carries over into the next case.
            BuiltDisk disk = adfbuild::BuildDisk(adfbuild::StandardTree(kind.hd, kind.flags, kind.boot));
            const std::string failure = c.damage(disk, kind);
            const pelk::ImageReport report = Check(disk.image);
            const std::string where = Describe(kind) + ", " + c.what;
            // An empty expected failure means the disk must pass as OK.
            EXPECT_EQ(report.verdict, failure.empty() ? pelk::Verdict::Ok : pelk::Verdict::Damaged) << where;
            EXPECT_EQ(report.failure, failure) << where;
        }
    }
}

TEST(DiskWalk, ADamagedEntryIsMarkedInTheListing) {
    // DD OFS, so the data block carries a checksum and the flip is found.
    BuiltDisk disk = adfbuild::BuildDisk(adfbuild::StandardTree(false, 0));
    const std::uint32_t block = disk.Entry("c/One").data.at(0);
    Flip(disk, block);
    const pelk::ImageReport report = Check(disk.image);
    const std::vector<std::string> lines = pelk::DiskListingLines(report.adf.disk);
    const auto line = std::find_if(lines.begin(), lines.end(), [](const std::string& l) { return l.find("c/One") != std::string::npos; });
    ASSERT_NE(line, lines.end());
    // The damage shows after the entry's path in its listing line, with the path left out of the
    // text.
    EXPECT_EQ(line->substr(line->find("c/One")), "c/One  DAMAGED - data block " + N(block) + " checksum wrong");
    // No other line may carry the mark.
    for (const std::string& l : lines)
        if (l.find("c/One") == std::string::npos) {
            EXPECT_EQ(l.find("DAMAGED"), std::string::npos) << l;
        }
}

// A block marked used that nothing reaches is lost space, counted, not damage.
TEST(DiskWalk, LostBlocksAreCountedNotDamage) {
    // FFS, so data blocks carry no checksum.
    BuiltDisk disk = adfbuild::BuildDisk(adfbuild::StandardTree(false, 1));
    const pelk::DiskWalk healthy = Check(disk.image).adf.disk;
    // c/One's header no longer in c's hash table: its header and data block are lost.
    const std::uint32_t folder = disk.Entry("c").header;
    const std::uint32_t header = disk.Entry("c/One").header;
    // The hash table runs from offset 24 to 308, which is 72 slots. The slot gets c/One's chain
    // successor, so any entry after it in the chain stays reachable.
    for (std::size_t at = 24; at < 312; at += 4)
        if (adfbuild::GetLong(disk.image, folder, at) == header) SetLong(disk, folder, at, adfbuild::GetLong(disk.image, header, 496));
    const pelk::ImageReport report = Check(disk.image);
    EXPECT_EQ(report.verdict, pelk::Verdict::Ok) << report.failure;
    // c/One's header and its one data block stay marked used but are not reached.
    EXPECT_EQ(report.adf.disk.lostBlocks, 2u);
    // The bitmap is not touched, so used and free match the healthy disk. One file fewer is
    // listed.
    EXPECT_EQ(pelk::DiskListingLines(report.adf.disk).back(),
              "  11 files, 3 folders, " + N(healthy.blocksUsed) + " blocks used, " + N(healthy.blocksFree) +
                  " blocks free, 2 lost blocks");
}

// Every block in use marked free: each is told, the first thousand in words.
TEST(DiskWalk, ManyDamagesAreCountedAndTheFirstThousandKept) {
    BuiltDisk disk = adfbuild::BuildDisk(adfbuild::FullOfSmallFiles(true, 1));
    const pelk::DiskWalk healthy = Check(disk.image).adf.disk;
    ASSERT_EQ(healthy.lostBlocks, 0u);
    // Every block from 2 up to the last one on an HD disk is marked free.
    for (std::uint32_t block = 2; block < 3520; ++block) adfbuild::MarkFree(disk, block);
    const pelk::ImageReport report = Check(disk.image);
    // Every used block but two is expected to be reported.
    const std::uint64_t reached = healthy.blocksUsed - 2;
    ASSERT_GT(reached, 1000u);
    EXPECT_EQ(report.adf.disk.damageCount, reached);
    // Only the first 1000 damages are kept as text, while damageCount counts them all.
    EXPECT_EQ(report.adf.disk.damages.size(), 1000u);
    // The failure names the first damage and counts the rest.
    const std::string more = " marked free in the bitmap (and " + N(reached - 1) + " more)";
    ASSERT_GT(report.failure.size(), more.size());
    EXPECT_EQ(report.failure.substr(report.failure.size() - more.size()), more);
}

// ---- The rows after a transfer ------------------------------------------------------

TEST(DiskWalk, ResultRowNamesTheDamagedPathCutToFit) {
    // Three 30-character folders: 92 characters of path before the file name.
    const std::string deep = std::string(30, 'A') + "/" + std::string(30, 'B') + "/" + std::string(30, 'C');
    adfbuild::DiskPlan plan;
    plan.entries = {Entry(std::string(30, 'A'), Kind::Folder),
                    Entry(std::string(30, 'A') + "/" + std::string(30, 'B'), Kind::Folder), Entry(deep, Kind::Folder),
                    Entry(deep + "/Z\xFCrich", Kind::File, adfbuild::Bytes(600, 'z'))};
    BuiltDisk disk = adfbuild::BuildDisk(plan);
    const std::uint32_t block = disk.Entry(deep + "/Z\xFCrich").data.at(1);
    Flip(disk, block);
    const pelk::ImageReport report = Check(disk.image);
    ASSERT_EQ(report.verdict, pelk::Verdict::Damaged);
    EXPECT_EQ(report.failure, deep + "/Z\xFCrich: data block " + N(block) + " checksum wrong");
    const std::vector<pelk::ResultRow> rows = pelk::ResultRows(report, {});
    ASSERT_EQ(rows.size(), 2u);
    // The row is in code page 437, so the ISO 8859-1 ü (0xFC) shows as 0x81.
    const std::string tail = "CCCCC/Z\x81rich: data block " + N(block) + " checksum wrong";  // ü in code page 437
    EXPECT_EQ(rows[1].text.size(), 80u) << rows[1].text;
    // The row is cut to 80 characters, keeping the prefix and the end of the path with "..."
    // between them.
    EXPECT_EQ(rows[1].text.rfind("Result: DAMAGED - ...", 0), 0u) << rows[1].text;
    EXPECT_EQ(rows[1].text.substr(80 - tail.size()), tail) << rows[1].text;
    EXPECT_TRUE(rows[1].bad);
    // The line of --check holds it whole, in UTF-8.
    EXPECT_NE(pelk::CheckLine("d.adf", report).find(deep + "/Zürich: data block"), std::string::npos);
}

}  // namespace

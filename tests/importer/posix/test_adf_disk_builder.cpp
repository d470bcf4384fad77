// The test disk builder, judged by a reader nobody here wrote: Debian's unadf
// lists every built disk (paths, sizes, dates, comments; on directory-cache
// disks also from the cache blocks), extracts every file, and finds names
// through their hash buckets. The checksums, the boot block and the bitmap
// are recomputed here from the raw image.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "tests/importer/adf_disk_builder.h"
#include "tests/support/test_support.h"

namespace {

using adfbuild::BootKind;
using adfbuild::BuiltDisk;
using adfbuild::Bytes;
using adfbuild::DiskPlan;
using adfbuild::Kind;

// Every unadf call below runs this path, and BuiltDiskTest::SetUp first checks that it exists.
constexpr const char* kUnadf = "/usr/bin/unadf";

// One disk variant. hd chooses the size. flags is the DOS flag byte, where value 1 means FFS, 2
// means international and 4 means directory cache, as UnadfNamesTheKindOfDisk checks. boot says
// whether a boot block is installed.
struct DiskCase {
    bool hd;
    int flags;
    BootKind boot;
};

// Gives names such as HD_DOS5_installed. gtest uses them as parameter names, so each must be
// unique and may hold only letters, digits and underscores.
std::string Describe(const DiskCase& disk) {
    return std::string(disk.hd ? "HD" : "DD") + "_DOS" + std::to_string(disk.flags) +
           (disk.boot == BootKind::Installed ? "_installed" : "_never_installed");
}

// Lets gtest print a failing parameter by its name instead of as raw bytes.
void PrintTo(const DiskCase& disk, std::ostream* out) { *out << Describe(disk); }

std::string CaseName(const testing::TestParamInfo<DiskCase>& info) { return Describe(info.param); }

std::vector<DiskCase> AllKinds() {
    std::vector<DiskCase> cases;
    for (const bool hd : {false, true}) {
        for (int flags = 0; flags <= 7; ++flags) {
            // The boot kind alternates so that both sizes cover both kinds. An even sum of flags
            // and hd gives NeverInstalled: DD with flags 0 is NeverInstalled, HD with flags 0 is
            // Installed, and DD with flags 1 is Installed.
            cases.push_back({hd, flags, (flags + (hd ? 1 : 0)) % 2 == 0 ? BootKind::NeverInstalled : BootKind::Installed});
        }
    }
    return cases;
}

// Big-endian long straight from the image, without the builder's helpers.
std::uint32_t Long(const Bytes& image, std::uint32_t block, std::size_t offset) {
    // Blocks are 512 bytes. Nothing checks bounds, so block and offset must lie inside the image.
    const std::size_t at = std::size_t{block} * 512 + offset;
    return (std::uint32_t{image[at]} << 24) | (std::uint32_t{image[at + 1]} << 16) | (std::uint32_t{image[at + 2]} << 8) |
           image[at + 3];
}

// Sums the block's 128 longs modulo 2^32. A block with a correct checksum sums to zero, and
// EveryChecksumAddsUp expects exactly that.
std::uint32_t PlainSum(const Bytes& image, std::uint32_t block) {
    std::uint32_t sum = 0;
    for (std::size_t at = 0; at < 512; at += 4) sum += Long(image, block, at);
    return sum;
}

// Sums both boot sectors, 256 longs, and adds each carry out of 32 bits back in. For example,
// 0xFFFFFFFF plus 2 is 0x100000001, which folds to 1 + 1 = 2.
std::uint32_t BootCarrySum(const Bytes& image) {
    std::uint64_t sum = 0;
    for (std::size_t at = 0; at < 1024; at += 4) {
        sum += Long(image, 0, at);
        if (sum > 0xFFFFFFFFu) sum = (sum & 0xFFFFFFFFu) + 1;
    }
    return static_cast<std::uint32_t>(sum);
}

// The file name is always the same, so a second call in one folder overwrites the first image.
std::string ImageFile(const testsupport::ScratchDir& dir, const BuiltDisk& disk) {
    const std::string file = (dir / "disk.adf").string();
    testsupport::WriteFile(file, std::string(disk.image.begin(), disk.image.end()));
    return file;
}

// unadf's listing: one line per file or folder, "SIZE  YYYY/MM/DD  H:MM:SS  PATH[, COMMENT]",
// a folder with no size and its path ending in "/". Keyed by "PATH[, COMMENT]".
std::map<std::string, std::string> UnadfListing(const std::vector<std::string>& argv) {
    const testsupport::RunResult result = testsupport::Run(argv);
    EXPECT_EQ(result.exitCode, 0) << result.err;
    // The groups are the size (empty for a folder), the date, the time with an unpadded hour, and
    // the path with any comment. Lines that do not match, such as headers, are dropped.
    static const std::regex line(R"(^ *(\d*)  (\d{4}/\d\d/\d\d) +(\d+:\d\d:\d\d)  (.*)$)");
    std::map<std::string, std::string> listing;
    std::istringstream lines(result.out);
    for (std::string text; std::getline(lines, text);) {
        std::smatch match;
        // The value has single spaces, so a folder's value starts with a space, just as
        // ExpectedListing builds it.
        if (std::regex_match(text, match, line)) listing[match[4]] = match[1].str() + " " + match[2].str() + " " + match[3].str();
    }
    return listing;
}

std::string UnadfDate(const adfbuild::AmigaDate& date) {
    using namespace std::chrono;
    // Days count from 1978-01-01: 0 is 1978/01/01 and 365 is 1979/01/01. Ticks divided by 50 give
    // the seconds.
    const year_month_day day{sys_days{year{1978} / January / 1} + days{date.days}};
    char text[40];
    // The hour is printed unpadded, as unadf prints it: 605 minutes gives "10:05" and 65 minutes
    // gives "1:05".
    std::snprintf(text, sizeof text, "%04d/%02u/%02u %u:%02u:%02u", static_cast<int>(day.year()),
                  static_cast<unsigned>(day.month()), static_cast<unsigned>(day.day()), date.minutes / 60, date.minutes % 60,
                  date.ticks / 50);
    return text;
}

// What unadf must list for a plan: every file and folder (unadf shows no
// links), with the comment cut to `commentMax` bytes.
std::map<std::string, std::string> ExpectedListing(const DiskPlan& plan, std::size_t commentMax) {
    std::map<std::string, std::string> expected;
    for (const adfbuild::EntryPlan& entry : plan.entries) {
        // Both kinds of link are skipped because unadf does not list them.
        if (entry.kind == Kind::HardLink || entry.kind == Kind::SoftLink) continue;
        std::string key = entry.path + (entry.kind == Kind::Folder ? "/" : "");
        // Only the comment is cut. Callers pass 79 for the header listing and 22 for the
        // directory-cache listing.
        if (!entry.comment.empty()) key += ", " + entry.comment.substr(0, commentMax);
        // A folder gets an empty size, so its value starts with a space and matches UnadfListing.
        expected[key] = (entry.kind == Kind::File ? std::to_string(entry.data.size()) : "") + " " + UnadfDate(entry.date);
    }
    return expected;
}

std::string ReadAll(const std::filesystem::path& file) { return testsupport::ReadFile(file); }

class BuiltDiskTest : public testing::TestWithParam<DiskCase> {
protected:
    void SetUp() override {
        // An ASSERT that fails here stops the test before any plan is built.
        ASSERT_TRUE(std::filesystem::exists(kUnadf)) << "unadf is not installed (bash scripts/setup.sh installs it)";
        plan_ = adfbuild::StandardTree(GetParam().hd, GetParam().flags, GetParam().boot);
        disk_ = adfbuild::BuildDisk(plan_);
        file_ = ImageFile(dir_, disk_);
    }
    // Dircache tests flag value 4. International is true when value 2 or value 4 is set, so
    // directory-cache disks also hash names with the international fold.
    bool Dircache() const { return (GetParam().flags & 4) != 0; }
    bool International() const { return (GetParam().flags & 6) != 0; }

    testsupport::ScratchDir dir_;
    DiskPlan plan_;
    BuiltDisk disk_;
    std::string file_;
};

TEST_P(BuiltDiskTest, UnadfListsEveryFileAndFolderWithSizeDateAndComment) {
    EXPECT_EQ(UnadfListing({kUnadf, "-lr", file_}), ExpectedListing(plan_, 79));
    if (Dircache()) {
        // The same from the directory-cache blocks (which keep 22 bytes of a comment).
        EXPECT_EQ(UnadfListing({kUnadf, "-lrc", file_}), ExpectedListing(plan_, 22));
    }
}

TEST_P(BuiltDiskTest, UnadfNamesTheKindOfDisk) {
    const testsupport::RunResult result = testsupport::Run({kUnadf, "-l", file_});
    const int flags = GetParam().flags;
    // For example, flags 5 gives "FFS DIRCACHE ." and flags 2 gives "OFS INTL .".
    const std::string kind = std::string((flags & 1) != 0 ? "FFS" : "OFS") + ((flags & 2) != 0 ? " INTL" : "") +
                             ((flags & 4) != 0 ? " DIRCACHE" : "") + " .";
    // The last sector is the block count minus one: 1759 on a 1760-block DD disk and 3519 on an HD
    // disk.
    EXPECT_NE(result.out.find("\"Standard\" between sectors [0-" + std::to_string(GetParam().hd ? 3519 : 1759) + "]. " + kind),
              std::string::npos)
        << result.out;
}

TEST_P(BuiltDiskTest, UnadfExtractsEveryFileByteForByte) {
    const std::filesystem::path out = dir_ / "out";
    std::filesystem::create_directory(out);
    const testsupport::RunResult result = testsupport::Run({kUnadf, file_, "-d", out.string()});
    ASSERT_EQ(result.exitCode, 0) << result.err;
    int files = 0;
    for (const adfbuild::EntryPlan& entry : plan_.entries) {
        if (entry.kind == Kind::Folder) {
            EXPECT_TRUE(std::filesystem::is_directory(out / entry.path)) << entry.path;
        }
        if (entry.kind != Kind::File) continue;
        ++files;
        // Files are compared byte for byte; folders are only checked to exist.
        EXPECT_EQ(ReadAll(out / entry.path), std::string(entry.data.begin(), entry.data.end())) << entry.path;
    }
    // StandardTree must hold exactly nine files, so a missing or extra extraction changes this
    // count.
    EXPECT_EQ(files, 9);
}

// unadf finds a named file through the hash table of its folder: with the
// fold the disk's kind asks for, and along the bucket's chain.
TEST_P(BuiltDiskTest, UnadfFindsTheSameBucketNamesThroughTheHash) {
    // The test depends on entries 10 and 11 of StandardTree: a name with a byte above 0x7F, and a
    // neighbour that must hash to the same bucket under this disk's fold.
    const adfbuild::EntryPlan& umlaut = plan_.entries[10];
    const adfbuild::EntryPlan& neighbour = plan_.entries[11];
    ASSERT_EQ(umlaut.path, "M\xFCnchen");
    const std::uint32_t bucket = adfbuild::NameHash(umlaut.path, International());
    ASSERT_EQ(adfbuild::NameHash(neighbour.path, International()), bucket);
    // The fold matters for this name: its buckets differ between the two.
    ASSERT_NE(adfbuild::NameHash(umlaut.path, true), adfbuild::NameHash(umlaut.path, false));
    // Both in that bucket's chain, which runs in ascending block order.
    std::vector<std::uint32_t> chain;
    // The root's hash table starts at offset 24 with one long per bucket. Each header's long at
    // 496 names the next block in the chain, and 0 ends it. The cap of 100 stops a looping chain.
    for (std::uint32_t at = Long(disk_.image, disk_.root, 24 + 4 * bucket); at != 0 && chain.size() < 100;
         at = Long(disk_.image, at, 496))
        chain.push_back(at);
    EXPECT_TRUE(std::is_sorted(chain.begin(), chain.end()));
    EXPECT_EQ(std::count(chain.begin(), chain.end(), disk_.Entry(umlaut.path).header), 1);
    EXPECT_EQ(std::count(chain.begin(), chain.end(), disk_.Entry(neighbour.path).header), 1);

    for (const adfbuild::EntryPlan* entry : {&umlaut, &neighbour}) {
        // Each name is extracted to its own folder, one-1 for the umlaut name and one-0 for its
        // neighbour, so each lookup is judged alone.
        const std::filesystem::path out = dir_ / ("one-" + std::to_string(entry == &umlaut));
        std::filesystem::create_directory(out);
        const testsupport::RunResult result = testsupport::Run({kUnadf, file_, entry->path, "-d", out.string()});
        // A failed lookup could be reported on either stream, so both are searched.
        EXPECT_EQ(result.out.find("not found"), std::string::npos) << result.out;
        EXPECT_EQ(result.err.find("not found"), std::string::npos) << result.err;
        EXPECT_EQ(ReadAll(out / entry->path), std::string(entry->data.begin(), entry->data.end())) << entry->path;
    }
}

TEST_P(BuiltDiskTest, EveryChecksumAddsUp) {
    const Bytes& image = disk_.image;
    // Only the first bitmap block is summed here.
    std::vector<std::uint32_t> summed{disk_.root, disk_.bitmap.front()};
    summed.insert(summed.end(), disk_.rootCache.begin(), disk_.rootCache.end());
    for (const adfbuild::BuiltEntry& entry : disk_.entries) {
        summed.push_back(entry.header);
        summed.insert(summed.end(), entry.extensions.begin(), entry.extensions.end());
        summed.insert(summed.end(), entry.cache.begin(), entry.cache.end());
        // Data blocks are included only when flag value 1 is clear, meaning OFS, because FFS data
        // blocks hold bare bytes.
        if ((GetParam().flags & 1) == 0) summed.insert(summed.end(), entry.data.begin(), entry.data.end());
    }
    for (const std::uint32_t block : summed) EXPECT_EQ(PlainSum(image, block), 0u) << "block " << block;
    EXPECT_EQ(Dircache(), !disk_.rootCache.empty());
    for (const std::uint32_t block : disk_.rootCache) EXPECT_EQ(Long(image, block, 0), 33u);

    EXPECT_EQ(std::string(image.begin(), image.begin() + 3), "DOS");
    // The fourth byte is the flag byte itself, 0 to 7.
    EXPECT_EQ(image[3], GetParam().flags);
    if (GetParam().boot == BootKind::Installed) {
        // An installed boot block must come out at all ones from the carry-folding sum.
        EXPECT_EQ(BootCarrySum(image), 0xFFFFFFFFu);
        EXPECT_NE(Long(image, 0, 12), 0u);
    } else {
        // A never-installed disk has a zero long at 4 and zeros from byte 12 to the end of the
        // first sector. Its second sector starts each long with "DOS".
        EXPECT_EQ(Long(image, 0, 4), 0u);
        EXPECT_TRUE(std::all_of(image.begin() + 12, image.begin() + 512, [](unsigned char b) { return b == 0; }));
        for (std::size_t at = 512; at < 1024; at += 4) ASSERT_EQ(std::string(image.begin() + at, image.begin() + at + 3), "DOS");
    }
}

// Every block the disk uses is marked used, every other one free.
TEST_P(BuiltDiskTest, TheBitmapMarksExactlyTheUsedBlocks) {
    std::set<std::uint32_t> used{disk_.root, disk_.bitmap.front()};
    used.insert(disk_.rootCache.begin(), disk_.rootCache.end());
    // count includes every block the disk claims, duplicates too, so a set smaller than count
    // means some block was handed out twice.
    std::size_t count = 2 + disk_.rootCache.size();
    for (const adfbuild::BuiltEntry& entry : disk_.entries) {
        used.insert(entry.header);
        used.insert(entry.extensions.begin(), entry.extensions.end());
        used.insert(entry.data.begin(), entry.data.end());
        used.insert(entry.cache.begin(), entry.cache.end());
        count += 1 + entry.extensions.size() + entry.data.size() + entry.cache.size();
    }
    EXPECT_EQ(used.size(), count) << "a block given twice";
    // The root sits mid-disk: block 880 of 1760 on DD, and 1760 of 3520 on HD.
    EXPECT_EQ(disk_.root, GetParam().hd ? 1760u : 880u);
    EXPECT_EQ(Long(disk_.image, disk_.root, 312), 0xFFFFFFFFu);
    // Offset 316 of the root must name the block right after the root.
    EXPECT_EQ(Long(disk_.image, disk_.root, 316), disk_.root + 1);
    const std::uint32_t blocks = GetParam().hd ? 3520 : 1760;
    // Blocks 0 and 1 have no bit, so block n is bit n-2, and a set bit means the block is free.
    for (std::uint32_t block = 2; block < blocks; ++block) {
        const std::uint32_t bit = block - 2;
        // Bit b lives in the long at 4 + 4*(b/32), at position b%32. For example, block 882 is bit
        // 880, which is long 27, bit 16.
        const bool free = (Long(disk_.image, disk_.bitmap.front(), 4 + 4 * (bit / 32)) >> (bit % 32) & 1) != 0;
        ASSERT_EQ(free, used.count(block) == 0) << "block " << block;
    }
}

// Links are no part of unadf's listing, so their fields are checked here.
TEST_P(BuiltDiskTest, LinksPointAtTheirObjects) {
    const Bytes& image = disk_.image;
    const std::uint32_t fileLink = disk_.Entry("Docs/Letters/Link-to-Full488").header;
    const std::uint32_t folderLink = disk_.Entry("Letters-Link").header;
    const std::uint32_t soft = disk_.Entry("Soft").header;
    // The long at 508 tells the kind of entry, and the file link, folder link and soft link each
    // have a different value. A link's long at 468 names its object's header, and the object's
    // long at 472 points back at the link.
    EXPECT_EQ(Long(image, fileLink, 508), 0xFFFFFFFCu);
    EXPECT_EQ(Long(image, fileLink, 468), disk_.Entry("Docs/Letters/Full488").header);
    EXPECT_EQ(Long(image, disk_.Entry("Docs/Letters/Full488").header, 472), fileLink);
    EXPECT_EQ(Long(image, folderLink, 508), 4u);
    EXPECT_EQ(Long(image, folderLink, 468), disk_.Entry("Docs/Letters").header);
    EXPECT_EQ(Long(image, disk_.Entry("Docs/Letters").header, 472), folderLink);
    EXPECT_EQ(Long(image, soft, 508), 3u);
    // A soft link keeps its target path as a NUL-terminated string starting at offset 24 of its
    // header.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(&image[std::size_t{soft} * 512 + 24])), "Docs/Letters/Block512");
    // Found in the buckets their names hash to.
    for (const std::string path : {"Letters-Link", "Soft"}) {
        // Links must be found by name like any other entry, by walking the bucket chain through
        // offset 496.
        std::uint32_t at = Long(image, disk_.root, 24 + 4 * adfbuild::NameHash(path, International()));
        while (at != 0 && at != disk_.Entry(path).header) at = Long(image, at, 496);
        EXPECT_EQ(at, disk_.Entry(path).header) << path;
    }
}

// CaseName turns each DiskCase into the name suffix of its test.
INSTANTIATE_TEST_SUITE_P(AllKinds, BuiltDiskTest, testing::ValuesIn(AllKinds()), CaseName);

// A disk filled to the top: allocation wraps to the blocks below the root,
// and unadf still reads every file.
TEST(FullDisk, WrapsBelowTheRootAndUnadfReadsEveryFile) {
    // The benchmark's disk (HD, OFS) among them.
    for (const DiskCase& kind : {DiskCase{false, 0, BootKind::NeverInstalled}, DiskCase{false, 5, BootKind::NeverInstalled},
                                 DiskCase{true, 0, BootKind::NeverInstalled}}) {
        SCOPED_TRACE(Describe(kind));
        const DiskPlan plan = adfbuild::FullOfSmallFiles(kind.hd, kind.flags, 8);
        const BuiltDisk disk = adfbuild::BuildDisk(plan);
        const testsupport::ScratchDir dir;
        const std::string file = ImageFile(dir, disk);
        EXPECT_EQ(UnadfListing({kUnadf, "-lr", file}), ExpectedListing(plan, 79));
        std::uint32_t free = 0;
        // 1758 and 1758+1760 are the block counts minus the two boot blocks, so every bitmap bit
        // is counted.
        for (std::uint32_t bit = 0; bit < (kind.hd ? 3518u : 1758u); ++bit)
            free += Long(disk.image, disk.bitmap.front(), 4 + 4 * (bit / 32)) >> (bit % 32) & 1;
        EXPECT_LE(free, 8u);
        EXPECT_GT(plan.entries.size(), 400u);
        // The root is in the middle, so a last header below it shows that allocation ran past the
        // end and wrapped around.
        EXPECT_LT(disk.entries.back().header, disk.root) << "the last file is placed below the root";

        const std::filesystem::path out = dir / "out";
        std::filesystem::create_directory(out);
        ASSERT_EQ(testsupport::Run({kUnadf, file, "-d", out.string()}).exitCode, 0);
        for (const adfbuild::EntryPlan& entry : plan.entries) {
            if (entry.kind == Kind::File) {
                ASSERT_EQ(ReadAll(out / entry.path), std::string(entry.data.begin(), entry.data.end())) << entry.path;
            }
        }
    }
}

TEST(MarkFree, SetsTheBitAndKeepsTheChecksumRight) {
    BuiltDisk disk = adfbuild::BuildDisk(adfbuild::StandardTree(true, 1));
    // The last data block of Big is in use, so its bit starts at 0.
    const std::uint32_t block = disk.Entry("Big").data.back();
    const std::uint32_t bit = block - 2;
    const std::uint32_t bitmap = disk.bitmap.front();
    ASSERT_EQ(Long(disk.image, bitmap, 4 + 4 * (bit / 32)) >> (bit % 32) & 1, 0u);
    adfbuild::MarkFree(disk, block);
    EXPECT_EQ(Long(disk.image, bitmap, 4 + 4 * (bit / 32)) >> (bit % 32) & 1, 1u);
    // MarkFree must also rewrite the bitmap block's checksum; otherwise the block would no longer
    // sum to zero.
    EXPECT_EQ(PlainSum(disk.image, bitmap), 0u);
}

TEST(BuildDisk, RefusesWhatNoDiskHolds) {
    // file leaves kind at EntryPlan's default, which these cases use as a plain file; folder and
    // link override it.
    auto file = [](std::string path) {
        adfbuild::EntryPlan entry;
        entry.path = std::move(path);
        return entry;
    };
    auto folder = [&](std::string path) {
        adfbuild::EntryPlan entry = file(std::move(path));
        entry.kind = Kind::Folder;
        return entry;
    };
    auto link = [&](std::string path, std::string target) {
        adfbuild::EntryPlan entry = file(std::move(path));
        entry.kind = Kind::HardLink;
        entry.target = std::move(target);
        return entry;
    };
    adfbuild::EntryPlan huge = file("Huge");
    // Fills exactly 1760 full blocks of data, as many blocks as a DD disk has in all.
    huge.data.assign(std::size_t{1760} * 512, 1);
    // Each row breaks one rule. Names compare without case, so Name and NAME collide, and with
    // flag 2 the international fold also equates the two bytes above 0x7F.
    const struct {
        const char* what;
        int flags;
        std::vector<adfbuild::EntryPlan> entries;
    } cases[] = {
        {"flag byte 8", 8, {}},
        {"no parent folder", 0, {file("Nowhere/File")}},
        {"a file as parent", 0, {file("Plain"), file("Plain/File")}},
        {"a name of 31 bytes", 0, {file(std::string(31, 'n'))}},
        {"an empty name", 0, {folder("Dir"), file("Dir/")}},
        {"a name twice, told apart by case", 0, {file("Name"), file("NAME")}},
        {"a name twice, told apart by the international fold", 2, {file("\xE4"), file("\xC4")}},
        {"a link to nothing", 1, {link("Link", "Missing")}},
        {"a link to a link", 1, {file("F"), link("L1", "F"), link("L2", "L1")}},
        {"more than the disk holds", 1, {huge}},
    };
    for (const auto& c : cases) {
        DiskPlan plan;
        plan.flags = c.flags;
        plan.entries = c.entries;
        // Any std::exception passes, so neither the type nor the message of a refusal is pinned
        // down.
        EXPECT_THROW(adfbuild::BuildDisk(plan), std::exception) << c.what;
    }
    // Without the international fold, the two are different names.
    DiskPlan plan;
    plan.entries = {file("\xE4"), file("\xC4")};
    EXPECT_NO_THROW(adfbuild::BuildDisk(plan));
    // Entry throws std::out_of_range for a path the disk lacks; the cast discards the returned
    // value.
    EXPECT_THROW((void)adfbuild::BuildDisk(DiskPlan{}).Entry("absent"), std::out_of_range);
}

}  // namespace

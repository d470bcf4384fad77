// Fuzzes the image checks from memory. Most inputs become a small AmigaDOS
// disk that is walked whole: an empty disk of a few hundred blocks at most
// (root block in the middle, bitmap right after it) with the input's bytes
// patched into it, checksums made right where the input asks, so that the
// walk's checks behind the checksums are reached. Whatever the bytes, the
// walk ends, stays inside the disk, and what it reports holds together.
// Other inputs are checked whole as a floppy or a ROM of their own size,
// whole and in batches with the same report, and the words shown stay
// within their bounds and free of control codes.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "importer/adf_walk.h"
#include "importer/disk_listing.h"
#include "importer/image_check.h"

namespace {

void Check(bool condition, const char* what) {
    if (!condition) {
        std::fprintf(stderr, "broken: %s\n", what);
        std::abort();
    }
}

bool PrintableUtf8(const std::string& text) {
    for (const char c : text) {
        const unsigned char code = static_cast<unsigned char>(c);
        if (code < 32 || code == 127) return false;
    }
    return true;
}

std::uint32_t GetLong(const std::vector<unsigned char>& disk, std::size_t at) {
    return (std::uint32_t{disk[at]} << 24) | (std::uint32_t{disk[at + 1]} << 16) | (std::uint32_t{disk[at + 2]} << 8) |
           disk[at + 3];
}

void PutLong(std::vector<unsigned char>& disk, std::size_t at, std::uint32_t value) {
    for (int i = 0; i < 4; ++i) disk[at + static_cast<std::size_t>(i)] = static_cast<unsigned char>(value >> (24 - 8 * i));
}

// The long at `at` of a block made what makes the block's longs sum to 0.
void FixSum(std::vector<unsigned char>& disk, std::size_t block, std::size_t at) {
    const std::size_t start = block * pelk::kBlockBytes;
    PutLong(disk, start + at, 0);
    std::uint32_t sum = 0;
    for (std::size_t i = 0; i < pelk::kBlockBytes; i += 4) sum += GetLong(disk, start + i);
    PutLong(disk, start + at, 0u - sum);
}

// Input: byte 0 the mode (bits 0-1 below 2: a walk; bits 2-4 the DOS flags;
// bit 5 checksums made right), byte 1 the number of blocks beyond 6, then
// patches of block (1 byte), offset (2 bytes, modulo 512), length (1 byte)
// and that many bytes.
void FuzzWalk(const std::uint8_t* data, std::size_t size) {
    const int flags = (data[0] >> 2) & 7;
    const bool fixSums = (data[0] & 0x20) != 0;
    const std::size_t blocks = 6 + std::size_t{data[1]};
    const std::size_t root = blocks / 2;
    std::vector<unsigned char> disk(blocks * pelk::kBlockBytes, 0);
    std::memcpy(disk.data(), "DOS", 3);
    disk[3] = static_cast<unsigned char>(flags);
    const std::size_t r = root * pelk::kBlockBytes;
    PutLong(disk, r, 2);
    PutLong(disk, r + 12, 72);
    PutLong(disk, r + 312, 0xFFFFFFFFu);
    PutLong(disk, r + 316, static_cast<std::uint32_t>(root + 1));
    disk[r + 432] = 4;
    std::memcpy(&disk[r + 433], "Fuzz", 4);
    PutLong(disk, r + 508, 1);
    const std::size_t bitmap = (root + 1) * pelk::kBlockBytes;
    for (std::size_t block = 2; block < blocks; ++block) {
        if (block == root || block == root + 1) continue;
        const std::size_t bit = block - 2;
        disk[bitmap + 4 + bit / 32 * 4 + 3 - bit % 32 / 8] |= static_cast<unsigned char>(1u << (bit % 8));
    }
    for (std::size_t at = 2; at + 4 <= size;) {
        const std::size_t block = data[at] % blocks;
        const std::size_t offset = ((std::size_t{data[at + 1]} << 8) | data[at + 2]) % pelk::kBlockBytes;
        std::size_t length = data[at + 3];
        at += 4;
        length = std::min({length, size - at, pelk::kBlockBytes - offset});
        std::memcpy(&disk[block * pelk::kBlockBytes + offset], data + at, length);
        at += length;
    }
    if (fixSums) {
        for (std::size_t block = 2; block < blocks; ++block) {
            const std::uint32_t type = GetLong(disk, block * pelk::kBlockBytes);
            if (type == 2 || type == 8 || type == 16 || type == 33) FixSum(disk, block, 20);
        }
        const std::uint32_t map = GetLong(disk, r + 316);
        if (map >= 2 && map < blocks) FixSum(disk, map, 0);
    }

    const pelk::DiskWalk walk = pelk::WalkDisk(disk, flags);
    Check(walk.entries.size() < blocks, "every entry has a header block of its own");
    Check(walk.files + walk.folders == walk.entries.size(), "every entry is a file or a folder");
    Check(walk.blocksUsed + walk.blocksFree == blocks, "every block is used or free");
    Check(walk.lostBlocks <= walk.blocksUsed, "lost blocks are used blocks");
    for (std::size_t i = 0; i < walk.entries.size(); ++i) {
        const pelk::DiskEntry& entry = walk.entries[i];
        Check(entry.parent == pelk::kRootFolder ||
                  (entry.parent >= 0 && static_cast<std::size_t>(entry.parent) < i &&
                   walk.entries[static_cast<std::size_t>(entry.parent)].kind == pelk::EntryKind::Folder),
              "a folder is listed before its contents");
        Check(entry.header >= 2 && entry.header < blocks, "a header inside the disk");
        Check(entry.firstDamage < 0 ||
                  (static_cast<std::size_t>(entry.firstDamage) < walk.damages.size() &&
                   walk.damages[static_cast<std::size_t>(entry.firstDamage)].entry == static_cast<std::int32_t>(i)),
              "an entry's damage is its own");
    }
    Check(walk.damages.size() <= walk.damageCount, "every damage kept is counted");
    for (std::size_t i = 1; i < walk.damages.size(); ++i)
        Check(walk.damages[i - 1].entry <= walk.damages[i].entry, "damages in listing order");
    const std::vector<std::string> lines = pelk::DiskListingLines(walk);
    Check(lines.size() == walk.entries.size() + 1, "one line per entry and a summary");
    for (const std::string& line : lines) Check(PrintableUtf8(line), "listing lines hold no control code");
}

bool Same(const pelk::ImageReport& a, const pelk::ImageReport& b) {
    return a.crc == b.crc && a.size == b.size && a.verdict == b.verdict && a.failure == b.failure &&
           pelk::KindText(a) == pelk::KindText(b) && pelk::VolumeNameCp437(a) == pelk::VolumeNameCp437(b);
}

// The input's bytes after the first two as a whole image, checked as a ROM
// (bit 0 of byte 0) or a floppy, in batches of byte 1 plus 1.
void FuzzWholeImage(const std::uint8_t* data, std::size_t size) {
    const pelk::ImageKind kind = (data[0] & 1) != 0 ? pelk::ImageKind::Rom : pelk::ImageKind::Adf;
    const std::size_t batch = 1 + std::size_t{data[1]};
    const std::vector<unsigned char> image(data + 2, data + size);

    const pelk::ImageReport whole = pelk::CheckImage(kind, image);
    pelk::ImageChecker checker(kind);
    for (std::size_t at = 0; at < image.size(); at += batch)
        checker.Add({image.data() + at, std::min(batch, image.size() - at)});
    Check(Same(whole, checker.Finish()), "batches give the whole image's report");

    pelk::Crc32 crc;
    crc.Update(image);
    Check(whole.crc == crc.Value() && whole.size == image.size(), "CRC-32 and size of every byte");
    switch (whole.verdict) {
        case pelk::Verdict::Ok:
            Check(whole.failure.empty() && kind == pelk::ImageKind::Rom && whole.rom.header && !whole.rom.swapped &&
                      whole.rom.sizeValid && whole.rom.checksumValid,
                  "an OK image of its own size is a ROM that passed every check");
            break;
        case pelk::Verdict::NonDos: Check(false, "NON-DOS is a standard floppy"); break;
        case pelk::Verdict::Swapped:
            Check(kind == pelk::ImageKind::Rom && whole.rom.swapped, "SWAPPED is a swapped ROM");
            break;
        case pelk::Verdict::Unknown:
            Check(kind == pelk::ImageKind::Rom ? !whole.rom.header : !whole.adf.dos,
                  "UNKNOWN is a ROM without header or no image at all");
            break;
        case pelk::Verdict::Damaged: Check(!whole.failure.empty(), "DAMAGED names its failure"); break;
    }
    const std::string line = pelk::CheckLine("image", whole);
    Check(PrintableUtf8(line), "the --check line holds no control code");
    Check(line.rfind("image: " + std::to_string(image.size()) + " bytes, CRC-32 " + pelk::HexText(crc.Value()), 0) == 0,
          "the --check line starts with name, size and CRC-32");
    pelk::LineErrors errors;
    errors.framing = data[0];
    for (const pelk::ResultRow& row : pelk::ResultRows(whole, errors)) Check(row.text.size() <= 80, "rows fit the screen");
    const std::vector<pelk::ResultRow> rows = pelk::ResultRows(whole, {});
    Check(rows.size() == 2 && rows[1].bad == !pelk::VerdictGood(whole.verdict), "a bad result is highlighted");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 2) return 0;
    if ((data[0] & 3) < 2)
        FuzzWalk(data, size);
    else
        FuzzWholeImage(data, size);
    return 0;
}

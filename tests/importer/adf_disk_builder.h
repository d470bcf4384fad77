// Real AmigaDOS floppies written in memory for the tests of the disk check:
// OFS and FFS, DD and HD, the international and directory-cache kinds, with
// folders, files, hard and soft links, laid out as the Amiga lays them out.
// The block helpers let a test damage a built disk and make its checksums
// right again.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace adfbuild {

using Bytes = std::vector<unsigned char>;

constexpr std::uint32_t kBlockSize = 512;
constexpr std::uint32_t kDDBlocks = 1760;
constexpr std::uint32_t kHDBlocks = 3520;

enum class Kind { File, Folder, HardLink, SoftLink };

struct AmigaDate {
    std::uint32_t days = 0, minutes = 0, ticks = 0;  // days since 1978-01-01
};

struct EntryPlan {
    std::string path;  // "/"-separated, ISO 8859-1 bytes, e.g. "s/Startup-Sequence", "Fotos/M\xFCnchen"
    Kind kind = Kind::File;
    Bytes data;          // a file's contents
    std::string target;  // HardLink: path of the linked object (built earlier in the list);
                         // SoftLink: the stored target text
    AmigaDate date{};
    std::uint32_t protection = 0;
    std::string comment;
};

// NeverInstalled: checksum long 0, bytes 12-511 zero, 512-1023 the
// formatter's fill pattern. Installed: boot code and a right checksum.
enum class BootKind { Installed, NeverInstalled };

struct DiskPlan {
    bool hd = false;  // 1760 or 3520 blocks
    int flags = 0;    // the DOS flag byte 0-7 (bit 0 FFS, bit 1 international, bit 2 dircache)
    std::string volumeName = "Test";
    BootKind boot = BootKind::NeverInstalled;
    AmigaDate created{}, changed{};
    std::vector<EntryPlan> entries;  // folders before their contents
};

struct BuiltEntry {  // where each entry went
    std::string path;
    std::uint32_t header = 0;               // header block
    std::vector<std::uint32_t> extensions;  // extension (list) blocks, in chain order
    std::vector<std::uint32_t> data;        // data blocks, in file order
    std::vector<std::uint32_t> cache;       // directory-cache blocks of a folder (dircache disks)
};

struct BuiltDisk {
    Bytes image;
    std::uint32_t root = 0;                // 880 or 1760
    std::vector<std::uint32_t> bitmap;     // bitmap blocks
    std::vector<std::uint32_t> rootCache;  // the root's directory-cache blocks
    std::vector<BuiltEntry> entries;       // in DiskPlan order
    const BuiltEntry& Entry(std::string_view path) const;  // throws std::out_of_range if absent
};

// Throws std::invalid_argument on a plan the disk cannot hold (a missing
// parent or link target, a name of 0 or more than 30 bytes, a name twice in
// one folder, a flag byte above 7, a disk too small for it).
BuiltDisk BuildDisk(const DiskPlan& plan);

// The tree every check is tried on (entries in this order):
//   0 c/  1 c/Empty (0 bytes)  2 c/One (1)  3 Docs/  4 Docs/Letters/
//   5 Docs/Letters/Full488 (488)  6 Docs/Letters/Over489 (489)
//   7 Docs/Letters/Block512 (512)  8 Docs/Block513 (513)
//   9 Big (150 blocks of payload and 77 bytes: two extension blocks)
//  10 "M\xFCnchen" (1000), whose bucket differs between the plain and the
//     international fold  11 "NachbarN" (40), an ASCII name in the same
//     bucket of the root under the disk's fold
//  12 Docs/Letters/Link-to-Full488 (hard link to a file)
//  13 Letters-Link (hard link to Docs/Letters)  14 Soft (soft link)
// Dates, protection bits (never a denial) and some comments set. Fits on a
// DD disk.
DiskPlan StandardTree(bool hd, int flags, BootKind boot = BootKind::NeverInstalled);

// A disk nearly full of small files (0 to about 2 KB) in a few folders, for
// timing a whole check: at most `spareBlocks` blocks stay free.
DiskPlan FullOfSmallFiles(bool hd, int flags, std::uint32_t spareBlocks = 8);

// Block helpers for the damage tests (big-endian longs; checksums as the
// file system computes them).
std::uint32_t GetLong(const Bytes& image, std::uint32_t block, std::size_t offset);
void PutLong(Bytes& image, std::uint32_t block, std::size_t offset, std::uint32_t value);
void FixChecksum(Bytes& image, std::uint32_t block);        // header/list/data/cache: long at 20
void FixBitmapChecksum(Bytes& image, std::uint32_t block);  // bitmap: long at 0
void FixBootChecksum(Bytes& image);
void MarkFree(BuiltDisk& disk, std::uint32_t block);  // sets the bitmap bit and fixes the checksum
std::uint32_t NameHash(std::string_view name, bool international);  // bucket number 0-71

}  // namespace adfbuild

// Checks of a received image: its CRC-32, and whether it is a whole Amiga
// floppy image (ADF) or Kickstart ROM image; a floppy in the Amiga's own
// file system is walked whole (importer/adf_walk.h). The checks see only
// bytes: the caller reads the file or the serial line and hands the bytes
// over in batches, so an image is checked as it arrives, without a second
// read.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "importer/adf_walk.h"

namespace pelk {

// The IEEE CRC-32 (the one zip and the usual crc32 tools print), updated
// batch by batch.
class Crc32 {
public:
    void Update(std::span<const unsigned char> bytes);
    std::uint32_t Value() const { return value_; }

private:
    std::uint32_t value_ = 0;
};

// Eight upper-case hexadecimal digits.
std::string HexText(std::uint32_t value);

enum class ImageKind { Adf, Rom };

// OK: every check holds. DAMAGED: a check failed (the first one is named).
// NON-DOS: a floppy that is not in the Amiga's own file system (many game
// disks), which is not an error. SWAPPED: a ROM whose bytes are swapped in
// pairs. UNKNOWN: a ROM without a ROM header, or a file that is no image at
// all.
enum class Verdict { Ok, Damaged, NonDos, Swapped, Unknown };

const char* VerdictWord(Verdict verdict);

// True for OK and NON-DOS: the image is what it should be.
bool VerdictGood(Verdict verdict);

constexpr std::uint64_t kAdfSizeDD = 901120;
constexpr std::uint64_t kAdfSizeHD = 1802240;
constexpr std::uint64_t kRomSize256K = 262144;
constexpr std::uint64_t kRomSize512K = 524288;
constexpr std::size_t kBootBlockBytes = 1024;
constexpr std::uint64_t kRootBlockDD = 880;
constexpr std::uint64_t kRootBlockHD = 1760;

enum class Density { None, DD, HD };

// What was found in a floppy image.
struct AdfFacts {
    Density density = Density::None;  // None: not a standard floppy size
    bool dos = false;                 // the boot block begins with "DOS"
    int dosFlags = 0;                 // the byte behind "DOS": bit 0 FFS, bit 1 international, bit 2 directory cache
    bool bootInstalled = false;       // boot code (bytes 12-511 not all zero) or a checksum long other than 0
    bool bootChecksumValid = false;   // 32-bit sum with carry of the boot block is FFFFFFFF: bootable
    bool rootChecked = false;         // a DOS disk of a standard size: the root block was looked at
    std::uint32_t rootBlock = 0;      // 880 or 1760
    std::uint32_t rootType = 0;       // 2 for a root block
    std::uint32_t rootSecondaryType = 0;  // 1 for a root block
    bool rootChecksumValid = false;   // the 32-bit sum of its 128 longs is 0
    bool bitmapValid = false;         // the bitmap-valid flag is -1
    std::string volumeName;           // ISO 8859-1, as stored (at most 30 characters)
    bool walked = false;              // the root block was sound and the disk was walked whole
    DiskWalk disk;                    // what the walk found
};

// What was found in a ROM image.
struct RomFacts {
    bool sizeValid = false;     // 262144 or 524288 bytes
    bool header = false;        // 1111 or 1114, then 4EF9 (in the image's byte order)
    bool swapped = false;       // the header is there only with the bytes of each pair swapped
    std::uint16_t headerWord = 0;   // 1111 or 1114 when `header`
    bool checksumValid = false;     // sum with end-around carry of all longs is FFFFFFFF (in the header's order)
    std::uint32_t checksum = 0;     // that sum
    std::uint16_t version = 0;      // words at offsets 12 and 14 (in the header's order)
    std::uint16_t revision = 0;
};

struct ImageReport {
    ImageKind kind = ImageKind::Adf;
    std::uint64_t size = 0;
    std::uint32_t crc = 0;
    AdfFacts adf;   // for an ADF
    RomFacts rom;   // for a ROM
    Verdict verdict = Verdict::Damaged;
    // The first failing check, in words; empty unless DAMAGED, SWAPPED or
    // UNKNOWN. ISO 8859-1: it may name a path on the disk, which then stands
    // at its start as `failurePath` (followed by ": ").
    std::string failure;
    std::string failurePath;
};

// Takes an image batch by batch. Keeps the CRC-32 and the size; for a
// floppy the bytes themselves (at most an HD floppy's size), which are
// walked at the end; for a ROM its start and its checksums, a few bytes
// whatever its size.
class ImageChecker {
public:
    // `expectedSize`, when known, saves growing the floppy's copy.
    explicit ImageChecker(ImageKind kind, std::uint64_t expectedSize = 0);
    void Add(std::span<const unsigned char> bytes);
    std::uint64_t Size() const { return size_; }
    std::uint32_t Crc() const { return crc_.Value(); }
    // The checks on everything added so far.
    ImageReport Finish() const;

private:
    void Keep(std::span<const unsigned char> bytes, std::uint64_t at, std::uint64_t start,
              unsigned char* to, std::size_t count);
    void AddToSums(std::span<const unsigned char> bytes);

    ImageKind kind_;
    std::uint64_t size_ = 0;
    Crc32 crc_;
    unsigned char boot_[kBootBlockBytes] = {};
    std::vector<unsigned char> floppy_;
    // ROM sums with end-around carry, of the longs as they are and of the
    // longs with each pair of bytes swapped.
    std::uint64_t sum_ = 0;
    std::uint64_t swappedSum_ = 0;
    unsigned char partial_[4] = {};
};

// The kind an image of `size` bytes beginning with `start` is checked as: a
// ROM when it begins with a ROM header (in either byte order) or has a ROM's
// size, a floppy otherwise.
ImageKind GuessKind(std::span<const unsigned char> start, std::uint64_t size);

// The checks on a whole image in memory.
ImageReport CheckImage(ImageKind kind, std::span<const unsigned char> image);

// What kind of image it is, as one word group: "ADF DD FFS-INTL",
// "ADF HD", "ADF", "ROM 512K 40.68", "ROM"; empty for a file that is no
// image.
std::string KindText(const ImageReport& report);

// The volume name of a DOS disk in code page 437 (the German letters
// converted as the viewer shows Amiga names); empty for anything else.
std::string VolumeNameCp437(const ImageReport& report);

// The one line `pelk --check` prints for a file (`name` as the user gave it),
// UTF-8, without a line end.
std::string CheckLine(const std::string& name, const ImageReport& report);

// Line errors the serial device counted during a transfer.
struct LineErrors {
    std::uint32_t framing = 0;
    std::uint32_t parity = 0;
    std::uint32_t overrun = 0;
    std::uint32_t bufferOverrun = 0;
    std::uint32_t breaks = 0;
    bool Any() const { return framing + parity + overrun + bufferOverrun + breaks != 0; }
};

// "Line errors: 3 framing, 1 overrun"; empty when there are none.
std::string LineErrorsText(const LineErrors& errors);

// One row of the result after a transfer, code page 437; `bad` rows are
// shown highlighted.
struct ResultRow {
    std::string text;
    bool bad = false;
};

// The result rows after a complete transfer (at most three, each at most 80
// columns): the CRC-32 and the kind, the checks, and the line errors when
// there were any. Line errors make a good image DAMAGED.
std::vector<ResultRow> ResultRows(const ImageReport& report, const LineErrors& errors);

// The single row after an aborted transfer: the CRC-32 of what arrived.
std::vector<ResultRow> PartialResultRows(std::uint32_t crc, std::uint64_t size);

}  // namespace pelk

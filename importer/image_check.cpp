// The image checks: CRC-32, floppy and ROM checks, and their words.
#include "importer/image_check.h"

#include <algorithm>
#include <climits>
#if defined(KOA_CRC32_FROM_ZLIB)
#include <zlib.h>
#else
#include <libdeflate.h>
#endif

#include "importer/amiga_name.h"
#include "platform/cp437.h"
#include "platform/shown_name.h"

namespace pelk {

namespace {

// Reads four bytes as one big-endian long; the caller must make sure all four are there.
std::uint32_t LongAt(const unsigned char* bytes) {
    return (static_cast<std::uint32_t>(bytes[0]) << 24) | (static_cast<std::uint32_t>(bytes[1]) << 16) |
           (static_cast<std::uint32_t>(bytes[2]) << 8) | static_cast<std::uint32_t>(bytes[3]);
}

// Reads two bytes as one big-endian word; the bytes are promoted to int before the shift, then cut
// back to 16 bits.
std::uint16_t WordAt(const unsigned char* bytes) {
    return static_cast<std::uint16_t>((bytes[0] << 8) | bytes[1]);
}

// A 64-bit running sum folded into 32 bits with end-around carry.
std::uint32_t Fold(std::uint64_t sum) {
    while ((sum >> 32) != 0) sum = (sum & 0xFFFFFFFFu) + (sum >> 32);
    // The loop is needed because adding the carry can carry again: 0x1FFFFFFFF folds to
    // 0x100000000 and then to 1.
    return static_cast<std::uint32_t>(sum);
}

// Plain decimal digits, without grouping.
std::string Decimal(std::uint64_t value) { return std::to_string(value); }

// Digits in groups of three: 901,120.
std::string Grouped(std::uint64_t value) {
    std::string digits = std::to_string(value);
    // Commas go in from the right, so an insert never moves a place still to come: 1234567 becomes
    // "1234,567", then "1,234,567"; 901120 stops after one insert.
    for (std::size_t at = digits.size(); at > 3; at -= 3) digits.insert(at - 3, ",");
    return digits;
}

// ---- ROM header ----------------------------------------------------------------

bool RomHeaderAt(const unsigned char* bytes, std::uint16_t& word) {
    // `word` is set even when the test fails; callers read it only on success. Four bytes must be
    // readable.
    word = WordAt(bytes);
    return (word == 0x1111 || word == 0x1114) && WordAt(bytes + 2) == 0x4EF9;
}

// A ROM header at the start of `start`, in either byte order.
bool BeginsWithRomHeader(std::span<const unsigned char> start) {
    if (start.size() < 4) return false;
    std::uint16_t word = 0;
    // The first four bytes with each pair swapped, so a ROM dumped in the other byte order is also
    // found.
    const unsigned char swapped[4] = {start[1], start[0], start[3], start[2]};
    return RomHeaderAt(start.data(), word) || RomHeaderAt(swapped, word);
}

// ---- Floppy ------------------------------------------------------------------

// `image` holds the image's bytes, or its first bytes when it is longer than
// an HD floppy.
void CheckAdf(ImageReport& report, std::span<const unsigned char> image) {
    AdfFacts& adf = report.adf;
    const std::uint64_t size = report.size;
    // Only the two exact sizes count; one byte more or less gives None.
    adf.density = size == kAdfSizeDD ? Density::DD : size == kAdfSizeHD ? Density::HD : Density::None;

    const unsigned char* boot = image.data();
    // Fewer than 1024 bytes may be at hand, so every boot-block read is bounded by `bootBytes`.
    const std::size_t bootBytes = std::min(image.size(), kBootBlockBytes);
    adf.dos = bootBytes >= 4 && boot[0] == 'D' && boot[1] == 'O' && boot[2] == 'S';
    if (adf.dos) {
        adf.dosFlags = boot[3];
        // Boot code lives in the first block; a formatter that never
        // installed any may still have left its fill pattern in the second.
        const bool code = bootBytes > 12 && std::any_of(boot + 12, boot + std::min(bootBytes, kBlockBytes),
                                                        [](unsigned char b) { return b != 0; });
        // A non-zero checksum long at offset 4 also counts as installed, even when the code area
        // is all zero.
        adf.bootInstalled = code || (bootBytes >= 8 && LongAt(boot + 4) != 0);
        std::uint64_t sum = 0;
        // Whole longs only; the end-around carry is applied by Fold, and the result counts only
        // when the whole boot block was there.
        for (std::size_t at = 0; at + 4 <= bootBytes; at += 4) sum += LongAt(boot + at);
        adf.bootChecksumValid = bootBytes == kBootBlockBytes && Fold(sum) == 0xFFFFFFFFu;
    }
    const unsigned char* root = nullptr;
    // A standard size means `image` holds at least that many bytes, so the root block lies inside
    // it.
    if (adf.dos && adf.density != Density::None) {
        adf.rootChecked = true;
        adf.rootBlock = static_cast<std::uint32_t>(adf.density == Density::DD ? kRootBlockDD : kRootBlockHD);
        root = image.data() + std::size_t{adf.rootBlock} * kBlockBytes;
        // The block's type is its first long; the secondary type is its last.
        adf.rootType = LongAt(root);
        adf.rootSecondaryType = LongAt(root + kBlockBytes - 4);
        // Unlike the boot block, a plain 32-bit sum that wraps on overflow; it must come to 0.
        std::uint32_t sum = 0;
        for (std::size_t at = 0; at < kBlockBytes; at += 4) sum += LongAt(root + at);
        adf.rootChecksumValid = sum == 0;
        // The flag long lies 200 bytes before the block's end.
        adf.bitmapValid = LongAt(root + kBlockBytes - 200) == 0xFFFFFFFFu;
        // A length byte, then the name. The copy is clamped to 30 so a bad length cannot reach
        // further; a length over 30 is reported below.
        const std::size_t length = root[kBlockBytes - 80];
        adf.volumeName.assign(reinterpret_cast<const char*>(root + kBlockBytes - 79), std::min<std::size_t>(length, 30));
    }

    // The verdict: the first check that fails.
    auto damaged = [&](std::string why) {
        report.verdict = Verdict::Damaged;
        report.failure = std::move(why);
    };
    // For example, a 901,121-byte file beginning with "DOS", or with a ROM header, is DAMAGED;
    // without either it is UNKNOWN.
    if (adf.density == Density::None) {
        if (!adf.dos && !BeginsWithRomHeader(image)) {
            report.verdict = Verdict::Unknown;
            report.failure = "not a floppy or ROM image";
            return;
        }
        return damaged("not a standard floppy size");
    }
    if (!adf.dos) {
        report.verdict = Verdict::NonDos;
        return;
    }
    // Only flag values 0 to 7 are known. The message reads, for example, "DOS\8".
    if (adf.dosFlags > 7) return damaged("unknown disk type DOS\\" + Decimal(static_cast<std::uint64_t>(adf.dosFlags)));
    // A disk that was formatted but never made bootable has no boot code and
    // no checksum: that is not damage.
    if (adf.bootInstalled && !adf.bootChecksumValid) return damaged("boot block checksum wrong (the disk will not boot)");
    // The order below decides which failure is named. `root` is set here, because both earlier
    // cases returned.
    const std::string rootWords = "root block " + Decimal(adf.rootBlock);
    if (adf.rootType != 2) return damaged(rootWords + " type " + Decimal(adf.rootType) + ", not 2");
    if (adf.rootSecondaryType != 1)
        return damaged(rootWords + " secondary type " + Decimal(adf.rootSecondaryType) + ", not 1");
    if (!adf.rootChecksumValid) return damaged(rootWords + " checksum wrong");
    // Read again, because `volumeName` holds at most 30 characters and would hide a bad length.
    const std::size_t length = root[kBlockBytes - 80];
    if (length > 30) return damaged("volume name length " + Decimal(length) + ", over 30");

    adf.walked = true;
    // `size` is DD or HD here, and `image` holds that many bytes.
    adf.disk = WalkDisk(image.first(static_cast<std::size_t>(size)), adf.dosFlags);
    const std::vector<DiskDamage>& damages = adf.disk.damages;
    if (damages.empty()) {
        report.verdict = Verdict::Ok;
        return;
    }
    // Only the first damage is named, with its path in front when it has one.
    report.failurePath = EntryPath(adf.disk, damages.front().entry);
    std::string why = report.failurePath.empty() ? damages.front().what : report.failurePath + ": " + damages.front().what;
    // `damageCount` is the count used, not `damages.size()`; a count of 3 gives "(and 2 more)".
    if (adf.disk.damageCount > 1) why += " (and " + Decimal(adf.disk.damageCount - 1) + " more)";
    damaged(std::move(why));
}

// ---- ROM ---------------------------------------------------------------------

void CheckRom(ImageReport& report, const unsigned char* start, std::uint32_t sum, std::uint32_t swappedSum) {
    RomFacts& rom = report.rom;
    rom.sizeValid = report.size == kRomSize256K || report.size == kRomSize512K;
    unsigned char swapped[16] = {};
    // At most the first 16 bytes are swapped. With an odd count the last byte stays zero in
    // `swapped`.
    const std::size_t startBytes = static_cast<std::size_t>(std::min<std::uint64_t>(report.size, 16));
    for (std::size_t at = 0; at + 1 < startBytes; at += 2) {
        swapped[at] = start[at + 1];
        swapped[at + 1] = start[at];
    }
    std::uint16_t word = 0;
    const unsigned char* ordered = start;
    // The image's own order is tried first; the swapped order is used only when that fails.
    if (startBytes >= 4 && RomHeaderAt(start, word)) {
        rom.header = true;
    } else if (startBytes >= 4 && RomHeaderAt(swapped, word)) {
        rom.header = true;
        rom.swapped = true;
        ordered = swapped;
    }
    if (rom.header) {
        rom.headerWord = word;
        // Version and revision need all 16 bytes.
        if (startBytes >= 16) {
            rom.version = WordAt(ordered + 12);
            rom.revision = WordAt(ordered + 14);
        }
    }
    rom.checksum = rom.swapped ? swappedSum : sum;
    // A trailing partial long is never added to the sums, so a size that is not a multiple of 4
    // cannot pass.
    rom.checksumValid = report.size % 4 == 0 && rom.checksum == 0xFFFFFFFFu;

    // A missing header outranks a swapped order, which outranks size and checksum.
    if (!rom.header) {
        report.verdict = Verdict::Unknown;
        report.failure = "no ROM header";
        return;
    }
    if (rom.swapped) {
        report.verdict = Verdict::Swapped;
        report.failure = std::string("bytes swapped in pairs, checksum ") +
                         (rom.checksumValid ? "right once swapped back" : "wrong even swapped back");
        return;
    }
    auto damaged = [&](std::string why) {
        report.verdict = Verdict::Damaged;
        report.failure = std::move(why);
    };
    // Both headers occur at both sizes: the checksum is what tells damage.
    if (!rom.sizeValid) return damaged("size " + Decimal(report.size) + " is not 262144 or 524288");
    if (!rom.checksumValid) return damaged("checksum " + HexText(rom.checksum) + ", not FFFFFFFF");
    report.verdict = Verdict::Ok;
}

}  // namespace

// ---- CRC-32 ------------------------------------------------------------------

void Crc32::Update(std::span<const unsigned char> bytes) {
#if defined(KOA_CRC32_FROM_ZLIB)
    // zlib takes at most UINT_MAX bytes a call.
    while (!bytes.empty()) {
        // A larger span is fed in parts of at most UINT_MAX bytes, each one continuing the running
        // value.
        const std::size_t part = std::min<std::size_t>(bytes.size(), UINT_MAX);
        value_ = static_cast<std::uint32_t>(::crc32(value_, bytes.data(), static_cast<uInt>(part)));
        bytes = bytes.subspan(part);
    }
#else
    // libdeflate takes a size_t length, so one call covers the whole batch.
    value_ = ::libdeflate_crc32(value_, bytes.data(), bytes.size());
#endif
}

std::string HexText(std::uint32_t value) {
    static const char digits[] = "0123456789ABCDEF";
    std::string text(8, '0');
    // Fills from the right, four bits at a time: 0x1A gives "0000001A".
    for (int i = 7; i >= 0; --i) {
        text[static_cast<std::size_t>(i)] = digits[value & 0xF];
        value >>= 4;
    }
    return text;
}

const char* VerdictWord(Verdict verdict) {
    switch (verdict) {
        case Verdict::Ok: return "OK";
        case Verdict::Damaged: return "DAMAGED";
        case Verdict::NonDos: return "NON-DOS";
        case Verdict::Swapped: return "SWAPPED";
        case Verdict::Unknown: return "UNKNOWN";
    }
    // Reached only for a value outside the enum.
    return "UNKNOWN";
}

bool VerdictGood(Verdict verdict) { return verdict == Verdict::Ok || verdict == Verdict::NonDos; }

// ---- The checker -------------------------------------------------------------

ImageChecker::ImageChecker(ImageKind kind, std::uint64_t expectedSize) : kind_(kind) {
    // The reserve is capped at an HD floppy, matching the most that `Add` keeps.
    if (kind_ == ImageKind::Adf) floppy_.reserve(static_cast<std::size_t>(std::min(expectedSize, kAdfSizeHD)));
}

// Copies the part of `bytes` (which stand at offset `at` of the image) that
// falls into [start, start + count) to `to`.
void ImageChecker::Keep(std::span<const unsigned char> bytes, std::uint64_t at, std::uint64_t start,
                        unsigned char* to, std::size_t count) {
    // For example, a 100-byte batch at offset 1000 with start 0 and count 1024 copies 24 bytes to
    // `to + 1000`; a batch wholly outside the range copies nothing.
    const std::uint64_t end = at + bytes.size();
    const std::uint64_t from = std::max(at, start);
    const std::uint64_t until = std::min(end, start + count);
    if (from >= until) return;
    std::copy(bytes.begin() + static_cast<std::ptrdiff_t>(from - at), bytes.begin() + static_cast<std::ptrdiff_t>(until - at),
              to + (from - start));
}

void ImageChecker::AddToSums(std::span<const unsigned char> bytes) {
    std::size_t i = 0;
    // `size_` still holds the offset of this batch's first byte, because `Add` raises it only
    // afterwards.
    std::uint64_t offset = size_;
    // Finish a long begun in an earlier batch.
    while (i < bytes.size() && offset % 4 != 0) {
        // For example, at offset 6 the first two bytes fill `partial_[2]` and `partial_[3]`, which
        // completes the long.
        partial_[offset % 4] = bytes[i++];
        if (++offset % 4 == 0) {
            sum_ += LongAt(partial_);
            // The same long with bytes 0/1 and 2/3 exchanged, for a ROM stored in the other byte
            // order.
            swappedSum_ += (static_cast<std::uint32_t>(partial_[1]) << 24) | (static_cast<std::uint32_t>(partial_[0]) << 16) |
                           (static_cast<std::uint32_t>(partial_[3]) << 8) | partial_[2];
        }
    }
    // The loop adds into local 64-bit copies, so each long costs no carry handling.
    std::uint64_t sum = sum_;
    std::uint64_t swappedSum = swappedSum_;
    for (; i + 4 <= bytes.size(); i += 4) {
        const unsigned char* b = bytes.data() + i;
        sum += LongAt(b);
        swappedSum += (static_cast<std::uint32_t>(b[1]) << 24) | (static_cast<std::uint32_t>(b[0]) << 16) |
                      (static_cast<std::uint32_t>(b[3]) << 8) | b[2];
    }
    // 64 bits hold the sum of 2^32 longs: fold now and then for longer images.
    sum_ = (sum >> 62) != 0 ? Fold(sum) : sum;
    // Folding leaves the end-around-carry result unchanged and keeps room for further batches.
    swappedSum_ = (swappedSum >> 62) != 0 ? Fold(swappedSum) : swappedSum;
    // The 0 to 3 bytes of a long that the next batch finishes.
    std::copy(bytes.begin() + static_cast<std::ptrdiff_t>(i), bytes.end(), partial_);
}

void ImageChecker::Add(std::span<const unsigned char> bytes) {
    // An empty batch changes nothing.
    if (bytes.empty()) return;
    crc_.Update(bytes);
    if (kind_ == ImageKind::Adf) {
        // Beyond an HD floppy's size no byte is looked at again.
        const std::size_t room = static_cast<std::size_t>(kAdfSizeHD) - floppy_.size();
        floppy_.insert(floppy_.end(), bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(std::min(room, bytes.size())));
    } else {
        // The image's first 1024 bytes are gathered in `boot_`, whatever the batch boundaries.
        Keep(bytes, size_, 0, boot_, kBootBlockBytes);
        AddToSums(bytes);
    }
    // This comes last: `Keep` and `AddToSums` need the batch's starting offset.
    size_ += bytes.size();
}

// Const, so it can be called at any point; the sums are folded only in the copy passed on.
ImageReport ImageChecker::Finish() const {
    ImageReport report;
    report.kind = kind_;
    report.size = size_;
    report.crc = crc_.Value();
    if (kind_ == ImageKind::Adf)
        CheckAdf(report, floppy_);
    else
        CheckRom(report, boot_, Fold(sum_), Fold(swappedSum_));
    return report;
}

ImageKind GuessKind(std::span<const unsigned char> start, std::uint64_t size) {
    // A ROM's size decides on its own; otherwise only a header does.
    if (size == kRomSize256K || size == kRomSize512K) return ImageKind::Rom;
    return BeginsWithRomHeader(start) ? ImageKind::Rom : ImageKind::Adf;
}

ImageReport CheckImage(ImageKind kind, std::span<const unsigned char> image) {
    if (kind == ImageKind::Adf) {
        // The bytes are here already: walked where they are.
        ImageReport report;
        report.kind = kind;
        report.size = image.size();
        Crc32 crc;
        crc.Update(image);
        report.crc = crc.Value();
        // Only the first HD floppy's bytes are checked, as with ImageChecker, while `report.size`
        // keeps the full length.
        CheckAdf(report, image.first(static_cast<std::size_t>(std::min<std::uint64_t>(image.size(), kAdfSizeHD))));
        return report;
    }
    ImageChecker checker(kind);
    checker.Add(image);
    return checker.Finish();
}

// ---- Words -------------------------------------------------------------------

std::string KindText(const ImageReport& report) {
    if (report.kind == ImageKind::Adf) {
        const AdfFacts& adf = report.adf;
        // A file that is no image gets no kind word.
        if (report.verdict == Verdict::Unknown) return {};
        std::string text = "ADF";
        if (adf.density == Density::DD) text += " DD";
        if (adf.density == Density::HD) text += " HD";
        if (adf.dos && adf.dosFlags <= 7) {
            text += (adf.dosFlags & 1) != 0 ? " FFS" : " OFS";
            // Directory-cache mode is always international.
            if ((adf.dosFlags & 6) != 0) text += "-INTL";
            if ((adf.dosFlags & 4) != 0) text += "-DC";
        }
        return text;
    }
    const RomFacts& rom = report.rom;
    std::string text = "ROM";
    if (report.size == kRomSize256K) text += " 256K";
    if (report.size == kRomSize512K) text += " 512K";
    // Version and revision, as in "40.68".
    if (rom.header) text += " " + Decimal(rom.version) + "." + Decimal(rom.revision);
    return text;
}

std::string VolumeNameCp437(const ImageReport& report) {
    // Empty unless the root block was read.
    if (report.kind != ImageKind::Adf || !report.adf.rootChecked) return {};
    return platform::Latin1UmlautsToCp437(report.adf.volumeName).first;
}

std::string CheckLine(const std::string& name, const ImageReport& report) {
    std::string line = platform::ShownName(name) + ": " + Decimal(report.size) + " bytes, CRC-32 " + HexText(report.crc) + ", ";
    const std::string kind = KindText(report);
    if (!kind.empty()) line += kind + ", ";
    // The name is shown only when the root block was read; it is converted to CP437 first, then to
    // UTF-8.
    if (report.kind == ImageKind::Adf && report.adf.rootChecked)
        line += "\"" + platform::Cp437StringToUtf8(VolumeNameCp437(report)) + "\", ";
    line += VerdictWord(report.verdict);
    // The failure text is passed through AmigaTextUtf8 before it is printed.
    if (!report.failure.empty()) line += " - " + AmigaTextUtf8(report.failure);
    return line;
}

std::string LineErrorsText(const LineErrors& errors) {
    if (!errors.Any()) return {};
    std::string text;
    // Zero counts are left out; a comma goes in front of every part after the first.
    auto add = [&](std::uint32_t count, const char* what) {
        if (count == 0) return;
        text += (text.empty() ? "" : ", ") + Grouped(count) + " " + what;
    };
    add(errors.framing, "framing");
    add(errors.parity, "parity");
    add(errors.overrun, "overrun");
    add(errors.bufferOverrun, "buffer overrun");
    // The plural is used for any count other than one.
    add(errors.breaks, errors.breaks == 1 ? "break" : "breaks");
    return "Line errors: " + text;
}

std::vector<ResultRow> ResultRows(const ImageReport& report, const LineErrors& errors) {
    std::vector<ResultRow> rows;
    std::string first = "CRC-32: " + HexText(report.crc);
    if (const std::string kind = KindText(report); !kind.empty()) first += "   " + kind;
    const std::string volume = VolumeNameCp437(report);
    // The volume is added even when its name is empty.
    if (report.kind == ImageKind::Adf && report.adf.rootChecked) first += "   Volume: " + volume;
    // Cut to 80 columns, like every row below.
    rows.push_back({first.substr(0, 80), false});

    Verdict verdict = report.verdict;
    std::string failure = platform::Latin1UmlautsToCp437(report.failure).first;
    std::string path = platform::Latin1UmlautsToCp437(report.failurePath).first;
    // Line errors turn OK or NON-DOS into DAMAGED and drop the path, because the image itself
    // cannot be trusted to name one.
    if (errors.Any() && VerdictGood(verdict)) {
        verdict = Verdict::Damaged;
        failure = "errors on the serial line";
        path.clear();
    }
    const std::string lead = std::string("Result: ") + VerdictWord(verdict) + " - ";
    // `failure` begins with `path` followed by ": ", so `rest` is that separator and the damage
    // text.
    if (!path.empty() && lead.size() + failure.size() > 80) {
        // The path is cut at its start, so that what is wrong, and the name
        // of what it is wrong with, stay in the row.
        const std::string rest = failure.substr(path.size());
        // With an 18-column lead and a 40-column rest, `room` is 22: "..." plus the path's last 19
        // characters.
        const std::size_t room = lead.size() + rest.size() < 80 ? 80 - lead.size() - rest.size() : 0;
        // With room for 3 or fewer, the row keeps the whole failure and is cut at 80 below.
        if (room > 3) failure = "..." + path.substr(path.size() - (room - 3)) + rest;
    }
    std::string second = std::string("Result: ") + VerdictWord(verdict);
    if (!failure.empty()) second += " - " + failure;
    // NON-DOS gets a note, so the word is not read as an error.
    if (verdict == Verdict::NonDos) second += " (not the Amiga's own file system; not an error)";
    // The row is highlighted unless the verdict is OK or NON-DOS.
    rows.push_back({second.substr(0, 80), !VerdictGood(verdict)});
    if (errors.Any()) rows.push_back({LineErrorsText(errors).substr(0, 80), true});
    return rows;
}

std::vector<ResultRow> PartialResultRows(std::uint32_t crc, std::uint64_t size) {
    // For example, "CRC-32: 1234ABCD of the 12,345 bytes received"; one byte gives "byte".
    return {{"CRC-32: " + HexText(crc) + " of the " + Grouped(size) + (size == 1 ? " byte" : " bytes") + " received",
             false}};
}

}  // namespace pelk

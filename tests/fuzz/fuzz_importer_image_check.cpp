// Fuzzes the image checks: whatever the bytes, checking them whole and in
// batches gives the same report, the verdict agrees with the facts behind
// it, and the words shown stay within their bounds and free of control
// codes. The input fills the blocks that matter of a floppy, or a ROM's
// start, so that the checks past the size test are reached.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "importer/image_check.h"

namespace {

void Check(bool condition, const char* what) {
    if (!condition) {
        std::fprintf(stderr, "broken: %s\n", what);
        std::abort();
    }
}

bool Same(const pelk::ImageReport& a, const pelk::ImageReport& b) {
    return a.crc == b.crc && a.size == b.size && a.verdict == b.verdict && a.failure == b.failure &&
           pelk::KindText(a) == pelk::KindText(b) && pelk::VolumeNameCp437(a) == pelk::VolumeNameCp437(b);
}

// The image the input stands for. First byte: bit 0 ROM or floppy; bits 1-2
// the size (floppy: DD, HD, the input's own; ROM: 256K, 512K, the input's
// own); bits 3-7 and the second byte: the batch size.
std::vector<unsigned char> Image(const std::uint8_t* data, std::size_t size, pelk::ImageKind& kind,
                                 std::size_t& batch) {
    const unsigned mode = data[0];
    batch = 1 + (((mode >> 3) | (size > 1 ? unsigned{data[1]} << 5 : 0u)) & 0x1FFFu);
    const std::uint8_t* body = data + 2;
    const std::size_t bodySize = size - 2;
    kind = (mode & 1) != 0 ? pelk::ImageKind::Rom : pelk::ImageKind::Adf;
    const unsigned sizeChoice = (mode >> 1) & 3;
    if (sizeChoice >= 2) return {body, body + bodySize};
    std::size_t imageSize = 0;
    if (kind == pelk::ImageKind::Adf)
        imageSize = sizeChoice == 0 ? pelk::kAdfSizeDD : pelk::kAdfSizeHD;
    else
        imageSize = sizeChoice == 0 ? pelk::kRomSize256K : pelk::kRomSize512K;
    std::vector<unsigned char> image(imageSize, 0);
    // Boot block or ROM start first, then the root block.
    const std::size_t first = std::min<std::size_t>(bodySize, pelk::kBootBlockBytes);
    std::memcpy(image.data(), body, first);
    if (kind == pelk::ImageKind::Adf) {
        const std::size_t root = imageSize / 2;
        const std::size_t second = std::min<std::size_t>(bodySize - first, pelk::kBlockBytes);
        std::memcpy(image.data() + root, body + first, second);
    } else {
        const std::size_t rest = std::min<std::size_t>(bodySize - first, imageSize - first);
        std::memcpy(image.data() + imageSize - rest, body + first, rest);
    }
    return image;
}

bool PrintableUtf8(const std::string& text) {
    for (const char c : text) {
        const unsigned char code = static_cast<unsigned char>(c);
        if (code < 32 || code == 127) return false;
    }
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 2) return 0;
    pelk::ImageKind kind = pelk::ImageKind::Adf;
    std::size_t batch = 1;
    const std::vector<unsigned char> image = Image(data, size, kind, batch);
    // Small batches over a whole floppy would make each run slow: keep them
    // for small images, and odd ones for large images.
    if (image.size() > 65536) batch = batch * 61 + 3;

    const pelk::ImageReport whole = pelk::CheckImage(kind, image);
    pelk::ImageChecker checker(kind);
    for (std::size_t at = 0; at < image.size(); at += batch)
        checker.Add({image.data() + at, std::min(batch, image.size() - at)});
    const pelk::ImageReport batched = checker.Finish();
    Check(Same(whole, batched), "batches give the whole image's report");

    pelk::Crc32 crc;
    crc.Update(image);
    Check(whole.crc == crc.Value() && whole.size == image.size(), "CRC-32 and size of every byte");

    // The verdict agrees with the facts.
    switch (whole.verdict) {
        case pelk::Verdict::Ok:
            Check(whole.failure.empty(), "OK names no failure");
            if (kind == pelk::ImageKind::Adf)
                Check(whole.adf.dos && whole.adf.rootChecked && whole.adf.rootChecksumValid && whole.adf.bitmapValid &&
                          whole.adf.rootType == 2 && whole.adf.rootSecondaryType == 1 &&
                          (whole.adf.bootChecksumValid || !whole.adf.bootInstalled) &&
                          whole.adf.volumeName.size() <= 30,
                      "an OK floppy passed every check");
            else
                Check(whole.rom.header && !whole.rom.swapped && whole.rom.sizeValid && whole.rom.checksumValid,
                      "an OK ROM passed every check");
            break;
        case pelk::Verdict::NonDos:
            Check(kind == pelk::ImageKind::Adf && !whole.adf.dos && whole.adf.density != pelk::Density::None,
                  "NON-DOS is a standard floppy without DOS");
            break;
        case pelk::Verdict::Swapped:
            Check(kind == pelk::ImageKind::Rom && whole.rom.swapped, "SWAPPED is a swapped ROM");
            break;
        case pelk::Verdict::Unknown:
            Check(kind == pelk::ImageKind::Rom && !whole.rom.header, "UNKNOWN is a ROM without header");
            break;
        case pelk::Verdict::Damaged:
            Check(!whole.failure.empty(), "DAMAGED names its failure");
            break;
    }

    // The words.
    const std::string line = pelk::CheckLine("image", whole);
    Check(PrintableUtf8(line), "the --check line holds no control code");
    Check(line.rfind(std::string("image: ") + std::to_string(image.size()) + " bytes, CRC-32 " +
                         pelk::HexText(crc.Value()),
                     0) == 0,
          "the --check line starts with name, size and CRC-32");
    pelk::LineErrors errors;
    errors.framing = data[0];
    for (const pelk::ResultRow& row : pelk::ResultRows(whole, errors)) Check(row.text.size() <= 80, "rows fit the screen");
    const std::vector<pelk::ResultRow> rows = pelk::ResultRows(whole, {});
    Check(rows.size() == 2 && rows[1].bad == !pelk::VerdictGood(whole.verdict), "a bad result is highlighted");
    return 0;
}

// Small Amiga images built in memory for the image checks: floppies with a
// boot block and a root block, ROMs with a header and a checksum.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace testimages {

using Bytes = std::vector<unsigned char>;

constexpr std::size_t kDD = 901120;
constexpr std::size_t kHD = 1802240;

// Big-endian long access.
std::uint32_t GetLong(const Bytes& image, std::size_t at);
void PutLong(Bytes& image, std::size_t at, std::uint32_t value);

// Sum with end-around carry of the longs of [from, from + count).
std::uint32_t CarrySum(const Bytes& image, std::size_t from, std::size_t count);

// A floppy image of `size` bytes (901120 or 1802240) in the Amiga's own file
// system: "DOS" and `flags`, an installed boot block with its checksum, and
// a root block (880 or 1760) with its checksum, a valid bitmap flag, the
// volume name `name` (ISO 8859-1) and no files, and right after it the
// bitmap block, every other block free. The rest is a pattern.
Bytes DosDisk(std::size_t size, int flags, const std::string& name);

// The offset of the root block of a floppy of `size` bytes.
std::size_t RootOffset(std::size_t size);

// Boot block checksum (offset 4) and root block checksum (offset 20 of the
// root block) made right again after a change.
void FixBootChecksum(Bytes& image);
void FixRootChecksum(Bytes& image);

// A ROM image of `size` bytes with the header `headerWord` (1111 or 1114),
// 4EF9, version and revision at 12 and 14, a pattern from `seed`, and the
// checksum long (24 bytes before the end) that makes the sum with carry
// FFFFFFFF.
Bytes Rom(std::size_t size, std::uint16_t headerWord, std::uint16_t version, std::uint16_t revision,
          unsigned seed = 1);

// The image with the bytes of each pair swapped.
Bytes SwappedInPairs(Bytes image);

// Bytes from a fixed pseudo-random sequence.
Bytes RandomBytes(std::size_t size, unsigned seed);

std::string AsString(const Bytes& image);

}  // namespace testimages

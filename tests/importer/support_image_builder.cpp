/*
 * Builds raw disk and ROM images as byte vectors for the importer tests. Every multi-byte value is
 * read and written as a big-endian 32-bit long through GetLong and PutLong. DosDisk writes a boot
 * block, a root block at the middle of the image and a bitmap block right after it, then fixes
 * each checksum once its block is final. Rom fills random bytes, sets a few header longs and then
 * stores a complemented carry sum near the end. The checksum helpers zero their field before
 * summing, so they must run after every other write to their block.
 */
#include "tests/importer/image_builder.h"

#include <random>
#include <utility>

namespace testimages {

// Reads four bytes at `at` as one big-endian long, most significant byte first; the caller keeps
// at + 3 inside the image.
std::uint32_t GetLong(const Bytes& image, std::size_t at) {
    return (std::uint32_t{image[at]} << 24) | (std::uint32_t{image[at + 1]} << 16) |
           (std::uint32_t{image[at + 2]} << 8) | std::uint32_t{image[at + 3]};
}

// Writes `value` big-endian: i = 0 stores bits 24 to 31 and i = 3 stores the low byte.
void PutLong(Bytes& image, std::size_t at, std::uint32_t value) {
    for (int i = 0; i < 4; ++i) image[at + static_cast<std::size_t>(i)] = static_cast<unsigned char>(value >> (24 - 8 * i));
}

// Adds longs with end-around carry: when a sum wraps (it comes out below its old value), the lost
// carry is added back as 1. For example, 0xFFFFFFFF + 2 wraps to 1, and the carry makes it 2.
std::uint32_t CarrySum(const Bytes& image, std::size_t from, std::size_t count) {
    std::uint32_t sum = 0;
    for (std::size_t at = from; at < from + count; at += 4) {
        const std::uint32_t before = sum;
        sum += GetLong(image, at);
        if (sum < before) ++sum;
    }
    return sum;
}

// The root block sits halfway through the image: 901120 bytes gives offset 450560, which is block
// 880.
std::size_t RootOffset(std::size_t size) { return size / 2; }

void FixBootChecksum(Bytes& image) {
    // The fill pattern has already put bytes into offset 4, so the field is zeroed first to keep
    // them out of the sum.
    PutLong(image, 4, 0);
    // Stores the complement of the carry sum over the first 1024 bytes, so a carry sum over the
    // finished block comes to 0xFFFFFFFF.
    PutLong(image, 4, ~CarrySum(image, 0, 1024));
}

void FixRootChecksum(Bytes& image) {
    const std::size_t root = RootOffset(image.size());
    // The field at root + 20 is zeroed before summing, so its old bytes do not count.
    PutLong(image, root + 20, 0);
    std::uint32_t sum = 0;
    for (std::size_t at = root; at < root + 512; at += 4) sum += GetLong(image, at);
    // Stores the negated plain sum (no carry), so the 128 longs of the finished root block add up
    // to zero modulo 2^32.
    PutLong(image, root + 20, static_cast<std::uint32_t>(0u - sum));
}

Bytes DosDisk(std::size_t size, int flags, const std::string& name) {
    Bytes image(size);
    // Puts a byte into every position outside the structures; it changes from byte to byte and,
    // through i / 512, from block to block.
    for (std::size_t i = 0; i < size; ++i) image[i] = static_cast<unsigned char>((i * 7 + i / 512) & 0xFF);
    image[0] = 'D';
    image[1] = 'O';
    image[2] = 'S';
    image[3] = static_cast<unsigned char>(flags);
    // size / 1024 equals RootOffset(size) / 512; for 901120 bytes that is 880.
    PutLong(image, 8, static_cast<std::uint32_t>(size / 1024));  // the root block's number
    FixBootChecksum(image);

    const std::size_t root = RootOffset(size);
    // Clears the pattern from the root block before any field is written.
    for (std::size_t at = root; at < root + 512; ++at) image[at] = 0;
    PutLong(image, root, 2);                  // type: header block
    PutLong(image, root + 12, 72);            // hash table size
    PutLong(image, root + 512 - 200, 0xFFFFFFFFu);  // bitmap valid
    // The bitmap is the block right after the root, at root + 512.
    PutLong(image, root + 512 - 196, static_cast<std::uint32_t>(size / 1024 + 1));  // first bitmap block
    // A length byte followed by the name's bytes.
    image[root + 512 - 80] = static_cast<unsigned char>(name.size());
    for (std::size_t i = 0; i < name.size(); ++i) image[root + 512 - 79 + i] = static_cast<unsigned char>(name[i]);
    PutLong(image, root + 512 - 4, 1);        // secondary type: root
    // Runs after every root field is written, because any later write would make the checksum
    // wrong.
    FixRootChecksum(image);

    // The bitmap: every block free but the root and the bitmap itself.
    const std::size_t blocks = size / 512;
    const std::size_t bitmap = root + 512;
    for (std::size_t at = bitmap; at < bitmap + 512; ++at) image[at] = 0;
    // Each block from 2 on gets one bit, and a set bit marks it free. Block 2 is bit 0, which
    // lands in the low byte of the first long after the checksum.
    for (std::size_t block = 2; block < blocks; ++block) {
        // Blocks blocks / 2 and blocks / 2 + 1 are the root and the bitmap, so their bits stay
        // clear (in use).
        if (block == blocks / 2 || block == blocks / 2 + 1) continue;
        const std::size_t bit = block - 2;
        // Bits are counted from the low end of each big-endian long. For block 12, bit = 10: long
        // 0, byte 3 - 1 = 2, so it sets bit 2 of bitmap + 6.
        image[bitmap + 4 + bit / 32 * 4 + 3 - bit % 32 / 8] |= static_cast<unsigned char>(1u << (bit % 8));
    }
    std::uint32_t sum = 0;
    for (std::size_t at = bitmap + 4; at < bitmap + 512; at += 4) sum += GetLong(image, at);
    // The first long of the bitmap holds the negated sum of its other 127 longs, so all 128 add up
    // to zero.
    PutLong(image, bitmap, static_cast<std::uint32_t>(0u - sum));
    return image;
}

Bytes Rom(std::size_t size, std::uint16_t headerWord, std::uint16_t version, std::uint16_t revision, unsigned seed) {
    Bytes image = RandomBytes(size, seed);
    // Only the upper half of the first long comes from the caller.
    PutLong(image, 0, (std::uint32_t{headerWord} << 16) | 0x4EF9u);
    PutLong(image, 12, (std::uint32_t{version} << 16) | revision);
    // Zeroes the checksum long first, so the carry sum runs over the image with that field empty.
    PutLong(image, size - 24, 0);
    // The carry sum covers the whole image, so every other write must come before this one.
    PutLong(image, size - 24, ~CarrySum(image, 0, size));
    return image;
}

// Swaps each byte with its neighbour. The image is taken by value, so the caller's copy stays as
// it was, and an odd last byte stays in place.
Bytes SwappedInPairs(Bytes image) {
    for (std::size_t at = 0; at + 1 < image.size(); at += 2) std::swap(image[at], image[at + 1]);
    return image;
}

Bytes RandomBytes(std::size_t size, unsigned seed) {
    // Seeded Mersenne Twister: the same seed always gives the same bytes, so the images repeat
    // from run to run.
    std::mt19937 random(seed);
    Bytes bytes(size);
    for (unsigned char& b : bytes) b = static_cast<unsigned char>(random() & 0xFF);
    return bytes;
}

std::string AsString(const Bytes& image) { return std::string(image.begin(), image.end()); }

}  // namespace testimages

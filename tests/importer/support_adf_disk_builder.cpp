// Writes AmigaDOS floppies block by block: boot block, root and bitmap in the
// middle of the disk, then headers, extension, data and directory-cache
// blocks allocated upward from the bitmap, wrapping to block 2 at the top.
#include "tests/importer/adf_disk_builder.h"

#include <algorithm>
#include <map>
#include <random>
#include <stdexcept>

namespace adfbuild {
namespace {

// 72 longs of hash table from offset 24 fill bytes 24 to 311, ending where the bitmap flag at 312
// starts.
constexpr std::uint32_t kHashSize = 72;
// Headers and extension blocks hold as many data pointers as there are hash slots, in the same
// area from kTable.
constexpr std::uint32_t kPointersPerBlock = 72;
// A cache block's records start after its 24-byte head, so with 512-byte blocks 488 bytes are left
// for records.
constexpr std::size_t kCacheRecordSpace = kBlockSize - 24;
constexpr std::size_t kCacheCommentMax = 22;  // a cache record keeps at most this much of a comment

// Block types and secondary types.
constexpr std::uint32_t kTypeHeader = 2;
constexpr std::uint32_t kTypeData = 8;
constexpr std::uint32_t kTypeList = 16;
constexpr std::uint32_t kTypeCache = 33;
constexpr std::uint32_t kSecRoot = 1;
constexpr std::uint32_t kSecFolder = 2;
constexpr std::uint32_t kSecFile = 0xFFFFFFFDu;     // -3
constexpr std::uint32_t kSecSoftLink = 3;
constexpr std::uint32_t kSecFolderLink = 4;
constexpr std::uint32_t kSecFileLink = 0xFFFFFFFCu;  // -4

// Header offsets.
constexpr std::size_t kOwnKey = 4;
constexpr std::size_t kCount = 8;
constexpr std::size_t kFirstData = 16;
constexpr std::size_t kChecksum = 20;
constexpr std::size_t kTable = 24;
constexpr std::size_t kBitmapFlag = 312;
constexpr std::size_t kBitmapPointers = 316;
constexpr std::size_t kProtection = 320;
constexpr std::size_t kSize = 324;
constexpr std::size_t kComment = 328;
constexpr std::size_t kDate = 420;
constexpr std::size_t kName = 432;
constexpr std::size_t kLinkedObject = 468;
constexpr std::size_t kNextLink = 472;
// Shares offset 472 with kNextLink: the root keeps its change date there, while entry headers keep
// their link chain there.
constexpr std::size_t kRootChanged = 472;
constexpr std::size_t kRootCreated = 484;
constexpr std::size_t kHashChain = 496;
constexpr std::size_t kParent = 500;
constexpr std::size_t kExtension = 504;
constexpr std::size_t kSecondary = 508;

// Upper-cases ASCII letters. With the international flag it also moves bytes 224 to 254, except
// 247, down by 32. Every other byte is kept; the hash and the duplicate check both compare these
// folded bytes.
unsigned char Fold(unsigned char c, bool international) {
    if (c >= 'a' && c <= 'z') return static_cast<unsigned char>(c - 32);
    if (international && c >= 224 && c <= 254 && c != 247) return static_cast<unsigned char>(c - 32);
    return c;
}

// Names match when they have equal lengths and equal folded bytes; with international off, two
// names that differ only in a byte above 127 stay distinct.
bool SameName(std::string_view a, std::string_view b, bool international) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (Fold(static_cast<unsigned char>(a[i]), international) != Fold(static_cast<unsigned char>(b[i]), international))
            return false;
    }
    return true;
}

// Byte offset of `offset` within `block` in the image; with block 0 this is just `offset`, which
// the cache writer below uses to address records directly.
std::size_t At(std::uint32_t block, std::size_t offset) { return std::size_t{block} * kBlockSize + offset; }

// Writes a length byte followed by the characters, with no terminator; the callers' length checks
// (30 for names, 79 for comments) keep the text within its field.
void PutText(Bytes& image, std::uint32_t block, std::size_t offset, std::string_view text) {
    image[At(block, offset)] = static_cast<unsigned char>(text.size());
    std::copy(text.begin(), text.end(), image.begin() + static_cast<std::ptrdiff_t>(At(block, offset + 1)));
}

void PutDate(Bytes& image, std::uint32_t block, std::size_t offset, const AmigaDate& date) {
    PutLong(image, block, offset, date.days);
    PutLong(image, block, offset + 4, date.minutes);
    PutLong(image, block, offset + 8, date.ticks);
}

// Big-endian 16-bit store at an absolute image offset, used for the date words of a cache record.
void PutWord(Bytes& image, std::size_t at, std::uint32_t value) {
    image[at] = static_cast<unsigned char>(value >> 8);
    image[at + 1] = static_cast<unsigned char>(value);
}

// 24 fixed bytes, the name, a comment-length byte and at most 22 comment bytes, rounded up to an
// even size. "One" with "a single byte" gives 25 + 3 + 13 = 41, padded to 42.
std::size_t CacheRecordSize(const std::string& name, const std::string& comment) {
    const std::size_t size = 25 + name.size() + std::min(comment.size(), kCacheCommentMax);
    return size + (size & 1);
}

// The root (index -1) and every entry of the plan, as the disk holds them.
struct Node {
    int parent = -1;  // node index, -1 for the root
    std::string name;
    // Children are kept in plan order, which both the hash tables and the cache records follow.
    std::vector<int> children;
    std::vector<int> links;  // hard links to this node, oldest first
    int linked = -1;         // a hard link's object
};

// Hands out free blocks one at a time, scanning upward from the block after the bitmap and
// wrapping to block 2, so entries fill the upper half of the disk first.
class Allocator {
public:
    Allocator(std::uint32_t blocks, std::uint32_t root) : used_(blocks, false), next_(root + 2) {
        // Boot blocks 0 and 1, the root and the bitmap block right after it are taken before any
        // entry.
        used_[0] = used_[1] = used_[root] = used_[root + 1] = true;
    }
    std::uint32_t Take() {
        const auto blocks = static_cast<std::uint32_t>(used_.size());
        // At most one full pass: each block is tried once before the disk counts as full.
        for (std::uint32_t tried = 0; tried < blocks; ++tried) {
            if (next_ >= blocks) next_ = 2;
            const std::uint32_t block = next_++;
            if (!used_[block]) {
                used_[block] = true;
                return block;
            }
        }
        // BuildDisk lets this propagate when a plan needs more blocks than the disk has.
        throw std::invalid_argument("the disk is full");
    }
    const std::vector<bool>& Used() const { return used_; }

private:
    std::vector<bool> used_;
    std::uint32_t next_;
};

// Writes the signature with the flag byte as its fourth byte, then either the formatter's filler
// or the boot code and its checksum.
void WriteBoot(Bytes& image, const DiskPlan& plan) {
    image[0] = 'D';
    image[1] = 'O';
    image[2] = 'S';
    image[3] = static_cast<unsigned char>(plan.flags);
    if (plan.boot == BootKind::NeverInstalled) {
        // The second half holds what the formatter filled the track with.
        for (std::size_t at = 512; at < 1024; at += 4) {
            image[at] = 'D';
            image[at + 1] = 'O';
            image[at + 2] = 'S';
            image[at + 3] = 1;
        }
        return;
    }
    // Installed: the root pointer (880 on both sizes, as installers write it)
    // and a short program that opens a library and returns.
    PutLong(image, 0, 8, 880);
    // Copied as it stands from byte 12 on, after the signature, checksum and root-pointer longs.
    static const unsigned char kCode[] = {0x43, 0xFA, 0x00, 0x18, 0x4E, 0xAE, 0xFF, 0xA0, 0x4A, 0x80, 0x67, 0x0A,
                                          0x20, 0x40, 0x20, 0x68, 0x00, 0x16, 0x70, 0x00, 0x4E, 0x75, 0x70, 0xFF,
                                          0x4E, 0x75, 'd',  'o',  's',  '.',  'l',  'i',  'b',  'r',  'a',  'r',
                                          'y',  0x00};
    std::copy(std::begin(kCode), std::end(kCode), image.begin() + 12);
    // The checksum covers both boot blocks, so it must come after the code is in place.
    FixBootChecksum(image);
}

// What the formatter leaves in the blocks it did not use.
void FillUnused(Bytes& image, const std::vector<bool>& used) {
    // Needs the allocator's final map, so it runs only after every Take; blocks that entries or
    // caches will occupy are skipped, and only spare blocks get the filler.
    for (std::uint32_t block = 2; block < used.size(); ++block) {
        if (used[block]) continue;
        for (std::size_t at = At(block, 0); at < At(block + 1, 0); at += 4) {
            image[at] = 'D';
            image[at + 1] = 'O';
            image[at + 2] = 'S';
            // Each long is the signature with the low byte of the block number last; block 900,
            // for example, is filled with D, O, S and 132 (900 mod 256).
            image[at + 3] = static_cast<unsigned char>(block);
        }
    }
}

}  // namespace

// Big-endian read; vector::at throws std::out_of_range past the end of the image.
std::uint32_t GetLong(const Bytes& image, std::uint32_t block, std::size_t offset) {
    const std::size_t at = At(block, offset);
    return (std::uint32_t{image.at(at)} << 24) | (std::uint32_t{image.at(at + 1)} << 16) |
           (std::uint32_t{image.at(at + 2)} << 8) | std::uint32_t{image.at(at + 3)};
}

// Big-endian store, most significant byte first, bounds-checked the same way.
void PutLong(Bytes& image, std::uint32_t block, std::size_t offset, std::uint32_t value) {
    const std::size_t at = At(block, offset);
    for (std::size_t i = 0; i < 4; ++i) image.at(at + i) = static_cast<unsigned char>(value >> (24 - 8 * i));
}

namespace {
// Zeroes the checksum long first, sums all longs of the block modulo 2^32 and stores the negation,
// so the block then sums to zero: if the other longs sum to 5, 0xFFFFFFFB is stored.
void FixSum(Bytes& image, std::uint32_t block, std::size_t offset) {
    PutLong(image, block, offset, 0);
    std::uint32_t sum = 0;
    for (std::size_t at = 0; at < kBlockSize; at += 4) sum += GetLong(image, block, at);
    PutLong(image, block, offset, 0u - sum);
}
}  // namespace

// Header, list, data and cache blocks keep their checksum at offset 20.
void FixChecksum(Bytes& image, std::uint32_t block) { FixSum(image, block, kChecksum); }

// Bitmap blocks keep their checksum in the first long.
void FixBitmapChecksum(Bytes& image, std::uint32_t block) { FixSum(image, block, 0); }

// Sums the 256 longs of blocks 0 and 1 with end-around carry, so any overflow past 32 bits is
// added back in, then stores the complement at offset 4.
void FixBootChecksum(Bytes& image) {
    PutLong(image, 0, 4, 0);
    std::uint32_t sum = 0;
    for (std::size_t at = 0; at < 1024; at += 4) {
        const std::uint32_t before = sum;
        sum += GetLong(image, 0, at);
        if (sum < before) ++sum;  // end-around carry
    }
    PutLong(image, 0, 4, ~sum);
}

// Sets the free bit of `block` in a disk that is already built and re-checksums that bitmap block.
// Bits start at block 2, and each bitmap block covers 127 longs of 32 bits: block 900 gives bit
// 898, bitmap 0, offset 4 + 4 × 28 = 116, bit 2.
void MarkFree(BuiltDisk& disk, std::uint32_t block) {
    const std::uint32_t bit = block - 2;
    const std::uint32_t bitmap = disk.bitmap.at(bit / (127 * 32));
    const std::size_t offset = 4 + 4 * ((bit % (127 * 32)) / 32);
    PutLong(disk.image, bitmap, offset, GetLong(disk.image, bitmap, offset) | (1u << (bit % 32)));
    FixBitmapChecksum(disk.image, bitmap);
}

// Starts from the name length; for each folded byte it multiplies by 13, adds the byte and keeps
// 11 bits, and the bucket is the result modulo 72. For "c": 1 × 13 + 67 = 80, which is bucket 8.
std::uint32_t NameHash(std::string_view name, bool international) {
    std::uint32_t hash = static_cast<std::uint32_t>(name.size());
    for (const char c : name) hash = (hash * 13 + Fold(static_cast<unsigned char>(c), international)) & 0x7FF;
    return hash % kHashSize;
}

// Linear search by full path; throws std::out_of_range when the path is not on the disk.
const BuiltEntry& BuiltDisk::Entry(std::string_view path) const {
    for (const BuiltEntry& entry : entries) {
        if (entry.path == path) return entry;
    }
    throw std::out_of_range("no entry " + std::string(path));
}

// Works in two passes: it first allocates and checks every block (entries, then cache blocks),
// then writes them all. Checksums are fixed only after every pointer into a block has been set.
BuiltDisk BuildDisk(const DiskPlan& plan) {
    // Only the three low bits count: bit 0 selects the fast file system, bit 1 or bit 2
    // international names, and bit 2 the directory cache, which therefore implies international
    // names.
    if (plan.flags < 0 || plan.flags > 7) throw std::invalid_argument("flag byte above 7");
    if (plan.volumeName.empty() || plan.volumeName.size() > 30) throw std::invalid_argument("volume name length");
    const bool ffs = (plan.flags & 1) != 0;
    const bool international = (plan.flags & 6) != 0;
    const bool dircache = (plan.flags & 4) != 0;
    // OFS data blocks spend 24 bytes on a head, which leaves 488 of 512.
    const std::uint32_t payload = ffs ? 512 : 488;
    const std::uint32_t blocks = plan.hd ? kHDBlocks : kDDBlocks;

    BuiltDisk disk;
    // The root sits in the middle: a 1760-block disk puts it at 880 and the bitmap at 881.
    disk.root = blocks / 2;
    disk.bitmap = {disk.root + 1};
    disk.image.assign(std::size_t{blocks} * kBlockSize, 0);
    Allocator allocator(blocks, disk.root);

    // Place every entry: its header, then its data blocks with an extension
    // block before each further 72.
    std::vector<Node> nodes(plan.entries.size());
    std::vector<int> rootChildren;
    std::map<std::string, int> byPath;
    // Index -1 stands for the root, whose children are kept outside the nodes vector.
    auto childrenOf = [&](int node) -> std::vector<int>& { return node < 0 ? rootChildren : nodes[node].children; };
    // Entries are handled in plan order and byPath knows only entries already seen, so a folder,
    // or a hard link's target, must come earlier in the plan than the entries that name it.
    for (std::size_t i = 0; i < plan.entries.size(); ++i) {
        const EntryPlan& entry = plan.entries[i];
        const std::size_t slash = entry.path.rfind('/');
        const std::string parentPath = slash == std::string::npos ? "" : entry.path.substr(0, slash);
        Node& node = nodes[i];
        node.name = slash == std::string::npos ? entry.path : entry.path.substr(slash + 1);
        if (node.name.empty() || node.name.size() > 30) throw std::invalid_argument("name length: " + entry.path);
        if (!parentPath.empty()) {
            const auto parent = byPath.find(parentPath);
            // The parent path must name an earlier entry that is a folder; a path that runs
            // through a file or a link is rejected.
            if (parent == byPath.end() || plan.entries[static_cast<std::size_t>(parent->second)].kind != Kind::Folder)
                throw std::invalid_argument("no folder for " + entry.path);
            node.parent = parent->second;
        }
        // Duplicates are found with the same fold the hash uses, so "ABC" and "abc" clash in one
        // folder.
        for (const int sibling : childrenOf(node.parent)) {
            if (SameName(nodes[static_cast<std::size_t>(sibling)].name, node.name, international))
                throw std::invalid_argument("name twice in a folder: " + entry.path);
        }
        if (entry.kind == Kind::HardLink) {
            const auto target = byPath.find(entry.target);
            if (target == byPath.end()) throw std::invalid_argument("no link target for " + entry.path);
            const Kind targetKind = plan.entries[static_cast<std::size_t>(target->second)].kind;
            // Hard links may point only at files or folders, not at other links.
            if (targetKind != Kind::File && targetKind != Kind::Folder)
                throw std::invalid_argument("a hard link to a link: " + entry.path);
            node.linked = target->second;
            // Appended in plan order, so links holds the oldest link first and the newest last.
            nodes[static_cast<std::size_t>(target->second)].links.push_back(static_cast<int>(i));
        }
        // 287 bytes plus a zero byte fill the 288 bytes from offset 24 up to the bitmap-flag
        // offset, where the target is copied below.
        if (entry.kind == Kind::SoftLink && entry.target.size() > 287)
            throw std::invalid_argument("soft link target too long: " + entry.path);
        if (entry.comment.size() > 79) throw std::invalid_argument("comment too long: " + entry.path);
        childrenOf(node.parent).push_back(static_cast<int>(i));
        byPath[entry.path] = static_cast<int>(i);

        BuiltEntry built;
        built.path = entry.path;
        // The header is taken before the data blocks, so on an empty disk each entry's header lies
        // just below its data.
        built.header = allocator.Take();
        if (entry.kind == Kind::File) {
            // Rounds up: 489 bytes on OFS need 2 blocks, and 0 bytes need none.
            const std::size_t count = (entry.data.size() + payload - 1) / payload;
            for (std::size_t d = 0; d < count; ++d) {
                // The header holds pointers for blocks 0 to 71; before data blocks 72, 144 and so
                // on an extension block is taken. 151 data blocks therefore take two extensions.
                if (d >= kPointersPerBlock && d % kPointersPerBlock == 0) built.extensions.push_back(allocator.Take());
                built.data.push_back(allocator.Take());
            }
        }
        disk.entries.push_back(std::move(built));
    }

    // Directory-cache blocks: each folder's records, packed whole into blocks.
    auto cacheRecords = [&](int folder) {
        std::vector<std::size_t> sizes;
        for (const int child : childrenOf(folder)) {
            sizes.push_back(CacheRecordSize(nodes[static_cast<std::size_t>(child)].name,
                                            plan.entries[static_cast<std::size_t>(child)].comment));
        }
        return sizes;
    };
    auto cacheBlockCounts = [&](int folder) {
        // Starts with one empty block, so a folder without children still gets one cache block.
        std::vector<std::size_t> perBlock{0};
        std::size_t used = 0;
        for (const std::size_t size : cacheRecords(folder)) {
            // Records are never split: a record that does not fit in the remaining space opens a
            // new block.
            if (used + size > kCacheRecordSpace) {
                perBlock.push_back(0);
                used = 0;
            }
            used += size;
            ++perBlock.back();
        }
        return perBlock;
    };
    // The root (-1) first, then folders in plan order; this one list drives cache allocation, the
    // hash tables, cache writing and the checksum fixes.
    std::vector<int> folders{-1};
    for (std::size_t i = 0; i < plan.entries.size(); ++i) {
        if (plan.entries[i].kind == Kind::Folder) folders.push_back(static_cast<int>(i));
    }
    if (dircache) {
        for (const int folder : folders) {
            std::vector<std::uint32_t>& cache =
                folder < 0 ? disk.rootCache : disk.entries[static_cast<std::size_t>(folder)].cache;
            // Cache blocks are taken after all entries, so they follow the entries' blocks in
            // allocation order.
            for (std::size_t n = cacheBlockCounts(folder).size(); n > 0; --n) cache.push_back(allocator.Take());
        }
    }

    Bytes& image = disk.image;
    // Needs the final used map, so it must come after the last Take.
    if (plan.boot == BootKind::NeverInstalled) FillUnused(image, allocator.Used());
    WriteBoot(image, plan);
    // Maps a node index to its header block, and -1 to the root.
    auto headerOf = [&](int node) { return node < 0 ? disk.root : disk.entries[static_cast<std::size_t>(node)].header; };

    // Root and folder hash tables: each bucket's chain in ascending block order.
    auto writeTable = [&](int folder) {
        std::vector<std::vector<std::uint32_t>> buckets(kHashSize);
        for (const int child : childrenOf(folder))
            buckets[NameHash(nodes[static_cast<std::size_t>(child)].name, international)].push_back(headerOf(child));
        for (std::uint32_t b = 0; b < kHashSize; ++b) {
            std::vector<std::uint32_t>& chain = buckets[b];
            // Chains are ordered by block number rather than by insertion, so each chain's order
            // follows where the allocator placed each header.
            std::sort(chain.begin(), chain.end());
            if (chain.empty()) continue;
            // The folder's table slot points at the lowest block; each header then points to the
            // next higher one through kHashChain, and the last leaves it 0.
            PutLong(image, headerOf(folder), kTable + 4 * b, chain.front());
            for (std::size_t k = 0; k + 1 < chain.size(); ++k) PutLong(image, chain[k], kHashChain, chain[k + 1]);
        }
    };

    // Root block.
    const std::uint32_t root = disk.root;
    PutLong(image, root, 0, kTypeHeader);
    // Offset 12 holds the hash table size.
    PutLong(image, root, 12, kHashSize);
    // -1 marks the bitmap as valid.
    PutLong(image, root, kBitmapFlag, 0xFFFFFFFFu);
    PutLong(image, root, kBitmapPointers, disk.bitmap.front());
    PutDate(image, root, kDate, plan.changed);
    PutText(image, root, kName, plan.volumeName);
    PutDate(image, root, kRootChanged, plan.changed);
    PutDate(image, root, kRootCreated, plan.created);
    // With a cache, the root's extension points at its first cache block.
    if (dircache) PutLong(image, root, kExtension, disk.rootCache.front());
    PutLong(image, root, kSecondary, kSecRoot);

    // Every entry's blocks.
    for (std::size_t i = 0; i < plan.entries.size(); ++i) {
        const EntryPlan& entry = plan.entries[i];
        const Node& node = nodes[i];
        BuiltEntry& built = disk.entries[i];
        const std::uint32_t header = built.header;
        // Clears the whole header block before its fields are written.
        for (std::size_t at = At(header, 0); at < At(header + 1, 0); ++at) image[at] = 0;
        PutLong(image, header, 0, kTypeHeader);
        PutLong(image, header, kOwnKey, header);
        PutLong(image, header, kProtection, entry.protection);
        PutText(image, header, kComment, entry.comment);
        PutDate(image, header, kDate, entry.date);
        PutText(image, header, kName, node.name);
        PutLong(image, header, kParent, headerOf(node.parent));
        // The object's chain of links starts at the newest link.
        if (!node.links.empty()) PutLong(image, header, kNextLink, headerOf(node.links.back()));
        switch (entry.kind) {
        case Kind::Folder:
            PutLong(image, header, kSecondary, kSecFolder);
            if (dircache) PutLong(image, header, kExtension, built.cache.front());
            break;
        case Kind::SoftLink:
            PutLong(image, header, kSecondary, kSecSoftLink);
            // The target is copied as raw bytes without a length byte; the zeroed block ends it.
            std::copy(entry.target.begin(), entry.target.end(), image.begin() + static_cast<std::ptrdiff_t>(At(header, kTable)));
            break;
        case Kind::HardLink: {
            // Links to folders and links to files get different secondary types.
            const bool toFolder = plan.entries[static_cast<std::size_t>(node.linked)].kind == Kind::Folder;
            PutLong(image, header, kSecondary, toFolder ? kSecFolderLink : kSecFileLink);
            PutLong(image, header, kLinkedObject, headerOf(node.linked));
            const std::vector<int>& siblings = nodes[static_cast<std::size_t>(node.linked)].links;
            const auto self = std::find(siblings.begin(), siblings.end(), static_cast<int>(i));
            // Each link points to the next older one: for links [a, b] the object points to b, b
            // to a, and a, the oldest, to nothing.
            if (self != siblings.begin()) PutLong(image, header, kNextLink, headerOf(*(self - 1)));
            break;
        }
        case Kind::File: {
            PutLong(image, header, kSecondary, kSecFile);
            PutLong(image, header, kSize, static_cast<std::uint32_t>(entry.data.size()));
            if (!built.data.empty()) PutLong(image, header, kFirstData, built.data.front());
            if (!built.extensions.empty()) PutLong(image, header, kExtension, built.extensions.front());
            // Pointer tables: the header's, then each extension block's.
            for (std::size_t table = 0; table <= built.extensions.size(); ++table) {
                // Table 0 lives in the header itself; later tables live in the extension blocks,
                // in order.
                const std::uint32_t block = table == 0 ? header : built.extensions[table - 1];
                const std::size_t first = table * kPointersPerBlock;
                // The last table takes what is left: 151 pointers are split 72, 72 and 7.
                const std::size_t count = std::min<std::size_t>(kPointersPerBlock, built.data.size() - first);
                if (table > 0) {
                    for (std::size_t at = At(block, 0); at < At(block + 1, 0); ++at) image[at] = 0;
                    PutLong(image, block, 0, kTypeList);
                    PutLong(image, block, kOwnKey, block);
                    PutLong(image, block, kParent, header);
                    // Extension blocks chain forward; the last one keeps 0.
                    if (table < built.extensions.size()) PutLong(image, block, kExtension, built.extensions[table]);
                    PutLong(image, block, kSecondary, kSecFile);
                }
                PutLong(image, block, kCount, static_cast<std::uint32_t>(count));
                // Pointers fill from the end of the table backward, so a table's first data block
                // goes to offset 24 + 4 × 71 = 308.
                for (std::size_t k = 0; k < count; ++k)
                    PutLong(image, block, kTable + 4 * (kPointersPerBlock - 1 - k), built.data[first + k]);
                // Extension blocks are finished here; the header's checksum has to wait until the
                // hash chains are written.
                if (table > 0) FixChecksum(image, block);
            }
            for (std::size_t d = 0; d < built.data.size(); ++d) {
                const std::uint32_t block = built.data[d];
                const std::size_t from = d * payload;
                // The last block holds the rest: 489 bytes on OFS are split 488 and 1.
                const std::size_t length = std::min<std::size_t>(payload, entry.data.size() - from);
                for (std::size_t at = At(block, 0); at < At(block + 1, 0); ++at) image[at] = 0;
                // FFS data blocks carry only payload; OFS blocks start their data after a 24-byte
                // head.
                const std::size_t start = ffs ? 0 : 24;
                std::copy_n(entry.data.begin() + static_cast<std::ptrdiff_t>(from), length,
                            image.begin() + static_cast<std::ptrdiff_t>(At(block, start)));
                if (ffs) continue;
                PutLong(image, block, 0, kTypeData);
                PutLong(image, block, kOwnKey, header);
                // Head fields: the owning header, a sequence number counted from 1, the byte count
                // of this block and the next data block, which is 0 in the last block.
                PutLong(image, block, 8, static_cast<std::uint32_t>(d + 1));
                PutLong(image, block, 12, static_cast<std::uint32_t>(length));
                if (d + 1 < built.data.size()) PutLong(image, block, 16, built.data[d + 1]);
                FixChecksum(image, block);
            }
            break;
        }
        }
    }
    // Tables are written after all headers are filled, since the chain links are stored in the
    // children's headers.
    for (const int folder : folders) writeTable(folder);

    // Directory-cache blocks.
    if (dircache) {
        for (const int folder : folders) {
            const std::vector<std::uint32_t>& cache =
                folder < 0 ? disk.rootCache : disk.entries[static_cast<std::size_t>(folder)].cache;
            // Recomputed with the same packing as at allocation, so the per-block counts match
            // cache.size().
            const std::vector<std::size_t> perBlock = cacheBlockCounts(folder);
            const std::vector<int>& children = childrenOf(folder);
            // Runs through the folder's children in plan order across all of its cache blocks.
            std::size_t next = 0;
            for (std::size_t c = 0; c < cache.size(); ++c) {
                const std::uint32_t block = cache[c];
                for (std::size_t at = At(block, 0); at < At(block + 1, 0); ++at) image[at] = 0;
                PutLong(image, block, 0, kTypeCache);
                PutLong(image, block, kOwnKey, block);
                // Offset 8 holds the owning folder's header, 12 the number of records in this
                // block and 16 the next cache block.
                PutLong(image, block, 8, headerOf(folder));
                PutLong(image, block, 12, static_cast<std::uint32_t>(perBlock[c]));
                if (c + 1 < cache.size()) PutLong(image, block, 16, cache[c + 1]);
                std::size_t at = At(block, 24);
                for (std::size_t r = 0; r < perBlock[c]; ++r, ++next) {
                    const auto child = static_cast<std::size_t>(children[next]);
                    const EntryPlan& entry = plan.entries[child];
                    const std::uint32_t header = headerOf(static_cast<int>(child));
                    const std::string comment = entry.comment.substr(0, std::min(entry.comment.size(), kCacheCommentMax));
                    const std::size_t size = CacheRecordSize(nodes[child].name, entry.comment);
                    std::fill_n(image.begin() + static_cast<std::ptrdiff_t>(at), size, 0);
                    // Block 0 with an absolute offset: At(0, at) is at itself, so the record's
                    // longs land at the running position.
                    PutLong(image, 0, at, header);
                    PutLong(image, 0, at + 4, entry.kind == Kind::File ? static_cast<std::uint32_t>(entry.data.size()) : 0);
                    // Bytes 12 to 15 of the record are left zero by the fill above.
                    PutLong(image, 0, at + 8, entry.protection);
                    // Dates are stored here as 16-bit words, not as the longs the headers use.
                    PutWord(image, at + 16, entry.date.days);
                    PutWord(image, at + 18, entry.date.minutes);
                    PutWord(image, at + 20, entry.date.ticks);
                    // The low byte of the header's secondary type: 2 for a folder, 0xFD for a file
                    // and 0xFC for a file link.
                    image[at + 22] = static_cast<unsigned char>(GetLong(image, header, kSecondary));
                    image[at + 23] = static_cast<unsigned char>(nodes[child].name.size());
                    std::copy(nodes[child].name.begin(), nodes[child].name.end(), image.begin() + static_cast<std::ptrdiff_t>(at + 24));
                    // The comment is cut to 22 bytes, which matches the size counted by
                    // CacheRecordSize.
                    image[at + 24 + nodes[child].name.size()] = static_cast<unsigned char>(comment.size());
                    std::copy(comment.begin(), comment.end(),
                              image.begin() + static_cast<std::ptrdiff_t>(at + 25 + nodes[child].name.size()));
                    // Advances by the even-padded size, so each record starts at an even offset.
                    at += size;
                }
                FixChecksum(image, block);
            }
        }
    }

    // The header checksums come last: folder headers after their tables and cache pointers, every
    // other header after its hash-chain link.
    for (const int folder : folders) FixChecksum(image, headerOf(folder));
    for (std::size_t i = 0; i < plan.entries.size(); ++i) {
        if (plan.entries[i].kind != Kind::Folder) FixChecksum(image, disk.entries[i].header);
    }

    // The bitmap: bit i of the longs after the checksum stands for block
    // i + 2, set when the block is free.
    const std::uint32_t bitmap = disk.bitmap.front();
    // All bits start clear, meaning in use, and only free blocks are set; blocks 0 and 1 have no
    // bit.
    for (std::size_t at = At(bitmap, 0); at < At(bitmap + 1, 0); ++at) image[at] = 0;
    const std::vector<bool>& used = allocator.Used();
    for (std::uint32_t block = 2; block < blocks; ++block) {
        if (used[block]) continue;
        const std::uint32_t bit = block - 2;
        // A free block 900 is bit 898, in the long at offset 4 + 4 × 28 = 116, bit 2.
        const std::size_t offset = 4 + 4 * (bit / 32);
        PutLong(image, bitmap, offset, GetLong(image, bitmap, offset) | (1u << (bit % 32)));
    }
    FixBitmapChecksum(image, bitmap);
    return disk;
}

namespace {

// The bytes are the low 8 bits of each draw from an mt19937 with a fixed seed, so the same seed
// rebuilds the same content.
Bytes Pattern(std::size_t size, unsigned seed) {
    std::mt19937 random(seed);
    Bytes bytes(size);
    for (unsigned char& b : bytes) b = static_cast<unsigned char>(random());
    return bytes;
}

// Days run from 16000 upward, minutes stay below 1440 (one day) and ticks below 3000 (one minute
// at 50 a second).
AmigaDate DateNumber(std::uint32_t n) {
    // Spread over the years, minutes and ticks, all in range.
    return {16000 + (n * 97) % 20000, (n * 211) % 1440, (n * 13) % 3000};
}

// The first name "<stem>N" that falls into `bucket`.
std::string NameInBucket(const std::string& stem, std::uint32_t bucket, bool international) {
    // Tries stem1, stem2 and so on, and returns the first name that hashes to the bucket.
    for (int n = 1;; ++n) {
        std::string name = stem + std::to_string(n);
        if (NameHash(name, international) == bucket) return name;
    }
}

}  // namespace

DiskPlan StandardTree(bool hd, int flags, BootKind boot) {
    DiskPlan plan;
    plan.hd = hd;
    plan.flags = flags;
    plan.boot = boot;
    plan.volumeName = "Standard";
    plan.created = {17532, 600, 0};
    plan.changed = {17533, 615, 1250};
    // Reads the flags the same way BuildDisk does, so the colliding name is found with the fold
    // the disk will use.
    const bool international = (flags & 6) != 0;
    const std::uint32_t payload = (flags & 1) != 0 ? 512 : 488;
    std::uint32_t n = 0;
    auto add = [&](std::string path, Kind kind, std::size_t size = 0, std::string target = {}, std::string comment = {}) {
        EntryPlan entry;
        entry.path = std::move(path);
        entry.kind = kind;
        // Each file is seeded with n + 1, so the files' contents differ from one another.
        if (kind == Kind::File) entry.data = Pattern(size, n + 1);
        entry.target = std::move(target);
        entry.date = DateNumber(n);
        entry.protection = ((n * 5) % 16) << 4;  // archive, pure, script, hold: never a denial
        entry.comment = std::move(comment);
        plan.entries.push_back(std::move(entry));
        ++n;
    };
    add("c", Kind::Folder);
    add("c/Empty", Kind::File, 0);
    add("c/One", Kind::File, 1, {}, "a single byte");
    add("Docs", Kind::Folder, 0, {}, "the papers");
    add("Docs/Letters", Kind::Folder);
    add("Docs/Letters/Full488", Kind::File, 488);
    add("Docs/Letters/Over489", Kind::File, 489, {}, "one byte into the second OFS block");
    add("Docs/Letters/Block512", Kind::File, 512);
    add("Docs/Block513", Kind::File, 513);
    // 150 blocks of payload and a bit: more than two tables of 72 pointers.
    add("Big", Kind::File, std::size_t{150} * payload + 77);
    // A name whose bucket depends on the fold, and an ASCII name in its bucket.
    const std::string umlaut = "M\xFCnchen";
    add(umlaut, Kind::File, 1000);
    add(NameInBucket("Nachbar", NameHash(umlaut, international), international), Kind::File, 40);
    // Both links are added after their targets, as BuildDisk requires.
    add("Docs/Letters/Link-to-Full488", Kind::HardLink, 0, "Docs/Letters/Full488");
    add("Letters-Link", Kind::HardLink, 0, "Docs/Letters");
    add("Soft", Kind::SoftLink, 0, "Docs/Letters/Block512");
    return plan;
}

// Adds files of 0 to 2047 bytes round-robin across 16 folders until the next file would leave
// fewer than spareBlocks free, counting blocks the way BuildDisk will take them.
DiskPlan FullOfSmallFiles(bool hd, int flags, std::uint32_t spareBlocks) {
    DiskPlan plan;
    plan.hd = hd;
    plan.flags = flags;
    plan.volumeName = "Small files";
    plan.created = {17000, 60, 0};
    plan.changed = {17001, 61, 5};
    const bool dircache = (flags & 4) != 0;
    const std::uint32_t payload = (flags & 1) != 0 ? 512 : 488;
    constexpr int kFolders = 16;
    const std::uint32_t blocks = hd ? kHDBlocks : kDDBlocks;
    // Boot, root and bitmap, the folders' headers (and their caches'
    // first blocks, and the root's cache).
    std::uint32_t taken = 2 + 2 + kFolders + (dircache ? kFolders + 1 : 0);
    // Bytes used in each folder's current cache block, tracked to know when a file's record opens
    // a new block.
    std::vector<std::size_t> cacheBytes(kFolders, 0);
    std::vector<std::size_t> cacheBlocks(kFolders, 1);
    for (int f = 0; f < kFolders; ++f) {
        EntryPlan folder;
        folder.path = "Dir" + std::to_string(10 + f);
        folder.kind = Kind::Folder;
        folder.date = DateNumber(static_cast<std::uint32_t>(f));
        plan.entries.push_back(folder);
    }
    // A fixed seed, so every call yields the same list of files.
    std::mt19937 random(1978);
    for (std::uint32_t n = 0;; ++n) {
        const auto f = static_cast<std::size_t>(n % kFolders);
        const std::size_t size = random() % 2048;
        EntryPlan file;
        file.path = plan.entries[f].path + "/File" + std::to_string(10000 + n);
        file.kind = Kind::File;
        // A header plus data blocks. Below 2048 bytes a file needs at most 5 data blocks of 488,
        // far fewer than 72, so extension blocks never enter the count.
        std::uint32_t need = 1 + static_cast<std::uint32_t>((size + payload - 1) / payload);
        // The record size of the name alone, such as "File10000": 25 + 9 = 34 bytes.
        const std::size_t record = CacheRecordSize(file.path.substr(file.path.find('/') + 1), {});
        // Mirrors cacheBlockCounts: a record that does not fit opens a new block, which costs one
        // more block.
        const bool newCacheBlock = dircache && cacheBytes[f] + record > kCacheRecordSpace;
        if (newCacheBlock) ++need;
        // Stops at the first file that does not fit; smaller files are not tried.
        if (taken + need + spareBlocks > blocks) break;
        taken += need;
        // A new cache block starts out holding just this record.
        if (dircache) cacheBytes[f] = newCacheBlock ? record : cacheBytes[f] + record;
        file.data = Pattern(size, n);
        file.date = DateNumber(n);
        plan.entries.push_back(std::move(file));
    }
    return plan;
}

}  // namespace adfbuild

// The whole-disk walk of an AmigaDOS floppy: every block the file system
// reaches, taken once, each pointer looked at before it is followed.
#include "importer/adf_walk.h"

#include <algorithm>
#include <bit>
#include <chrono>
#include <cstdio>
#include <cstring>

#include "importer/amiga_name.h"

namespace pelk {

namespace {

// Values compared with a block's first long (its type) and last long (its secondary type); a
// folder's hash table has kHashSize buckets from offset 24.
constexpr std::uint32_t kTypeHeader = 2;
constexpr std::uint32_t kTypeData = 8;
constexpr std::uint32_t kTypeList = 16;
constexpr std::uint32_t kTypeCache = 33;
constexpr std::uint32_t kSecondaryFolder = 2;
constexpr std::uint32_t kSecondarySoftLink = 3;
constexpr std::uint32_t kSecondaryFolderLink = 4;
constexpr std::uint32_t kSecondaryFile = 0xFFFFFFFDu;
constexpr std::uint32_t kSecondaryFileLink = 0xFFFFFFFCu;
constexpr std::uint32_t kHashSize = 72;
constexpr std::uint32_t kPointersPerBlock = 72;
// Longest name on a disk without long names; a longer stored length is reported as damage there
// and cut to this many bytes.
constexpr std::size_t kMaxName = 30;
// A long name on a long-name disk runs up to the hard link field.
constexpr std::size_t kMaxLongName = 468 - 433;
// One bitmap block maps 127 longs of 32 blocks each, the longs after its checksum long at offset
// 0, which is why MarkedFree reads from offset 4.
constexpr std::uint32_t kBitsPerBitmapBlock = 127 * 32;
// Owner of a block that nothing has reached yet; entries own blocks by their index, counted from
// 0.
constexpr std::int32_t kNoOwner = -3;
// Damages kept in words; more are only counted, so that an image made to be
// damaged everywhere, many folders deep, costs no more than a sound one.
constexpr std::size_t kDamagesKept = 1000;

// What a block is to the file system, for the words of a damage.
enum class Role : unsigned char { None, Root, Bitmap, Header, Extension, Data, Cache };

// None gives an empty word; every block Reach takes, and the root, is given a role, so a damage
// text always has one.
const char* RoleWord(Role role) {
    switch (role) {
        case Role::Root: return "root";
        case Role::Bitmap: return "bitmap";
        case Role::Header: return "header";
        case Role::Extension: return "extension";
        case Role::Data: return "data";
        case Role::Cache: return "cache";
        case Role::None: break;
    }
    return "";
}

std::string Number(std::uint64_t value) { return std::to_string(value); }

// The path of entry `entry` of `entries` (each entry's folder stands before it).
std::string PathIn(const std::vector<DiskEntry>& entries, std::int32_t entry) {
    // The chain runs from the entry up to the top level, then the names are joined from the top
    // down: file c in folder b in folder a gives "a/b/c", and a folder's own path ends in '/'.
    std::vector<std::int32_t> chain;
    for (std::int32_t at = entry; at >= 0; at = entries[static_cast<std::size_t>(at)].parent) chain.push_back(at);
    std::string path;
    for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
        const DiskEntry& e = entries[static_cast<std::size_t>(*it)];
        path += e.name;
        if (e.kind == EntryKind::Folder) path += '/';
    }
    return path;
}

// Walks one image once, keeping for every block its owner and its role so that no block is taken
// twice. Folders found while reading headers wait on folders_ and are walked later, the last found
// first. Damages are gathered against entry indices in discovery order and renumbered into listing
// order at the end.
class Walker {
public:
    // The root block is the middle one, total_ / 2, so 880 on a disk of 1760 blocks. Bit 0 of
    // dosFlags selects FFS, bit 1 or 2 the international hash, bit 2 the directory cache, and a
    // value of 6 or more long names.
    Walker(std::span<const unsigned char> image, int dosFlags)
        : image_(image),
          total_(static_cast<std::uint32_t>(image.size() / kBlockBytes)),
          root_(total_ / 2),
          ffs_((dosFlags & 1) != 0),
          international_((dosFlags & 6) != 0),
          dirCache_((dosFlags & 4) != 0),
          longNames_(dosFlags >= 6),
          owner_(total_, kNoOwner),
          role_(total_, Role::None) {}

    // The root is taken before the bitmap, so a bitmap pointer to it is a clash. Hard links are
    // resolved only once every header has its entry, and counting needs every block reached.
    DiskWalk Run() {
        owner_[root_] = kRootFolder;
        role_[root_] = Role::Root;
        ReadBitmap();
        folders_.push_back({root_, kRootFolder});
        while (!folders_.empty()) {
            const auto [block, entry] = folders_.back();
            folders_.pop_back();
            WalkFolder(block, entry);
        }
        ResolveHardLinks();
        CountBlocks();
        return InListingOrder();
    }

private:
    // The big-endian long at `offset` in `block`; offsets stay within the block.
    std::uint32_t Long(std::uint32_t block, std::size_t offset) const {
        const unsigned char* b = image_.data() + std::size_t{block} * kBlockBytes + offset;
        return (std::uint32_t{b[0]} << 24) | (std::uint32_t{b[1]} << 16) | (std::uint32_t{b[2]} << 8) | b[3];
    }
    // The block's 128 longs sum to 0 (carry dropped). The sum modulo 2^32
    // is put together from the sums of the bytes at each place in a long;
    // those are taken eight bytes at a time, the even and the odd bytes of
    // each eight in 16-bit lanes (64 rounds of at most 255 fit in 16 bits).
    bool SumIsZero(std::uint32_t block) const {
        const unsigned char* b = image_.data() + std::size_t{block} * kBlockBytes;
        constexpr std::uint64_t kLanes = 0x00FF00FF00FF00FFull;
        std::uint64_t even = 0;
        std::uint64_t odd = 0;
        for (std::size_t at = 0; at < kBlockBytes; at += 8) {
            // The eight bytes with the first as the lowest.
            std::uint64_t eight = 0;
            std::memcpy(&eight, b + at, sizeof eight);
            // On a big-endian host the load puts the first byte highest, so it is swapped to match
            // the little-endian order the lanes assume.
            if constexpr (std::endian::native == std::endian::big) eight = __builtin_bswap64(eight);
            even += eight & kLanes;
            odd += (eight >> 8) & kLanes;
        }
        // Lane i of `even` holds the bytes at offset 2i of each eight, lane
        // i of `odd` those at offset 2i + 1; offset modulo 4 is the place.
        auto lane = [](std::uint64_t lanes, int i) { return static_cast<std::uint32_t>((lanes >> (16 * i)) & 0xFFFF); };
        const std::uint32_t place0 = lane(even, 0) + lane(even, 2);
        const std::uint32_t place1 = lane(odd, 0) + lane(odd, 2);
        const std::uint32_t place2 = lane(even, 1) + lane(even, 3);
        const std::uint32_t place3 = lane(odd, 1) + lane(odd, 3);
        // Each place sum shifted to its byte of a long and added modulo 2^32 gives the same total
        // as adding the 128 longs with carries dropped.
        return (place0 << 24) + (place1 << 16) + (place2 << 8) + place3 == 0;
    }
    unsigned char Byte(std::uint32_t block, std::size_t offset) const {
        return image_[std::size_t{block} * kBlockBytes + offset];
    }

    // Past kDamagesKept damages are counted in damageCount_ but not stored.
    bool Keeping() const { return damages_.size() < kDamagesKept; }
    void Damage(std::int32_t entry, std::string what) {
        ++damageCount_;
        if (Keeping()) damages_.push_back({entry, std::move(what)});
    }

    // The first two longs of an extension or cache block: its type and its
    // own number. False, with the damage told for `entry`, when either is
    // wrong: nothing else in the block can be trusted then.
    bool TypeAndNumberRight(std::uint32_t block, std::uint32_t type, std::int32_t entry, const std::string& at) {
        if (Long(block, 0) != type) {
            Damage(entry, at + " type " + Number(Long(block, 0)) + ", not " + Number(type));
            return false;
        }
        if (Long(block, 4) != block) {
            Damage(entry, at + " holds the number " + Number(Long(block, 4)));
            return false;
        }
        return true;
    }

    // Who else has a block, in words.
    std::string OwnerText(std::uint32_t block) const {
        const std::int32_t owner = owner_[block];
        // Role is checked first: the root block is owned by kRootFolder and the bitmap blocks by
        // kWholeDisk, which would otherwise read as the root folder or a path.
        if (role_[block] == Role::Root) return "the root block";
        if (role_[block] == Role::Bitmap) return "the bitmap";
        // A block the root folder took without it becoming an entry, such as its cache blocks or a
        // rejected header in its hash table.
        if (owner == kRootFolder) return "the root folder";
        return PathOf(owner);
    }

    std::string PathOf(std::int32_t entry) const { return PathIn(entries_, entry); }

    // Takes `block` for `entry` in `role`: false (and the damage told) when
    // the pointer leaves the disk or the block was taken before.
    bool Reach(std::uint32_t block, std::int32_t entry, Role role) {
        // Blocks 0 and 1 are the boot block and are never taken.
        if (block >= 2 && block < total_ && owner_[block] == kNoOwner) {
            owner_[block] = entry;
            role_[block] = role;
            return true;
        }
        const std::string word = RoleWord(role);
        if (block >= total_) {
            Damage(entry, word + " block pointer " + Number(block) + " past the end of the disk");
            return false;
        }
        if (block < 2) {
            Damage(entry, word + " block pointer " + Number(block) + " into the boot block");
            return false;
        }
        // The same entry reaching a block again in the same role is a loop in its own list;
        // anything else is a clash, whose owner's path is built only while damages are still kept.
        if (owner_[block] == entry && role_[block] == role)
            Damage(entry, word + " block " + Number(block) + " reached twice");
        else if (Keeping())
            Damage(entry, word + " block " + Number(block) + " also used by " + OwnerText(block));
        else
            ++damageCount_;
        return false;
    }

    void ReadBitmap() {
        // A bitmap flag other than all ones at root offset 312 leaves bitmapRead_ false, and
        // CountBlocks then counts only the blocks reached.
        if (Long(root_, 312) != 0xFFFFFFFFu) {
            Damage(kWholeDisk, "bitmap not valid");
            return;
        }
        // The root holds 25 bitmap pointers: enough for any floppy.
        const std::uint32_t needed = std::min<std::uint32_t>((total_ - 2 + kBitsPerBitmapBlock - 1) / kBitsPerBitmapBlock, 25);
        for (std::uint32_t i = 0; i < needed; ++i) {
            const std::uint32_t block = Long(root_, 316 + 4 * i);
            if (block == 0) {
                Damage(kWholeDisk, "bitmap block missing");
                return;
            }
            if (!Reach(block, kWholeDisk, Role::Bitmap)) return;
            if (!SumIsZero(block)) {
                Damage(kWholeDisk, "bitmap block " + Number(block) + " checksum wrong");
                return;
            }
            bitmap_.push_back(block);
        }
        bitmapRead_ = true;
    }

    // One folder (the root or a folder's header block): its hash chains and
    // its directory cache.
    void WalkFolder(std::uint32_t block, std::int32_t folder) {
        for (std::uint32_t bucket = 0; bucket < kHashSize; ++bucket) {
            std::uint32_t next = Long(block, 24 + 4 * bucket);
            while (next != 0) {
                // A header already owned by an entry of this same folder means the chain loops
                // back into itself; it is reported once and the bucket left, rather than reported
                // as a clash by Reach.
                if (next < total_ && owner_[next] >= 0 && role_[next] == Role::Header &&
                    entries_[static_cast<std::size_t>(owner_[next])].parent == folder) {
                    Damage(folder, "hash chain of bucket " + Number(bucket) + " reaches header block " + Number(next) +
                                       " a second time");
                    break;
                }
                if (!Reach(next, folder, Role::Header)) break;
                if (!ReadEntry(next, block, folder, bucket)) break;
                // Offset 496 holds the next header in the same hash chain; 0 ends it.
                next = Long(next, 496);
            }
        }
        if (dirCache_) WalkCache(block, folder);
    }

    // A header block found in bucket `bucket` of the folder at `folderBlock`:
    // false when it is no header at all (its chain cannot be trusted).
    bool ReadEntry(std::uint32_t block, std::uint32_t folderBlock, std::int32_t folder, std::uint32_t bucket) {
        const std::string at = "header block " + Number(block);
        const std::uint32_t type = Long(block, 0);
        if (type != kTypeHeader) {
            Damage(folder, "block " + Number(block) + " in the hash table is no header block (type " + Number(type) + ")");
            return false;
        }
        if (Long(block, 4) != block) {
            Damage(folder, at + " holds the number " + Number(Long(block, 4)));
            return false;
        }
        // The new entry's index is its place before the push; linkBlocks_ grows with entries_ so
        // both stay indexed alike.
        const auto index = static_cast<std::int32_t>(entries_.size());
        DiskEntry entry;
        entry.parent = folder;
        entry.header = block;
        // Days, minutes and ticks, as AmigaDateText reads them.
        entry.date = {Long(block, 420), Long(block, 424), Long(block, 428)};
        const std::size_t length = Byte(block, 432);
        // The name read is capped to the name field, so a wrong length byte cannot read past it;
        // the length itself is judged below.
        const std::size_t kept = std::min(length, longNames_ ? kMaxLongName : kMaxName);
        entry.name.assign(reinterpret_cast<const char*>(image_.data()) + std::size_t{block} * kBlockBytes + 433, kept);
        const std::uint32_t secondary = Long(block, 508);
        bool known = true;
        switch (secondary) {
            case kSecondaryFolder: entry.kind = EntryKind::Folder; break;
            case kSecondaryFile: entry.kind = EntryKind::File; break;
            case kSecondarySoftLink: entry.kind = EntryKind::SoftLink; break;
            case kSecondaryFolderLink:
            case kSecondaryFileLink: entry.kind = EntryKind::HardLink; break;
            default: known = false; break;
        }
        if (entry.kind == EntryKind::File) entry.size = Long(block, 324);
        entries_.push_back(std::move(entry));
        linkBlocks_.push_back(0);
        // Reach gave the block to the folder; from here it belongs to the new entry, so later
        // clashes with it name this entry.
        owner_[block] = index;

        if (!SumIsZero(block)) Damage(index, at + " checksum wrong");
        if (!known) Damage(index, at + " of unknown secondary type " + Number(secondary));
        if (Long(block, 500) != folderBlock)
            Damage(index, at + " names parent block " + Number(Long(block, 500)) + ", not " + Number(folderBlock));
        // A name over 30 bytes is allowed only with long names, and its hash bucket is then not
        // checked.
        if (length == 0 || (length > kMaxName && !longNames_)) {
            Damage(index, at + " name length " + Number(length));
        } else if (length <= kMaxName) {
            const std::uint32_t hash = AmigaNameHash(entries_.back().name, international_);
            if (hash != bucket)
                Damage(index, at + " in hash bucket " + Number(bucket) + ", its name belongs in " + Number(hash));
        }
        // An unknown secondary type still returns true: the block is a header, so the chain
        // through it is followed, but nothing it points to is.
        if (!known) return true;
        switch (entries_.back().kind) {
            case EntryKind::Folder: folders_.push_back({block, index}); break;
            // The file is walked at once, so pointers_ and reached_ hold only one file at a time.
            case EntryKind::File: WalkFile(block, index, Long(block, 324)); break;
            case EntryKind::SoftLink: {
                const char* text = reinterpret_cast<const char*>(image_.data()) + std::size_t{block} * kBlockBytes + 24;
                std::size_t size = 0;
                while (size < 288 && text[size] != '\0') ++size;
                entries_.back().linkTarget.assign(text, size);
                break;
            }
            // The hard link's object at offset 468 is kept and resolved after the walk.
            case EntryKind::HardLink: linkBlocks_.back() = Long(block, 468); break;
        }
        return true;
    }

    // A file's data block list, from its header and extension blocks, and
    // on OFS every data block.
    void WalkFile(std::uint32_t header, std::int32_t file, std::uint32_t size) {
        // On OFS 488 bytes of each data block hold file data, on FFS all 512; a 1000-byte OFS file
        // needs (1000 + 487) / 488 = 3 data blocks.
        const std::uint32_t payload = ffs_ ? 512 : 488;
        const std::uint64_t needed = (std::uint64_t{size} + payload - 1) / payload;
        std::vector<std::uint32_t>& pointers = pointers_;
        pointers.clear();
        auto take = [&](std::uint32_t block, Role role) {
            std::uint32_t count = Long(block, 8);
            if (count > kPointersPerBlock) {
                Damage(file, std::string(RoleWord(role)) + " block " + Number(block) + " lists " + Number(count) +
                                 " data blocks, over 72");
                count = kPointersPerBlock;
            }
            for (std::uint32_t k = 0; k < count && pointers.size() < needed; ++k)
                pointers.push_back(Long(block, 308 - 4 * std::size_t{k}));
        };
        take(header, Role::Header);
        std::uint32_t extension = Long(header, 504);
        while (pointers.size() < needed && extension != 0) {
            // Reach comes before the type check, so an extension chain that loops ends with
            // "reached twice".
            if (!Reach(extension, file, Role::Extension)) break;
            const std::string at = "extension block " + Number(extension);
            if (!TypeAndNumberRight(extension, kTypeList, file, at)) break;
            if (!SumIsZero(extension)) Damage(file, at + " checksum wrong");
            if (Long(extension, 500) != header)
                Damage(file, at + " names parent block " + Number(Long(extension, 500)) + ", not " + Number(header));
            if (Long(extension, 508) != kSecondaryFile)
                Damage(file, at + " secondary type " + Number(Long(extension, 508)) + ", not " + Number(kSecondaryFile));
            take(extension, Role::Extension);
            extension = Long(extension, 504);
        }
        if (pointers.size() < needed)
            Damage(file, "size " + Number(size) + " needs " + Number(needed) + " data blocks, " +
                             Number(pointers.size()) + " listed");
        // Every pointer first, so that a bad one is told as what it is, not
        // as a wrong next pointer in the block before it.
        std::vector<bool>& reached = reached_;
        reached.assign(pointers.size(), false);
        for (std::size_t k = 0; k < pointers.size(); ++k) {
            if (pointers[k] == 0)
                Damage(file, "data block " + Number(k + 1) + " missing");
            else
                reached[k] = Reach(pointers[k], file, Role::Data);
        }
        // FFS data blocks hold nothing but data, so there is nothing more in them to check.
        if (ffs_) return;
        for (std::size_t k = 0; k < pointers.size(); ++k) {
            if (!reached[k]) continue;
            // An OFS data block: one damage for it at most, the first found.
            const std::uint32_t block = pointers[k];
            const auto at = [block] { return "data block " + Number(block); };
            // The bytes this block must hold: the third block of a 1000-byte OFS file holds 1000 -
            // 2 * 488 = 24.
            const std::uint64_t left = std::uint64_t{size} - std::uint64_t{k} * payload;
            const std::uint32_t bytes = static_cast<std::uint32_t>(std::min<std::uint64_t>(left, payload));
            const bool last = k + 1 == pointers.size();
            const std::uint32_t next = last ? 0 : pointers[k + 1];
            if (!SumIsZero(block))
                Damage(file, at() + " checksum wrong");
            else if (Long(block, 0) != kTypeData)
                Damage(file, at() + " type " + Number(Long(block, 0)) + ", not 8");
            else if (Long(block, 4) != header)
                Damage(file, at() + " names header block " + Number(Long(block, 4)) + ", not " + Number(header));
            else if (Long(block, 8) != k + 1)
                Damage(file, at() + " sequence number " + Number(Long(block, 8)) + ", not " + Number(k + 1));
            else if (Long(block, 12) != bytes)
                Damage(file, at() + " holds " + Number(Long(block, 12)) + " bytes, not " + Number(bytes));
            else if ((last || reached[k + 1]) && Long(block, 16) != next)
                Damage(file, at() + " names next block " + Number(Long(block, 16)) + ", not " + Number(next));
        }
    }

    void WalkCache(std::uint32_t folderBlock, std::int32_t folder) {
        // Cache blocks chain from offset 504 of the folder block through offset 16; Reach ends a
        // looping chain, and a wrong type or number ends it too.
        std::uint32_t block = Long(folderBlock, 504);
        while (block != 0) {
            if (!Reach(block, folder, Role::Cache)) return;
            const std::string at = "cache block " + Number(block);
            if (!TypeAndNumberRight(block, kTypeCache, folder, at)) return;
            if (!SumIsZero(block))
                Damage(folder, at + " checksum wrong");
            else if (Long(block, 8) != folderBlock)
                Damage(folder, at + " names folder block " + Number(Long(block, 8)) + ", not " + Number(folderBlock));
            block = Long(block, 16);
        }
    }

    void ResolveHardLinks() {
        for (std::size_t i = 0; i < entries_.size(); ++i) {
            if (entries_[i].kind != EntryKind::HardLink) continue;
            const std::uint32_t target = linkBlocks_[i];
            // The object must be a header owned by an entry that is no hard link itself; the
            // link's target is then that entry's path.
            if (target < total_ && role_[target] == Role::Header && owner_[target] >= 0 &&
                entries_[static_cast<std::size_t>(owner_[target])].kind != EntryKind::HardLink) {
                entries_[i].linkTarget = PathOf(owner_[target]);
            } else {
                entries_[i].linkTarget = "?";
                Damage(static_cast<std::int32_t>(i), "links to block " + Number(target) + ", which holds no file or folder");
            }
        }
    }

    // Bits count from block 2 and a set bit means free: block 4066 is bit 4064, bit 0 of the long
    // at offset 4 of the second bitmap block. Used only after ReadBitmap succeeded.
    bool MarkedFree(std::uint32_t block) const {
        const std::uint32_t bit = block - 2;
        const std::uint32_t map = bitmap_[bit / kBitsPerBitmapBlock];
        const std::uint32_t within = bit % kBitsPerBitmapBlock;
        return ((Long(map, 4 + 4 * std::size_t{within / 32}) >> (within % 32)) & 1) != 0;
    }

    void CountBlocks() {
        std::uint32_t used = 0;
        for (std::uint32_t block = 2; block < total_; ++block) {
            const bool reached = owner_[block] != kNoOwner;
            if (!bitmapRead_) {
                used += reached;
                continue;
            }
            // A reached block marked free is damage, told for its owner, or for the whole disk
            // when it is the root block; a block marked used that nothing reached counts as lost.
            if (MarkedFree(block)) {
                if (reached) {
                    Damage(owner_[block] == kRootFolder && role_[block] == Role::Root ? kWholeDisk : owner_[block],
                           std::string(RoleWord(role_[block])) + " block " + Number(block) + " marked free in the bitmap");
                }
            } else {
                ++used;
                lost_ += !reached;
            }
        }
        // The two boot blocks always count as used.
        blocksUsed_ = used + 2;
        blocksFree_ = total_ - blocksUsed_;
    }

    // The entries in listing order (a folder's entries in name order, each
    // folder's contents right after it), and the damages in that order.
    DiskWalk InListingOrder() {
        const std::size_t count = entries_.size();
        // children[p + 1] lists the entries whose parent is p, so the top level, whose parent is
        // kRootFolder, is seeded from children[0] below.
        std::vector<std::vector<std::int32_t>> children(count + 1);
        for (std::size_t i = 0; i < count; ++i)
            children[static_cast<std::size_t>(entries_[i].parent + 1)].push_back(static_cast<std::int32_t>(i));
        std::vector<std::string> folded(count);
        for (std::size_t i = 0; i < count; ++i) folded[i] = AmigaNameFolded(entries_[i].name, international_);
        for (std::vector<std::int32_t>& list : children) {
            // Folded names decide first, the raw bytes break ties, so the order ignores case yet
            // is fixed for names that differ only in case.
            std::stable_sort(list.begin(), list.end(), [&](std::int32_t a, std::int32_t b) {
                const auto x = static_cast<std::size_t>(a);
                const auto y = static_cast<std::size_t>(b);
                if (folded[x] != folded[y]) return folded[x] < folded[y];
                return entries_[x].name < entries_[y].name;
            });
        }
        std::vector<std::int32_t> order;
        order.reserve(count);
        // A depth-first walk: each list is pushed reversed so the first name pops first, and a
        // folder's contents come right after it, before its next sibling.
        std::vector<std::int32_t> stack(children[0].rbegin(), children[0].rend());
        while (!stack.empty()) {
            const std::int32_t at = stack.back();
            stack.pop_back();
            order.push_back(at);
            const std::vector<std::int32_t>& inside = children[static_cast<std::size_t>(at + 1)];
            stack.insert(stack.end(), inside.rbegin(), inside.rend());
        }
        std::vector<std::int32_t> newIndex(count, 0);
        // newIndex maps a discovery index to its listing position, used for parents and damages
        // alike.
        for (std::size_t i = 0; i < order.size(); ++i) newIndex[static_cast<std::size_t>(order[i])] = static_cast<std::int32_t>(i);

        DiskWalk walk;
        walk.entries.reserve(count);
        for (const std::int32_t old : order) {
            DiskEntry entry = std::move(entries_[static_cast<std::size_t>(old)]);
            if (entry.parent >= 0) entry.parent = newIndex[static_cast<std::size_t>(entry.parent)];
            // Everything that is not a folder counts as a file, links included.
            if (entry.kind == EntryKind::Folder)
                ++walk.folders;
            else
                ++walk.files;
            walk.entries.push_back(std::move(entry));
        }
        for (DiskDamage& damage : damages_)
            if (damage.entry >= 0) damage.entry = newIndex[static_cast<std::size_t>(damage.entry)];
        // The stable sort keeps discovery order among the damages of one entry.
        std::stable_sort(damages_.begin(), damages_.end(),
                         [](const DiskDamage& a, const DiskDamage& b) { return a.entry < b.entry; });
        // Each entry gets the index of the first of its damages in the sorted list.
        for (std::size_t i = 0; i < damages_.size(); ++i) {
            const std::int32_t entry = damages_[i].entry;
            if (entry >= 0 && walk.entries[static_cast<std::size_t>(entry)].firstDamage < 0)
                walk.entries[static_cast<std::size_t>(entry)].firstDamage = static_cast<std::int32_t>(i);
        }
        walk.damages = std::move(damages_);
        walk.damageCount = damageCount_;
        walk.blocksUsed = blocksUsed_;
        walk.blocksFree = blocksFree_;
        walk.lostBlocks = lost_;
        return walk;
    }

    std::span<const unsigned char> image_;
    std::uint32_t total_;
    std::uint32_t root_;
    bool ffs_;
    bool international_;
    bool dirCache_;
    bool longNames_;
    std::vector<std::int32_t> owner_;  // per block: the entry that reached it, kRootFolder, kWholeDisk or kNoOwner
    std::vector<Role> role_;
    std::vector<DiskEntry> entries_;
    std::vector<std::uint32_t> linkBlocks_;  // per entry: a hard link's object
    std::vector<DiskDamage> damages_;
    std::vector<std::pair<std::uint32_t, std::int32_t>> folders_;  // folders still to walk: block, entry
    // The bitmap blocks in root order; only read once bitmapRead_ is set.
    std::vector<std::uint32_t> bitmap_;
    std::vector<std::uint32_t> pointers_;  // the file being walked: its data blocks
    std::vector<bool> reached_;            // and which of them it has taken
    bool bitmapRead_ = false;
    std::uint32_t blocksUsed_ = 0;
    std::uint32_t blocksFree_ = 0;
    // Blocks the bitmap marks used that no walk reached.
    std::uint32_t lost_ = 0;
    // Every damage found, the stored ones and those only counted.
    std::uint64_t damageCount_ = 0;
};

}  // namespace

std::string AmigaDateText(const AmigaDate& date) {
    using namespace std::chrono;
    // Ticks are fiftieths of a second, so 125 ticks are 2 seconds and the rest is dropped.
    const std::uint64_t seconds =
        std::uint64_t{date.days} * 86400 + std::uint64_t{date.minutes} * 60 + date.ticks / 50;
    // Up to the last day of the year 9999; a date beyond is no date.
    constexpr std::uint64_t kLastDay = 2929974;
    // Beyond the last day the text keeps its width in question marks, escaped so they cannot form
    // trigraphs.
    if (seconds / 86400 > kLastDay) return "\?\?\?\?-\?\?-\?\? \?\?:\?\?:\?\?";
    const sys_days day = sys_days(year{1978} / January / 1) + days{static_cast<long>(seconds / 86400)};
    const year_month_day ymd(day);
    const std::uint64_t inDay = seconds % 86400;
    char text[40];
    // Days 1, minutes 90 and ticks 125 give 86400 + 5400 + 2 seconds: the day after the start, at
    // 01:30:02.
    std::snprintf(text, sizeof text, "%04d-%02u-%02u %02u:%02u:%02u", static_cast<int>(ymd.year()),
                  static_cast<unsigned>(ymd.month()), static_cast<unsigned>(ymd.day()),
                  static_cast<unsigned>(inDay / 3600), static_cast<unsigned>(inDay / 60 % 60),
                  static_cast<unsigned>(inDay % 60));
    return text;
}

// A fresh Walker for each call, so no state passes from one image to the next.
DiskWalk WalkDisk(std::span<const unsigned char> image, int dosFlags) { return Walker(image, dosFlags).Run(); }

// kWholeDisk has no path and kRootFolder is "/"; any other entry's path is built from the
// listing-ordered entries.
std::string EntryPath(const DiskWalk& walk, std::int32_t entry) {
    if (entry == kWholeDisk) return {};
    if (entry == kRootFolder) return "/";
    return PathIn(walk.entries, entry);
}

}  // namespace pelk

// The whole-disk check of an AmigaDOS floppy in memory: from the root
// through every folder's hash table and hash chains, every header, every
// file's data block list (header and extension blocks), on OFS every data
// block, the directory-cache blocks, and the bitmap. Nothing in an image can
// make the walk hang, recurse or read outside the image: folders wait on an
// explicit stack, every block is taken at most once, and every pointer is
// looked at before it is followed.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace pelk {

constexpr std::size_t kBlockBytes = 512;

enum class EntryKind { File, Folder, SoftLink, HardLink };

// An AmigaDOS date: days since 1 January 1978, minutes since midnight,
// ticks (1/50 s) since that minute.
struct AmigaDate {
    std::uint32_t days = 0;
    std::uint32_t minutes = 0;
    std::uint32_t ticks = 0;
};

// "YYYY-MM-DD HH:MM:SS" (minutes and ticks beyond their range carry over).
std::string AmigaDateText(const AmigaDate& date);

// Who a damage is told of: an entry (its index), the root folder, or the
// disk as a whole (the bitmap).
constexpr std::int32_t kRootFolder = -1;
constexpr std::int32_t kWholeDisk = -2;

struct DiskEntry {
    std::int32_t parent = kRootFolder;  // the folder it is in
    std::string name;                   // ISO 8859-1, as stored
    EntryKind kind = EntryKind::File;
    std::uint32_t header = 0;           // its header block
    std::uint64_t size = 0;             // a file's size in bytes
    AmigaDate date;                     // its last change
    std::string linkTarget;             // a link's target: a soft link's text, a hard link's path (ISO 8859-1)
    std::int32_t firstDamage = -1;      // index into DiskWalk::damages, -1 when sound
};

struct DiskDamage {
    std::int32_t entry = kWholeDisk;    // an entry's index, kRootFolder or kWholeDisk
    std::string what;                   // ISO 8859-1: may hold a name
};

struct DiskWalk {
    // Listing order: a folder's entries in name order, each folder's
    // contents right after it.
    std::vector<DiskEntry> entries;
    // In listing order: the whole disk's first, then the root folder's, then
    // each entry's in the order of `entries`.
    // At most the first thousand found are kept in words.
    std::vector<DiskDamage> damages;
    std::uint64_t damageCount = 0;  // every damage found, those not kept too
    std::uint32_t files = 0;        // files and links
    std::uint32_t folders = 0;
    std::uint32_t blocksUsed = 0;   // by the bitmap, the two boot blocks counted
    std::uint32_t blocksFree = 0;
    std::uint32_t lostBlocks = 0;   // marked used, reached by nothing
};

// Walks a DOS disk (a floppy has 1760 or 3520 blocks; any number from 3 up
// to 25 bitmap blocks' worth is walked alike) whose root block, the middle
// block, has already been found sound. `dosFlags` is the byte behind "DOS"
// (0-7).
DiskWalk WalkDisk(std::span<const unsigned char> image, int dosFlags);

// An entry's path, ISO 8859-1: "/" between folders, a folder's path ends
// in "/". The root folder's path is "/", the whole disk's is empty.
std::string EntryPath(const DiskWalk& walk, std::int32_t entry);

}  // namespace pelk

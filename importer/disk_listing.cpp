// The lines of `pelk --check --list`.
#include "importer/disk_listing.h"

#include "importer/amiga_name.h"

namespace pelk {

namespace {

// Text as wide as `width` or wider is kept whole: "DIR" in 10 gets 7 blanks, but a 12-digit size
// pushes the later columns right.
std::string RightAligned(const std::string& text, std::size_t width) {
    return text.size() >= width ? text : std::string(width - text.size(), ' ') + text;
}

// Only exactly 1 takes the singular: "1 folder", "0 lost blocks".
std::string Counted(std::uint64_t count, const char* one, const char* many) {
    return std::to_string(count) + " " + (count == 1 ? one : many);
}

}  // namespace

std::vector<std::string> DiskListingLines(const DiskWalk& walk) {
    std::vector<std::string> lines;
    // One line per entry plus the summary line.
    lines.reserve(walk.entries.size() + 1);
    for (std::size_t i = 0; i < walk.entries.size(); ++i) {
        const DiskEntry& entry = walk.entries[i];
        std::string size;
        switch (entry.kind) {
            case EntryKind::File: size = std::to_string(entry.size); break;
            case EntryKind::Folder: size = "DIR"; break;
            case EntryKind::SoftLink:
            case EntryKind::HardLink: size = "LINK"; break;
        }
        std::string line = "  " + RightAligned(size, 10) + "  " + AmigaDateText(entry.date) + "  " +
                           AmigaTextUtf8(EntryPath(walk, static_cast<std::int32_t>(i)));
        if (entry.kind == EntryKind::SoftLink || entry.kind == EntryKind::HardLink)
            line += " -> " + AmigaTextUtf8(entry.linkTarget);
        // A negative firstDamage means undamaged; otherwise it indexes walk.damages, and only that
        // first damage is shown.
        if (entry.firstDamage >= 0)
            line += "  DAMAGED - " + AmigaTextUtf8(walk.damages[static_cast<std::size_t>(entry.firstDamage)].what);
        lines.push_back(std::move(line));
    }
    lines.push_back("  " + Counted(walk.files, "file", "files") + ", " + Counted(walk.folders, "folder", "folders") +
                    ", " + Counted(walk.blocksUsed, "block used", "blocks used") + ", " +
                    Counted(walk.blocksFree, "block free", "blocks free") + ", " +
                    Counted(walk.lostBlocks, "lost block", "lost blocks"));
    return lines;
}

}  // namespace pelk

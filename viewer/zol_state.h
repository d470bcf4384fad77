// The viewer's program-wide state: the start-up state, the entry table and
// the line count of the listings, and the fatal error that ends a run.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/dos_error.h"

namespace zol {

// A failure that ends the program at once: main reports `text` ("zol: " and
// the text on standard error) and ends with exit code 255.
struct FatalError {
    std::string text;
};

// The fatal error of a DOS error number, or of a failed host call: its DOS
// error text.
inline FatalError FatalErrorOf(int dosError) { return {platform::DosErrorText(dosError)}; }
inline FatalError FatalErrorOf(const platform::HostError& error) { return FatalErrorOf(error.dos); }

// The standard texts of the viewer's own fatal errors.
inline constexpr const char* kIllegalFunctionCall = "Illegal function call";
inline constexpr const char* kSubscriptOutOfRange = "Subscript out of range";
inline constexpr const char* kOutOfMemory = "Out of memory";

// The volume index's name as it is looked up in the volume folder. The
// exact name is looked for first (a folder that may be searched but not
// listed still finds it); it is also the first of its letter-case variants
// in byte order, which the lookup takes when it is not there as written.
inline constexpr const char* kIndexName = "#KOA.VFS";

enum class ListingMode { DirMerge, ExistingOnly, ShowAll };

struct StartupState {
    std::string argumentText;
    bool pauseEnabled = false;
    ListingMode listingMode = ListingMode::DirMerge;
    std::string volumePath;  // empty, or the path followed by one backslash
};

// Rows 1 to entryCount (row 0 exists and is never used). A row the reader
// filled is 54 characters: marker, Amiga field (30), DOS field (12), size
// field (10), present flag; a row it never filled is empty.
struct EntryTable {
    std::vector<std::string> rows{std::string()};
    std::size_t entryCount() const { return rows.size() - 1; }
};

inline constexpr std::size_t kRowLength = 54;
inline constexpr std::size_t kMaxEntries = 16382;

// The fields of a row by their positions; an empty (or short) row gives
// empty fields.
inline std::string_view RowPart(std::string_view row, std::size_t start, std::size_t length) {
    if (start >= row.size()) return {};
    return row.substr(start, length);
}
inline std::string_view Marker(std::string_view row) { return RowPart(row, 0, 1); }
inline std::string_view AmigaField(std::string_view row) { return RowPart(row, 1, 30); }
inline std::string_view DosField(std::string_view row) { return RowPart(row, 31, 12); }
inline std::string_view SizeField(std::string_view row) { return RowPart(row, 43, 10); }
inline std::string_view PresentFlag(std::string_view row) { return RowPart(row, 53, 1); }

// Blanks (code 32 only) removed at both ends.
std::string_view TrimBlanks(std::string_view text);

}  // namespace zol

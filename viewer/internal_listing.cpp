/*
 * Holds the viewer's own listing of the entry table, the ordering used to sort that table, and the
 * line end shared by both listings. Rows are fixed-width strings kept in table rows 1 to
 * entryCount, and row 0 is always an empty placeholder. Every listed line is counted in a
 * LineCounter and ended through EndListedLine. With pausing on, EndListedLine waits for a key
 * after each screenful.
 */
#include "viewer/internal_listing.h"

#include <algorithm>
#include <string>
#include <vector>

#include "platform/ascii_case.h"

namespace zol {

namespace {
// The DOS name of a directory.
constexpr platform::TextAttribute kWhiteOnGrey{15, 7};

unsigned char UpperByte(char c) { return static_cast<unsigned char>(platform::UpperAscii(c)); }
}  // namespace

void EndListedLine(LineCounter& lines, platform::LineConsole& console) {
    // Pausing happens only once the count reaches 23. The count is reset before the pause, so the
    // next page starts counting at zero.
    if (lines.lineCount < kLinesBeforePause || !lines.pauseEnabled) {
        console.EndLine();
        return;
    }
    lines.lineCount = 0;
    console.EndLine();
    console.Pause(kPausePrompt);
}

bool RowIsGreater(std::string_view a, std::string_view b) {
    const std::size_t common = std::min(a.size(), b.size());
    for (std::size_t i = 0; i < common; ++i) {
        const unsigned char x = UpperByte(a[i]);
        const unsigned char y = UpperByte(b[i]);
        if (x != y) return x > y;
    }
    // A row that is a prefix of the other counts as smaller: "AB" against "AB " compares equal for
    // two bytes, and the longer row is the greater.
    return a.size() > b.size();
}

void SortEntries(EntryTable& table) {
    // Row 0 is the placeholder, so a size of two or less means at most one entry and there is
    // nothing to sort.
    if (table.rows.size() <= 2) return;
    // The order of RowIsGreater, with each row turned to upper case once:
    // then a comparison is one of unsigned bytes, shorter first.
    const std::size_t count = table.rows.size() - 1;
    std::vector<std::string> keys;
    keys.reserve(count);
    for (std::size_t i = 1; i <= count; ++i) keys.push_back(platform::UpperCaseAscii(table.rows[i]));
    std::vector<std::size_t> order(count);
    for (std::size_t i = 0; i < count; ++i) order[i] = i;
    // std::string compares char as unsigned bytes, which matches RowIsGreater. Because the marker
    // comes first (' ' < '!' < '#'), folders sort first, then files, then missing entries.
    std::stable_sort(order.begin(), order.end(), [&keys](std::size_t a, std::size_t b) { return keys[a] < keys[b]; });
    std::vector<std::string> sorted;
    sorted.reserve(table.rows.size());
    sorted.emplace_back();  // row 0
    // Index i in order refers to row i+1, because the keys skip the placeholder row.
    for (const std::size_t i : order) sorted.push_back(std::move(table.rows[i + 1]));
    table.rows = std::move(sorted);
}

void ListInternal(const StartupState& state, const EntryTable& table, platform::LineConsole& console) {
    console.EndLine();
    console.Write("Amiga filename                  DOS filename  Size      ");
    console.EndLine();
    console.Write("------------------------------  ------------  ----------");
    console.EndLine();
    // The count starts at 3 for the blank line and the two header lines.
    LineCounter lines{3, state.pauseEnabled};

    for (std::size_t i = 1; i <= table.entryCount(); ++i) {
        const std::string_view row = table.rows[i];
        const std::string_view marker = Marker(row);
        // An entry shown as "-" (no Amiga name of its own) or one not present is hidden unless the
        // '.' suffix asked for everything.
        const bool listed = (TrimBlanks(DosField(row)) != "-" && PresentFlag(row) == "1") ||
                            state.listingMode == ListingMode::ShowAll;
        if (!listed) continue;
        // Both fixed texts are ten characters wide, the same as the size field, so the columns
        // stay aligned.
        const std::string_view third = marker == "!" ? SizeField(row)
                                     : marker == "#" ? std::string_view("<deleted> ")
                                                     : std::string_view("<DIR>     ");
        const bool directory = marker == " ";
        console.SetColour(directory ? kDirectoryName : kOtherName);
        console.Write(AmigaField(row));
        console.SetColour(kNormalText);
        console.Write("  ");
        console.SetColour(directory ? kWhiteOnGrey : kNormalText);
        console.Write(DosField(row));
        console.SetColour(kNormalText);
        console.Write("  ");
        console.Write(third);
        ++lines.lineCount;
        EndListedLine(lines, console);
    }
}

}  // namespace zol

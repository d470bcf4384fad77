// The internal listing: sort order, which rows each mode shows, the third
// column, the colours of each piece, and the page pause.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "tests/viewer/recording_console.h"
#include "viewer/internal_listing.h"
#include "viewer/volume_index.h"

using namespace zol;
using platform::TextAttribute;

namespace {

// Takes the row's parts in reading order; the probe result itself takes marker, present flag and
// size, in that order.
std::string Row(char marker, const std::string& amiga, const std::string& dos, std::uint64_t size, char present) {
    return BuildEntryRow({marker, present, size}, amiga, dos);
}

// A default table already holds row 0, so the given rows become rows 1 onward.
EntryTable TableOf(const std::vector<std::string>& rows) {
    EntryTable table;
    table.rows.insert(table.rows.end(), rows.begin(), rows.end());
    return table;
}

// The exchange sort the order must match, pass after pass until nothing moves.
void ExchangeSort(std::vector<std::string>& rows) {
    // Each pass swaps neighbours only when the first is strictly greater, so equal rows never pass
    // each other. The loop ends after a pass with no swap.
    for (bool exchanged = true; exchanged;) {
        exchanged = false;
        // Starting at 1 leaves row 0 in place, and i + 1 < size stops before the last row.
        for (std::size_t i = 1; i + 1 < rows.size(); ++i) {
            if (RowIsGreater(rows[i], rows[i + 1])) {
                std::swap(rows[i], rows[i + 1]);
                exchanged = true;
            }
        }
    }
}

TEST(SortEntries, GroupsThenNamesRegardlessOfCase) {
    EntryTable table = TableOf({
        Row('#', "gone", "GONE", 0, '0'),
        Row('!', "\x84pfel", "APFEL", 1, '1'),   // ä sorts after every ASCII letter
        Row('!', "zebra", "ZEBRA", 2, '1'),
        Row(' ', "Music", "MUSIC", 0, '1'),
        Row('!', "Apple", "APPLE", 3, '1'),
        "",                                        // a row the reader never filled
        Row('!', "apple", "APPLE2", 4, '1'),
        Row(' ', "data", "DATA", 0, '1'),
    });
    SortEntries(table);
    std::vector<std::string> names;
    // Names are read through AmigaField and trimmed, so padding plays no part; rows 1 to
    // entryCount are the entries after row 0.
    for (std::size_t i = 1; i <= table.entryCount(); ++i) names.emplace_back(TrimBlanks(AmigaField(table.rows[i])));
    // The unfilled row comes first, then the ' ' rows, then '!' and last '#', each group ordered
    // by name ignoring case. Apple stays ahead of apple, as in the input.
    EXPECT_EQ(names, (std::vector<std::string>{"", "data", "Music", "Apple", "apple", "zebra", "\x84pfel", "gone"}));
}

TEST(SortEntries, SameOrderAsTheExchangeSortIncludingEqualRows) {
    // Rows equal apart from letter case keep their order; random tables of
    // such near-duplicates must come out exactly as the exchange sort leaves them.
    std::mt19937 generator(1234);
    const std::vector<std::string> names = {"a", "A", "b", "B", "ab", "AB", "\x81", "", "a b"};
    for (int round = 0; round < 50; ++round) {
        std::vector<std::string> rows{""};
        for (int i = 0; i < 40; ++i) {
            const char marker = " !#"[generator() % 3];
            const std::string& name = names[generator() % names.size()];
            // The size makes otherwise equal rows tell apart where they were.
            rows.push_back(i % 7 == 0 ? std::string() : Row(marker, name, "X", generator() % 3, '1'));
        }
        std::vector<std::string> expected = rows;
        ExchangeSort(expected);
        EntryTable table;
        table.rows = rows;
        SortEntries(table);
        // Any difference, even between rows equal apart from case, stops the test at that round.
        ASSERT_EQ(table.rows, expected) << "round " << round;
    }
}

// The largest table the index may hold comes out in order, every row kept,
// row 0 untouched.
TEST(SortEntries, LargestTableComesOutInOrder) {
    EntryTable table;
    std::mt19937 generator(99);
    for (std::size_t i = 0; i < kMaxEntries; ++i) {
        table.rows.push_back(Row(" !#"[generator() % 3], "name" + std::to_string(generator()), "X", i, '1'));
    }
    // Rows 1 onward are kept so the test can later check that none was lost or changed.
    std::vector<std::string> before(table.rows.begin() + 1, table.rows.end());
    SortEntries(table);
    // Pushing kMaxEntries rows after row 0 gives kMaxEntries + 1 rows.
    ASSERT_EQ(table.rows.size(), kMaxEntries + 1);
    EXPECT_EQ(table.rows[0], "");
    // Sorted under this comparison means no row is greater than the one after it.
    EXPECT_TRUE(std::is_sorted(table.rows.begin() + 1, table.rows.end(),
                               [](const std::string& a, const std::string& b) { return RowIsGreater(b, a); }));
    std::vector<std::string> after(table.rows.begin() + 1, table.rows.end());
    // Sorting both copies by plain string order compares them as multisets.
    std::sort(before.begin(), before.end());
    std::sort(after.begin(), after.end());
    EXPECT_EQ(after, before);
}

// Each call uses a fresh console, so only this listing's lines are returned.
std::vector<std::string> ListedTexts(ListingMode mode, const EntryTable& table, bool pause = false) {
    StartupState state;
    state.listingMode = mode;
    state.pauseEnabled = pause;
    zoltest::RecordingConsole console;
    ListInternal(state, table, console);
    return console.Texts();
}

TEST(ListInternal, WhichRowsEachModeShows) {
    const EntryTable table = TableOf({
        Row('!', "Own name.txt", "OWN.TXT", 12, '1'),
        Row('!', "plain.txt", "-", 5, '1'),
        Row('#', "Deleted one", "DEL.TXT", 0, '0'),
        Row(' ', "Sub dir", "SUBDIR", 0, '1'),
        Row('!', "odd", "???", 0, '1'),
        "",
    });
    // Column widths of 30, 12 and 10 with two blanks between them add up to 56 characters.
    const std::string header = "Amiga filename                  DOS filename  Size      ";
    const std::string rule = "------------------------------  ------------  ----------";
    // Pads the Amiga name to 30 and the DOS name to 12. The third column is a size right-aligned
    // in 10, or '<DIR>' or '<deleted>' left-aligned in 10.
    const auto line = [](const std::string& amiga, const std::string& dos, const std::string& third) {
        return amiga + std::string(30 - amiga.size(), ' ') + "  " + dos + std::string(12 - dos.size(), ' ') + "  " + third;
    };
    // ExistingOnly drops the deleted row, the row whose DOS field is '-' and the unfilled row. The
    // remaining rows keep their table order.
    EXPECT_EQ(ListedTexts(ListingMode::ExistingOnly, table),
              (std::vector<std::string>{"", header, rule,
                                        line("Own name.txt", "OWN.TXT", "        12"),
                                        line("Sub dir", "SUBDIR", "<DIR>     "),
                                        line("odd", "???", "         0")}));
    // ShowAll lists every row; the unfilled row gives only a short line with '<DIR>' in the third
    // column.
    EXPECT_EQ(ListedTexts(ListingMode::ShowAll, table),
              (std::vector<std::string>{"", header, rule,
                                        line("Own name.txt", "OWN.TXT", "        12"),
                                        line("plain.txt", "-", "         5"),
                                        line("Deleted one", "DEL.TXT", "<deleted> "),
                                        line("Sub dir", "SUBDIR", "<DIR>     "),
                                        line("odd", "???", "         0"),
                                        "    <DIR>     "}));
    // Every entry line is 56 characters, the width of the header.
    for (const auto& text : ListedTexts(ListingMode::ShowAll, table)) {
        if (!text.empty() && text != "    <DIR>     ") {
            EXPECT_EQ(text.size(), 56u) << text;
        }
    }
    // An empty table still prints the blank line, the header and the rule.
    EXPECT_EQ(ListedTexts(ListingMode::ShowAll, EntryTable{}), (std::vector<std::string>{"", header, rule}));
}

TEST(ListInternal, ColoursOfEachPiece) {
    const EntryTable table = TableOf({Row(' ', "Dir", "DIR", 0, '1'), Row('!', "File", "FILE", 7, '1'),
                                      Row('#', "Gone", "GONE", 0, '0')});
    StartupState state;
    state.listingMode = ListingMode::ShowAll;
    zoltest::RecordingConsole console;
    ListInternal(state, table, console);
    // Three header lines plus the three entries give six lines.
    ASSERT_EQ(console.lines.size(), 6u);
    const TextAttribute normal{7, 0}, whiteOnCyan{15, 3}, cyan{3, 0}, whiteOnGrey{15, 7};
    for (int i = 0; i < 3; ++i) {
        // The blank first line has no pieces; the header and the rule are one normal piece each.
        ASSERT_EQ(console.lines[i].pieces.size(), i == 0 ? 0u : 1u);
        if (i > 0) {
            EXPECT_EQ(console.lines[i].pieces[0].colour, normal);
        }
    }
    struct Expect {
        std::size_t line;
        TextAttribute amiga, dos;
    };
    // The directory row colours both names, giving four pieces of 30, 2, 12 and 12 (two blanks
    // plus the 10-wide column). File and deleted rows leave the DOS name normal, so it joins the
    // blanks and the third column in one piece of 2 + 12 + 2 + 10 = 26.
    for (const Expect e : {Expect{3, whiteOnCyan, whiteOnGrey}, Expect{4, cyan, normal}, Expect{5, cyan, normal}}) {
        SCOPED_TRACE(console.lines[e.line].Text());
        const auto& pieces = console.lines[e.line].pieces;
        // Amiga field | two blanks | DOS field | two blanks and the third column.
        std::vector<std::pair<std::size_t, TextAttribute>> got;
        for (const auto& p : pieces) got.emplace_back(p.text.size(), p.colour);
        if (e.dos == normal) {
            EXPECT_EQ(got, (std::vector<std::pair<std::size_t, TextAttribute>>{{30, e.amiga}, {26, normal}}));
        } else {
            EXPECT_EQ(got, (std::vector<std::pair<std::size_t, TextAttribute>>{
                               {30, e.amiga}, {2, normal}, {12, e.dos}, {12, normal}}));
        }
    }
    // After the listing the console is back in the normal colour.
    EXPECT_EQ(console.Colour(), normal);
}

EntryTable FileRows(int count) {
    EntryTable table;
    // Names from f1000 onward keep a fixed width. Every row is a present file of size 1, so each
    // mode shows it.
    for (int i = 0; i < count; ++i) table.rows.push_back(Row('!', "f" + std::to_string(1000 + i), "F", 1, '1'));
    return table;
}

TEST(ListInternal, PauseAfterTwentyEntriesThenEveryTwentyThree) {
    struct Case {
        int entries;
        bool pause;
        std::vector<int> pausesAfterLine;  // line numbers, header lines counted (3 of them)
    };
    const std::vector<Case> cases = {
        {19, true, {}},
        {20, true, {23}},                  // exactly 20: the prompt after the last entry
        {43, true, {23, 46}},
        {70, true, {23, 46, 69}},
        {70, false, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.entries) + (c.pause ? " /P" : ""));
        StartupState state;
        state.listingMode = ListingMode::ShowAll;
        state.pauseEnabled = c.pause;
        zoltest::RecordingConsole console;
        ListInternal(state, FileRows(c.entries), console);
        // Each entry gives one line after the three header lines.
        EXPECT_EQ(console.lines.size(), static_cast<std::size_t>(c.entries + 3));
        EXPECT_EQ(console.PauseAfterLines(), c.pausesAfterLine);
        for (const auto& prompt : console.prompts) EXPECT_EQ(prompt, "Press the any key to continue...");
        // Every line is ended, so nothing stays open after the listing.
        EXPECT_TRUE(console.open.pieces.empty());
    }
}

TEST(ListInternal, HiddenRowsAreNotCounted) {
    // 30 hidden rows between the entries do not bring the pause forward.
    EntryTable table = FileRows(10);
    for (int i = 0; i < 30; ++i) table.rows.push_back(Row('#', "gone", "GONE", 0, '0'));
    for (int i = 0; i < 10; ++i) table.rows.push_back(Row('!', "g", "G", 1, '1'));
    StartupState state;
    state.listingMode = ListingMode::ExistingOnly;
    state.pauseEnabled = true;
    zoltest::RecordingConsole console;
    ListInternal(state, table, console);
    // ExistingOnly hides the 30 deleted rows, leaving 3 + 20 lines and one pause after the last of
    // them.
    EXPECT_EQ(console.lines.size(), 23u);
    EXPECT_EQ(console.PauseAfterLines(), std::vector<int>{23});
}

}  // namespace

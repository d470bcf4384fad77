// The PC's 80 x 25 text screen as a model in memory.
//
// Every cell holds a code page 437 byte and a DOS attribute; the cursor is a
// (column, row) pair, both counted from 1. The console keeps the DOS rules:
// text that runs past column 80 goes on at column 1 of the next row, a line
// break (or a wrap) on row 25 scrolls the whole screen up one row, clearing
// the screen puts the cursor at (1, 1). Program logic writes only to this
// model (through a ScreenConsole, screen_console.h); the terminal renderer
// shows it, and tests read it cell by cell.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/colours.h"

namespace platform {

constexpr int kScreenColumns = 80;
constexpr int kScreenRows = 25;

struct ScreenCell {
    unsigned char code = ' ';
    TextAttribute attribute;
    friend bool operator==(const ScreenCell&, const ScreenCell&) = default;
};

class ScreenModel {
public:
    ScreenModel();

    // Every cell blank in the current attribute; the cursor to (1, 1).
    void Clear();
    // Moves the cursor; values outside the screen are clamped to it.
    void SetCursor(int column, int row);
    // CP437 text at the cursor, every byte as its glyph (no byte acts as a
    // control code); wraps past column 80 and scrolls at the bottom.
    void Write(std::string_view cp437);
    // Cursor to column 1 of the next row; on row 25 the screen scrolls up.
    void EndLine();
    // Blanks from the cursor to column 80 of its row; the cursor stays.
    void ClearToEndOfRow();

    void SetAttribute(const TextAttribute& attribute);
    const TextAttribute& Attribute() const { return attribute_; }

    int CursorColumn() const { return column_; }
    int CursorRow() const { return row_; }

    // Cell at (column, row), both from 1.
    const ScreenCell& At(int column, int row) const;
    // The 80 bytes of a row.
    std::string RowText(int row) const;
    // The row without the blanks at its end.
    std::string RowTextTrimmed(int row) const;

    // Counts every change of cells or cursor, so a viewer can tell whether
    // anything changed since it last looked.
    std::uint64_t Generation() const { return generation_; }

private:
    void ScrollUp();
    ScreenCell& CellAt(int column, int row);

    ScreenCell cells_[kScreenRows][kScreenColumns];
    TextAttribute attribute_;
    int column_ = 1;
    int row_ = 1;
    std::uint64_t generation_ = 0;
};

// Decimal text of a number: just the digits it needs, a minus sign in front
// of a negative value.
std::string NumberText(std::int64_t value);

}  // namespace platform

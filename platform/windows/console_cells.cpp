/*
 * Turns the screen model into Windows console cells and attributes, finds the rectangle of cells
 * that changed between two frames, fits a console buffer and window to 80 x 25, and at the end
 * copies the last screen into the console buffer below what it already holds. CellsOfModel fills a
 * row-major array of 80 x 25 cells that ChangedRegion compares with the one shown before.
 * CarryLastScreen writes only the rows that hold something or the cursor, scrolling the buffer up
 * when they would pass its bottom.
 */
#include "platform/windows/console_cells.h"

#include <algorithm>
#include <vector>

#include "platform/cp437.h"

namespace platform::windows {

// The foreground takes the low 4 bits, the background 3 bits from bit 4, blink bit 7: foreground
// 14 on background 1 gives 0x0E | 0x10 = 0x1E. The DOS default attribute, and every cell without
// colour, use colours.defaultAttributes instead.
WORD ConsoleAttributeOf(const TextAttribute& attribute, const CellColours& colours) {
    const TextAttribute dosDefault;
    if (!colours.colour || attribute == dosDefault) return colours.defaultAttributes;
    return static_cast<WORD>((attribute.foreground & 0x0F) | ((attribute.background & 0x07) << 4) |
                             (attribute.blink ? 0x80 : 0));
}

CHAR_INFO CellOf(const ScreenCell& cell, const CellColours& colours) {
    CHAR_INFO info{};
    info.Char.UnicodeChar = static_cast<WCHAR>(Cp437CodePoint(cell.code));  // every glyph is in the BMP
    info.Attributes = ConsoleAttributeOf(cell.attribute, colours);
    return info;
}

void CellsOfModel(const ScreenModel& model, const CellColours& colours, ScreenCells& cells) {
    for (int row = 1; row <= kScreenRows; ++row) {
        for (int column = 1; column <= kScreenColumns; ++column) {
            // Row-major: row 3, column 1 lands at index 160.
            cells[static_cast<std::size_t>((row - 1) * kScreenColumns + column - 1)] = CellOf(model.At(column, row), colours);
        }
    }
}

namespace {

bool SameCell(const CHAR_INFO& a, const CHAR_INFO& b) {
    return a.Char.UnicodeChar == b.Char.UnicodeChar && a.Attributes == b.Attributes;
}

}  // namespace

CellRegion ChangedRegion(const ScreenCells& shown, const ScreenCells& next, bool shownValid) {
    // With no valid shown copy, the whole screen counts as changed.
    if (!shownValid) return CellRegion{0, 0, kScreenColumns - 1, kScreenRows - 1};
    // Starts inverted (left 80, right -1) so that any changed cell sets all four edges; with no
    // change it stays so, right below left.
    CellRegion region{kScreenColumns, kScreenRows, -1, -1};
    for (int row = 0; row < kScreenRows; ++row) {
        for (int column = 0; column < kScreenColumns; ++column) {
            const auto i = static_cast<std::size_t>(row * kScreenColumns + column);
            if (SameCell(shown[i], next[i])) continue;
            region.left = std::min(region.left, column);
            region.right = std::max(region.right, column);
            region.top = std::min(region.top, row);
            region.bottom = std::max(region.bottom, row);
        }
    }
    return region;
}

bool ScreenBufferIs80x25(HANDLE buffer) {
    CONSOLE_SCREEN_BUFFER_INFO info{};
    if (!::GetConsoleScreenBufferInfo(buffer, &info)) return true;  // nothing to be done about it
    // True only when both the buffer and the visible window are exactly 80 x 25 at the origin.
    return info.dwSize.X == kScreenColumns && info.dwSize.Y == kScreenRows && info.srWindow.Left == 0 &&
           info.srWindow.Top == 0 && info.srWindow.Right == kScreenColumns - 1 && info.srWindow.Bottom == kScreenRows - 1;
}

void FitTo80x25(HANDLE buffer) {
    CONSOLE_SCREEN_BUFFER_INFO info{};
    if (!::GetConsoleScreenBufferInfo(buffer, &info)) return;
    // The window must always lie inside the buffer: the buffer first grows
    // to hold 80 x 25, then the window becomes 80 x 25, then the buffer
    // shrinks to it.
    const COORD grown{std::max<SHORT>(info.dwSize.X, kScreenColumns), std::max<SHORT>(info.dwSize.Y, kScreenRows)};
    // Only a dimension below 80 or 25 grows: a buffer of 120 x 9001 is kept until the window is
    // set, then shrunk to 80 x 25.
    if (grown.X != info.dwSize.X || grown.Y != info.dwSize.Y) ::SetConsoleScreenBufferSize(buffer, grown);
    const SMALL_RECT window{0, 0, kScreenColumns - 1, kScreenRows - 1};
    ::SetConsoleWindowInfo(buffer, TRUE, &window);
    ::SetConsoleScreenBufferSize(buffer, COORD{kScreenColumns, kScreenRows});
}

namespace {

bool Blank(const ScreenCell& cell) {
    // A space or NUL on a black background without blink counts as blank, whatever its foreground.
    return (cell.code == ' ' || cell.code == 0) && cell.attribute.background == 0 && !cell.attribute.blink;
}

// The last row that shows anything, or the cursor's, whichever is lower.
int RowsToCarry(const ScreenModel& model) {
    // Scans from row 25 upward, stopping above the cursor: cursor on row 5 and row 12 the lowest
    // non-blank gives 12.
    for (int row = kScreenRows; row > model.CursorRow(); --row) {
        for (int column = 1; column <= kScreenColumns; ++column) {
            if (!Blank(model.At(column, row))) return row;
        }
    }
    return model.CursorRow();
}

}  // namespace

void CarryLastScreen(HANDLE buffer, const ScreenModel& model, const CellColours& colours) {
    CONSOLE_SCREEN_BUFFER_INFO info{};
    if (!::GetConsoleScreenBufferInfo(buffer, &info)) return;
    // A buffer narrower than 80 columns cuts off the columns to its right.
    const int width = std::min<int>(info.dwSize.X, kScreenColumns);
    const int rows = std::min<int>(RowsToCarry(model), info.dwSize.Y);
    if (width <= 0 || rows <= 0) return;
    // The rows begin on the cursor's line when nothing stands left of the
    // cursor, else on the next one.
    int top = info.dwCursorPosition.Y + (info.dwCursorPosition.X == 0 ? 0 : 1);
    // Buffer 300 rows high, top 290, 25 rows: up = 15, so the content scrolls up 15 rows and top
    // becomes 275.
    if (top + rows > info.dwSize.Y) {
        const int up = top + rows - info.dwSize.Y;
        const SMALL_RECT moved{0, static_cast<SHORT>(up), static_cast<SHORT>(info.dwSize.X - 1),
                               static_cast<SHORT>(info.dwSize.Y - 1)};
        CHAR_INFO fill{};
        fill.Char.UnicodeChar = L' ';
        fill.Attributes = info.wAttributes;
        ::ScrollConsoleScreenBufferW(buffer, &moved, nullptr, COORD{0, 0}, &fill);
        top -= up;
    }
    // Model rows and columns start at 1, the cell array at 0.
    std::vector<CHAR_INFO> cells(static_cast<std::size_t>(width * rows));
    for (int row = 0; row < rows; ++row) {
        for (int column = 0; column < width; ++column) {
            cells[static_cast<std::size_t>(row * width + column)] = CellOf(model.At(column + 1, row + 1), colours);
        }
    }
    SMALL_RECT region{0, static_cast<SHORT>(top), static_cast<SHORT>(width - 1), static_cast<SHORT>(top + rows - 1)};
    ::WriteConsoleOutputW(buffer, cells.data(), COORD{static_cast<SHORT>(width), static_cast<SHORT>(rows)}, COORD{0, 0},
                          &region);
    // The cursor column is kept inside the copied width, and its row is counted from the first
    // copied row.
    const SHORT column = static_cast<SHORT>(std::min(model.CursorColumn() - 1, width - 1));
    ::SetConsoleCursorPosition(buffer, COORD{column, static_cast<SHORT>(top + model.CursorRow() - 1)});
}

}  // namespace platform::windows

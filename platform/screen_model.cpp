/*
 * Holds the 80 x 25 cells, the cursor and the current attribute in memory. Every change of cells
 * or cursor raises the generation counter that viewers compare with what they last drew. Write and
 * EndLine wrap and scroll through ScrollUp, which leaves the generation to its caller.
 */
#include "platform/screen_model.h"

#include <algorithm>


namespace platform {

ScreenModel::ScreenModel() { Clear(); }

// Unchecked: its callers only pass the cursor or columns already within 1..80 and rows within
// 1..25.
ScreenCell& ScreenModel::CellAt(int column, int row) { return cells_[row - 1][column - 1]; }

const ScreenCell& ScreenModel::At(int column, int row) const {
    // Positions outside the screen are clamped, so At(0, 30) reads cell (1, 25).
    column = std::clamp(column, 1, kScreenColumns);
    row = std::clamp(row, 1, kScreenRows);
    return cells_[row - 1][column - 1];
}

void ScreenModel::Clear() {
    const ScreenCell blank{' ', attribute_};
    for (auto& row : cells_) std::fill(std::begin(row), std::end(row), blank);
    column_ = 1;
    row_ = 1;
    ++generation_;
}

void ScreenModel::SetCursor(int column, int row) {
    column_ = std::clamp(column, 1, kScreenColumns);
    row_ = std::clamp(row, 1, kScreenRows);
    ++generation_;
}

void ScreenModel::ScrollUp() {
    // Rows 2 to 25 each move up one row, and row 25 is refilled with blanks in the current
    // attribute.
    for (int r = 1; r < kScreenRows; ++r) std::copy(std::begin(cells_[r]), std::end(cells_[r]), std::begin(cells_[r - 1]));
    const ScreenCell blank{' ', attribute_};
    std::fill(std::begin(cells_[kScreenRows - 1]), std::end(cells_[kScreenRows - 1]), blank);
}

void ScreenModel::Write(std::string_view cp437) {
    for (const char c : cp437) {
        CellAt(column_, row_) = ScreenCell{static_cast<unsigned char>(c), attribute_};
        // A byte written at column 80 moves the cursor to column 1 of the next row; on row 25 the
        // screen scrolls instead, so the cursor stays on row 25.
        if (++column_ > kScreenColumns) {
            column_ = 1;
            if (row_ == kScreenRows) ScrollUp();
            else ++row_;
        }
    }
    ++generation_;
}

void ScreenModel::EndLine() {
    column_ = 1;
    if (row_ == kScreenRows) ScrollUp();
    else ++row_;
    ++generation_;
}

void ScreenModel::ClearToEndOfRow() {
    const ScreenCell blank{' ', attribute_};
    for (int c = column_; c <= kScreenColumns; ++c) CellAt(c, row_) = blank;
    ++generation_;
}

void ScreenModel::SetAttribute(const TextAttribute& attribute) {
    // Masked into range: a foreground of 17 becomes 1 and a background of 9 becomes 1.
    attribute_.foreground = attribute.foreground & 15;
    attribute_.background = attribute.background & 7;
    attribute_.blink = attribute.blink;
}

std::string ScreenModel::RowText(int row) const {
    std::string text(kScreenColumns, ' ');
    for (int c = 1; c <= kScreenColumns; ++c) text[static_cast<std::size_t>(c - 1)] = static_cast<char>(At(c, row).code);
    return text;
}

std::string ScreenModel::RowTextTrimmed(int row) const {
    std::string text = RowText(row);
    const auto end = text.find_last_not_of(' ');
    // An all-blank row has no non-blank byte, so npos erases everything and leaves an empty
    // string.
    text.erase(end == std::string::npos ? 0 : end + 1);
    return text;
}

std::string NumberText(std::int64_t value) { return std::to_string(value); }

}  // namespace platform

/*
 * Turns the screen model into the bytes that bring a terminal up to date, or into a word-wrapped
 * notice when the terminal is too small. Draw compares each model cell with its copy in shown_ and
 * sends a cursor move, an SGR change and the UTF-8 glyph only for cells that differ, tracking the
 * terminal cursor to skip needless moves. Render and RenderLast choose which model row lands on
 * the terminal's first row. A new size, a new first row or Invalidate clears the screen and the
 * copy, so every non-blank cell is sent again. RenderTooSmall and Draw reset each other's flags,
 * so a switch between them always repaints.
 */
#include "platform/terminal_renderer.h"

#include <algorithm>
#include <cstring>

#include "platform/colours.h"
#include "platform/cp437.h"

namespace platform {

// The width must hold all 80 columns, but 24 rows are enough because Draw then starts at model row
// 2.
bool LargeEnough(const TerminalSize& size) {
    return size.columns >= kScreenColumns && size.rows >= kLeastTerminalRows;
}

std::string TooSmallText(const TerminalSize& size) {
    const std::string text = "This program needs a terminal of at least " + std::to_string(kScreenColumns) + " x " +
                             std::to_string(kLeastTerminalRows) + " characters; this one is " +
                             std::to_string(size.columns) + " x " + std::to_string(size.rows) +
                             ". Please make it larger.";
    // Word-wrapped onto lines that fit the terminal's width, so that no line
    // breaks inside a word; a word wider than the terminal is cut.
    const std::size_t width = size.columns > 0 ? static_cast<std::size_t>(size.columns) : text.size();
    std::string wrapped;
    std::size_t lineLength = 0;
    std::size_t at = 0;
    while (at < text.size()) {
        // When no space follows, find gives npos and min turns it into text.size(), so the last
        // word runs to the end and the loop stops after it.
        const std::size_t end = std::min(text.find(' ', at), text.size());
        std::string_view word = std::string_view(text).substr(at, end - at);
        // Skips the space; two spaces in a row give an empty word, which adds nothing.
        at = end + 1;
        while (!word.empty()) {
            // With width 80, a line of 75 characters and the word "larger." (7): 75 + 1 + 7 = 83 >
            // 80, so the word starts a new line.
            if (lineLength > 0 && lineLength + 1 + word.size() <= width) {
                wrapped += ' ';
                ++lineLength;
            } else if (lineLength > 0) {
                wrapped += '\n';
                lineLength = 0;
            }
            // A word longer than the width is sent in width-sized pieces; each later piece meets a
            // full line and so starts its own line.
            const std::string_view piece = word.substr(0, width);
            wrapped += piece;
            lineLength += piece.size();
            word.remove_prefix(piece.size());
        }
    }
    return wrapped;
}

namespace {

// The CUP sequence takes the row first and the column second, both from 1: MoveTo(1, 3) gives ESC
// [ 3 ; 1 H.
std::string MoveTo(int column, int row) {
    return "\x1b[" + std::to_string(row) + ';' + std::to_string(column) + 'H';
}

}  // namespace

std::string TerminalRenderer::RenderTooSmall(const TerminalSize& size) {
    // The same size's notice already on screen sends nothing, so repeated calls while waiting do
    // not redraw it.
    if (tooSmallShown_ && size == size_) return {};
    tooSmallShown_ = true;
    // Makes the next Draw clear the notice and send the whole screen.
    valid_ = false;
    size_ = size;
    // Each line from the first column of its own row, whatever the
    // terminal's line mode.
    std::string out = "\x1b[0m\x1b[H\x1b[2J";
    const std::string text = TooSmallText(size);
    int row = 1;
    // Each '\n' in the wrapped text starts the next terminal row; at skips past the '\n'.
    for (std::size_t at = 0; at < text.size(); ++row) {
        const std::size_t end = std::min(text.find('\n', at), text.size());
        out += MoveTo(1, row) + text.substr(at, end - at);
        at = end + 1;
    }
    return out;
}

std::string TerminalRenderer::Render(const ScreenModel& model, const TerminalSize& size) {
    // On a 24-row terminal model row 1 is dropped and model row 2 lands on terminal row 1.
    return Draw(model, size, size.rows >= kScreenRows ? 1 : 2);
}

std::string TerminalRenderer::RenderLast(const ScreenModel& model, const TerminalSize& size) {
    int firstRow = size.rows >= kScreenRows ? 1 : 2;
    // With the cursor above row 25 the top is kept instead: cursor row 10 on 24 rows gives first
    // row 1, showing rows 1-24.
    if (firstRow == 2 && model.CursorRow() < kScreenRows) firstRow = 1;
    return Draw(model, size, firstRow) + "\x1b[0m\x1b[?25h";
}

std::string TerminalRenderer::Draw(const ScreenModel& model, const TerminalSize& size, int firstRow) {
    std::string out;
    const ScreenCell blank{' ', TextAttribute{}};
    // A changed first row or size, or an invalid copy, clears the screen; shown_ is blanked to
    // match, so only non-blank cells are then sent.
    if (!valid_ || !(size == size_) || firstRow != firstRow_) {
        out += "\x1b[0m\x1b[H\x1b[2J";
        for (auto& row : shown_) {
            for (auto& cell : row) cell = blank;
        }
        valid_ = true;
        tooSmallShown_ = false;
        size_ = size;
        firstRow_ = firstRow;
        // ESC [ H has just put the cursor in the top-left corner.
        cursorColumn_ = 1;
        cursorRow_ = 1;
    }
    // With first row 2 on 24 rows: min(25, 2 + 24 - 1) = 25; on a taller terminal 25 too.
    const int lastRow = std::min(kScreenRows, firstRow + size.rows - 1);
    bool hidden = false;
    bool attributeKnown = false;
    TextAttribute attribute;
    int atColumn = cursorColumn_;  // the terminal cursor while drawing (0: unknown)
    int atRow = cursorRow_;
    for (int row = firstRow; row <= lastRow; ++row) {
        const int termRow = row - firstRow + 1;
        for (int column = 1; column <= kScreenColumns; ++column) {
            ScreenCell cell = model.At(column, row);
            // Without colour every cell carries the default attribute, so a change of colour alone
            // sends nothing.
            if (!colour_) cell.attribute = TextAttribute{};
            ScreenCell& shown = shown_[row - 1][column - 1];
            if (cell == shown) continue;
            // The cursor is hidden once, before the first change, and shown again after the final
            // move.
            if (!hidden) {
                out += "\x1b[?25l";
                hidden = true;
            }
            // A glyph moves the cursor one column right, so a run of changed cells in one row
            // needs a single move.
            if (atColumn != column || atRow != termRow) out += MoveTo(column, termRow);
            // No attribute is known at the start of a frame, as each frame ends with ESC [ 0 m.
            if (!attributeKnown || !(attribute == cell.attribute)) {
                out += SgrForAttribute(cell.attribute);
                attribute = cell.attribute;
                attributeKnown = true;
            }
            out += Cp437ToUtf8(cell.code);
            shown = cell;
            atRow = termRow;
            // After the last column the cursor's place is not relied on: 0 forces a move before
            // the next cell.
            atColumn = column < kScreenColumns ? column + 1 : 0;
        }
    }
    if (attributeKnown) out += "\x1b[0m";
    // Model row 1 with first row 2 gives row 0, which is clamped to 1.
    const int cursorRow = std::clamp(model.CursorRow() - firstRow + 1, 1, size.rows);
    const int cursorColumn = model.CursorColumn();
    // A move is sent when drawing moved the cursor or the model's cursor moved since the last
    // frame.
    if (hidden || atColumn != cursorColumn || atRow != cursorRow ||
        cursorColumn != cursorColumn_ || cursorRow != cursorRow_) {
        out += MoveTo(cursorColumn, cursorRow);
    }
    if (hidden) out += "\x1b[?25h";
    // Remembered so that the next frame starts from the cursor's real place and can skip a move.
    cursorColumn_ = cursorColumn;
    cursorRow_ = cursorRow;
    return out;
}

}  // namespace platform

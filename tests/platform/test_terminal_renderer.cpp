// The terminal renderer: its output, played on a small terminal emulator,
// shows exactly the screen model; it sends only what changed.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "platform/colours.h"
#include "platform/cp437.h"
#include "platform/screen_model.h"
#include "platform/terminal_renderer.h"

namespace {

using platform::ScreenModel;
using platform::TerminalRenderer;
using platform::TerminalSize;
using platform::TextAttribute;

// Just enough of a terminal for what the renderer sends: cursor position,
// clear, SGR, cursor visibility and UTF-8 text with deferred wrap.
struct FakeTerminal {
    // Plays TerminalRenderer output on FakeTerminal, a grid holding a UTF-8 glyph per cell and the
    // SGR in force when that cell was written. ExpectShows then compares the grid cell by cell
    // with a ScreenModel. The tests cover the first full frame with and without colour, frames
    // carrying only changes, random edits over many frames, a 24-row terminal, the last frame and
    // the too-small message. Play fails a test on a sequence it cannot parse, on a control byte,
    // or on writing past the last row.
    FakeTerminal(int width, int height)
        : columns(width), rows(height),
          text(static_cast<std::size_t>(height), std::vector<std::string>(static_cast<std::size_t>(width), " ")),
          sgr(static_cast<std::size_t>(height), std::vector<std::string>(static_cast<std::size_t>(width), "\x1b[0m")) {}
    int columns, rows;
    std::vector<std::vector<std::string>> text;  // UTF-8 glyph per cell
    std::vector<std::vector<std::string>> sgr;   // the SGR in force when the cell was written
    std::string currentSgr = "\x1b[0m";
    int col = 1, row = 1;
    bool cursorVisible = true;
    int unknownSequences = 0;

    // A sequence is read as ESC, then '[', then parameter bytes up to one final byte in
    // 0x40..0x7E. Any other byte starts one UTF-8 glyph, which is put at the cursor.
    void Play(const std::string& bytes) {
        std::size_t i = 0;
        while (i < bytes.size()) {
            if (bytes[i] == '\x1b') {
                ASSERT_LT(i + 1, bytes.size());
                ASSERT_EQ(bytes[i + 1], '[');
                std::size_t j = i + 2;
                while (j < bytes.size() && !(bytes[j] >= 0x40 && bytes[j] <= 0x7E)) ++j;
                ASSERT_LT(j, bytes.size());
                const std::string params = bytes.substr(i + 2, j - i - 2);
                const char final = bytes[j];
                const std::string whole = bytes.substr(i, j - i + 1);
                if (final == 'H') {
                    int r = 1, c = 1;
                    // Missing parameters keep row 1 and column 1; for example "\x1b[25;1H" puts
                    // the cursor on row 25, column 1.
                    if (!params.empty()) std::sscanf(params.c_str(), "%d;%d", &r, &c);
                    row = r;
                    col = c;
                } else if (final == 'J' && params == "2") {
                    for (int r = 0; r < rows; ++r) {
                        for (int c = 0; c < columns; ++c) { text[r][c] = " "; sgr[r][c] = "\x1b[0m"; }
                    }
                } else if (final == 'm') {
                    // The whole sequence is kept as text, so ExpectShows compares it with
                    // SgrForAttribute's string exactly, not by its meaning.
                    currentSgr = whole;
                } else if (whole == "\x1b[?25l") {
                    cursorVisible = false;
                } else if (whole == "\x1b[?25h") {
                    cursorVisible = true;
                } else {
                    // Unknown sequences are counted rather than failed, so the tests can check
                    // afterwards that none were sent.
                    ++unknownSequences;
                }
                i = j + 1;
                continue;
            }
            const auto lead = static_cast<unsigned char>(bytes[i]);
            ASSERT_GE(lead, 0x20) << "a control byte reached the terminal";
            // The length comes from the lead byte alone: below 0x80 it is one byte, below 0xE0
            // two, below 0xF0 three, otherwise four.
            const std::size_t len = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
            // After the 80th glyph of an 80-column row the cursor rests at column 81. Only the
            // next glyph moves it down, so filling the last row does not count as scrolling.
            if (col > columns) { col = 1; ++row; }  // deferred wrap
            ASSERT_LE(row, rows) << "the output scrolled the terminal";
            text[row - 1][col - 1] = bytes.substr(i, len);
            sgr[row - 1][col - 1] = currentSgr;
            ++col;
            i += len;
        }
    }
};

// Writes text that runs past column 80 from row 12, a mix of control and high codes, and blinking
// text on row 25. It ends with the cursor at column 17 of row 25 in the default attribute.
ScreenModel SampleScreen() {
    ScreenModel s;
    s.Write("Top row");
    s.SetCursor(5, 3);
    s.Write("\xC9\xCD\xCD\xBB box \x01\x1b\x7f\xFF");
    s.SetAttribute(TextAttribute{14, 1, false});
    s.SetCursor(70, 12);
    s.Write("yellow on blue, wrapping");
    s.SetAttribute(TextAttribute{7, 0, true});
    s.SetCursor(1, 25);
    s.Write("blinking bottom");
    s.SetAttribute(TextAttribute{});
    s.SetCursor(17, 25);
    return s;
}

void ExpectShows(const FakeTerminal& t, const ScreenModel& s, int firstRow, bool colour) {
    // firstRow is the model row shown on terminal row 1; with 24 rows and firstRow 2, model rows
    // 2..25 are compared with terminal rows 1..24.
    const int lastRow = std::min(platform::kScreenRows, firstRow + t.rows - 1);
    for (int row = firstRow; row <= lastRow; ++row) {
        for (int col = 1; col <= platform::kScreenColumns; ++col) {
            const auto& cell = s.At(col, row);
            const int tr = row - firstRow;
            ASSERT_EQ(t.text[tr][col - 1], std::string(platform::Cp437ToUtf8(cell.code))) << "col " << col << " row " << row;
            // A blank cell in the default attribute may be left as the clear made it, so only its
            // glyph is compared.
            if (cell.code != ' ' || !(cell.attribute == TextAttribute{})) {
                // Without colour, every cell that was written must carry the plain reset.
                const std::string wanted = colour ? platform::SgrForAttribute(cell.attribute) : "\x1b[0m";
                ASSERT_EQ(t.sgr[tr][col - 1], wanted) << "col " << col << " row " << row;
            }
        }
    }
}

// The first frame shows the whole model where its cursor is; without colour
// (NO_COLOR) every cell is in the default colours and no colour is sent.
TEST(TerminalRenderer, FirstFrameShowsTheModelAndItsCursor) {
    for (const bool colour : {true, false}) {
        SCOPED_TRACE(colour ? "colour" : "no colour");
        const ScreenModel s = SampleScreen();
        TerminalRenderer r(colour);
        FakeTerminal t(80, 25);
        const std::string out = r.Render(s, TerminalSize{80, 25});
        if (!colour) {
            // Every coloured SGR begins with "\x1b[0;", while the plain reset "\x1b[0m" is still
            // allowed.
            EXPECT_EQ(out.find("\x1b[0;"), std::string::npos) << "a colour was sent";
        }
        t.Play(out);
        ExpectShows(t, s, 1, colour);
        // SampleScreen left the model's cursor at column 17 of row 25, and the terminal's cursor
        // must match it.
        EXPECT_EQ(t.col, 17);
        EXPECT_EQ(t.row, 25);
        EXPECT_TRUE(t.cursorVisible);
        EXPECT_EQ(t.unknownSequences, 0);
    }
}

TEST(TerminalRenderer, OnlyChangesAreSent) {
    ScreenModel s = SampleScreen();
    TerminalRenderer r(true);
    FakeTerminal t(100, 40);  // larger than the screen: drawn top left
    t.Play(r.Render(s, TerminalSize{100, 40}));
    EXPECT_EQ(r.Render(s, TerminalSize{100, 40}), "") << "nothing changed, nothing sent";
    s.SetCursor(40, 10);
    s.Write("Z");
    const std::string out = r.Render(s, TerminalSize{100, 40});
    EXPECT_LT(out.size(), 40u) << "one cell costs a cursor move and the glyph";
    EXPECT_EQ(out.find("\x1b[2J"), std::string::npos);
    t.Play(out);
    ExpectShows(t, s, 1, true);
    // Writing Z at column 40 moves the model's cursor to 41, and the frame leaves the terminal's
    // cursor there too.
    EXPECT_EQ(t.col, 41);
    EXPECT_EQ(t.row, 10);
    // A cursor move alone is a cursor move.
    s.SetCursor(1, 25);
    // Only the position changed, so the whole frame is one cursor move, given as row then column.
    EXPECT_EQ(r.Render(s, TerminalSize{100, 40}), "\x1b[25;1H");
}

TEST(TerminalRenderer, RandomChangesAlwaysEndInTheModel) {
    // The fixed seed makes every run perform the same edits, so a failure can be repeated.
    std::mt19937 rng(12345);
    ScreenModel s;
    TerminalRenderer r(true);
    FakeTerminal t(80, 25);
    for (int frame = 0; frame < 200; ++frame) {
        // Each frame makes up to 19 edits, each with a random attribute and position. A write is
        // up to 99 random bytes, including control codes and runs past the end of the row.
        const int changes = static_cast<int>(rng() % 20);
        for (int k = 0; k < changes; ++k) {
            s.SetAttribute(TextAttribute{static_cast<int>(rng() % 16), static_cast<int>(rng() % 8), rng() % 7 == 0});
            s.SetCursor(static_cast<int>(rng() % 80) + 1, static_cast<int>(rng() % 25) + 1);
            std::string text(rng() % 100, ' ');
            for (char& c : text) c = static_cast<char>(rng() % 256);
            switch (rng() % 10) {
                case 0: s.EndLine(); break;
                case 1: s.ClearToEndOfRow(); break;
                // Clearing only in frames whose number divides by 17 keeps most frames as partial
                // changes.
                case 2: if (frame % 17 == 0) s.Clear(); break;
                default: s.Write(text);
            }
        }
        t.Play(r.Render(s, TerminalSize{80, 25}));
        ExpectShows(t, s, 1, true);
        // After each frame the terminal's cursor must match the model's, not only its cells.
        ASSERT_EQ(t.col, s.CursorColumn());
        ASSERT_EQ(t.row, s.CursorRow());
    }
}

TEST(TerminalRenderer, TwentyFourRowsShowRows2To25) {
    ScreenModel s = SampleScreen();
    TerminalRenderer r(true);
    FakeTerminal t(80, 24);
    t.Play(r.Render(s, TerminalSize{80, 24}));
    // On 24 rows the renderer leaves out model row 1, so terminal row r shows model row r+1.
    ExpectShows(t, s, 2, true);
    EXPECT_EQ(t.row, 24) << "model row 25 is the terminal's row 24";
    // A resize to 25 rows redraws the whole screen in place.
    FakeTerminal big(80, 25);
    // The new 25-row fake starts blank and the model has not changed, so this output must draw
    // every cell for ExpectShows to pass.
    big.Play(r.Render(s, TerminalSize{80, 25}));
    ExpectShows(big, s, 1, true);
}

TEST(TerminalRenderer, LastFrameOnTwentyFourRowsKeepsTheTopWhenTheCursorIsAbove25) {
    ScreenModel s;
    s.Write("Thank you");
    s.SetCursor(1, 8);
    TerminalRenderer r(true);
    FakeTerminal t(80, 24);
    t.Play(r.Render(s, TerminalSize{80, 24}));
    // The model's cursor is on row 8, so the last frame must go back to showing model rows 1..24
    // from the top, with the colour reset and the cursor shown.
    t.Play(r.RenderLast(s, TerminalSize{80, 24}));
    ExpectShows(t, s, 1, true);
    EXPECT_EQ(t.row, 8);
    EXPECT_EQ(t.currentSgr, "\x1b[0m");
    EXPECT_TRUE(t.cursorVisible);
}

// The message is word-wrapped to the terminal's width: every line fits,
// no word is broken where it fits on a line of its own, and the lines
// read together are the one sentence.
TEST(TerminalRenderer, TooSmallMessageFitsTheWidth) {
    struct Case {
        TerminalSize size;
        std::size_t lines;
    };
    // Each case pairs a size with the number of lines the wrapped message must take; at 200
    // columns the whole sentence fits on one line.
    const Case cases[] = {
        {{60, 20}, 2}, {{79, 30}, 2}, {{79, 23}, 2}, {{40, 10}, 3}, {{30, 24}, 4}, {{11, 8}, 11}, {{200, 10}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.size.columns) + " x " + std::to_string(c.size.rows));
        const std::string text = platform::TooSmallText(c.size);
        const std::string sentence = "This program needs a terminal of at least 80 x 24 characters; this one is " +
                                     std::to_string(c.size.columns) + " x " + std::to_string(c.size.rows) +
                                     ". Please make it larger.";
        std::vector<std::string> lines;
        // Splits on '\n', and the last piece runs to the end of the text, so a trailing newline
        // would give an empty line and fail the checks below.
        for (std::size_t at = 0;;) {
            const std::size_t end = text.find('\n', at);
            lines.push_back(text.substr(at, end - at));
            if (end == std::string::npos) break;
            at = end + 1;
        }
        EXPECT_EQ(lines.size(), c.lines) << text;
        std::string joined;
        for (const std::string& line : lines) {
            EXPECT_LE(line.size(), static_cast<std::size_t>(c.size.columns)) << line;
            EXPECT_FALSE(line.empty());
            EXPECT_NE(line.front(), ' ') << line;
            EXPECT_NE(line.back(), ' ') << line;
            // Joining with single spaces gives back the sentence only if each line break replaced
            // exactly one space.
            joined += (joined.empty() ? "" : " ") + line;
        }
        EXPECT_EQ(joined, sentence);
    }
    // Narrower than a word: the word is cut, and every line still fits.
    const std::string narrow = platform::TooSmallText(TerminalSize{4, 3});
    for (std::size_t at = 0; at < narrow.size();) {
        // find returns npos after the last line; min turns that into the text's end, so the last
        // line is measured too.
        const std::size_t end = std::min(narrow.find('\n', at), narrow.size());
        EXPECT_LE(end - at, 4u) << narrow;
        at = end + 1;
    }
}

TEST(TerminalRenderer, TooSmallSaysHowLargeItMustBe) {
    TerminalRenderer r(true);
    // Both sizes must be reached: one column or one row short is enough to refuse.
    EXPECT_FALSE(platform::LargeEnough(TerminalSize{79, 25}));
    EXPECT_FALSE(platform::LargeEnough(TerminalSize{80, 23}));
    EXPECT_TRUE(platform::LargeEnough(TerminalSize{80, 24}));
    const std::string out = r.RenderTooSmall(TerminalSize{60, 20});
    EXPECT_NE(out.find("at least 80 x 24"), std::string::npos) << out;
    EXPECT_NE(out.find("60 x 20"), std::string::npos) << out;
    // A second call with the same size sends nothing.
    EXPECT_EQ(r.RenderTooSmall(TerminalSize{60, 20}), "") << "said once per size";
    // Large enough again: the screen is drawn in full.
    ScreenModel s = SampleScreen();
    FakeTerminal t(80, 25);
    // The message is played onto an 80 x 25 fake, and the first 60 columns of each row are read
    // back with trailing blanks trimmed.
    t.Play(out);  // the message is on the terminal, each line on a row of its own
    const auto rowText = [&](int row) {
        std::string text;
        for (int c = 0; c < 60; ++c) text += t.text[row][c];
        return text.substr(0, text.find_last_not_of(' ') + 1);
    };
    EXPECT_EQ(rowText(0), "This program needs a terminal of at least 80 x 24");
    EXPECT_EQ(rowText(1), "characters; this one is 60 x 20. Please make it larger.");
    EXPECT_EQ(rowText(2), "");
    // After the message, a render on a large-enough terminal must draw everything over it, since
    // ExpectShows checks every cell.
    t.Play(r.Render(s, TerminalSize{80, 25}));
    ExpectShows(t, s, 1, true);
}

}  // namespace

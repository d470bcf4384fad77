// Text with colours on a Windows console: the colour and erase sequences the
// programs write to a terminal are carried out by the console's own calls,
// so that no escape character ever lands on the screen as text.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>
#include <vector>

#include "platform/colours.h"
#include "platform/stream_console.h"
#include "platform/whole_io.h"
#include "tests/platform/windows/own_console.h"

namespace {

using platformtest::OwnConsole;

class ConsoleText : public OwnConsole {
protected:
    WORD CurrentAttributes() const {
        CONSOLE_SCREEN_BUFFER_INFO info{};
        EXPECT_TRUE(::GetConsoleScreenBufferInfo(screen_, &info));
        return info.wAttributes;
    }
    COORD Cursor() const {
        CONSOLE_SCREEN_BUFFER_INFO info{};
        EXPECT_TRUE(::GetConsoleScreenBufferInfo(screen_, &info));
        return info.dwCursorPosition;
    }
};

// The listing's colours: each attribute as the console's, the DOS default as
// the console's own colours, and the own colours back at the end.
TEST_F(ConsoleText, AStreamsColoursAreTheConsolesAttributes) {
    ::SetConsoleTextAttribute(screen_, 0x1F);
    {
        platform::StreamConsole out(platform::kStandardOutput);
        out.SetColour(platform::TextAttribute{14, 1, false});
        out.Write("Y");
        out.SetColour(platform::TextAttribute{12, 0, true});
        out.Write("R");
        out.SetColour(platform::TextAttribute{});
        out.Write("d");
        out.SetColour(platform::TextAttribute{2, 4, false});
        out.Write("g");
        out.Finish();
    }
    const std::vector<CHAR_INFO> cells = ReadCells(screen_, 0, 0, 6);
    const std::wstring text = {L'Y', L'R', L'd', L'g', L' ', L' '};
    const WORD attributes[] = {0x1E, 0x8C, 0x1F, 0x42};
    for (std::size_t i = 0; i < cells.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(cells[i].Char.UnicodeChar, text[i]) << "an escape sequence shows as text";
        if (i < 4) {
            EXPECT_EQ(cells[i].Attributes & 0xFF, attributes[i]);
        }
    }
    EXPECT_EQ(CurrentAttributes() & 0xFF, 0x1F) << "the console's own colours are not back";
}

// The page pause takes its prompt away: back to column 1, the row erased.
TEST_F(ConsoleText, EraseToTheEndOfTheRow) {
    EXPECT_FALSE(platform::WriteAll(platform::kStandardOutput, "first\r\nPress any key\r\x1b[K"));
    EXPECT_EQ(ReadText(screen_, 0, 0, 5), L"first");
    EXPECT_EQ(ReadText(screen_, 1, 0, 13), std::wstring(13, L' '));
    EXPECT_EQ(Cursor().X, 0);
    EXPECT_EQ(Cursor().Y, 1);
}

// A sequence cut between two writes (a full buffer) is carried out whole;
// one the console does not know is dropped, never shown.
TEST_F(ConsoleText, ASequenceCutInTwoAndAnUnknownOne) {
    ::SetConsoleTextAttribute(screen_, 0x07);
    EXPECT_FALSE(platform::WriteAll(platform::kStandardOutput, "a\x1b[0;9"));
    EXPECT_FALSE(platform::WriteAll(platform::kStandardOutput, "1;42mb\x1b[0m\x1b[?25lc\x1b"));
    EXPECT_FALSE(platform::WriteAll(platform::kStandardOutput, "[2Jd"));
    EXPECT_EQ(ReadText(screen_, 0, 0, 5), L"abcd ");
    const std::vector<CHAR_INFO> cells = ReadCells(screen_, 0, 0, 4);
    EXPECT_EQ(cells[0].Attributes & 0xFF, 0x07);
    EXPECT_EQ(cells[1].Attributes & 0xFF, 0x2C);  // bright red on green
    EXPECT_EQ(cells[2].Attributes & 0xFF, 0x07);
    EXPECT_EQ(cells[3].Attributes & 0xFF, 0x07);
}

}  // namespace

// Text lines by DOS's rules, from memory (TextLines) and from a file
// (DosFile): both give the same lines and stop at the same place.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/dos_file.h"
#include "platform/text_lines.h"
#include "tests/support/test_support.h"

namespace {

// Runs each case through TextLines over the text in memory and through DosFile over the same text
// written to a scratch file. Both read until AtTextEnd and are expected to give the listed lines.
// The cases fix how CR, LF and their pairs end lines, how Ctrl-Z and an over-long line end the
// text, and that other control bytes stay in the line.
struct LinesCase {
    const char* what;
    std::string text;
    // Passed to ReadLine; it is kNoLineLimit wherever the case does not test the limit.
    std::size_t maxLength;
    std::vector<std::string> lines;  // every line up to AtTextEnd
};

// In "a line too long ends the text", a 6-character line read with a limit of 3 gives "abc", and
// AtTextEnd is then true, so "xy" is never read.
const LinesCase kCases[] = {
    {"CR LF, CR and LF end lines", "a\r\nb\rc\nd", platform::TextLines::kNoLineLimit, {"a", "b", "c", "d"}},
    {"LF CR is two line ends", "a\n\rb", platform::TextLines::kNoLineLimit, {"a", "", "b"}},
    {"CR CR LF", "a\r\r\nb", platform::TextLines::kNoLineLimit, {"a", "", "b"}},
    {"a final line end adds no line", "a\r\n", platform::TextLines::kNoLineLimit, {"a"}},
    {"Ctrl-Z ends the text mid-line", "ab\x1a" "cd\r\nef", platform::TextLines::kNoLineLimit, {"ab"}},
    {"Ctrl-Z at a line's start", "ab\r\n\x1a\r\ncd", platform::TextLines::kNoLineLimit, {"ab"}},
    {"empty text", "", platform::TextLines::kNoLineLimit, {}},
    {"blank lines", "\r\n\r\n1", platform::TextLines::kNoLineLimit, {"", "", "1"}},
    {"a line too long ends the text", "abcdef\r\nxy", 3, {"abc"}},
    {"a line of the limit is whole", "abc\r\nxy", 3, {"abc", "xy"}},
    {"NUL and other controls are characters", std::string("a\0b\tc\x1b", 6), platform::TextLines::kNoLineLimit,
     {std::string("a\0b\tc\x1b", 6)}},
};

TEST(TextLines, LinesFromMemoryAndFromAFileAreTheSame) {
    testsupport::ScratchDir dir;
    for (const LinesCase& c : kCases) {
        SCOPED_TRACE(c.what);
        std::vector<std::string> fromMemory;
        platform::TextLines lines(c.text);
        while (!lines.AtTextEnd() && fromMemory.size() < 100) fromMemory.emplace_back(lines.ReadLine(c.maxLength));
        EXPECT_EQ(fromMemory, c.lines);

        testsupport::WriteFile(dir / "TEXT.TXT", c.text);
        platform::DosFile file;
        // The file reader must open the same text with result 0 before its lines are compared.
        ASSERT_EQ(file.OpenHost((dir / "TEXT.TXT").string()), 0);
        std::vector<std::string> fromFile;
        while (!file.AtTextEnd() && fromFile.size() < 100) fromFile.push_back(file.ReadLine(c.maxLength));
        EXPECT_EQ(fromFile, c.lines);
    }
}

}  // namespace

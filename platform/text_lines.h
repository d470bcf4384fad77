// Text as DOS reads it: a line ends at CR LF, at CR alone or at LF alone; a
// Ctrl-Z byte or the physical end ends the text. TextLines reads the lines
// of a text held in memory; DosFile reads those of a file by the same rules.
#pragma once

#include <cstddef>
#include <string_view>

namespace platform {

// The byte that ends a text file (Ctrl-Z).
inline constexpr char kTextEndByte = 26;

// Whether `c` ends the characters of a line: a line end, or the text's end.
inline constexpr bool EndsLineCharacters(char c) { return c == '\r' || c == '\n' || c == kTextEndByte; }

class TextLines {
public:
    static constexpr std::size_t kNoLineLimit = static_cast<std::size_t>(-1);

    explicit TextLines(std::string_view text) : text_(text) {}

    // True when the next byte is a Ctrl-Z or there is none, or after a line
    // that was too long.
    bool AtTextEnd() const;
    // The characters up to the next line end (or up to the end of the
    // text); the line end is taken too. A line longer than `maxLength` is
    // not read on: its first `maxLength` characters are given, and the text
    // is at its end from then on.
    std::string_view ReadLine(std::size_t maxLength = kNoLineLimit);

private:
    std::string_view text_;
    std::size_t position_ = 0;
    bool lineTooLong_ = false;
};

}  // namespace platform

// The text of the configuration file: four numbers, one a line, read as a
// text file's numbers are read and written with CR LF between them.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "importer/pelk_state.h"

namespace pelk {

// The 21 bytes of the default configuration file.
inline constexpr std::string_view kDefaultConfigFile = "2\r\n19200\r\n901120\r\n120";

// Fills fileTypeName and romSize from typeCode.
void DeriveTypeFields(Settings& s);

// ---- Reading numbers as the configuration file holds them -----------------
// The reader works on the lines of a text file (a line ends at CR LF, at CR
// or at LF; a Ctrl-Z or the physical end ends the text): blanks, control
// codes and empty lines ahead of a value are skipped, the value's text is at
// most 32 bytes up to the next byte of code 32 or less, an empty text (the
// end of the text reached) reads as 0, and the rest of the value's line is
// skipped. What one value takes (the lines ahead of it, with their ends, and
// its own line) is at most kLongestValueText characters: anything longer
// cannot be a valid value, and the reader stops there, so that a file that
// never ends (a device, a huge file of zeros) is not read on.
inline constexpr std::size_t kLongestValueText = 255;

// The most bytes of a configuration file that reading its four values can
// look at: for each value kLongestValueText characters, any of which may be
// a line end of two bytes, its own line's end and the byte behind it. The
// rest of a longer file cannot change what it reads as.
inline constexpr std::size_t kConfigBytesNeeded = 4 * (2 * kLongestValueText + 4);

class NumberReader {
public:
    // The next line of the text without its end, at most `maxLength`
    // characters, or more when it goes on beyond them (then it is not read
    // on); nothing at the end of the text.
    using NextLine = std::function<std::optional<std::string>(std::size_t maxLength)>;
    explicit NumberReader(NextLine nextLine);
    // The next value; nothing when its text is not a number (an optional
    // sign, then decimal digits or "$" and hexadecimal digits, within the
    // 32-bit signed range) or when it was too long (TooLong then holds).
    std::optional<std::int32_t> Next();
    // A value took more than kLongestValueText characters; nothing more is
    // read.
    bool TooLong() const { return tooLong_; }

private:
    NextLine nextLine_;
    bool atEnd_ = false;
    bool tooLong_ = false;
};

// The value of one number's text as the reader takes it; nothing when it is
// not a number. The empty text is 0.
std::optional<std::int32_t> ParseNumberText(std::string_view text);

// What the bytes of a configuration file amount to.
enum class ConfigVerdict {
    Valid,       // the four values are in range; `settings` holds them
    Invalid,     // a value is out of range, missing or too long
    NotANumber,  // a value's text is not a number (error 106)
};
struct ConfigReading {
    ConfigVerdict verdict = ConfigVerdict::Invalid;
    Settings settings;  // meaningful when Valid
};
// Checks the values in file order and stops at the first bad one; the rest
// of the data is not read.
ConfigReading ReadConfig(NumberReader& reader);

// What the configuration file whose bytes are `text` reads as (its first
// kConfigBytesNeeded bytes are enough), by the reading rules above.
ConfigReading ReadConfigText(std::string_view text);

// The bytes SaveSettings writes for `s`.
std::string ConfigFileText(const Settings& s);

}  // namespace pelk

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
// The reader works on the bytes of a text file: blanks and control codes
// ahead of a value are skipped, a Ctrl-Z (26) ends the data like its
// physical end, the value's text is at most 32 bytes up to the next byte of
// code 32 or less, an empty text reads as 0, and after the value the rest of
// its line is skipped up to and including a CR (and an LF right behind it).
class NumberReader {
public:
    explicit NumberReader(std::string_view data);
    // Reads the bytes in pieces as they are needed: `more` appends the next
    // piece to its argument and returns false at the end of the data.
    using MoreBytes = std::function<bool(std::string&)>;
    explicit NumberReader(MoreBytes more);
    // The next value; nothing when its text is not a number (an optional
    // sign, then decimal digits or "$" and hexadecimal digits, within the
    // 32-bit signed range).
    std::optional<std::int32_t> Next();

private:
    int Peek();  // the next byte, or -1 at the end of the data

    std::string buffer_;
    std::size_t pos_ = 0;
    MoreBytes more_;
    bool atEnd_ = false;
};

// The value of one number's text as the reader takes it; nothing when it is
// not a number. The empty text is 0.
std::optional<std::int32_t> ParseNumberText(std::string_view text);

// What the bytes of a configuration file amount to.
enum class ConfigVerdict {
    Valid,       // the four values are in range; `settings` holds them
    Invalid,     // a value is out of range or missing
    NotANumber,  // a value's text is not a number (error 106)
};
struct ConfigReading {
    ConfigVerdict verdict = ConfigVerdict::Invalid;
    Settings settings;  // meaningful when Valid
};
// Checks the values in file order and stops at the first bad one; the rest
// of the data is not read.
ConfigReading ReadConfig(NumberReader& reader);
ConfigReading ReadConfigData(std::string_view data);

// The bytes SaveSettings writes for `s`.
std::string ConfigFileText(const Settings& s);

}  // namespace pelk

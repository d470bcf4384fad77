// PELK's settings, their configuration file ".\PELK.CFG", and the state that
// the screens of the program share.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

// The program-wide settings: filled by LoadSettings, changed only by the
// configuration menu, saved by SaveSettings, read by the transfer.
struct Settings {
    std::int16_t comPort = 2;          // 1 is COM1, 2 is COM2; never 0
    std::int32_t baudRate = 19200;     // 300, 1200, 2400, 4800, 9600, 19200 or 38400
    std::int32_t imageSize = 901120;   // bytes of an ADF image, 1 to 999,999,999
    std::int16_t typeCode = 120;       // 113, 120, 913 or 920
    std::string fileTypeName = "ADF";  // "ADF" or "ROM", from typeCode's hundreds
    std::int32_t romSize = 524288;     // 262144 or 524288, from typeCode's last two digits
    friend bool operator==(const Settings&, const Settings&) = default;
};

extern Settings settings;
// A short status shared by the screens: "OK", "Just_Saved", "Overwrite_Error",
// "Run_Time_Error".
extern std::string actionStatus;
// The output image file's name as typed, at most 12 characters.
extern std::string outputFileName;

// The configuration file as the program always names it.
inline constexpr std::string_view kConfigFileName = ".\\PELK.CFG";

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

// ---- Operations --------------------------------------------------------------

// Reads ".\PELK.CFG" into `settings` at start-up, with the loading screens;
// a missing or invalid file is replaced by the default file, whose screen
// waits for a key. Ends the program through the fatal-error stop when a
// value is not a number (106) or a file operation fails.
void LoadSettings();

// Writes `settings` to ".\PELK.CFG", replacing it. Fatal-error stop on failure.
void SaveSettings();

// Creates ".\PELK.CFG" with the default values. Fatal-error stop on failure.
void WriteDefaultFile();

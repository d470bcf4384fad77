/*
 * Reads and writes the configuration file's four numbers. ReadConfigText feeds the text's lines to
 * a NumberReader. Its Next skips blank lines, cuts out one value's text and hands it to
 * ParseNumberText. ReadConfig takes four values in file order (port, speed, ADF size, type code),
 * checks each, fills Settings and lets DeriveTypeFields fill in the rest from the type code.
 * ConfigFileText writes the same four numbers joined by CR LF, with no line end after the last.
 */
#include "importer/config_text.h"


#include "importer/line_speeds.h"
#include "platform/screen_model.h"
#include "platform/text_lines.h"

namespace pelk {

// Hundreds and last two digits act apart: 913 gives "ROM" and 262144, 120 gives "ADF" and 524288,
// and any last two digits but 13 give 524288.
void DeriveTypeFields(Settings& s) {
    s.fileTypeName = s.typeCode / 100 == 9 ? "ROM" : "ADF";
    s.romSize = s.typeCode % 100 == 13 ? 262144 : 524288;
}

// ---- Reading numbers ------------------------------------------------------------

namespace {

constexpr std::size_t kLongestNumberText = 32;

int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

}  // namespace

// The sign comes before "$", so "-$10" is -16. A sign or "$" with no digits after it is not a
// number, unlike the empty text.
std::optional<std::int32_t> ParseNumberText(std::string_view text) {
    if (text.empty()) return 0;
    bool negative = false;
    if (text.front() == '+' || text.front() == '-') {
        negative = text.front() == '-';
        text.remove_prefix(1);
    }
    int base = 10;
    if (!text.empty() && text.front() == '$') {
        base = 16;
        text.remove_prefix(1);
    }
    if (text.empty()) return std::nullopt;
    // The magnitude may reach 2^31 for a negative value.
    constexpr std::int64_t kLimit = std::int64_t{1} << 31;
    std::int64_t magnitude = 0;
    for (const char c : text) {
        const int digit = base == 16 ? HexDigit(c) : (c >= '0' && c <= '9' ? c - '0' : -1);
        if (digit < 0) return std::nullopt;
        magnitude = magnitude * base + digit;
        if (magnitude > kLimit) return std::nullopt;
    }
    const std::int64_t value = negative ? -magnitude : magnitude;
    if (value > INT32_MAX) return std::nullopt;
    return static_cast<std::int32_t>(value);
}

NumberReader::NumberReader(NextLine nextLine) : nextLine_(std::move(nextLine)) {}

// The budget of 255 covers the whole value. Each blank line costs its length plus one, so after
// 255 empty lines the next one sets tooLong_, which stays set for later calls.
std::optional<std::int32_t> NumberReader::Next() {
    if (tooLong_) return std::nullopt;
    std::size_t budget = kLongestValueText;
    while (!atEnd_) {
        const std::optional<std::string> line = nextLine_(budget);
        if (!line) {
            atEnd_ = true;
            break;
        }
        // NextLine hands back budget+1 characters for a line that goes on, so this catches it.
        if (line->size() > budget) {
            tooLong_ = true;
            return std::nullopt;
        }
        // Blanks and control codes ahead of the value.
        std::size_t start = 0;
        while (start < line->size() && static_cast<unsigned char>((*line)[start]) <= 32) ++start;
        if (start == line->size()) {
            // A line of nothing but blanks: the value is on a later line. Its
            // end counts as one character, so that endless empty lines end
            // the reading as well.
            if (line->size() >= budget) {
                tooLong_ = true;
                return std::nullopt;
            }
            budget -= line->size() + 1;
            continue;
        }
        // The value's text: up to the next byte of code 32 or less, at most
        // 32; the rest of the line goes with it.
        std::size_t end = start;
        // A run of digits longer than 32 is cut at 32, and the cut text is parsed as it stands.
        while (end < line->size() && end - start < kLongestNumberText &&
               static_cast<unsigned char>((*line)[end]) > 32)
            ++end;
        return ParseNumberText(std::string_view(*line).substr(start, end - start));
    }
    // At the end of the text the value reads as 0, and so does every later call.
    return ParseNumberText({});
}

ConfigReading ReadConfig(NumberReader& reader) {
    ConfigReading reading;
    Settings& s = reading.settings;
    const auto fail = [&](ConfigVerdict verdict) {
        reading.verdict = verdict;
        return reading;
    };

    const auto port = reader.Next();
    // TooLong tells a value that was too long (Invalid) from one whose text is not a number.
    if (!port) return fail(reader.TooLong() ? ConfigVerdict::Invalid : ConfigVerdict::NotANumber);
    // Only the low 16 bits count: 65538 becomes 2, and 65536 becomes 0 and is rejected.
    s.comPort = static_cast<std::int16_t>(static_cast<std::uint16_t>(static_cast<std::uint32_t>(*port) & 0xFFFF));
    if (s.comPort == 0) return fail(ConfigVerdict::Invalid);

    const auto speed = reader.Next();
    if (!speed) return fail(reader.TooLong() ? ConfigVerdict::Invalid : ConfigVerdict::NotANumber);
    if (!IsLineSpeed(*speed)) return fail(ConfigVerdict::Invalid);
    s.baudRate = *speed;

    const auto size = reader.Next();
    if (!size) return fail(reader.TooLong() ? ConfigVerdict::Invalid : ConfigVerdict::NotANumber);
    if (*size < 1 || *size > 999999999) return fail(ConfigVerdict::Invalid);
    s.imageSize = *size;

    const auto type = reader.Next();
    if (!type) return fail(reader.TooLong() ? ConfigVerdict::Invalid : ConfigVerdict::NotANumber);
    if (*type != 113 && *type != 120 && *type != 913 && *type != 920) return fail(ConfigVerdict::Invalid);
    s.typeCode = static_cast<std::int16_t>(*type);
    DeriveTypeFields(s);
    reading.verdict = ConfigVerdict::Valid;
    return reading;
}

ConfigReading ReadConfigText(std::string_view text) {
    platform::TextLines lines(text);
    // The lambda holds `lines` by reference; both live until ReadConfig returns.
    NumberReader reader([&lines](std::size_t maxLength) -> std::optional<std::string> {
        if (lines.AtTextEnd()) return std::nullopt;
        // One character more than asked for tells a line that goes on.
        return std::string(lines.ReadLine(maxLength + 1));
    });
    return ReadConfig(reader);
}

std::string ConfigFileText(const Settings& s) {
    return platform::NumberText(static_cast<std::int32_t>(s.comPort)) + "\r\n" + platform::NumberText(s.baudRate) +
           "\r\n" + platform::NumberText(s.imageSize) + "\r\n" + platform::NumberText(s.typeCode);
}

}  // namespace pelk

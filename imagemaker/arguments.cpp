#include "imagemaker/arguments.h"

#include <limits>

#include "platform/ascii_case.h"

namespace imagemaker {

namespace {

bool IsWhiteSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// The multiplier a unit names, in any letter case: K, M, G and KiB, MiB,
// GiB count powers of 1024, KB, MB, GB powers of 1000. 0 for anything
// else, including an empty text.
std::int64_t UnitMultiplier(std::string_view unit) {
    if (unit.empty()) return 0;
    int power = 0;
    switch (platform::LowerAscii(unit[0])) {
        case 'k': power = 1; break;
        case 'm': power = 2; break;
        case 'g': power = 3; break;
        default: return 0;
    }
    const std::string_view rest = unit.substr(1);
    std::int64_t base = 0;
    if (rest.empty() || platform::SameIgnoringCase(rest, "ib")) {
        base = 1024;
    } else if (platform::SameIgnoringCase(rest, "b")) {
        base = 1000;
    } else {
        return 0;
    }
    std::int64_t multiplier = 1;
    for (int i = 0; i < power; ++i) multiplier *= base;
    return multiplier;
}

// The bytes that the decimal fraction `digits` (the digits after the point)
// of a unit of `multiplier` bytes makes, rounded up to a whole byte. Exact
// for any number of digits: the digits are multiplied from the last one
// up, as on paper, and only the carry into the whole bytes is kept.
std::int64_t FractionBytes(std::string_view digits, std::int64_t multiplier) {
    std::int64_t carry = 0;
    bool partOfAByte = false;
    for (std::size_t i = digits.size(); i-- > 0;) {
        const std::int64_t product = (digits[i] - '0') * multiplier + carry;
        if (product % 10 != 0) partOfAByte = true;
        carry = product / 10;
    }
    return carry + (partOfAByte ? 1 : 0);
}

}  // namespace

bool IsKeyword(std::string_view argument, std::string_view keyword) {
    return platform::SameIgnoringCase(argument, keyword);
}

std::int32_t ConvertSizeText(std::string_view text) {
    std::size_t i = 0;
    while (i < text.size() && IsWhiteSpace(text[i])) ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
        negative = text[i] == '-';
        ++i;
    }
    // The magnitude is kept just past the 32-bit range so that long digit
    // runs cannot overflow it; the limit is applied at the end.
    constexpr std::int64_t kCap = std::int64_t{1} << 32;
    std::int64_t magnitude = 0;
    const std::size_t wholeStart = i;
    for (; i < text.size() && IsDigit(text[i]); ++i) {
        magnitude = magnitude * 10 + (text[i] - '0');
        if (magnitude > kCap) magnitude = kCap;
    }
    const std::size_t wholeEnd = i;
    // A unit that ends the text, after the digits and an optional decimal
    // fraction, counts the number in that unit ("1.5G"). Without one, only
    // the digits before the first other character count ("12abc" is 12).
    std::string_view fraction;
    std::size_t unitStart = wholeEnd;
    if (unitStart < text.size() && text[unitStart] == '.') {
        std::size_t end = unitStart + 1;
        while (end < text.size() && IsDigit(text[end])) ++end;
        fraction = text.substr(unitStart + 1, end - unitStart - 1);
        unitStart = end;
    }
    if (wholeEnd > wholeStart || !fraction.empty()) {
        if (const std::int64_t multiplier = UnitMultiplier(text.substr(unitStart)); multiplier != 0) {
            // The capped magnitude times 2^30, plus less than 2^30, still
            // fits in 64 bits.
            magnitude = magnitude * multiplier + FractionBytes(fraction, multiplier);
        }
    }
    const std::int64_t value = negative ? -magnitude : magnitude;
    if (value > std::numeric_limits<std::int32_t>::max()) return std::numeric_limits<std::int32_t>::max();
    if (value < std::numeric_limits<std::int32_t>::min()) return std::numeric_limits<std::int32_t>::min();
    return static_cast<std::int32_t>(value);
}

std::int32_t RoundUpImageSize(std::int32_t n) {
    // The sum in 64 bits, then brought back to 32 bits modulo 2^32, which is
    // what the 32-bit addition gives.
    const auto sum = static_cast<std::int32_t>(static_cast<std::uint32_t>(std::int64_t{n} + (kSizeUnit - 1)));
    // Division truncates toward zero; |sum / 16384| <= 131072, so the
    // product stays within 32 bits.
    return (sum / kSizeUnit) * kSizeUnit;
}

ImageRequest ReadArguments(std::span<const std::string_view> arguments) {
    ImageRequest request;
    if (arguments.empty()) return request;
    if (IsKeyword(arguments[0], "hf")) {
        request.fileName = kHardFileName;
        if (arguments.size() >= 2) request.size = RoundUpImageSize(ConvertSizeText(arguments[1]));
    } else if (IsKeyword(arguments[0], "df")) {
        request.fileName = kDiskFileName;
        request.size = kDiskFileSize;
    }
    return request;
}

}  // namespace imagemaker

#include "imagemaker/arguments.h"

#include <limits>

#include "platform/ascii_case.h"

namespace imagemaker {

namespace {

// K, M or G in either case: KiB, MiB or GiB. Any other character: 1.
std::int64_t UnitMultiplier(char c) {
    switch (platform::LowerAscii(c)) {
        case 'k': return std::int64_t{1} << 10;
        case 'm': return std::int64_t{1} << 20;
        case 'g': return std::int64_t{1} << 30;
        default: return 1;
    }
}

bool IsWhiteSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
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
    const std::size_t firstDigit = i;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
        magnitude = magnitude * 10 + (text[i] - '0');
        if (magnitude > kCap) magnitude = kCap;
    }
    // A unit letter that ends the text right after the digits multiplies
    // them; the capped magnitude times 2^30 still fits in 64 bits.
    if (i > firstDigit && i + 1 == text.size()) magnitude *= UnitMultiplier(text[i]);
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

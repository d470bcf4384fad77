// Grenlo's command line: the keyword, the size text and the rule that turns
// it into an image size.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

namespace imagemaker {

inline constexpr const char* kHardFileName = "hardfile";
inline constexpr const char* kDiskFileName = "diskfile";
inline constexpr std::int32_t kDiskFileSize = 901120;        // 1760 sectors of 512 bytes
inline constexpr std::int32_t kSizeUnit = 16384;
inline constexpr std::int32_t kLargestHardFileSize = 2147467264;  // largest multiple of 16384 below 2^31

// What one call asks for. No image chosen: `fileName` is null and `size` 0.
struct ImageRequest {
    const char* fileName = nullptr;
    std::int32_t size = 0;
};

// True when `argument` is `keyword` (written in lower case) with the letters
// a to z in any case.
bool IsKeyword(std::string_view argument, std::string_view keyword);

// The size text as a signed 32-bit decimal number: leading white space,
// one optional sign, digits up to the first other character; no digits
// give 0, values beyond the 32-bit range give the nearest limit. A unit
// that ends the text, right after the digits or after digits with a
// decimal fraction, counts the number in that unit, in any letter case:
// K, M, G and KiB, MiB, GiB are powers of 1024, KB, MB, GB powers of 1000
// ("10M" is 10485760, "1.5K" 1536, "200MB" 200000000); a fraction of a
// byte counts as a whole one. Anything else after the digits ("10MBx",
// "10T", "10M ") is no unit, and the digits before it alone count.
std::int32_t ConvertSizeText(std::string_view text);

// ((n + 16383) / 16384) * 16384 in signed 32-bit arithmetic: the addition
// wraps past 2^31 - 1 the way the 32-bit sum does, so every n above
// 2147467264 and every n of -32767 and below gives a negative size.
std::int32_t RoundUpImageSize(std::int32_t n);

// The arguments after the program name. Only the first two are looked at.
ImageRequest ReadArguments(std::span<const std::string_view> arguments);

}  // namespace imagemaker

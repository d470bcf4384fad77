// The size text and the rounding rule against an independent reading:
// strtoll (C locale: the same six white space characters, one sign, decimal
// digits), then a unit from a table that ends the text, after the digits
// or after digits with a decimal fraction, the fraction's bytes rounded up
// (exact in 128 bits for up to 18 digits; with more, the result may only
// be one byte more than the first 18 give), clamped to 32 bits, and the
// rounding's documented results.
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "imagemaker/arguments.h"

namespace {

struct Unit {
    std::string_view name;
    long long bytes;
};
constexpr Unit kUnits[] = {
    {"k", 1024},       {"kib", 1024},       {"kb", 1000},
    {"m", 1048576},    {"mib", 1048576},    {"mb", 1000000},
    {"g", 1073741824}, {"gib", 1073741824}, {"gb", 1000000000},
};

long long UnitBytes(std::string_view rest) {
    std::string lower(rest);
    for (char& c : lower) c = (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c;
    for (const Unit& u : kUnits) {
        if (lower == u.name) return u.bytes;
    }
    return 0;
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

long long Clamp32(long long v) { return v > INT32_MAX ? INT32_MAX : v < INT32_MIN ? INT32_MIN : v; }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    const std::int32_t n = imagemaker::ConvertSizeText(text);

    errno = 0;
    char* end = nullptr;
    const long long read = std::strtoll(text.c_str(), &end, 10);
    long long expected = read;
    long long slack = 0;  // how far above `expected` the result may be
    // Where the number begins: after the white space and the sign.
    std::size_t begin = text.find_first_not_of(" \t\n\v\f\r");
    if (begin == std::string::npos) begin = text.size();
    if (begin < text.size() && (text[begin] == '+' || text[begin] == '-')) ++begin;
    const bool negative = begin > 0 && text[begin - 1] == '-';
    std::size_t stop = static_cast<std::size_t>(end - text.c_str());
    if (stop < begin) stop = begin;  // no digits: strtoll reads nothing
    const bool wholeDigits = stop > begin;
    std::size_t unitAt = stop;
    std::string_view fraction;
    if (unitAt < text.size() && text[unitAt] == '.') {
        std::size_t f = unitAt + 1;
        while (f < text.size() && IsDigit(text[f])) ++f;
        fraction = std::string_view(text).substr(unitAt + 1, f - unitAt - 1);
        unitAt = f;
    }
    const long long unit = UnitBytes(std::string_view(text).substr(unitAt));
    if (unit != 0 && (wholeDigits || !fraction.empty())) {
        // The whole part brought within 2^32 first, which keeps every value
        // outside the 32-bit range outside it and cannot overflow.
        long long whole = 1LL << 32;
        if (errno != ERANGE && read >= -(1LL << 32) && read <= (1LL << 32)) whole = read < 0 ? -read : read;
        unsigned __int128 digits = 0, scale = 1;
        for (std::size_t i = 0; i < fraction.size() && i < 18; ++i) {
            digits = digits * 10 + static_cast<unsigned>(fraction[i] - '0');
            scale *= 10;
        }
        const unsigned __int128 product = digits * static_cast<unsigned>(unit);
        const auto partBytes = static_cast<long long>((product + scale - 1) / scale);
        expected = whole * unit + partBytes;
        if (fraction.size() > 18 && fraction.find_first_not_of('0', 18) != std::string_view::npos) slack = 1;
        if (negative) {
            expected = -expected - slack;
        }
    }
    const long long low = Clamp32(expected);
    const long long high = Clamp32(expected + slack);
    if (n < low || n > high) std::abort();

    const std::int32_t rounded = imagemaker::RoundUpImageSize(n);
    if (rounded % 16384 != 0) std::abort();
    if (n >= 1 && n <= imagemaker::kLargestHardFileSize) {
        if (rounded < n || rounded - n >= 16384) std::abort();
    } else if (n >= -32766 && n <= 0) {
        if (rounded != 0) std::abort();
    } else if (rounded >= 0) {
        std::abort();
    }
    return 0;
}

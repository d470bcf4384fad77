// The size text and the rounding rule against an independent reading:
// strtoll (C locale: the same six white space characters, one sign, decimal
// digits), a unit letter that ends the text, clamped to 32 bits, and the
// rounding's documented results.
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "imagemaker/arguments.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    const std::int32_t n = imagemaker::ConvertSizeText(text);

    errno = 0;
    char* end = nullptr;
    long long expected = std::strtoll(text.c_str(), &end, 10);
    // A K, M or G right after the digits that ends the text counts KiB, MiB
    // or GiB; the value is brought within 2^32 first, which keeps every
    // value outside the 32-bit range outside it and cannot overflow.
    const std::size_t stop = static_cast<std::size_t>(end - text.c_str());
    const bool digitsRead = stop > 0 && text[stop - 1] >= '0' && text[stop - 1] <= '9';
    if (digitsRead && stop + 1 == text.size()) {
        if (expected > (1LL << 32)) expected = 1LL << 32;
        if (expected < -(1LL << 32)) expected = -(1LL << 32);
        switch (text[stop]) {
            case 'k': case 'K': expected *= 1LL << 10; break;
            case 'm': case 'M': expected *= 1LL << 20; break;
            case 'g': case 'G': expected *= 1LL << 30; break;
            default: break;
        }
    }
    if (expected > INT32_MAX) expected = INT32_MAX;
    if (expected < INT32_MIN) expected = INT32_MIN;
    if (n != expected) std::abort();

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

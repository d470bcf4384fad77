// The size text and the rounding rule against an independent reading:
// strtoll (C locale: the same six white space characters, one sign, decimal
// digits) clamped to 32 bits, and the rounding's documented results.
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "imagemaker/arguments.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    const std::int32_t n = imagemaker::ConvertSizeText(text);

    errno = 0;
    long long expected = std::strtoll(text.c_str(), nullptr, 10);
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

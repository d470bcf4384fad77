/*
 * Groups a number's decimal digits by threes with commas.
 */
#include "platform/thousands.h"

namespace platform {

std::string GroupThousands(std::uint64_t number) {
    const std::string digits = std::to_string(number);
    std::string result;
    result.reserve(digits.size() + digits.size() / 3);
    for (std::size_t i = 0; i < digits.size(); ++i) {
        // 1234567 has 7 digits: commas go before index 1 (6 digits after) and index 4 (3 after).
        if (i > 0 && (digits.size() - i) % 3 == 0) result += ',';
        result += digits[i];
    }
    return result;
}

}  // namespace platform

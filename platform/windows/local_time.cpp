/*
 * Splits a time into local calendar fields with localtime_s, with a four-digit year and months
 * counted from 1.
 */
#include "platform/local_time.h"

namespace platform {

std::optional<LocalTime> LocalTimeOf(std::time_t time) {
    std::tm local{};
    if (::localtime_s(&local, &time) != 0) return std::nullopt;
    return LocalTime{local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec};
}

}  // namespace platform

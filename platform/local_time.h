#pragma once

// The host's clock as the user's local time.

#include <ctime>
#include <optional>

namespace platform {

struct LocalTime {
    int year = 0;    // e.g. 1994
    int month = 0;   // 1-12
    int day = 0;     // 1-31
    int hour = 0;    // 0-23
    int minute = 0;  // 0-59
    int second = 0;  // 0-60
};

// `time` in the host's local time zone, or nothing when it cannot be told.
std::optional<LocalTime> LocalTimeOf(std::time_t time);

}  // namespace platform

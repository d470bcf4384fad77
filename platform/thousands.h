// Numbers as DOS shows byte counts: digits in groups of three.
#pragma once

#include <cstdint>
#include <string>

namespace platform {

// 1234567 -> "1,234,567".
std::string GroupThousands(std::uint64_t number);

}  // namespace platform

/*
 * Calls ReadSome until count bytes have arrived, a read returns 0 at the end, or one fails, which
 * discards the count read so far.
 */
#include "platform/whole_io.h"

namespace platform {

std::ptrdiff_t ReadAll(HostHandle fd, void* data, std::size_t count) {
    auto* bytes = static_cast<char*>(data);
    std::size_t got = 0;
    while (got < count) {
        const std::ptrdiff_t n = ReadSome(fd, bytes + got, count - got);
        if (n < 0) return -1;
        if (n == 0) break;
        got += static_cast<std::size_t>(n);
    }
    return static_cast<std::ptrdiff_t>(got);
}

}  // namespace platform

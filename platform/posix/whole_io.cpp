/*
 * Whole writes and single reads on a host handle that are retried when a signal interrupts them,
 * with noted signals acted on before each system call.
 */
#include "platform/whole_io.h"

#include <cerrno>
#include <unistd.h>

#include "platform/signals.h"

namespace platform {

HostError WriteAll(HostHandle fd, std::string_view data) {
    while (!data.empty()) {
        ActOnSignals();
        const ssize_t n = ::write(fd, data.data(), data.size());
        if (n < 0) {
            if (errno == EINTR) continue;
            return HostErrorOf(errno);
        }
        // A write that takes nothing would leave the data unchanged and loop forever, so it is
        // reported as a full device.
        if (n == 0) return HostErrorOf(ENOSPC);
        data.remove_prefix(static_cast<std::size_t>(n));
    }
    return {};
}

std::ptrdiff_t ReadSome(HostHandle fd, void* data, std::size_t count) {
    for (;;) {
        ActOnSignals();
        const ssize_t n = ::read(fd, data, count);
        if (n >= 0 || errno != EINTR) return n;
    }
}

}  // namespace platform

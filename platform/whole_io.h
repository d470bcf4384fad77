// Reading and writing an open handle whole: the one place where a read
// or write that a signal interrupted (EINTR) is retried and a short write is
// carried on. Every read and write first acts on noted signals (signals.h),
// so that a long read or write loop (an endless file, a slow output) is
// ended promptly by Ctrl-C, SIGTERM or SIGHUP.
#pragma once

#include <cstddef>
#include <string_view>

#include "platform/dos_error.h"
#include "platform/host_handle.h"

namespace platform {

// Writes all of `data` to `fd`, retrying after interruptions and short
// writes: no error, or why it failed; a write that takes nothing counts as
// a failure for want of space (ENOSPC, DOS 101).
HostError WriteAll(HostHandle fd, std::string_view data);

// One read of up to `count` bytes, retried when a signal interrupts it
// before anything was read: the bytes read, 0 at the end, -1 on an error
// (errno tells which).
std::ptrdiff_t ReadSome(HostHandle fd, void* data, std::size_t count);

// Reads until `count` bytes have arrived or the end of the file: the bytes
// read (fewer than `count` only at the end), or -1 on an error (errno tells
// which; the bytes read before it are lost to the caller).
std::ptrdiff_t ReadAll(HostHandle fd, void* data, std::size_t count);

}  // namespace platform

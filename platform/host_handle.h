#pragma once

// How the portable code names an open file, terminal, pipe or serial line of
// the host. It is a small number that the backend gives out: on POSIX hosts
// the file descriptor itself; a backend whose host uses other handles keeps a
// table of them and gives out its indexes. Standard input, output and error
// are 0, 1 and 2 on every host.

namespace platform {

using HostHandle = int;

inline constexpr HostHandle kNoHandle = -1;
inline constexpr HostHandle kStandardInput = 0;
inline constexpr HostHandle kStandardOutput = 1;
inline constexpr HostHandle kStandardError = 2;

// Closes an open handle; kNoHandle is ignored. False when the close failed
// (errno tells why): data written before may not have reached the file.
bool CloseHandle(HostHandle handle);

// Whether the handle is a terminal (a console on hosts that call it so).
bool IsTerminal(HostHandle handle);

}  // namespace platform

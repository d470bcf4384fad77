#pragma once

// Facts about host files, folders and volumes that the programs ask for
// beside opening and listing (dos_file.h, dos_folder.h).

#include <cstdint>
#include <ctime>
#include <optional>
#include <string>

namespace platform {

// The current folder by its full name; empty when the host cannot tell.
std::string CurrentFolder();

// When the entry at `hostPath` was last changed (links followed), or nothing
// when it cannot be looked at.
std::optional<std::time_t> ModifiedTimeOf(const std::string& hostPath);

// A number that tells the volume holding `hostPath` from the others (0 when
// it cannot be looked at).
std::uint64_t VolumeIdOf(const std::string& hostPath);

// The bytes that an ordinary user may still write on the volume holding
// `hostPath`, or nothing when the host cannot tell.
std::optional<std::uint64_t> FreeBytesOf(const std::string& hostPath);

// The size in bytes of the file at `hostPath` (links followed), or nothing
// when it cannot be looked at.
std::optional<std::uint64_t> FileSizeOf(const std::string& hostPath);

// The largest file this process may write, or nothing when there is no limit.
std::optional<std::uint64_t> FileSizeLimit();

}  // namespace platform

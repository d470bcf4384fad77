// How host paths are written on this host: which characters separate
// folders, where the root of a path ends, and which folders stand for the
// root and for a drive that the environment does not name. The DOS path
// rules (dos_path.h) and the host path helpers (dos_folder.h) are built on
// these.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace platform {

// Whether `c` separates folders in a host path.
bool IsHostSeparator(char c);

// The separator written between a folder and a name.
char HostSeparator();

// How many bytes at the start of `hostPath` name its root: 0 for a relative
// path. A separator that ends the root belongs to it.
std::size_t HostRootLength(std::string_view hostPath);

// The folder where a DOS path that begins with a separator starts.
std::string HostRootFolder();

// The folder that drive `letter` (upper case) stands for when the
// environment does not name one: empty when the host has no such drive.
std::string HostDriveFolder(char letter);

}  // namespace platform

// What the Windows backend's file, folder and file-fact calls share: host
// paths in the form the W calls take, DOS device names, and the facts of an
// entry with its link followed or not.
#pragma once

#include <windows.h>

#include <cstdint>
#include <ctime>
#include <string>
#include <string_view>

namespace platform::windows {

// The UTF-16 form of a host path for the W calls. A path too long for the
// plain form is made absolute and given the "\\?\" form, which is not cut
// at MAX_PATH.
std::wstring HostPathW(std::string_view hostPath);

// Whether the last part of `hostPath` is a DOS device name (CON, PRN, AUX,
// NUL, COM1-COM9, LPT1-LPT9, with or without an extension), which Windows
// opens as the device in every folder, or the path is in the device
// namespace ("\\.\COM7").
bool NamesDevice(std::string_view hostPath);

// The seconds since 1970 (UTC) of a Windows file time.
std::time_t TimeOf(const FILETIME& time);

struct FileFacts {
    DWORD attributes = 0;
    std::uint64_t size = 0;
    std::time_t modified = 0;
    bool IsFolder() const { return (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0; }
    bool IsLink() const { return (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0; }
};

// The facts of the entry itself (a link as the link); false, with
// GetLastError telling why, when it cannot be looked at.
bool OwnFacts(const std::wstring& path, FileFacts& facts);

// The facts of what the entry is, a link followed to its target; false,
// with GetLastError telling why, when it cannot be looked at (also a link
// that leads nowhere).
bool FollowedFacts(const std::wstring& path, FileFacts& facts);

}  // namespace platform::windows

/*
 * Converts UTF-8 host paths into the UTF-16 form the W calls take, recognizes DOS device names,
 * and reads an entry's attributes, size and last-write time. Only long paths are changed: they are
 * made absolute and given the "\\?\" or "\\?\UNC\" form. OwnFacts reads by path and does not
 * follow a reparse point. FollowedFacts starts from OwnFacts and, only for a link, opens the entry
 * (CreateFileW follows it) and reads its handle information instead. Both join 32-bit halves with
 * JoinedSize and turn file times into seconds since 1970 with TimeOf.
 */
#include "platform/windows/file_facts.h"

#include "platform/ascii_case.h"
#include "platform/host_path.h"
#include "platform/windows/native.h"

namespace platform::windows {

namespace {

// Paths at least this long take the "\\?\" form (CreateDirectoryW's limit,
// the lowest of the W calls').
constexpr std::size_t kLongPath = MAX_PATH - 12;

// The high half goes above the low one: high 1, low 5 gives 4294967301.
std::uint64_t JoinedSize(DWORD high, DWORD low) { return (static_cast<std::uint64_t>(high) << 32) | low; }

}  // namespace

std::wstring HostPathW(std::string_view hostPath) {
    std::wstring wide = Wide(hostPath);
    // The "\\?\" form skips Windows' own path clean-up, so the path must first be made absolute;
    // any failure along the way gives back the plain form.
    if (wide.size() < kLongPath || wide.starts_with(L"\\\\?\\")) return wide;
    const DWORD needed = ::GetFullPathNameW(wide.c_str(), 0, nullptr, nullptr);
    if (needed == 0) return wide;
    std::wstring full(needed, L'\0');
    const DWORD length = ::GetFullPathNameW(wide.c_str(), needed, full.data(), nullptr);
    // A length not below the buffer size means the result did not fit in it.
    if (length == 0 || length >= needed) return wide;
    full.resize(length);
    // A share "\\server\share\x" becomes "\\?\UNC\server\share\x", dropping its two leading
    // separators.
    if (full.starts_with(L"\\\\")) return L"\\\\?\\UNC\\" + full.substr(2);
    return L"\\\\?\\" + full;
}

bool NamesDevice(std::string_view hostPath) {
    if (hostPath.starts_with("\\\\.\\") || hostPath.starts_with("//./")) return true;
    std::size_t start = hostPath.size();
    while (start > 0 && !IsHostSeparator(hostPath[start - 1]) && hostPath[start - 1] != ':') --start;
    std::string_view name = hostPath.substr(start);
    // The extension and blanks before it do not count: "nul.txt" and "NUL " are the device.
    name = name.substr(0, name.find('.'));
    while (!name.empty() && name.back() == ' ') name.remove_suffix(1);
    const std::string upper = UpperCaseAscii(name);
    if (upper == "CON" || upper == "PRN" || upper == "AUX" || upper == "NUL" || upper == "CONIN$" || upper == "CONOUT$") return true;
    // A single digit 1-9 only: "COM0" and "COM10" are not taken as devices.
    return upper.size() == 4 && (upper.starts_with("COM") || upper.starts_with("LPT")) && upper[3] >= '1' && upper[3] <= '9';
}

std::time_t TimeOf(const FILETIME& time) {
    // File times count 100 ns from 1601; 11644473600 seconds lie before 1970.
    constexpr std::uint64_t kTicksPerSecond = 10000000;
    constexpr std::uint64_t kSecondsBefore1970 = 11644473600;
    const std::uint64_t ticks = JoinedSize(time.dwHighDateTime, time.dwLowDateTime);
    const std::uint64_t seconds = ticks / kTicksPerSecond;
    // Times before 1970 become 0; fractions of a second are dropped, e.g. 116444736019999999 ticks
    // give 1.
    if (seconds < kSecondsBefore1970) return 0;
    return static_cast<std::time_t>(seconds - kSecondsBefore1970);
}

bool OwnFacts(const std::wstring& path, FileFacts& facts) {
    WIN32_FILE_ATTRIBUTE_DATA data{};
    // On failure `facts` is left as it was.
    if (!::GetFileAttributesExW(path.c_str(), GetFileExInfoStandard, &data)) return false;
    facts.attributes = data.dwFileAttributes;
    facts.size = JoinedSize(data.nFileSizeHigh, data.nFileSizeLow);
    facts.modified = TimeOf(data.ftLastWriteTime);
    return true;
}

bool FollowedFacts(const std::wstring& path, FileFacts& facts) {
    // When OwnFacts succeeds but the link cannot be followed, `facts` still holds the link's own
    // facts, even though false is returned.
    if (!OwnFacts(path, facts)) return false;
    if (!facts.IsLink()) return true;
    // Backup semantics lets a folder be opened; every share mode keeps the open from blocking
    // others.
    const HANDLE handle = ::CreateFileW(path.c_str(), FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                        nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (handle == INVALID_HANDLE_VALUE) return false;
    BY_HANDLE_FILE_INFORMATION information{};
    const bool told = ::GetFileInformationByHandle(handle, &information) != 0;
    // Saved before CloseHandle, which may change the last error, and set again so the caller reads
    // the reason of the failed query.
    const DWORD error = ::GetLastError();
    ::CloseHandle(handle);
    if (!told) {
        ::SetLastError(error);
        return false;
    }
    facts.attributes = information.dwFileAttributes;
    facts.size = JoinedSize(information.nFileSizeHigh, information.nFileSizeLow);
    facts.modified = TimeOf(information.ftLastWriteTime);
    return true;
}

}  // namespace platform::windows

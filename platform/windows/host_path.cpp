// Host paths on Windows: '\' and '/' both separate, '\' is written; a root
// is a drive ("C:\", or "C:" for that drive's current folder), a share
// ("\\server\share\") or a separator alone (the current drive's root).
#include "platform/host_path.h"

#include "platform/ascii_case.h"
#include "platform/windows/native.h"

namespace platform {

bool IsHostSeparator(char c) { return c == '\\' || c == '/'; }

char HostSeparator() { return '\\'; }

std::size_t HostRootLength(std::string_view hostPath) {
    if (hostPath.size() >= 2 && IsAsciiLetter(hostPath[0]) && hostPath[1] == ':') {
        return hostPath.size() >= 3 && IsHostSeparator(hostPath[2]) ? 3 : 2;
    }
    if (hostPath.empty() || !IsHostSeparator(hostPath[0])) return 0;
    if (hostPath.size() < 2 || !IsHostSeparator(hostPath[1])) return 1;
    // A share: two separators, the server, one separator, the share.
    std::size_t end = 2;
    for (int part = 0; part < 2; ++part) {
        while (end < hostPath.size() && !IsHostSeparator(hostPath[end])) ++end;
        if (end < hostPath.size()) ++end;
    }
    return end;
}

std::string HostRootFolder() {
    wchar_t buffer[MAX_PATH + 1];
    const DWORD length = ::GetCurrentDirectoryW(MAX_PATH + 1, buffer);
    std::string here;
    if (length > 0 && length <= MAX_PATH) {
        here = windows::Narrow(std::wstring_view(buffer, length));
    } else if (length > MAX_PATH) {
        std::wstring longer(length, L'\0');
        const DWORD got = ::GetCurrentDirectoryW(length, longer.data());
        if (got > 0 && got < length) here = windows::Narrow(std::wstring_view(longer.data(), got));
    }
    std::string root = here.substr(0, HostRootLength(here));
    if (root.empty() || !IsHostSeparator(root.back())) root += '\\';
    return root;
}

std::string HostDriveFolder(char letter) {
    if (!IsAsciiLetter(letter)) return {};
    const std::string root = std::string(1, UpperAscii(letter)) + ":\\";
    const UINT type = ::GetDriveTypeW(windows::Wide(root).c_str());
    return type == DRIVE_NO_ROOT_DIR || type == DRIVE_UNKNOWN ? std::string() : root;
}

}  // namespace platform

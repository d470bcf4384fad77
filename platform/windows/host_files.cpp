// Facts about host files, folders and volumes on Windows.
#include "platform/host_files.h"

#include "platform/dos_folder.h"
#include "platform/windows/file_facts.h"
#include "platform/windows/native.h"

namespace platform {

// The first call gives the size with its terminator; the second gives the length without it.
std::string CurrentFolder() {
    const DWORD needed = ::GetCurrentDirectoryW(0, nullptr);
    if (needed == 0) return {};
    std::wstring folder(needed, L'\0');
    const DWORD length = ::GetCurrentDirectoryW(needed, folder.data());
    // A result not below `needed` means the buffer was too small, and "" is returned as for a
    // failure.
    if (length == 0 || length >= needed) return {};
    folder.resize(length);
    return windows::Narrow(folder);
}

std::optional<std::time_t> ModifiedTimeOf(const std::string& hostPath) {
    windows::FileFacts facts;
    // The target of a link is asked about, so a link that leads nowhere gives nullopt.
    if (!windows::FollowedFacts(windows::HostPathW(hostPath), facts)) return std::nullopt;
    return facts.modified;
}

// The volume's serial number; 0 stands for any failure, so a caller cannot tell it from a real
// serial of 0.
std::uint64_t VolumeIdOf(const std::string& hostPath) {
    const HANDLE native = ::CreateFileW(windows::HostPathW(hostPath).c_str(), FILE_READ_ATTRIBUTES,
                                        FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                        FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (native == INVALID_HANDLE_VALUE) return 0;
    BY_HANDLE_FILE_INFORMATION information{};
    const bool told = ::GetFileInformationByHandle(native, &information) != 0;
    ::CloseHandle(native);
    return told ? information.dwVolumeSerialNumber : 0;
}

std::optional<std::uint64_t> FreeBytesOf(const std::string& hostPath) {
    // The call takes a folder: a file is asked about through its folder.
    windows::FileFacts facts;
    std::string folder = hostPath;
    // Only an entry known to be a file is swapped for its folder; a link to a folder counts as a
    // folder, and an entry that cannot be looked at is asked about as it is.
    if (windows::FollowedFacts(windows::HostPathW(hostPath), facts) && !facts.IsFolder()) folder = HostFolderOf(hostPath);
    ULARGE_INTEGER available{};
    // The bytes this caller may still use, which a quota can make fewer than the volume's free
    // bytes.
    if (!::GetDiskFreeSpaceExW(windows::HostPathW(folder).c_str(), &available, nullptr, nullptr)) return std::nullopt;
    return available.QuadPart;
}

std::optional<std::uint64_t> FileSizeOf(const std::string& hostPath) {
    windows::FileFacts facts;
    // The size of a link's target, not of the link.
    if (!windows::FollowedFacts(windows::HostPathW(hostPath), facts)) return std::nullopt;
    return facts.size;
}

// Windows sets no limit on the size of a file a process writes.
std::optional<std::uint64_t> FileSizeLimit() { return std::nullopt; }

}  // namespace platform

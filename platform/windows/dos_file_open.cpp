// Opening and deleting files: the Windows side of dos_file.h. Files are
// opened as DOS programs share them (others may read, write, rename and
// delete meanwhile), never inherited by a child, and read and written as
// raw bytes (the handle is used directly, no C runtime text mode).
#include "platform/dos_file.h"

#include <cerrno>
#include <cstdint>

#include "platform/windows/file_facts.h"
#include "platform/windows/native.h"

namespace platform {

namespace {

constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

// What `mode` asks of CreateFileW: the access and the disposition.
void AccessOf(OpenMode mode, DWORD& access, DWORD& disposition) {
    switch (mode) {
    case OpenMode::Read:
        access = GENERIC_READ;
        disposition = OPEN_EXISTING;
        return;
    case OpenMode::Write:
        access = GENERIC_WRITE | FILE_READ_ATTRIBUTES;
        disposition = OPEN_EXISTING;
        return;
    case OpenMode::CreateNew:
        access = GENERIC_WRITE | FILE_READ_ATTRIBUTES;
        disposition = CREATE_NEW;
        return;
    }
}

HostError LastHostError() { return HostErrorOf(windows::ErrnoFromLastError()); }

// A refusal for what the entry is: access denied, as DOS refuses a folder.
RegularFileOpen Refused(bool isFolder) {
    RegularFileOpen refused;
    refused.notRegular = true;
    refused.isFolder = isFolder;
    refused.error.dos = kDosAccessDenied;
    return refused;
}

// The attributes a file hands to the one that takes its place: only those
// a user sets; read-only is not handed on (such a file is never replaced).
constexpr DWORD kHandedAttributes = FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_ARCHIVE |
                                    FILE_ATTRIBUTE_NOT_CONTENT_INDEXED;

}  // namespace

RegularFileOpen OpenRegularFile(const std::string& hostPath, OpenMode mode) {
    // A device name is the device in every folder: opening it could act on
    // it (a serial line raises its modem lines), so it is never opened.
    if (windows::NamesDevice(hostPath)) return Refused(false);
    DWORD access = 0;
    DWORD disposition = 0;
    AccessOf(mode, access, disposition);
    const std::wstring path = windows::HostPathW(hostPath);
    const HANDLE native = ::CreateFileW(path.c_str(), access, kShareAll, nullptr, disposition, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (native == INVALID_HANDLE_VALUE) {
        const DWORD code = ::GetLastError();
        RegularFileOpen failed;
        failed.error = HostErrorOf(windows::ErrnoOf(code));
        // A name that Windows cannot hold (a control byte, a wildcard) names
        // no file that could be opened: it is not there.
        if (code == ERROR_INVALID_NAME && mode != OpenMode::CreateNew) failed.error = HostErrorOf(ENOENT);
        windows::FileFacts facts;
        if (code != ERROR_ACCESS_DENIED || !windows::FollowedFacts(path, facts)) return failed;
        // A new file where any entry is (a folder too) is refused as an existing one.
        if (mode == OpenMode::CreateNew) {
            failed.error = HostErrorOf(EEXIST);
        } else if (facts.IsFolder()) {
            // A folder cannot be opened as a file: access denied, as on DOS;
            // for writing it is the folder's own error, as on every host.
            if (mode == OpenMode::Write) failed.error = HostErrorOf(EISDIR);
            else return Refused(true);
        }
        return failed;
    }
    BY_HANDLE_FILE_INFORMATION information{};
    if (!::GetFileInformationByHandle(native, &information)) {
        RegularFileOpen failed;
        failed.error = LastHostError();
        ::CloseHandle(native);
        return failed;
    }
    if (::GetFileType(native) != FILE_TYPE_DISK || (information.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
        ::CloseHandle(native);
        return Refused((information.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0);
    }
    // Windows refuses to write a read-only file; so must a program that
    // may (an administrator, or Wine run as root).
    if (mode != OpenMode::Read && (information.dwFileAttributes & FILE_ATTRIBUTE_READONLY) != 0) {
        ::CloseHandle(native);
        RegularFileOpen refused;
        refused.error = HostErrorOf(EACCES);
        return refused;
    }
    RegularFileOpen result;
    result.fd = windows::Adopt(native, windows::HandleKind::File);
    result.size = (static_cast<std::uint64_t>(information.nFileSizeHigh) << 32) | information.nFileSizeLow;
    result.readOnly = (information.dwFileAttributes & FILE_ATTRIBUTE_READONLY) != 0;
    result.rights.permissions = information.dwFileAttributes & kHandedAttributes;
    return result;
}

HostError CutToLength(HostHandle handle, std::uint64_t length) {
    FILE_END_OF_FILE_INFO end{};
    end.EndOfFile.QuadPart = static_cast<LONGLONG>(length);
    if (::SetFileInformationByHandle(windows::NativeOf(handle), FileEndOfFileInfo, &end, sizeof end)) return {};
    return LastHostError();
}

HostError SeekTo(HostHandle handle, std::uint64_t offset) {
    LARGE_INTEGER position{};
    position.QuadPart = static_cast<LONGLONG>(offset);
    if (::SetFilePointerEx(windows::NativeOf(handle), position, nullptr, FILE_BEGIN)) return {};
    return LastHostError();
}

HostError GiveRights(HostHandle handle, const FileRights& rights) {
    const DWORD attributes = rights.permissions & kHandedAttributes;
    if (attributes == 0) return {};
    FILE_BASIC_INFO basic{};  // times of 0 stay as they are
    basic.FileAttributes = attributes;
    if (::SetFileInformationByHandle(windows::NativeOf(handle), FileBasicInfo, &basic, sizeof basic)) return {};
    return LastHostError();
}

HostError SyncToDisk(HostHandle handle) {
    if (::FlushFileBuffers(windows::NativeOf(handle))) return {};
    return LastHostError();
}

HostError CloseWritten(HostHandle handle) { return CloseHandle(handle) ? HostError{} : HostErrorOf(errno); }

HostError RenameHostFile(const std::string& from, const std::string& to) {
    const std::wstring source = windows::HostPathW(from);
    const std::wstring target = windows::HostPathW(to);
    if (::MoveFileExW(source.c_str(), target.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) return {};
    const DWORD code = ::GetLastError();
    // A file that someone holds open (sharing its deletion, as this program
    // does) cannot be written over, but it can be replaced: it is moved
    // aside and goes when its last handle closes.
    windows::FileFacts facts;
    if ((code == ERROR_ACCESS_DENIED || code == ERROR_SHARING_VIOLATION) && windows::OwnFacts(target, facts) &&
        !facts.IsFolder() && ::ReplaceFileW(target.c_str(), source.c_str(), nullptr, REPLACEFILE_IGNORE_MERGE_ERRORS, nullptr, nullptr)) {
        return {};
    }
    return HostErrorOf(windows::ErrnoOf(code));
}

// The rename reaches the disk with MOVEFILE_WRITE_THROUGH.
void SyncFolder(const std::string&) {}

std::string FileBehind(const std::string& hostPath) {
    if (windows::NamesDevice(hostPath)) return {};
    const HANDLE native = ::CreateFileW(windows::HostPathW(hostPath).c_str(), 0, kShareAll, nullptr, OPEN_EXISTING,
                                        FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (native == INVALID_HANDLE_VALUE) return {};
    std::wstring path(MAX_PATH, L'\0');
    DWORD length = ::GetFinalPathNameByHandleW(native, path.data(), static_cast<DWORD>(path.size()), FILE_NAME_NORMALIZED);
    if (length >= path.size()) {
        path.resize(length + 1);
        length = ::GetFinalPathNameByHandleW(native, path.data(), static_cast<DWORD>(path.size()), FILE_NAME_NORMALIZED);
    }
    ::CloseHandle(native);
    if (length == 0 || length >= path.size()) return {};
    path.resize(length);
    // The plain form where there is one: "\\?\C:\x" is "C:\x", "\\?\UNC\s\x" is "\\s\x".
    if (path.starts_with(L"\\\\?\\UNC\\")) {
        path = L"\\\\" + path.substr(8);
    } else if (path.starts_with(L"\\\\?\\") && path.size() < MAX_PATH - 12 + 4) {
        path = path.substr(4);
    }
    return windows::Narrow(path);
}

HostHandle OpenForOutput(const std::string& hostPath, bool append) {
    const DWORD access = append ? FILE_APPEND_DATA | SYNCHRONIZE : GENERIC_WRITE;
    const HANDLE native = ::CreateFileW(windows::HostPathW(hostPath).c_str(), access, kShareAll, nullptr,
                                        append ? OPEN_ALWAYS : CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (native == INVALID_HANDLE_VALUE) {
        windows::ErrnoFromLastError();
        return kNoHandle;
    }
    return windows::Adopt(native);
}

HostError CreateExclusiveFile(const std::string& hostPath) {
    if (windows::NamesDevice(hostPath)) return HostErrorOf(EEXIST);
    const HANDLE native = ::CreateFileW(windows::HostPathW(hostPath).c_str(), GENERIC_WRITE, kShareAll, nullptr,
                                        CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (native == INVALID_HANDLE_VALUE) return LastHostError();
    ::CloseHandle(native);
    return {};
}

HostError DeleteHostFile(const std::string& hostPath) {
    if (::DeleteFileW(windows::HostPathW(hostPath).c_str())) return {};
    return LastHostError();
}

}  // namespace platform

/*
 * Keeps a mutex-guarded table that maps small HostHandle numbers to Windows HANDLEs and their
 * kinds. Numbers 0 to 2 are looked up through GetStdHandle on every call; Adopt stores any other
 * HANDLE in the first free slot from 3 or appends one, and Release empties a slot and gives its
 * HANDLE back. Wide and Narrow convert between UTF-8 and UTF-16 by measuring with one call and
 * filling with a second. ErrnoOf maps Windows error codes to errno values, falling back to EIO.
 */
#include "platform/windows/native.h"

#include <cerrno>
#include <mutex>
#include <vector>

namespace platform::windows {

namespace {

struct Slot {
    // A slot holding INVALID_HANDLE_VALUE is free and is reused by Adopt.
    HANDLE native = INVALID_HANDLE_VALUE;
    HandleKind kind = HandleKind::Other;
};

// Indexes 0-2 are the standard handles and never stored; the rest are
// given out from 3 upwards, a freed index first.
std::mutex tableLock;
// Three empty slots so that each index equals its HostHandle number.
std::vector<Slot> table(3);

// A character device counts as a console only when GetConsoleMode accepts it; any other character
// device is Other. This never gives Serial or Event, which only come from a caller naming the
// kind.
HandleKind KindOfNative(HANDLE native) {
    if (native == INVALID_HANDLE_VALUE || native == nullptr) return HandleKind::Other;
    DWORD mode = 0;
    switch (::GetFileType(native)) {
    case FILE_TYPE_DISK:
        return HandleKind::File;
    case FILE_TYPE_PIPE:
        return HandleKind::Pipe;
    case FILE_TYPE_CHAR:
        return ::GetConsoleMode(native, &mode) ? HandleKind::Console : HandleKind::Other;
    default:
        return HandleKind::Other;
    }
}

// Only reached for 0 to 2; a missing standard handle (null) becomes INVALID_HANDLE_VALUE, so
// callers test one value.
HANDLE StandardHandle(HostHandle handle) {
    static const DWORD which[] = {STD_INPUT_HANDLE, STD_OUTPUT_HANDLE, STD_ERROR_HANDLE};
    HANDLE native = ::GetStdHandle(which[handle]);
    return native == nullptr ? INVALID_HANDLE_VALUE : native;
}

}  // namespace

HANDLE NativeOf(HostHandle handle) {
    if (handle < 0) return INVALID_HANDLE_VALUE;
    if (handle <= kStandardError) return StandardHandle(handle);
    // Held for the lookup, because Adopt may grow the vector and move its slots.
    const std::lock_guard lock(tableLock);
    const auto index = static_cast<std::size_t>(handle);
    return index < table.size() ? table[index].native : INVALID_HANDLE_VALUE;
}

HandleKind KindOf(HostHandle handle) {
    if (handle < 0) return HandleKind::Other;
    if (handle <= kStandardError) return KindOfNative(StandardHandle(handle));
    const std::lock_guard lock(tableLock);
    const auto index = static_cast<std::size_t>(handle);
    return index < table.size() ? table[index].kind : HandleKind::Other;
}

HostHandle Adopt(HANDLE native) { return Adopt(native, KindOfNative(native)); }

HostHandle Adopt(HANDLE native, HandleKind kind) {
    if (native == INVALID_HANDLE_VALUE || native == nullptr) return kNoHandle;
    const std::lock_guard lock(tableLock);
    // With 3, 4 and 5 in use and 4 released, the next Adopt gives 4 again.
    for (std::size_t i = 3; i < table.size(); ++i) {
        if (table[i].native == INVALID_HANDLE_VALUE) {
            table[i] = {native, kind};
            return static_cast<HostHandle>(i);
        }
    }
    table.push_back({native, kind});
    return static_cast<HostHandle>(table.size() - 1);
}

HANDLE Release(HostHandle handle) {
    // A negative or standard number is never taken out.
    if (handle <= kStandardError) return INVALID_HANDLE_VALUE;
    const std::lock_guard lock(tableLock);
    const auto index = static_cast<std::size_t>(handle);
    if (index >= table.size()) return INVALID_HANDLE_VALUE;
    const HANDLE native = table[index].native;
    // The slot goes back to its empty state, ready for reuse.
    table[index] = {};
    return native;
}

std::wstring Wide(std::string_view utf8) {
    if (utf8.empty()) return {};
    const int size = static_cast<int>(utf8.size());
    // Given an explicit length, the count excludes any terminator; a failed measure gives 0 and so
    // an empty string.
    const int length = ::MultiByteToWideChar(CP_UTF8, 0, utf8.data(), size, nullptr, 0);
    std::wstring wide(static_cast<std::size_t>(length), L'\0');
    ::MultiByteToWideChar(CP_UTF8, 0, utf8.data(), size, wide.data(), length);
    return wide;
}

std::string Narrow(std::wstring_view utf16) {
    if (utf16.empty()) return {};
    const int size = static_cast<int>(utf16.size());
    const int length = ::WideCharToMultiByte(CP_UTF8, 0, utf16.data(), size, nullptr, 0, nullptr, nullptr);
    std::string narrow(static_cast<std::size_t>(length), '\0');
    ::WideCharToMultiByte(CP_UTF8, 0, utf16.data(), size, narrow.data(), length, nullptr, nullptr);
    return narrow;
}

int ErrnoOf(DWORD code) {
    switch (code) {
    // Codes listed nowhere below become EIO.
    case ERROR_SUCCESS:
        return 0;
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_DRIVE:
    case ERROR_BAD_NETPATH:
    case ERROR_BAD_NET_NAME:
    case ERROR_BAD_PATHNAME:
        return ENOENT;
    case ERROR_DIRECTORY:
        return ENOTDIR;
    case ERROR_TOO_MANY_OPEN_FILES:
        return EMFILE;
    case ERROR_ACCESS_DENIED:
    case ERROR_CURRENT_DIRECTORY:
    case ERROR_NETWORK_ACCESS_DENIED:
    case ERROR_PRIVILEGE_NOT_HELD:
        return EACCES;
    case ERROR_WRITE_PROTECT:
        return EROFS;
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
    case ERROR_BUSY:
    case ERROR_PIPE_BUSY:
        return EBUSY;
    case ERROR_FILE_EXISTS:
    case ERROR_ALREADY_EXISTS:
        return EEXIST;
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
        return ENOSPC;
    case ERROR_FILE_TOO_LARGE:
        return EFBIG;
    case ERROR_NOT_ENOUGH_MEMORY:
    case ERROR_OUTOFMEMORY:
        return ENOMEM;
    case ERROR_FILENAME_EXCED_RANGE:
        return ENAMETOOLONG;
    case ERROR_INVALID_HANDLE:
        return EBADF;
    case ERROR_BROKEN_PIPE:
    case ERROR_NO_DATA:
        return EPIPE;
    case ERROR_DIR_NOT_EMPTY:
        return ENOTEMPTY;
    case ERROR_NOT_SAME_DEVICE:
        return EXDEV;
    case ERROR_OPERATION_ABORTED:
        return EINTR;
    case ERROR_DEVICE_NOT_CONNECTED:
    case ERROR_DEV_NOT_EXIST:
    case ERROR_NOT_READY:
        return ENXIO;
    case ERROR_BAD_EXE_FORMAT:
    case ERROR_EXE_MARKED_INVALID:
        return ENOEXEC;
    case ERROR_INVALID_NAME:
    case ERROR_INVALID_PARAMETER:
        return EINVAL;
    default:
        return EIO;
    }
}

int ErrnoFromLastError() {
    // The value is also returned, so a caller can set errno and pass the reason on in one step.
    errno = ErrnoOf(::GetLastError());
    return errno;
}

}  // namespace platform::windows

// Opening and deleting files: the POSIX side of dos_file.h.
#include "platform/dos_file.h"

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

namespace {

int FlagsOf(OpenMode mode) {
    switch (mode) {
    case OpenMode::Read: return O_RDONLY;
    case OpenMode::Write: return O_WRONLY;
    case OpenMode::CreateNew: return O_WRONLY | O_CREAT | O_EXCL;
    }
    // Reached only for a value outside the enumerators.
    return O_RDONLY;
}

}  // namespace

RegularFileOpen OpenRegularFile(const std::string& hostPath, OpenMode mode) {
    RegularFileOpen result;
    int fd;
    do {
        // O_NONBLOCK keeps an open of a FIFO or device from hanging; it is cleared again at 1043
        // once the file is known to be regular. O_NOCTTY keeps an opened terminal from becoming
        // the controlling one.
        fd = ::open(hostPath.c_str(), FlagsOf(mode) | O_CLOEXEC | O_NONBLOCK | O_NOCTTY, 0666);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) {
        result.error = HostErrorOf(errno);
        return result;
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0) {
        result.error = HostErrorOf(errno);
        ::close(fd);
        return result;
    }
    // A folder, FIFO or device is refused as access denied, and its descriptor is closed.
    if (!S_ISREG(st.st_mode)) {
        result.notRegular = true;
        result.isFolder = S_ISDIR(st.st_mode);
        result.error.dos = kDosAccessDenied;
        ::close(fd);
        return result;
    }
    const int fileFlags = ::fcntl(fd, F_GETFL);
    if (fileFlags >= 0) ::fcntl(fd, F_SETFL, fileFlags & ~O_NONBLOCK);
    result.fd = fd;
    result.size = static_cast<std::uint64_t>(st.st_size);
    // Read-only only when no one has a write bit: mode 0444 gives true, while 0644 gives false.
    result.readOnly = (st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0;
    // 07777 keeps the setuid, setgid and sticky bits along with the permissions.
    result.rights = {static_cast<std::uint32_t>(st.st_mode & 07777), static_cast<std::uint32_t>(st.st_uid), static_cast<std::uint32_t>(st.st_gid)};
    return result;
}

HostError CutToLength(HostHandle handle, std::uint64_t length) {
    return ::ftruncate(handle, static_cast<off_t>(length)) == 0 ? HostError{} : HostErrorOf(errno);
}

HostError SeekTo(HostHandle handle, std::uint64_t offset) {
    const auto position = static_cast<off_t>(offset);
    // Success only when lseek lands exactly on the requested offset.
    return ::lseek(handle, position, SEEK_SET) == position ? HostError{} : HostErrorOf(errno);
}

HostError GiveRights(HostHandle handle, const FileRights& rights) {
    // A failed fchown is ignored; only the fchmod result is returned.
    if (::fchown(handle, rights.owner, rights.group) != 0) {
        // Only root may give a file away; the file stays the user's.
    }
    return ::fchmod(handle, static_cast<mode_t>(rights.permissions)) == 0 ? HostError{} : HostErrorOf(errno);
}

HostError SyncToDisk(HostHandle handle) { return ::fsync(handle) == 0 ? HostError{} : HostErrorOf(errno); }

HostError CloseWritten(HostHandle handle) { return ::close(handle) == 0 ? HostError{} : HostErrorOf(errno); }

HostError RenameHostFile(const std::string& from, const std::string& to) {
    return ::rename(from.c_str(), to.c_str()) == 0 ? HostError{} : HostErrorOf(errno);
}

void SyncFolder(const std::string& hostFolder) {
    // Syncing the folder itself makes a rename or creation in it last on disk; errors are ignored.
    const int folderFd = ::open(hostFolder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folderFd >= 0) {
        ::fsync(folderFd);
        ::close(folderFd);
    }
}

std::string FileBehind(const std::string& hostPath) {
    // Resolves links and relative parts; the result is empty when the path cannot be resolved.
    char* real = ::realpath(hostPath.c_str(), nullptr);
    if (real == nullptr) return {};
    std::string path(real);
    std::free(real);
    return path;
}

HostHandle OpenForOutput(const std::string& hostPath, bool append) {
    const int flags = O_WRONLY | O_CREAT | O_CLOEXEC | O_NOCTTY | (append ? O_APPEND : O_TRUNC);
    int fd;
    do {
        fd = ::open(hostPath.c_str(), flags, 0666);
    } while (fd < 0 && errno == EINTR);
    return fd;
}

HostError CreateExclusiveFile(const std::string& hostPath) {
    // O_EXCL with O_NOFOLLOW fails when the name exists, even as a link. The file is created for
    // its owner only and closed at once, so only the name is claimed.
    const int fd = ::open(hostPath.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) return HostErrorOf(errno);
    ::close(fd);
    return {};
}

HostError DeleteHostFile(const std::string& hostPath) {
    if (::unlink(hostPath.c_str()) == 0) return {};
    return HostErrorOf(errno);
}

}  // namespace platform

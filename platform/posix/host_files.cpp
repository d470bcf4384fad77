/*
 * Reports facts about host paths and the process through stat, statvfs, getcwd and getrlimit. No
 * call reports an error: each failure becomes an empty optional, an empty string or 0.
 */
#include "platform/host_files.h"

#include <cstdlib>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

namespace platform {

std::string CurrentFolder() {
    std::string folder;
    // getcwd with a null buffer and size 0 allocates a buffer of the needed length, which must be
    // released with free; on failure the result stays empty.
    if (char* here = ::getcwd(nullptr, 0)) {
        folder = here;
        std::free(here);
    }
    return folder;
}

std::optional<std::time_t> ModifiedTimeOf(const std::string& hostPath) {
    struct stat st {};
    if (::stat(hostPath.c_str(), &st) != 0) return std::nullopt;
    return st.st_mtime;
}

std::uint64_t VolumeIdOf(const std::string& hostPath) {
    struct stat st {};
    // st_dev names the file system holding the path; 0 when stat fails.
    return ::stat(hostPath.c_str(), &st) == 0 ? static_cast<std::uint64_t>(st.st_dev) : 0;
}

std::optional<std::uint64_t> FreeBytesOf(const std::string& hostPath) {
    struct statvfs vfs {};
    if (::statvfs(hostPath.c_str(), &vfs) != 0) return std::nullopt;
    // f_bavail counts the blocks open to unprivileged users, in units of f_frsize: 1000 blocks of
    // 4096 bytes give 4096000.
    return static_cast<std::uint64_t>(vfs.f_bavail) * static_cast<std::uint64_t>(vfs.f_frsize);
}

std::optional<std::uint64_t> FileSizeOf(const std::string& hostPath) {
    struct stat st {};
    if (::stat(hostPath.c_str(), &st) != 0) return std::nullopt;
    return static_cast<std::uint64_t>(st.st_size);
}

std::optional<std::uint64_t> FileSizeLimit() {
    struct rlimit limit {};
    // An unlimited size gives no value, just as a failed query does.
    if (::getrlimit(RLIMIT_FSIZE, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY) return std::nullopt;
    return static_cast<std::uint64_t>(limit.rlim_cur);
}

}  // namespace platform

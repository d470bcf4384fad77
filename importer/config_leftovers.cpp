#include "importer/config_leftovers.h"

#include <cerrno>
#include <climits>
#include <csignal>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace pelk {

namespace {

constexpr std::string_view kPrefix = ".PELK.CFG.";
constexpr std::string_view kSuffix = ".new";

// Takes a decimal number without leading zeros (and not 0) from the front
// of `text`, up to the next dot; false when there is none or it is too large.
bool TakeNumber(std::string_view& text, unsigned long long& value) {
    std::size_t digits = 0;
    value = 0;
    while (digits < text.size() && text[digits] >= '0' && text[digits] <= '9') {
        if (digits == 0 && text[0] == '0') return false;
        if (value > (ULLONG_MAX - 9) / 10) return false;
        value = value * 10 + static_cast<unsigned>(text[digits] - '0');
        ++digits;
    }
    if (digits == 0) return false;
    text.remove_prefix(digits);
    return true;
}

// Whether the process `pid` exists: it can be signalled, or it exists but
// belongs to another user.
bool ProcessExists(pid_t pid) { return ::kill(pid, 0) == 0 || errno == EPERM; }

}  // namespace

std::string TemporaryConfigName(pid_t pid, unsigned serial) {
    return std::string(kPrefix) + std::to_string(pid) + "." + std::to_string(serial) + std::string(kSuffix);
}

bool IsTemporaryConfigName(std::string_view name, pid_t& pid) {
    if (!name.starts_with(kPrefix) || !name.ends_with(kSuffix)) return false;
    name.remove_prefix(kPrefix.size());
    name.remove_suffix(kSuffix.size());
    unsigned long long process = 0;
    unsigned long long serial = 0;
    if (!TakeNumber(name, process) || name.empty() || name.front() != '.') return false;
    name.remove_prefix(1);
    if (!TakeNumber(name, serial) || !name.empty()) return false;
    if (process > static_cast<unsigned long long>(INT_MAX) || serial > UINT_MAX) return false;
    pid = static_cast<pid_t>(process);
    return true;
}

void RemoveLeftoverConfigFiles(const std::string& folder) {
    const int folderFd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folderFd < 0) return;
    DIR* entries = ::fdopendir(folderFd);
    if (entries == nullptr) {
        ::close(folderFd);
        return;
    }
    const pid_t self = ::getpid();
    while (const dirent* entry = ::readdir(entries)) {
        pid_t pid = 0;
        if (!IsTemporaryConfigName(entry->d_name, pid)) continue;
        // A file of this process's number is an earlier process's: this one
        // has saved nothing yet.
        if (pid != self && ProcessExists(pid)) continue;
        struct stat st {};
        if (::fstatat(folderFd, entry->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(st.st_mode)) continue;
        // Whatever the name stands for by now, only a name goes: never a
        // folder (that fails) and never what a link leads to.
        ::unlinkat(folderFd, entry->d_name, 0);
    }
    ::closedir(entries);
}

}  // namespace pelk

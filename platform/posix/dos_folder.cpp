// Folders as the host has them: the POSIX side of dos_folder.h.
#include "platform/dos_folder.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/ascii_case.h"
#include "platform/dos_error.h"

namespace platform {

namespace {

// Anything that is not a directory counts as a file, and only a regular file gets a size; a device
// or pipe keeps the size EntryFacts starts with.
EntryFacts FactsFromStat(const struct stat& st) {
    EntryFacts facts;
    facts.modified = st.st_mtime;
    if (S_ISDIR(st.st_mode)) {
        facts.kind = EntryKind::Folder;
    } else {
        facts.kind = EntryKind::File;
        if (S_ISREG(st.st_mode)) facts.size = static_cast<std::uint64_t>(st.st_size);
    }
    return facts;
}

EntryFacts FactsFromError(int error) {
    EntryFacts facts;
    // ENOENT becomes Missing, EACCES or EPERM Refused, and any other error, such as ENOTDIR or
    // ELOOP, Failed.
    facts.kind = error == ENOENT ? EntryKind::Missing
               : (error == EACCES || error == EPERM) ? EntryKind::Refused
               : EntryKind::Failed;
    return facts;
}

bool UsableName(std::string_view name) {
    // A '/' would reach into another folder, and an embedded NUL would cut the name short at
    // c_str(), so both are refused, as is an empty name.
    return !name.empty() && name.find('/') == std::string_view::npos && name.find('\0') == std::string_view::npos;
}

}  // namespace

HostPathFacts LookUpHostPath(const std::string& hostPath) {
    HostPathFacts facts;
    struct stat st {};
    // stat follows links, so a link to a folder counts as a folder; only ENOTDIR and ENAMETOOLONG
    // mark the path broken, while ENOENT or EACCES leave every fact false.
    if (::stat(hostPath.c_str(), &st) == 0) {
        facts.exists = true;
        facts.isFolder = S_ISDIR(st.st_mode);
        facts.isFile = S_ISREG(st.st_mode);
    } else {
        facts.broken = errno == ENOTDIR || errno == ENAMETOOLONG;
    }
    return facts;
}

std::size_t LongestHostName() { return NAME_MAX; }

// An empty folder means the current one. The O_PATH handle serves only the *at calls; a failed
// open keeps its errno in openError_ for later answers.
DosFolder::DosFolder(std::string hostFolder) : folder_(std::move(hostFolder)) {
    const char* path = folder_.empty() ? "." : folder_.c_str();
    do {
        fd_ = ::open(path, O_PATH | O_DIRECTORY | O_CLOEXEC);
    } while (fd_ < 0 && errno == EINTR);
    if (fd_ < 0) openError_ = errno;
}

DosFolder::~DosFolder() {
    if (fd_ >= 0) ::close(fd_);
}

bool DosFolder::IsPlainFile(std::string_view hostName) const {
    if (!UsableName(hostName) || fd_ < 0) return false;
    const std::string name(hostName);
    struct stat st {};
    // With AT_SYMLINK_NOFOLLOW, a link to a regular file is not a plain file.
    return ::fstatat(fd_, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(st.st_mode);
}

int DosFolder::DeleteEntry(std::string_view hostName) const {
    if (!UsableName(hostName)) return kDosFileNotFound;
    if (fd_ < 0) return DosErrorFromErrno(openError_);
    const std::string name(hostName);
    // Flag 0 removes only non-folders; a folder fails and its errno is mapped.
    return ::unlinkat(fd_, name.c_str(), 0) == 0 ? 0 : DosErrorFromErrno(errno);
}

bool DosFolder::List() {
    // The folder is read once; later calls repeat the first outcome, failure included.
    if (listTried_) return listed_;
    listTried_ = true;
    if (fd_ < 0) return false;
    // An O_PATH handle cannot be read, so a readable one is opened through it; closedir also
    // closes listFd.
    const int listFd = ::openat(fd_, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (listFd < 0) return false;
    DIR* dir = ::fdopendir(listFd);
    if (dir == nullptr) {
        ::close(listFd);
        return false;
    }
    while (const dirent* entry = ::readdir(dir)) {
        const std::string_view name = entry->d_name;
        if (name == "." || name == "..") continue;
        names_.emplace_back(name);
        // names_ and types_ grow in step, so one index fits both.
        types_.push_back(entry->d_type);
    }
    ::closedir(dir);
    listed_ = true;
    return true;
}

std::optional<std::string> DosFolder::Find(std::string_view name) {
    if (!UsableName(name) || fd_ < 0) return std::nullopt;
    const std::string exact(name);
    struct stat st {};
    // The exact spelling costs one call; without following links, a dangling link still counts as
    // found.
    if (::fstatat(fd_, exact.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0) return exact;
    if (!List()) return std::nullopt;
    const auto& byFoldedName = ByFoldedName();
    // On a miss the listing is matched without ASCII case: asking "README.TXT" when only
    // "readme.txt" exists returns "readme.txt".
    const auto it = byFoldedName.find(LowerCaseAscii(name));
    if (it == byFoldedName.end()) return std::nullopt;
    return names_[it->second.first];
}

EntryFacts DosFolder::FactsOf(std::string_view hostName) const {
    if (!UsableName(hostName) || fd_ < 0) return FactsFromError(fd_ < 0 ? openError_ : ENOENT);
    const std::string name(hostName);
    struct stat st {};
    // When following fails, as for a dangling link, the link itself is described; if both fail,
    // the first error is reported.
    if (::fstatat(fd_, name.c_str(), &st, 0) == 0) return FactsFromStat(st);
    const int error = errno;
    if (::fstatat(fd_, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0) return FactsFromStat(st);
    return FactsFromError(error);
}

EntryFacts DosFolder::Examine(std::string_view name) {
    if (!UsableName(name) || fd_ < 0) return FactsFromError(fd_ < 0 ? openError_ : ENOENT);
    // The common case costs one call: the name is there as written.
    const std::string exact(name);
    struct stat st {};
    if (::fstatat(fd_, exact.c_str(), &st, 0) == 0) return FactsFromStat(st);
    const int error = errno;
    // Only a missing name is searched for in other cases; EACCES and the like are reported at
    // once.
    if (error != ENOENT) return FactsFromError(error);
    const std::optional<std::string> found = Find(name);
    // Find giving back the same spelling means the exact name exists only as a link that cannot be
    // followed.
    if (!found || *found == exact) return FactsFromError(ENOENT);
    if (::fstatat(fd_, found->c_str(), &st, 0) == 0) return FactsFromStat(st);
    return FactsFromError(errno);
}

EntryFacts DosFolder::FollowedFacts(const std::string& hostName) const {
    struct stat st {};
    // Checks nothing: fd_ must be open and hostName a listed spelling.
    if (::fstatat(fd_, hostName.c_str(), &st, 0) == 0) return FactsFromStat(st);
    return FactsFromError(errno);
}

EntryFacts DosFolder::ExamineListed(std::string_view name, bool wantSize) {
    const auto told = [wantSize](EntryFacts facts) {
        if (!wantSize) facts.size = 0;
        return facts;
    };
    // "." and ".." are in no listing. A folder that lists was searched for
    // it (its "." was looked up), so its entries can be looked at: the
    // listing answers for them; one that cannot be listed is asked name by name.
    if (!UsableName(name) || name == "." || name == ".." || fd_ < 0 || !List()) return told(Examine(name));
    // A name too long for the host is refused before any lookup.
    if (name.size() > NAME_MAX) return FactsFromError(ENAMETOOLONG);
    const auto& byFoldedName = ByFoldedName();
    const auto it = byFoldedName.find(LowerCaseAscii(name));
    if (it == byFoldedName.end()) return FactsFromError(ENOENT);
    const std::size_t index = it->second.first;
    // With several spellings the name as written may be one that is not
    // the first in byte order, and then it wins.
    if (names_[index] != name && it->second.several) return told(Examine(name));
    // The listing's d_type answers a folder, and a regular file when no size is wanted, with no
    // further call and the other facts zero.
    switch (types_[index]) {
    case DT_DIR: return {EntryKind::Folder, 0, 0};
    case DT_REG:
        if (!wantSize) return {EntryKind::File, 0, 0};
        break;
    default: break;  // a link, or a kind the listing does not tell
    }
    // Links and unknown kinds are followed to describe their target.
    return told(FollowedFacts(names_[index]));
}

}  // namespace platform

#include "platform/dos_folder.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/ascii_case.h"

namespace platform {

namespace {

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
    facts.kind = error == ENOENT ? EntryKind::Missing
               : (error == EACCES || error == EPERM) ? EntryKind::Refused
               : EntryKind::Failed;
    return facts;
}

bool UsableName(std::string_view name) {
    return !name.empty() && name.find('/') == std::string_view::npos && name.find('\0') == std::string_view::npos;
}

}  // namespace

std::string JoinHostPath(std::string_view folder, std::string_view name) {
    if (folder.empty() || folder == ".") return std::string(name);
    std::string joined(folder);
    if (joined.back() != '/') joined += '/';
    joined += name;
    return joined;
}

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

std::string DosFolder::Join(std::string_view entryName) const { return JoinHostPath(folder_, entryName); }

bool DosFolder::List() {
    if (listTried_) return listed_;
    listTried_ = true;
    if (fd_ < 0) return false;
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
        types_.push_back(entry->d_type);
    }
    ::closedir(dir);
    listed_ = true;
    return true;
}

bool DosFolder::ListSorted() {
    if (!List()) return false;
    if (sorted_) return true;
    sorted_ = true;
    // Sorted by the first eight bytes as a number first (a name holds no
    // NUL, so the zeros that fill a short one put it first, as byte order
    // does); only names that share those go on to compare the rest.
    struct Key {
        std::uint64_t head;
        std::size_t index;
    };
    std::vector<Key> order(names_.size());
    for (std::size_t i = 0; i < order.size(); ++i) {
        std::uint64_t head = 0;
        for (std::size_t b = 0; b < 8; ++b) {
            const auto byte = b < names_[i].size() ? static_cast<unsigned char>(names_[i][b]) : 0u;
            head = (head << 8) | byte;
        }
        order[i] = {head, i};
    }
    std::sort(order.begin(), order.end(), [this](const Key& a, const Key& b) {
        if (a.head != b.head) return a.head < b.head;
        return names_[a.index] < names_[b.index];
    });
    std::vector<std::string> names;
    std::vector<unsigned char> types;
    names.reserve(order.size());
    types.reserve(order.size());
    for (const Key& key : order) {
        names.push_back(std::move(names_[key.index]));
        types.push_back(types_[key.index]);
    }
    names_ = std::move(names);
    types_ = std::move(types);
    byFoldedName_.clear();  // its places are stale
    foldedMade_ = false;
    return true;
}

const std::unordered_map<std::string, DosFolder::Spellings>& DosFolder::ByFoldedName() {
    if (!foldedMade_) {
        foldedMade_ = true;
        byFoldedName_.reserve(names_.size());
        for (std::size_t i = 0; i < names_.size(); ++i) {
            // The first spelling in byte order stands for its folded name.
            const auto [it, added] = byFoldedName_.try_emplace(LowerCaseAscii(names_[i]), Spellings{i});
            if (added) continue;
            it->second.several = true;
            if (names_[i] < names_[it->second.first]) it->second.first = i;
        }
    }
    return byFoldedName_;
}

std::optional<std::string> DosFolder::Find(std::string_view name) {
    if (!UsableName(name) || fd_ < 0) return std::nullopt;
    const std::string exact(name);
    struct stat st {};
    if (::fstatat(fd_, exact.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0) return exact;
    if (!List()) return std::nullopt;
    const auto& byFoldedName = ByFoldedName();
    const auto it = byFoldedName.find(LowerCaseAscii(name));
    if (it == byFoldedName.end()) return std::nullopt;
    return names_[it->second.first];
}

EntryFacts DosFolder::FactsOf(std::string_view hostName) const {
    if (!UsableName(hostName) || fd_ < 0) return FactsFromError(fd_ < 0 ? openError_ : ENOENT);
    const std::string name(hostName);
    struct stat st {};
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
    if (error != ENOENT) return FactsFromError(error);
    const std::optional<std::string> found = Find(name);
    if (!found || *found == exact) return FactsFromError(ENOENT);
    if (::fstatat(fd_, found->c_str(), &st, 0) == 0) return FactsFromStat(st);
    return FactsFromError(errno);
}

EntryFacts DosFolder::FollowedFacts(const std::string& hostName) const {
    struct stat st {};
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
    switch (types_[index]) {
    case DT_DIR: return {EntryKind::Folder, 0, 0};
    case DT_REG:
        if (!wantSize) return {EntryKind::File, 0, 0};
        break;
    default: break;  // a link, or a kind the listing does not tell
    }
    return told(FollowedFacts(names_[index]));
}

bool DosFolder::Names(const std::vector<std::string>*& names) {
    names = &names_;
    return ListSorted();
}

const std::vector<ShortName>& DosFolder::ShortNames() {
    if (!shortNamesMade_ && ListSorted()) {
        shortNames_ = AssignShortNames(names_);
        shortNamesMade_ = true;
    }
    return shortNames_;
}

bool DosFolder::Entries(std::vector<FolderEntry>& entries) {
    entries.clear();
    if (!ListSorted()) return false;
    const std::vector<ShortName>& shortNames = ShortNames();
    entries.reserve(names_.size());
    for (std::size_t i = 0; i < names_.size(); ++i) {
        const EntryFacts facts = FactsOf(names_[i]);
        if (facts.kind != EntryKind::File && facts.kind != EntryKind::Folder) continue;
        entries.push_back({names_[i], shortNames[i], facts});
    }
    return true;
}

ShortName DosFolder::ShortNameOf(const std::string& hostName) {
    // An upper-case 8.3 name is always its own DOS name: any other host name
    // that reads the same in DOS sorts after it. No listing is needed.
    if (IsValidShortName(hostName) && UpperCaseAscii(hostName) == hostName) return AssignShortNames({hostName}).front();
    if (ListSorted()) {
        const auto found = std::lower_bound(names_.begin(), names_.end(), hostName);
        if (found != names_.end() && *found == hostName) {
            return ShortNames()[static_cast<std::size_t>(found - names_.begin())];
        }
    }
    return AssignShortNames({hostName}).front();
}

}  // namespace platform

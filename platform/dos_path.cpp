#include "platform/dos_path.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <dirent.h>
#include <sys/stat.h>
#include <vector>

namespace platform {

namespace {

char FoldAscii(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

std::string FoldName(std::string_view name) {
    std::string folded(name);
    for (char& c : folded) c = FoldAscii(c);
    return folded;
}

bool IsSeparator(char c) { return c == '\\' || c == '/'; }

bool EntryExists(const std::string& path) {
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0;
}

// Calls `visit` with the name of every entry of `hostFolder` but "." and "..".
// False when the folder cannot be read.
template <typename Visit>
bool ForEachEntry(const std::string& hostFolder, Visit visit) {
    DIR* dir = ::opendir(hostFolder.empty() ? "." : hostFolder.c_str());
    if (dir == nullptr) return false;
    while (const dirent* entry = ::readdir(dir)) {
        const std::string_view name = entry->d_name;
        if (name == "." || name == "..") continue;
        visit(name);
    }
    ::closedir(dir);
    return true;
}

}  // namespace

bool SameDosName(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (FoldAscii(a[i]) != FoldAscii(b[i])) return false;
    }
    return true;
}

std::string JoinHostPath(std::string_view folder, std::string_view name) {
    if (folder.empty() || folder == ".") return std::string(name);
    std::string joined(folder);
    if (joined.back() != '/') joined += '/';
    joined += name;
    return joined;
}

std::optional<std::string> FindNameInFolder(const std::string& hostFolder, std::string_view name) {
    if (name.empty()) return std::nullopt;
    if (EntryExists(JoinHostPath(hostFolder, name))) return std::string(name);
    std::optional<std::string> best;
    ForEachEntry(hostFolder, [&](std::string_view entry) {
        if (SameDosName(entry, name) && (!best || entry < *best)) best = std::string(entry);
    });
    return best;
}

FolderIndex::FolderIndex(std::string hostFolder) : folder_(std::move(hostFolder)) {}

std::string FolderIndex::Join(std::string_view entryName) const { return JoinHostPath(folder_, entryName); }

void FolderIndex::Load() {
    loaded_ = true;
    listed_ = ForEachEntry(folder_, [&](std::string_view entry) {
        names_.emplace(entry);
        auto [it, inserted] = byFoldedName_.try_emplace(FoldName(entry), entry);
        if (!inserted && entry < it->second) it->second = std::string(entry);
    });
}

std::optional<std::string> FolderIndex::Find(std::string_view name) {
    if (name.empty()) return std::nullopt;
    if (!loaded_) Load();
    // A folder that may be searched but not read: exact names only.
    if (!listed_) return EntryExists(Join(name)) ? std::optional<std::string>(name) : std::nullopt;
    if (names_.count(std::string(name)) != 0) return std::string(name);
    const auto it = byFoldedName_.find(FoldName(name));
    if (it == byFoldedName_.end()) return std::nullopt;
    return it->second;
}

ResolvedPath ResolveDosPath(std::string_view dosPath) {
    ResolvedPath result;
    std::string base;  // "" is the current folder
    if (dosPath.size() >= 2 && dosPath[1] == ':' &&
        ((dosPath[0] >= 'A' && dosPath[0] <= 'Z') || (dosPath[0] >= 'a' && dosPath[0] <= 'z'))) {
        const char letter = static_cast<char>(dosPath[0] & ~0x20);
        const std::string variable = std::string("DOS_DRIVE_") + letter;
        const char* folder = std::getenv(variable.c_str());
        dosPath.remove_prefix(2);
        if (folder == nullptr || *folder == '\0') {
            // An invalid drive: no folder stands for it.
            result.dosError = 3;
            result.hostPath = std::string(dosPath);
            return result;
        }
        base = folder;
        while (base.size() > 1 && base.back() == '/') base.pop_back();
    } else if (!dosPath.empty() && IsSeparator(dosPath.front())) {
        base = "/";
    }

    std::vector<std::string_view> parts;
    std::size_t start = 0;
    while (start <= dosPath.size()) {
        std::size_t end = start;
        while (end < dosPath.size() && !IsSeparator(dosPath[end])) ++end;
        if (end > start) parts.push_back(dosPath.substr(start, end - start));
        start = end + 1;
    }

    std::string path = base;
    for (std::size_t i = 0; i < parts.size(); ++i) {
        const std::string_view part = parts[i];
        const bool last = i + 1 == parts.size();
        if (result.dosError != 0) {
            // Past a missing folder: the rest keeps its spelling.
            path = JoinHostPath(path, part);
            continue;
        }
        if (part.size() > NAME_MAX) {
            result.dosError = 3;
            path = JoinHostPath(path, part);
            continue;
        }
        std::string chosen(part);
        if (part != "." && part != "..") {
            if (auto found = FindNameInFolder(path, part)) chosen = *found;
        }
        path = JoinHostPath(path, chosen);
        if (!last) {
            struct stat st {};
            if (::stat(path.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) result.dosError = 3;
        }
    }

    result.hostPath = path.empty() ? std::string(".") : path;
    if (result.dosError == 0) {
        struct stat st {};
        if (::stat(result.hostPath.c_str(), &st) == 0) {
            result.exists = true;
            result.isFolder = S_ISDIR(st.st_mode);
        } else if (errno == ENOTDIR || errno == ENAMETOOLONG) {
            result.dosError = 3;
        }
    }
    return result;
}

}  // namespace platform

// How a host folder looks from DOS.
#include "tools/koacmd/folder_view.h"

#include <algorithm>
#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <filesystem>
#include <sys/stat.h>

#include "platform/ascii_case.h"
#include "platform/dos_path.h"

namespace koacmd {

namespace fs = std::filesystem;

namespace {

// The parts of an absolute, normalised path ("/a/b" -> {"a", "b"}).
std::vector<std::string> PathParts(const fs::path& path) {
    std::vector<std::string> parts;
    for (const auto& part : path.relative_path()) {
        if (!part.empty()) parts.push_back(part.string());
    }
    return parts;
}

fs::path NormalAbsolute(const std::string& hostPath, bool followLinks) {
    std::error_code ec;
    fs::path path = followLinks ? fs::canonical(hostPath, ec) : fs::absolute(hostPath, ec).lexically_normal();
    if (ec) return {};
    return path;
}

bool StartsWith(const std::vector<std::string>& whole, const std::vector<std::string>& prefix) {
    return prefix.size() <= whole.size() && std::equal(prefix.begin(), prefix.end(), whole.begin());
}

struct DriveMatch {
    char drive = 0;
    std::vector<std::string> below;  // the parts of the folder below the drive's folder
};

DriveMatch FindDrive(const std::string& hostFolder, char preferredDrive, bool followLinks) {
    DriveMatch match;
    const fs::path folder = NormalAbsolute(hostFolder, followLinks);
    if (folder.empty()) return match;
    const std::vector<std::string> folderParts = PathParts(folder);
    size_t bestDepth = 0;
    for (char letter = 'A'; letter <= 'Z'; ++letter) {
        const std::string driveFolder = platform::DriveFolder(letter);
        if (driveFolder.empty()) continue;
        const fs::path drivePath = NormalAbsolute(driveFolder, followLinks);
        if (drivePath.empty()) continue;
        const std::vector<std::string> driveParts = PathParts(drivePath);
        if (!StartsWith(folderParts, driveParts)) continue;
        const size_t depth = driveParts.size() + 1;
        const bool better = depth > bestDepth || (depth == bestDepth && letter == preferredDrive);
        if (!better) continue;
        bestDepth = depth;
        match.drive = letter;
        match.below.assign(folderParts.begin() + static_cast<std::ptrdiff_t>(driveParts.size()), folderParts.end());
    }
    return match;
}

}  // namespace

bool ReadFolderEntries(const std::string& hostFolder, std::vector<FolderEntry>& entries) {
    entries.clear();
    DIR* dir = ::opendir(hostFolder.empty() ? "." : hostFolder.c_str());
    if (dir == nullptr) return false;
    const int dirFd = ::dirfd(dir);
    while (const dirent* item = ::readdir(dir)) {
        const std::string name = item->d_name;
        if (name == "." || name == "..") continue;
        struct stat st {};
        if (::fstatat(dirFd, name.c_str(), &st, 0) != 0 &&
            ::fstatat(dirFd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0)
            continue;
        FolderEntry entry;
        entry.hostName = name;
        entry.isFolder = S_ISDIR(st.st_mode);
        entry.size = entry.isFolder ? 0 : static_cast<std::uint64_t>(st.st_size);
        entry.modified = st.st_mtime;
        entries.push_back(std::move(entry));
    }
    ::closedir(dir);
    std::sort(entries.begin(), entries.end(),
              [](const FolderEntry& a, const FolderEntry& b) { return a.hostName < b.hostName; });
    std::vector<std::string> names;
    names.reserve(entries.size());
    for (const auto& entry : entries) names.push_back(entry.hostName);
    const std::vector<ShortName> shortNames = AssignShortNames(names);
    for (size_t i = 0; i < entries.size(); ++i) entries[i].name = shortNames[i];
    return true;
}

ShortName ShortNameInFolder(const std::string& hostFolder, const std::string& hostName) {
    // An upper-case 8.3 name is always its own DOS name: any other host name
    // that reads the same in DOS sorts after it.
    if (IsValidShortName(hostName) && platform::UpperCaseAscii(hostName) == hostName) {
        return AssignShortNames({hostName}).front();
    }
    std::vector<std::string> names;
    if (DIR* dir = ::opendir(hostFolder.empty() ? "." : hostFolder.c_str())) {
        while (const dirent* item = ::readdir(dir)) {
            const std::string_view name = item->d_name;
            if (name != "." && name != "..") names.emplace_back(name);
        }
        ::closedir(dir);
    }
    std::sort(names.begin(), names.end());
    const auto found = std::lower_bound(names.begin(), names.end(), hostName);
    if (found == names.end() || *found != hostName) {
        // Not readable: the name as it would be alone in its folder.
        return AssignShortNames({hostName}).front();
    }
    return AssignShortNames(names)[static_cast<size_t>(found - names.begin())];
}

FolderLocation LocateHostFolder(const std::string& hostFolder, char preferredDrive) {
    FolderLocation location;
    DriveMatch match = FindDrive(hostFolder, preferredDrive, false);
    if (match.drive == 0) match = FindDrive(hostFolder, preferredDrive, true);

    std::string parentFolder;
    std::vector<std::string> parts;
    if (match.drive != 0) {
        location.drive = match.drive;
        parentFolder = platform::DriveFolder(match.drive);
        parts = std::move(match.below);
    } else {
        location.drive = 'C';
        for (char letter = 'C'; letter <= 'Z'; ++letter) {
            if (platform::DriveFolder(letter).empty()) {
                location.drive = letter;
                break;
            }
        }
        parentFolder = "/";
        const fs::path folder = NormalAbsolute(hostFolder, false);
        parts = PathParts(folder.empty() ? fs::path("/") : folder);
    }

    location.directory = std::string(1, location.drive) + ":";
    location.isDriveRoot = parts.empty();
    if (parts.empty()) location.directory += '\\';
    for (const auto& part : parts) {
        location.directory += '\\';
        location.directory += ShortNameInFolder(parentFolder, part).Joined();
        parentFolder = (fs::path(parentFolder) / part).string();
    }
    return location;
}

}  // namespace koacmd

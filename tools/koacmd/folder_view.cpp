// How a host folder looks from DOS.
#include "tools/koacmd/folder_view.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>

#include "platform/ascii_case.h"
#include "platform/dos_folder.h"
#include "platform/dos_path.h"

namespace koacmd {

namespace fs = std::filesystem;

namespace {

// Host paths are UTF-8 here; the library's own narrow form is another
// code page on some hosts.
fs::path PathOf(const std::string& hostPath) { return fs::path(std::u8string(hostPath.begin(), hostPath.end())); }

std::string HostPathOf(const fs::path& path) {
    const std::u8string text = path.u8string();
    return std::string(text.begin(), text.end());
}

// The parts below the root of an absolute, normalised path ("/a/b" -> {"a", "b"}).
std::vector<std::string> RelativeParts(const fs::path& path) {
    std::vector<std::string> parts;
    for (const auto& part : path.relative_path()) {
        // Skips the empty element that a trailing separator leaves, so "/a/b/" matches "/a/b".
        if (!part.empty()) parts.push_back(HostPathOf(part));
    }
    return parts;
}

// The same, after the path's root name where the host has them ("C:\a" ->
// {"C:", "a"}), so that folders on two drives never match.
std::vector<std::string> PathParts(const fs::path& path) {
    std::vector<std::string> parts;
    // The root name is upper-cased so that "c:" and "C:" compare equal.
    if (path.has_root_name()) parts.push_back(platform::UpperCaseAscii(HostPathOf(path.root_name())));
    for (std::string& part : RelativeParts(path)) parts.push_back(std::move(part));
    return parts;
}

fs::path NormalAbsolute(const std::string& hostPath, bool followLinks) {
    std::error_code ec;
    const fs::path given = PathOf(hostPath);
    // canonical resolves links and needs the path to exist; the other form only makes the path
    // absolute and drops . and .. by text. Either failure gives an empty path, which callers treat
    // as no match.
    fs::path path = followLinks ? fs::canonical(given, ec) : fs::absolute(given, ec).lexically_normal();
    if (ec) return {};
    return path;
}

bool StartsWith(const std::vector<std::string>& whole, const std::vector<std::string>& prefix) {
    // Whole parts are compared, so /a/bc is not inside /a/b.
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
        // The +1 keeps every match above the starting bestDepth of 0, so the first matching drive
        // is always taken.
        const size_t depth = driveParts.size() + 1;
        // Example: with D at /data and E at /data/koa, the folder /data/koa/temp gives depth 2 for
        // D and 3 for E, so E wins with below {"temp"}; equal depths keep the earlier letter
        // unless the later one is preferredDrive.
        const bool better = depth > bestDepth || (depth == bestDepth && letter == preferredDrive);
        if (!better) continue;
        bestDepth = depth;
        match.drive = letter;
        match.below.assign(folderParts.begin() + static_cast<std::ptrdiff_t>(driveParts.size()), folderParts.end());
    }
    return match;
}

}  // namespace

FolderLocation LocateHostFolder(const std::string& hostFolder, char preferredDrive) {
    FolderLocation location;
    // Paths are first compared as written, without resolving links, and then with both sides
    // canonical, so a folder reached through a link still finds its drive.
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
        // No drive holds the folder, so the first letter from C with no drive folder is used and
        // the full host path cannot be mistaken for a drive's contents; C stays when every letter
        // is set.
        for (char letter = 'C'; letter <= 'Z'; ++letter) {
            if (platform::DriveFolder(letter).empty()) {
                location.drive = letter;
                break;
            }
        }
        const fs::path folder = NormalAbsolute(hostFolder, false);
        parentFolder = folder.empty() ? std::string("/") : HostPathOf(folder.root_path());
        parts = RelativeParts(folder.empty() ? fs::path("/") : folder);
    }

    location.directory = std::string(1, location.drive) + ":";
    // A drive root gets "X:\"; otherwise each part adds "\" and its name.
    location.isDriveRoot = parts.empty();
    if (parts.empty()) location.directory += '\\';
    for (const auto& part : parts) {
        location.directory += '\\';
        // Each part's 8.3 name is looked up in its own parent folder, so parentFolder has to move
        // down one part after each step.
        location.directory += platform::DosFolder(parentFolder).ShortNameOf(part).Joined();
        parentFolder = HostPathOf(PathOf(parentFolder) / PathOf(part));
    }
    return location;
}

}  // namespace koacmd

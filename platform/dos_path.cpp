/*
 * Resolves a DOS path such as "C:\DIR\file.txt" to a host path. A drive letter picks a base
 * folder, from a DOS_DRIVE_<letter> environment variable or from the host. The path is then split
 * on either slash, and each part is matched without regard to case against the folder that holds
 * it, through DosFolder::Find. Any part but the last must lead to a folder. Once one does not, the
 * rest is joined unchanged and error 3 is reported.
 */
#include "platform/dos_path.h"

#include <algorithm>
#include <cstdlib>
#include <vector>

#include "platform/ascii_case.h"
#include "platform/dos_error.h"
#include "platform/dos_folder.h"
#include "platform/host_path.h"

namespace platform {

namespace {
bool IsSeparator(char c) { return c == '\\' || c == '/'; }
}  // namespace

std::string DriveFolder(char letter) {
    if (!IsAsciiLetter(letter)) return {};
    // For example, DOS_DRIVE_D set in the environment overrides the host's own folder for drive D.
    const std::string variable = std::string("DOS_DRIVE_") + UpperAscii(letter);
    const char* folder = std::getenv(variable.c_str());
    return folder != nullptr ? std::string(folder) : HostDriveFolder(UpperAscii(letter));
}

char DriveLetterOf(std::string_view dosPath) {
    // "c:foo" gives 'C'; a path without a letter and a colon at its start gives 0.
    if (dosPath.size() < 2 || dosPath[1] != ':' || !IsAsciiLetter(dosPath[0])) return 0;
    return UpperAscii(dosPath[0]);
}

ResolvedPath ResolveDosPath(std::string_view dosPath) {
    ResolvedPath result;
    std::string base;  // "" is the current folder
    if (const char letter = DriveLetterOf(dosPath); letter != 0) {
        base = DriveFolder(letter);
        dosPath.remove_prefix(2);
        if (base.empty()) {
            // An invalid drive: no folder stands for it.
            result.dosError = kDosPathNotFound;
            result.hostPath = std::string(dosPath);
            return result;
        }
        // Strips trailing separators but never the root, and always keeps at least one character:
        // "/data//" becomes "/data", and "/" stays "/".
        const std::size_t root = std::max<std::size_t>(1, HostRootLength(base));
        while (base.size() > root && IsHostSeparator(base.back())) base.pop_back();
    } else if (!dosPath.empty() && IsSeparator(dosPath.front())) {
        // A path that starts with a separator but has no drive starts from the host root.
        // Otherwise base stays "", meaning the current folder.
        base = HostRootFolder();
    }

    std::vector<std::string_view> parts;
    std::size_t start = 0;
    // Empty parts are dropped, so "A\\\\B\\" gives the parts A and B. The "<=" lets the text after
    // the last separator be taken too.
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
        // A part longer than any host name cannot exist, so the folder is not searched for it.
        if (part.size() > LongestHostName()) {
            result.dosError = kDosPathNotFound;
            path = JoinHostPath(path, part);
            continue;
        }
        std::string chosen(part);
        // "." and ".." are passed through as they are, without searching the folder.
        if (part != "." && part != "..") {
            DosFolder folder(path);
            // When no entry matches, the part keeps the spelling it was given, so the final check
            // finds it missing.
            if (auto found = folder.Find(part)) chosen = *found;
        }
        path = JoinHostPath(path, chosen);
        if (!last) {
            if (!LookUpHostPath(path).isFolder) result.dosError = kDosPathNotFound;
        }
    }

    // An empty path, as from an empty DOS path with no drive, names the current folder.
    result.hostPath = path.empty() ? std::string(".") : path;
    if (result.dosError == 0) {
        const HostPathFacts facts = LookUpHostPath(result.hostPath);
        result.exists = facts.exists;
        result.isFolder = facts.isFolder;
        // A part of the path that is not a folder, or a path that is too long, is reported as path
        // not found, not file not found.
        if (facts.broken) result.dosError = kDosPathNotFound;
    }
    return result;
}

}  // namespace platform

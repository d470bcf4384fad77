// DOS path names on this host.
//
// `\` and `/` both separate folders. "X:" at the start names a drive: the
// folder named by the environment variable DOS_DRIVE_X (letter in upper
// case); a drive that is not set is an invalid drive. A path that begins
// with a separator starts at the host's root, any other at the current
// folder. DOS names are not case-sensitive: each part of a path is looked up
// without regard to ASCII letter case; an exact match wins, otherwise the
// first case-insensitive match in byte order. A part that matches nothing
// keeps its spelling (so that a file created there gets the name as written).
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>

namespace platform {

struct ResolvedPath {
    std::string hostPath;   // the host's name for the path ("." for the current folder)
    int dosError = 0;       // 0 ok; 3 path not found (a folder of the path is
                            // missing or not a folder, an invalid drive, a name too long)
    bool exists = false;    // the path names an existing entry (file, folder or other)
    bool isFolder = false;  // ... and that entry is a folder
};

ResolvedPath ResolveDosPath(std::string_view dosPath);

// True when two names are equal without regard to ASCII letter case (only
// a-z and A-Z are folded; every other byte must match exactly).
bool SameDosName(std::string_view a, std::string_view b);

// The entry of the host folder `hostFolder` that the DOS name `name` means:
// `name` itself when it exists, otherwise the first case-insensitive match in
// byte order; nothing when no entry matches (or the folder cannot be read).
std::optional<std::string> FindNameInFolder(const std::string& hostFolder, std::string_view name);

// The same lookup for many names in one folder: the folder is read once, on
// the first lookup, so that looking up every entry of a large folder costs
// linear time and no call to the host per name.
class FolderIndex {
public:
    explicit FolderIndex(std::string hostFolder);
    // The host name for `name` as FindNameInFolder gives it.
    std::optional<std::string> Find(std::string_view name);
    // `hostFolder` joined with `entryName`.
    std::string Join(std::string_view entryName) const;

private:
    void Load();

    std::string folder_;
    bool loaded_ = false;
    bool listed_ = false;
    std::unordered_set<std::string> names_;
    // Lower-cased name -> the first host name in byte order with that spelling.
    std::unordered_map<std::string, std::string> byFoldedName_;
};

// `folder` joined with `name` by one '/' ("" and "." mean the current folder).
std::string JoinHostPath(std::string_view folder, std::string_view name);

}  // namespace platform

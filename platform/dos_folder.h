// One host folder as DOS sees it, read at most once: the folder is opened
// once, an entry is looked up by its exact name first and asked about
// relative to the open folder (never by its full path), and the folder is
// listed only when a name is not there as written (so a folder that may be
// searched but not listed still finds its exact names), when all its
// entries are wanted, or when many names are to be answered from one listing
// (ExamineListed). Lookups follow DOS's rule: a name is looked up without
// regard to ASCII letter case; an exact match wins, otherwise the first
// case-insensitive match in byte order.
#pragma once

#include <cstdint>
#include <ctime>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/host_handle.h"
#include "platform/short_names.h"

namespace platform {

// What a folder entry is, found without opening it.
enum class EntryKind {
    File,     // a regular file (also one that cannot be read), or a device
    Folder,   // a folder
    Missing,  // no such entry (also a link that leads nowhere)
    Refused,  // the host refused to look (access denied)
    Failed,   // any other failure
};

struct EntryFacts {
    EntryKind kind = EntryKind::Failed;
    std::uint64_t size = 0;     // regular files only
    std::time_t modified = 0;
};

// `folder` joined with `name` by one separator of the host ('/'; '\' on
// Windows), none when `folder` ends with one or is a drive alone ("C:"); ""
// and "." mean the current folder.
std::string JoinHostPath(std::string_view folder, std::string_view name);

// The folder part of a host path, split at its last separator (host_path.h):
// "." for a bare name, the root ("/", "C:\", "C:") for a name at a root.
std::string HostFolderOf(std::string_view hostPath);

// The last part of a host path (all of it after the root when it has no
// separator).
std::string HostBaseNameOf(std::string_view hostPath);

// What a host path names, links followed.
struct HostPathFacts {
    bool exists = false;    // an entry (file, folder or other) is there
    bool isFolder = false;  // ... and it is a folder
    bool isFile = false;    // ... or a regular file
    bool broken = false;    // missing because a part of the path is no folder, or the path is too long
};
HostPathFacts LookUpHostPath(const std::string& hostPath);

// The longest name a host folder's entry can have, in bytes.
std::size_t LongestHostName();

// One entry of a listed folder.
struct FolderEntry {
    std::string hostName;
    ShortName name;     // its DOS 8.3 name in this folder
    EntryFacts facts;   // links followed; a link that leads nowhere as itself
};

class DosFolder {
public:
    // Opens `hostFolder` ("" and "." are the current folder) for lookups.
    explicit DosFolder(std::string hostFolder);
    ~DosFolder();
    DosFolder(const DosFolder&) = delete;
    DosFolder& operator=(const DosFolder&) = delete;

    // 0 when the folder is open, otherwise the host error (errno).
    int OpenError() const { return openError_; }
    const std::string& HostFolder() const { return folder_; }
    // The host folder joined with `entryName`.
    std::string Join(std::string_view entryName) const;
    // Whether the entry named exactly `hostName` is a regular file itself
    // (a link to one is not).
    bool IsPlainFile(std::string_view hostName) const;
    // Deletes the entry named exactly `hostName` (never a folder, and never
    // what a link leads to); 0 or the DOS error number.
    int DeleteEntry(std::string_view hostName) const;

    // The host name of the entry that the DOS name `name` means: `name`
    // itself when it exists, otherwise the first case-insensitive match in
    // byte order; nothing when none matches, for an empty name or one that
    // holds a '/'.
    std::optional<std::string> Find(std::string_view name);

    // What the entry that `name` means is (links followed).
    EntryFacts Examine(std::string_view name);
    // The same answer as Examine, told from one listing of the folder for
    // many names: a name the folder does not hold and a folder cost no
    // further call, nor does a regular file unless `wantSize` (without it,
    // `size` is 0); a link or any other kind of entry is looked at.
    // `modified` is not told. A folder that cannot be listed is asked name
    // by name as Examine does.
    EntryFacts ExamineListed(std::string_view name, bool wantSize);
    // What the entry named exactly `hostName` is (links followed; a link
    // that leads nowhere, or that may not be followed, is shown as itself).
    EntryFacts FactsOf(std::string_view hostName) const;

    // The host names of all entries but "." and "..", in byte order; false
    // when the folder cannot be listed (then `names` is empty).
    bool Names(const std::vector<std::string>*& names);

    // All entries but "." and ".." in byte order of their host names, with
    // their DOS names (AssignShortNames over the folder's names in byte
    // order) and what each is; an entry that is gone before it could be
    // looked at is left out. False when the folder cannot be listed.
    bool Entries(std::vector<FolderEntry>& entries);

    // The DOS name of the entry `hostName` in this folder; the name as it
    // would be alone in a folder when the folder cannot be listed or holds
    // no such entry.
    ShortName ShortNameOf(const std::string& hostName);

private:
    // Reads the folder's names once (in the folder's own order).
    bool List();
    // ... and puts them in byte order.
    bool ListSorted();
    // The spellings of one name without regard to case.
    struct Spellings {
        std::size_t first;     // the index in names_ of the first in byte order
        bool several = false;  // more than one host name has this spelling
    };
    const std::unordered_map<std::string, Spellings>& ByFoldedName();
    // What the entry named exactly `hostName` is, its link followed; a link
    // that leads nowhere is missing.
    EntryFacts FollowedFacts(const std::string& hostName) const;
    const std::vector<ShortName>& ShortNames();

    std::string folder_;
    HostHandle fd_ = kNoHandle;
    int openError_ = 0;
    bool listTried_ = false;
    bool listed_ = false;
    std::vector<std::string> names_;  // in byte order once sorted_
    bool sorted_ = false;
    std::vector<unsigned char> types_;  // of names_, one each: the listing's DT_* kind
    bool shortNamesMade_ = false;
    std::vector<ShortName> shortNames_;  // of names_, one each
    // Lower-cased name -> its spellings in names_; made when first needed.
    bool foldedMade_ = false;
    std::unordered_map<std::string, Spellings> byFoldedName_;
};

}  // namespace platform

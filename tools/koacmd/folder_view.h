// How a host folder looks from DOS: its drive letter, its DOS path for
// " Directory of", and its entries under DOS 8.3 names.
#pragma once

#include <cstdint>
#include <ctime>
#include <string>
#include <vector>

#include "tools/koacmd/short_names.h"

namespace koacmd {

struct FolderLocation {
    char drive = 'C';
    std::string directory;    // "C:\KOA\TEMP", "D:\"
    bool isDriveRoot = false; // the folder is the root of its drive
};

// The DOS location of `hostFolder`. A folder inside the folder of a drive
// (DOS_DRIVE_X) is shown on that drive: "X:\" and the path below it (the
// drive whose folder is the deepest one that holds it; on a tie
// `preferredDrive` when it is one of them, otherwise the first letter). Any
// other folder is shown with its full host path on the first letter from C
// on that no DOS_DRIVE_X names (C when all are set), so that the letter never
// stands for another folder: /home/ann/vol is "C:\HOME\ANN\VOL". Each part of
// the path is shown as its DOS name in its parent folder (AssignShortNames
// over the parent's entries in byte order), never with bytes outside
// printable ASCII.
FolderLocation LocateHostFolder(const std::string& hostFolder, char preferredDrive = 0);

struct FolderEntry {
    std::string hostName;
    ShortName name;
    bool isFolder = false;
    std::uint64_t size = 0;
    std::time_t modified = 0;
};

// The entries of `hostFolder` except "." and "..", sorted by host name in
// byte order, with their DOS names. Links are followed; a link that leads
// nowhere is shown as itself; an entry that is gone before it could be looked
// at is left out. False when the folder cannot be read.
bool ReadFolderEntries(const std::string& hostFolder, std::vector<FolderEntry>& entries);

// The DOS name that `hostName` has among the entries of `hostFolder`.
ShortName ShortNameInFolder(const std::string& hostFolder, const std::string& hostName);

}  // namespace koacmd

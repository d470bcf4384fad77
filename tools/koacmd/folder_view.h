// How a host folder looks from DOS: its drive letter and its DOS path for
// " Directory of". Its entries and their DOS 8.3 names are the platform's
// one model of a folder (platform/dos_folder.h).
#pragma once

#include <string>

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
// the path is shown as its DOS name in its parent folder, never with bytes
// outside printable ASCII.
FolderLocation LocateHostFolder(const std::string& hostFolder, char preferredDrive = 0);

}  // namespace koacmd

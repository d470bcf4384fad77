/*
 * Decides whether the argued folder is a KOA volume and, if it is, lists its entries. CheckVolume
 * resolves the path, refuses a missing folder or a non-folder, then opens the index, turning each
 * failure into one line of reason. RunZol parses the tail, stops with the not-a-volume line when
 * the check fails, else fills the entry table from the index and lists it.
 */
#include "viewer/zol_run.h"

#include <cstdlib>
#include <cstring>

#include "platform/dos_file.h"
#include "platform/dos_folder.h"
#include "platform/dos_path.h"
#include "platform/host_files.h"
#include "platform/shown_name.h"
#include "viewer/arguments.h"
#include "viewer/dir_listing.h"
#include "viewer/internal_listing.h"
#include "viewer/volume_index.h"

namespace zol {

using platform::ShownName;

VolumeCheck CheckVolume(const StartupState& state) {
    VolumeCheck check;
    const platform::ResolvedPath folder = platform::ResolveDosPath(state.volumePath);
    // The current folder by its name, which says more than ".".
    std::string shownFolder = ShownName(folder.hostPath);
    if (folder.hostPath == ".") {
        if (const std::string here = platform::CurrentFolder(); !here.empty()) shownFolder = ShownName(here);
    }
    if (folder.dosError != 0) {
        const char drive = platform::DriveLetterOf(state.volumePath);
        // A drive letter whose drive folder is empty is blamed on the drive, not on the folder.
        if (drive != 0 && platform::DriveFolder(drive).empty()) {
            check.why = std::string(1, drive) + ": is no drive (DOS_DRIVE_" + drive + " is not set)";
        } else {
            check.why = shownFolder + ": no such folder";
        }
        return check;
    }
    if (!folder.exists) {
        check.why = shownFolder + ": no such folder";
        return check;
    }
    if (!folder.isFolder) {
        check.why = shownFolder + ": not a folder";
        return check;
    }
    platform::DosFile index;
    const int error = index.Open(state.volumePath + kIndexName);
    // Only a successful open makes a volume; any error other than not-found names the index as the
    // host spells it.
    if (error == 0) {
        check.isVolume = true;
    } else if (error == platform::kDosFileNotFound) {
        check.why = shownFolder + ": no " + kIndexName + " in it";
    } else {
        // The index as the host names it (its letter case may differ).
        const std::string hostIndex = platform::ResolveDosPath(state.volumePath + kIndexName).hostPath;
        const std::string shownIndex = ShownName(platform::HostBaseNameOf(hostIndex));
        // A host error number wins over the not-regular flag; the DOS error text is the last
        // resort.
        check.why = shownFolder + ": " + shownIndex + " cannot be read: " +
                    (index.OpenHostError() != 0 ? std::strerror(index.OpenHostError())
                     : index.NotRegular()       ? "not a regular file"
                                                : platform::DosErrorText(error));
    }
    return check;
}

int RunZol(std::string_view commandTail, platform::LineConsole& console, std::string& whyNotAVolume) {
    // Help is checked before parsing, so a help request never looks at a volume.
    if (IsHelpRequest(PrepareArgumentText(commandTail))) {
        ShowHelp(console);
        return 0;
    }
    const StartupState state = ParseArguments(commandTail);
    const VolumeCheck check = CheckVolume(state);
    // A refused folder still exits with 0; its reason goes back through whyNotAVolume.
    if (!check.isVolume) {
        console.Write(kNotAVolume);
        console.EndLine();
        whyNotAVolume = check.why;
        return 0;
    }
    EntryTable table;
    ReadVolumeIndex(state, table);
    // Only the internal listings sort the table; the DIR merge takes it in index order.
    if (state.listingMode == ListingMode::DirMerge) {
        ListWithDir(state, table, console);
    } else {
        SortEntries(table);
        ListInternal(state, table, console);
    }
    return 0;
}

}  // namespace zol

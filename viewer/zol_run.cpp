#include "viewer/zol_run.h"

#include "platform/dos_file.h"
#include "viewer/arguments.h"
#include "viewer/dir_listing.h"
#include "viewer/internal_listing.h"
#include "viewer/volume_index.h"

namespace zol {

bool CheckVolume(const StartupState& state) {
    platform::DosFile index;
    return index.Open(state.volumePath + "#koa.vfs") == 0;
}

int RunZol(std::string_view commandTail, platform::LineConsole& console) {
    if (IsHelpRequest(PrepareArgumentText(commandTail))) {
        ShowHelp(console);
        return 0;
    }
    const StartupState state = ParseArguments(commandTail);
    if (!CheckVolume(state)) {
        console.Write(kNotAVolume);
        console.EndLine();
        return 0;
    }
    EntryTable table;
    ReadVolumeIndex(state, table);
    if (state.listingMode == ListingMode::DirMerge) {
        ListWithDir(state, table, console);
    } else {
        SortEntries(table);
        ListInternal(state, table, console);
    }
    return 0;
}

}  // namespace zol

#include "importer/settings.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <vector>

#include "importer/config_leftovers.h"
#include "importer/fatal_error.h"
#include "platform/dos_file.h"
#include "platform/dos_folder.h"
#include "platform/dos_path.h"
#include "platform/keyboard.h"
#include "platform/screen_model.h"
#include "platform/whole_io.h"

namespace pelk {

// ---- The configuration file ------------------------------------------------------

namespace {

// The file's name in the configuration folder, without the leading ".\" (the
// current folder when the program runs).
constexpr std::string_view kConfigName = kConfigFileName.substr(2);

// The looked-up configuration file in `folder`: its host path (the entry
// found without regard to letter case, or the name as written) and whether
// something of that name is there. A failed lookup is a fatal error.
platform::ResolvedPath LookUpConfig(const platform::ScreenConsole& console, const std::string& folder) {
    platform::ResolvedPath resolved = platform::ResolveDosPath(platform::JoinHostPath(folder, kConfigName));
    if (resolved.dosError != 0) FatalStop(console, resolved.dosError);
    return resolved;
}

// What a file that is to be replaced was, for its successor.
struct ReplacedFile {
    bool present = false;
    platform::FileRights rights;
};

// Opens the file that is about to be replaced or deleted for writing, without
// changing it, and looks at what was opened: only a regular file that the
// user may write may go. DOS refuses to replace or delete a read-only file; a
// file that nobody may write to is read-only here, also for root, who could
// otherwise write it. A refusal is a fatal error (5).
ReplacedFile CheckReplaceable(const platform::ScreenConsole& console, const std::string& hostPath) {
    ReplacedFile facts;
    const platform::RegularFileOpen opened = platform::OpenRegularFile(hostPath, platform::OpenMode::Write);
    if (opened.fd < 0) {
        if (opened.error.reason == ENOENT) return facts;
        // A FIFO without a reader or a socket cannot be opened for writing:
        // it is no file to replace either.
        if (opened.error.reason == ENXIO) FatalStop(console, platform::kDosAccessDenied);
        FatalStop(console, opened.error);
    }
    platform::CloseHandle(opened.fd);
    if (opened.readOnly) FatalStop(console, platform::kDosAccessDenied);
    facts.present = true;
    facts.rights = opened.rights;
    return facts;
}

// Creates a new file of a name that no other file in `folder` has, for
// writing; its host path goes to `path`. What the folder said when it
// refuses it (no handle then).
platform::RegularFileOpen CreateUniqueFile(const std::string& folder, std::string& path) {
    static unsigned serial = 0;
    for (int attempt = 0;; ++attempt) {
        path = platform::JoinHostPath(folder, TemporaryConfigName(platform::OwnProcessId(), ++serial));
        const platform::RegularFileOpen created = platform::OpenRegularFile(path, platform::OpenMode::CreateNew);
        if (created.fd >= 0 || created.error.reason != EEXIST || attempt >= 1000) return created;
    }
}

// Rewrites the file `target` in place: for a file the user may write in a
// folder that refuses a new file beside it. The bytes go over the old ones
// from the start, where the file already has its room on the disk, then the
// file is cut to their length and flushed. A failure is a fatal error (101
// for a write that falls short).
void RewriteInPlace(const platform::ScreenConsole& console, const std::string& target, std::string_view bytes) {
    const platform::RegularFileOpen opened = platform::OpenRegularFile(target, platform::OpenMode::Write);
    if (opened.fd < 0) FatalStop(console, opened.error);
    const auto fail = [&](int dosError) {
        platform::CloseHandle(opened.fd);
        FatalStop(console, dosError);
    };
    if (const platform::HostError error = platform::WriteAll(opened.fd, bytes)) fail(error.dos);
    if (const platform::HostError error = platform::CutToLength(opened.fd, bytes.size())) fail(error.dos);
    if (const platform::HostError error = platform::SyncToDisk(opened.fd)) fail(error.dos);
    if (const platform::HostError error = platform::CloseWritten(opened.fd)) FatalStop(console, error);
}

// Puts `bytes` in place of the file `target` (or as a new file): they are
// written to a new file in the same folder, flushed to the disk, and the new
// file is renamed over the target, so that the target holds either its old
// bytes or all of the new ones. A failure removes the new file and is a
// fatal error (101 for a write that falls short); the target stays as it was.
// The refusal, with nothing changed, when the user may not make a new file
// in the folder; no error when the file was replaced.
platform::HostError ReplaceFile(const platform::ScreenConsole& console, const std::string& target, std::string_view bytes,
                                const ReplacedFile& old) {
    std::string temporary;
    const platform::RegularFileOpen created = CreateUniqueFile(platform::HostFolderOf(target), temporary);
    const int fd = created.fd;
    if (fd < 0) {
        if (created.error.reason == EACCES || created.error.reason == EPERM) return created.error;
        FatalStop(console, created.error);
    }
    const auto fail = [&](int dosError) {
        platform::CloseHandle(fd);
        platform::DeleteHostFile(temporary);
        FatalStop(console, dosError);
    };
    if (old.present) {
        // The new file is what the old one was: its permissions and, where
        // the host allows, its owner.
        if (const platform::HostError error = platform::GiveRights(fd, old.rights)) fail(error.dos);
    }
    if (const platform::HostError error = platform::WriteAll(fd, bytes)) fail(error.dos);
    if (const platform::HostError error = platform::SyncToDisk(fd)) fail(error.dos);
    if (const platform::HostError error = platform::CloseWritten(fd)) {
        platform::DeleteHostFile(temporary);
        FatalStop(console, error);
    }
    if (const platform::HostError error = platform::RenameHostFile(temporary, target)) {
        platform::DeleteHostFile(temporary);
        FatalStop(console, error);
    }
    // The rename itself reaches the disk with the folder.
    platform::SyncFolder(platform::HostFolderOf(target));
    return {};
}

// The file a write to `hostPath` would change: the file a link leads to
// (so that a linked configuration file is replaced where it lies), or the
// path itself.
std::string FileBehind(const std::string& hostPath) {
    std::string path = platform::FileBehind(hostPath);
    return path.empty() ? hostPath : path;
}

// Whether `folder` holds entries of both names, exactly as written; true
// when it cannot be listed.
bool BothListed(const std::string& folder, const std::string& one, std::string_view other) {
    platform::DosFolder entries(folder);
    const std::vector<std::string>* names = nullptr;
    if (!entries.Names(names)) return true;
    return std::binary_search(names->begin(), names->end(), one) &&
           std::binary_search(names->begin(), names->end(), std::string(other));
}

// Writes `bytes` as the configuration file of `folder`. `keepName`: an
// existing file keeps its name's letter case; otherwise the file gets the
// name as written, and an existing one under another letter case goes.
void WriteConfigFile(const platform::ScreenConsole& console, const std::string& folder, std::string_view bytes, bool keepName) {
    const platform::ResolvedPath found = LookUpConfig(console, folder);
    const std::string asWritten = platform::JoinHostPath(platform::HostFolderOf(found.hostPath), kConfigName);
    if (!found.exists) {
        if (const platform::HostError refused = ReplaceFile(console, asWritten, bytes, ReplacedFile{})) FatalStop(console, refused);
        return;
    }
    const ReplacedFile old = CheckReplaceable(console, found.hostPath);
    // A folder that the user may not write to, holding a file that the user
    // may write: the file is rewritten where it is, under its own name.
    const std::string existing = FileBehind(found.hostPath);
    if (keepName || found.hostPath == asWritten) {
        if (ReplaceFile(console, existing, bytes, old)) RewriteInPlace(console, existing, bytes);
        return;
    }
    if (ReplaceFile(console, asWritten, bytes, old)) {
        RewriteInPlace(console, existing, bytes);
        return;
    }
    // Where names ignore letter case, the new file took the old one's place
    // under one of the two spellings: the other is no file of its own.
    if (!BothListed(platform::HostFolderOf(found.hostPath), platform::HostBaseNameOf(found.hostPath), kConfigName)) return;
    if (const platform::HostError error = platform::DeleteHostFile(found.hostPath)) FatalStop(console, error);
}

// Writes the default file, then shows the default settings and waits for a key.
void MakeDefaultFile(platform::ScreenConsole& console, const std::string& folder) {
    WriteDefaultFile(console, folder);
    console.WriteLine("Done");
    console.WriteLine();
    console.WriteLine();
    console.WriteLine("Default Settings are:");
    console.WriteLine();
    console.WriteLine("Com Port: 2");
    console.WriteLine();
    console.WriteLine("Baud Rate: 19200 BPS");
    console.WriteLine();
    console.WriteLine("Type of Incoming File: ADF");
    console.WriteLine();
    console.WriteLine("ADFSize: 901120 Bytes (Normal Amiga disk)");
    console.WriteLine();
    console.WriteLine();
    console.WriteLine("Press any key to continue..");
    console.SetCursor(1, 25);
    console.ReadKey();
}

}  // namespace

std::string ConfigHostPath(const platform::ScreenConsole& console, const std::string& folder) { return LookUpConfig(console, folder).hostPath; }

ConfigReading ReadConfigFile(const platform::ScreenConsole& console, const std::string& hostPath) {
    platform::DosFile file;
    if (const int error = file.OpenHost(hostPath); error != 0) FatalStop(console, error);
    const std::string head = file.Read(kConfigBytesNeeded);
    if (file.Error() != 0) FatalStop(console, file.Error());
    file.Close();
    return ReadConfigText(head);
}

void WriteDefaultFile(const platform::ScreenConsole& console, const std::string& folder) { WriteConfigFile(console, folder, kDefaultConfigFile, false); }

void SaveSettings(const platform::ScreenConsole& console, const PelkState& state) {
    WriteConfigFile(console, state.configFolder, ConfigFileText(state.settings), true);
}

void LoadSettings(platform::ScreenConsole& console, PelkState& state) {
    const std::string& folder = state.configFolder;
    console.ClearScreen();
    console.WriteLine();
    console.WriteLine();
    console.WriteText("Loading configuration....");
    RemoveLeftoverConfigFiles(folder);
    const platform::ResolvedPath found = LookUpConfig(console, folder);
    // A linked file is saved beside the file it leads to, and so were the
    // leftovers of its saves.
    if (found.exists && !found.isFolder) {
        const std::string behind = platform::HostFolderOf(FileBehind(found.hostPath));
        if (behind != folder) RemoveLeftoverConfigFiles(behind);
    }
    // A folder of the name is not the file (and cannot be replaced).
    if (!found.exists || found.isFolder) {
        console.WriteLine("Not found!");
        console.WriteLine();
        console.WriteText("Configuration file not found, creating new file with default settings....");
        MakeDefaultFile(console, folder);
    }
    for (;;) {
        const ConfigReading reading = ReadConfigFile(console, ConfigHostPath(console, folder));
        if (reading.verdict == ConfigVerdict::Valid) {
            state.settings = reading.settings;
            return;
        }
        // A value that is not a number leaves the file as it is.
        if (reading.verdict == ConfigVerdict::NotANumber) FatalStop(console, kErrorNotANumber);
        console.WriteLine("Error!");
        console.WriteLine();
        console.WriteText("Configuration file contains invalid data or is empty, creating new file....");
        MakeDefaultFile(console, folder);
    }
}

}  // namespace pelk

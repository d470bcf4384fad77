// The DIR command.
#include "tools/koacmd/dir_command.h"

#include <cstdlib>

#include "platform/ascii_case.h"
#include "platform/dos_folder.h"
#include "platform/host_files.h"
#include "platform/dos_path.h"
#include "tools/koacmd/dir_format.h"
#include "tools/koacmd/folder_view.h"

namespace koacmd {

namespace {

// A text from the command line inside one of DIR's messages: anything that
// is not printable ASCII becomes '_' so that the line stays one line.
std::string Printable(std::string text) {
    for (char& c : text) {
        const auto b = static_cast<unsigned char>(c);
        if (b < 32 || b >= 127) c = '_';
    }
    return text;
}

// Every line of DIR's output, messages included, ends with kLineEnd (CR LF).
void AddLine(std::string& output, std::string_view line) {
    output += line;
    output += kLineEnd;
}

// A one-line message with no header, marked as DIR's failure rather than a listing.
DirResult Message(std::string_view line) {
    DirResult result;
    AddLine(result.output, line);
    result.exitCode = kExitDirFailed;
    return result;
}

void AddHeader(std::string& output, const std::string& hostFolder, const FolderLocation& location) {
    // The serial comes from the host volume id, so folders on the same host volume show the same
    // serial.
    const std::uint64_t device = platform::VolumeIdOf(hostFolder);
    for (const auto& line : FormatHeader(location.drive, SerialForDevice(device), location.directory))
        AddLine(output, line);
}

DosStamp StampOf(const std::string& hostPath) {
    // A time that cannot be read becomes time 0 and is turned into a local stamp like any other.
    return StampFromTime(platform::ModifiedTimeOf(hostPath).value_or(0));
}

std::uint64_t BytesFree(const std::string& hostFolder) {
    return platform::FreeBytesOf(hostFolder).value_or(0);
}

// The listing of `hostFolder`; with `onlyName` not empty, of that one entry.
DirResult ListFolder(const std::string& hostFolder, const std::string& onlyName, char preferredDrive) {
    DirResult result;
    platform::DosFolder folder(hostFolder);
    std::vector<platform::FolderEntry> entries;
    // A folder whose entries cannot be read gives only this message, before any header.
    if (!folder.Entries(entries)) return Message("Access denied");

    const FolderLocation location = LocateHostFolder(hostFolder, preferredDrive);
    AddHeader(result.output, hostFolder, location);
    std::uint64_t count = 0;
    std::uint64_t bytes = 0;
    // The . and .. lines appear only when a whole folder below a drive root is listed; they count
    // as two files of 0 bytes.
    if (onlyName.empty() && !location.isDriveRoot) {
        AddLine(result.output, FormatEntryLine(".", "", true, 0, StampOf(hostFolder)));
        AddLine(result.output, FormatEntryLine("..", "", true, 0, StampOf(hostFolder + "/..")));
        count += 2;
    }
    // Files written together share their time: each time is turned into
    // local time once while it repeats.
    std::time_t lastTime = 0;
    // Starting from time 0's stamp keeps the cache right for entries whose time is 0.
    DosStamp lastStamp = StampFromTime(lastTime);
    for (const auto& entry : entries) {
        // onlyName is a host base name, so it is matched against hostName and not against the DOS
        // name.
        if (!onlyName.empty() && entry.hostName != onlyName) continue;
        const bool isFolder = entry.facts.kind == platform::EntryKind::Folder;
        if (entry.facts.modified != lastTime) {
            lastTime = entry.facts.modified;
            lastStamp = StampFromTime(lastTime);
        }
        AddLine(result.output, FormatEntryLine(entry.name.base, entry.name.ext, isFolder, entry.facts.size, lastStamp));
        ++count;
        bytes += entry.facts.size;
    }
    // The totals cover only the listed lines, so in single-file mode they are that one file's
    // count and size.
    AddLine(result.output, FormatCountLine(count, bytes));
    AddLine(result.output, FormatFreeLine(BytesFree(hostFolder)));
    return result;
}

}  // namespace

DirResult RunDir(const ParsedCommand& command) {
    for (const auto& written : command.switches) {
        const std::string upper = platform::UpperCaseAscii(written);
        // The /-X forms are accepted and ignored; the first switch that is not one of them ends
        // DIR with its message, so later switches are never looked at.
        if (upper == "/-P" || upper == "/-B" || upper == "/-W" || upper == "/-S") continue;
        if (upper == "/P" || upper == "/B" || upper == "/W" || upper == "/S")
            return Message("Switch not supported - " + upper);
        return Message("Invalid switch - " + Printable(upper));
    }
    // Switches are judged before parameters, so "dir a b /x" reports the switch and not "b".
    if (command.parameters.size() > 1) return Message("Too many parameters - " + Printable(command.parameters[1]));

    const std::string path = command.parameters.empty() ? std::string() : command.parameters.front();
    const char drive = platform::DriveLetterOf(path);
    // drive is 0 for a path without a drive letter; no drive check is made then, and ListFolder
    // breaks a drive tie by letter order.
    if (drive != 0 && platform::DriveFolder(drive).empty()) return Message(std::string("Invalid drive - ") + drive + ":");

    const platform::ResolvedPath resolved = platform::ResolveDosPath(path);
    if (resolved.exists && resolved.isFolder) return ListFolder(resolved.hostPath, "", drive);
    if (resolved.exists)
        return ListFolder(platform::HostFolderOf(resolved.hostPath), platform::HostBaseNameOf(resolved.hostPath), drive);

    DirResult result;
    result.exitCode = kExitDirFailed;
    // dosError 0 with no match means the name alone was missing; the header is still added only
    // after the parent is checked to be a folder.
    if (resolved.dosError == 0) {
        // The folder exists, the name in it does not: DOS shows the folder.
        const std::string parent = platform::HostFolderOf(resolved.hostPath);
        if (platform::LookUpHostPath(parent).isFolder) AddHeader(result.output, parent, LocateHostFolder(parent, drive));
    }
    AddLine(result.output, "File not found");
    return result;
}

}  // namespace koacmd

// The output image file: the existence test, the overwrite question, the
// creation, and the one-byte writes of the transfer.
#include "importer/transfer_file.h"

#include <cerrno>
#include <string>
#include <string_view>

#include "importer/fatal_error.h"
#include "platform/dos_file.h"
#include "platform/dos_path.h"
#include "platform/keyboard.h"
#include "platform/whole_io.h"

namespace pelk {

namespace {

bool HasWildcards(const std::string& name) { return name.find_first_of("*?") != std::string::npos; }

// DOS's existence test: an entry of that name that is neither a folder nor
// a volume label; hidden and read-only files count. A name that cannot be
// looked up (wildcards, an invalid drive, a missing folder) does not.
bool OutputFileExists(const std::string& name) {
    if (HasWildcards(name)) return false;
    const platform::ResolvedPath path = platform::ResolveDosPath(name);
    return path.dosError == 0 && path.exists && !path.isFolder;
}

// Creates the file or empties the existing one, for writing. -1 when DOS
// would refuse: wildcards, an invalid drive or missing folder, a folder of
// that name, a read-only file (no write permission for anyone, which even
// root may not override here, as DOS's read-only attribute), anything but a
// regular file (a FIFO, a device, a socket: opened without waiting, never
// written), or any refusal by the host. What is refused is left as it was:
// the file is emptied only once it is known to be one the user may replace.
int CreateOutputFile(const std::string& name) {
    if (HasWildcards(name)) return -1;
    const platform::ResolvedPath path = platform::ResolveDosPath(name);
    if (path.dosError != 0 || path.isFolder) return -1;
    // A new file is the user's whatever the permissions it was given.
    const platform::RegularFileOpen created = platform::OpenRegularFile(path.hostPath, platform::OpenMode::CreateNew);
    if (created.fd >= 0 || created.error.reason != EEXIST) return created.fd;
    const platform::RegularFileOpen opened = platform::OpenRegularFile(path.hostPath, platform::OpenMode::Write);
    if (opened.fd < 0) return -1;
    if (opened.readOnly || platform::CutToLength(opened.fd, 0)) {
        platform::CloseHandle(opened.fd);
        return -1;
    }
    return opened.fd;
}

}  // namespace

void OpenOutputFile(platform::ScreenConsole& console, PelkState& state) {
    const std::string& outputFileName = state.outputFileName;
    const int column = console.CursorColumn();
    if (OutputFileExists(outputFileName)) {
        console.EndLine();
        console.EndLine();
        console.WriteLine("ERROR: File \"" + outputFileName + "\" already exists!");
        console.WriteText("Would you like to overwrite it? (y/N)");
        const int answer = platform::UpperCaseKey(console.ReadKey());
        // A cursor or function key counts as no; its second code goes too,
        // so that it does not land in the next name.
        if (answer == 0) console.ReadKey();
        console.SetCursor(34, 17);
        if (answer != 'Y') {
            console.WriteText("No )   ");
            state.actionStatus = ActionStatus::Overwrite_Error;
            return;
        }
        console.WriteText("Yes)   ");
    }
    state.outputFile = CreateOutputFile(outputFileName);
    if (state.outputFile < 0) {
        FileError(console, column);
        state.actionStatus = ActionStatus::Run_Time_Error;
        return;
    }
    console.SetCursor(1, 14);
    console.WriteText("Opening " + outputFileName + " For Output....Done.");
    state.actionStatus = ActionStatus::OK;
}

void WriteOutputBytes(const platform::ScreenConsole& console, const PelkState& state, const unsigned char* bytes, std::size_t count) {
    if (count == 0) return;
    // The bytes written so far stay in the file; the clean-up releases the
    // port. A write that falls short (a full disk, a file-size limit) is 101.
    if (const platform::HostError error =
            platform::WriteAll(state.outputFile, std::string_view(reinterpret_cast<const char*>(bytes), count)))
        FatalStop(console, error);
}

void CloseOutputFile(const platform::ScreenConsole& console, PelkState& state) {
    if (state.outputFile < 0) return;
    const int fd = state.outputFile;
    state.outputFile = -1;
    if (!platform::CloseHandle(fd)) FatalStop(console, platform::DosErrorFromErrno(errno));
}

void FileError(platform::ScreenConsole& console, int column) {
    console.SetCursor(column, 14);
    console.WriteLine("Error occured!");
    console.WriteLine();
    console.WriteLine("ERROR: Invalid drive or file name.");
    console.WriteLine("       Please make sure that you have not entered an invalid drive name,");
    console.WriteLine("       or a file name that is not valid under DOS.");
    console.WriteLine();
    console.WriteLine("Press any key to continue....");
    // A cursor or function key goes whole, so that its second code does not
    // land in the name that is asked for next.
    if (console.ReadKey() == 0) console.ReadKey();
}

}  // namespace pelk

// DOS file services on this host: opening a file that must be a regular
// file, reading it as raw bytes or as text lines with DOS's rules, and
// deleting a file.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/dos_error.h"
#include "platform/dos_path.h"
#include "platform/host_handle.h"

namespace platform {

// Who owns a file and who may read, write and run it, as the host keeps
// it; handed from a file to the one that takes its place.
struct FileRights {
    std::uint32_t permissions = 0;
    std::uint32_t owner = 0;
    std::uint32_t group = 0;
};

// What opening a file that must be a regular file gave.
struct RegularFileOpen {
    HostHandle fd = kNoHandle;  // open (blocking, not inherited) or kNoHandle
    HostError error;            // why the open failed or was refused; none when it worked
    bool notRegular = false;    // refused: a folder, FIFO, device or socket
    bool isFolder = false;      // ... and it is a folder
    std::uint64_t size = 0;     // the size of the opened file
    bool readOnly = false;      // nobody may write to it (DOS's read-only attribute)
    FileRights rights;          // who owns it and may use it
};

// How a file is opened.
enum class OpenMode {
    Read,       // an existing file, for reading
    Write,      // an existing file, for writing from its start; nothing is cut off
    CreateNew,  // a new file for writing, with the usual rights; refused when the name exists
};

// Opens the host path `hostPath` as `mode` says, without waiting: a FIFO without a writer, a device or a
// terminal never holds the open. Anything but a regular file is refused and
// closed again at once (a folder with access denied, as DOS does; a FIFO,
// device or socket also with access denied, `notRegular` set). Links are
// followed. The file never becomes the controlling terminal.
RegularFileOpen OpenRegularFile(const std::string& hostPath, OpenMode mode);

// Cuts the open file to `length` bytes.
HostError CutToLength(HostHandle handle, std::uint64_t length);

// Puts the open file's write position at `offset`.
HostError SeekTo(HostHandle handle, std::uint64_t offset);

// Gives the open file `rights`: the permissions must take; the owner only
// where the host lets this user give a file away.
HostError GiveRights(HostHandle handle, const FileRights& rights);

// Waits until what was written to the open file is on the disk.
HostError SyncToDisk(HostHandle handle);

// Closes the open file and makes sure that what was written reached it; the
// handle is gone either way.
HostError CloseWritten(HostHandle handle);

// Renames `from` to `to`, replacing what `to` was in one step.
HostError RenameHostFile(const std::string& from, const std::string& to);

// Waits until the folder's entries (a rename, a new file) are on the disk;
// a folder that cannot be opened is passed over.
void SyncFolder(const std::string& hostFolder);

// The file a write to `hostPath` would change: links followed, the full
// path without "." or ".." parts; empty when the path leads nowhere.
std::string FileBehind(const std::string& hostPath);

// Opens (and makes when missing) the host path `hostPath` for output, any
// kind of file, cut to nothing first or, with `append`, written at its end;
// kNoHandle (errno tells why) when it cannot be opened.
HostHandle OpenForOutput(const std::string& hostPath, bool append);

// Creates the host path `hostPath` as a new, empty file that only the user
// may read and write; an existing entry of that name (a link too) is left
// alone and refused with EEXIST as the reason.
HostError CreateExclusiveFile(const std::string& hostPath);

// A regular file opened for reading, read through one buffer, as raw bytes
// or as text lines (or both).
//
// Raw bytes: the file counts as being at its end only after a read returned
// fewer bytes than were asked for (ShortReadSeen).
// Text: a line ends at CR LF, at CR alone or at LF alone; a Ctrl-Z byte or
// the physical end ends the file (AtTextEnd), as platform/text_lines.h has it
// for a text in memory.
class DosFile {
public:
    static constexpr std::size_t kNoLineLimit = static_cast<std::size_t>(-1);

    DosFile() = default;
    ~DosFile();
    DosFile(const DosFile&) = delete;
    DosFile& operator=(const DosFile&) = delete;

    // Opens the DOS path; 0 or the DOS error number. Anything but a regular
    // file is refused (NotRegular then holds).
    int Open(std::string_view dosPath);
    // Opens a host path as it is, with the same rules.
    int OpenHost(const std::string& hostPath);
    // The last open refused a folder, FIFO, device or socket.
    bool NotRegular() const { return notRegular_; }
    // The host error (errno) of the last failed open, 0 when it worked or
    // was refused for what the file is.
    int OpenHostError() const { return openHostError_; }

    // Up to `count` bytes; fewer at the end of the file (then ShortReadSeen
    // holds) or after a read error (then also Error gives its DOS number).
    std::string Read(std::size_t count);
    bool ShortReadSeen() const { return shortRead_; }

    // True when the next byte is a Ctrl-Z or there is none (or a read failed).
    bool AtTextEnd();
    // The characters up to the next line end (or up to the end of the file);
    // the line end is taken too. A line longer than `maxLength` is not read
    // on: the first `maxLength` characters are given and LineTooLong holds
    // from then on (the file is then of no further use as text).
    std::string ReadLine(std::size_t maxLength = kNoLineLimit);
    bool LineTooLong() const { return lineTooLong_; }

    // 0, or the DOS number of a failed read.
    int Error() const { return error_; }
    void Close();

private:
    int Adopt(const RegularFileOpen& opened);
    bool Fill();

    HostHandle fd_ = kNoHandle;
    int error_ = 0;
    int openHostError_ = 0;
    bool notRegular_ = false;
    bool physicalEnd_ = false;
    bool shortRead_ = false;
    bool lineTooLong_ = false;
    std::string buffer_;  // read ahead from the file, not yet handed out
    std::size_t position_ = 0;
};

// Deletes a host file; why it could not be deleted, or no error.
HostError DeleteHostFile(const std::string& hostPath);

}  // namespace platform

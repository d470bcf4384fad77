// DOS file services on this host: opening for text or raw byte reading with
// DOS's rules, DOS error numbers and their standard texts, and looking at a
// folder entry without opening it.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/dos_path.h"

namespace platform {

// DOS error numbers used on this host.
constexpr int kDosFileNotFound = 2;
constexpr int kDosPathNotFound = 3;
constexpr int kDosTooManyFiles = 4;
constexpr int kDosAccessDenied = 5;
constexpr int kDosOutOfMemory = 8;
constexpr int kDosGeneralFailure = 31;
constexpr int kDosReadFault = 100;
constexpr int kDosDiskFull = 101;
constexpr int kDosWriteProtected = 150;

// The DOS error number of a host error. `pathFolderMissing` tells ENOENT on
// a folder of the path (3) from ENOENT on the file itself (2); `reading`
// marks an error of a read (EIO gives 100 there).
int DosErrorFromErrno(int hostError, bool pathFolderMissing = false, bool reading = false);

// The standard text of a DOS error number ("File not found", "Path not
// found", "Path/File access error", ...).
const char* DosErrorText(int dosError);

// A file opened for reading raw bytes. The file counts as being at its end
// only after a read returned fewer bytes than were asked for.
class DosBinaryFile {
public:
    DosBinaryFile() = default;
    ~DosBinaryFile();
    DosBinaryFile(const DosBinaryFile&) = delete;
    DosBinaryFile& operator=(const DosBinaryFile&) = delete;

    // Opens the DOS path; 0 or the DOS error number. A folder is refused
    // with access denied.
    int Open(std::string_view dosPath);
    // Opens a host path as it is.
    int OpenHost(const std::string& hostPath);
    // Up to `count` bytes; fewer at the end of the file (then AtEnd() holds)
    // or after a read error (then also Error() gives its DOS number).
    std::string Read(std::size_t count);
    bool AtEnd() const { return atEnd_; }
    int Error() const { return error_; }
    void Close();

private:
    int fd_ = -1;
    bool atEnd_ = false;
    int error_ = 0;
    bool physicalEnd_ = false;
    std::string buffer_;  // read ahead from the file, not yet handed out
    std::size_t position_ = 0;
};

// A file opened for text reading: a carriage return ends a line, a line
// feed right after it is dropped, a Ctrl-Z byte or the physical end ends the
// file.
class DosTextFile {
public:
    DosTextFile() = default;
    ~DosTextFile();
    DosTextFile(const DosTextFile&) = delete;
    DosTextFile& operator=(const DosTextFile&) = delete;

    int Open(std::string_view dosPath);
    int OpenHost(const std::string& hostPath);
    // True when the next byte is a Ctrl-Z or there is none (or a read failed).
    bool AtEnd();
    // The characters up to the next carriage return (or up to the end).
    std::string ReadLine();
    int Error() const { return error_; }
    void Close();

private:
    bool Fill();

    int fd_ = -1;
    int error_ = 0;
    bool physicalEnd_ = false;
    std::string buffer_;
    std::size_t position_ = 0;
};

// What a folder entry is, found without opening it.
enum class EntryKind {
    File,     // a regular file (also one that cannot be read), or a device
    Folder,   // a folder
    Missing,  // no such entry
    Refused,  // the host refused to look (access denied)
    Failed,   // any other failure
};

struct EntryFacts {
    EntryKind kind = EntryKind::Failed;
    std::uint64_t size = 0;  // files only
};

// Looks at the entry that the DOS name `name` means in the folder of `folder`.
EntryFacts ExamineEntry(FolderIndex& folder, std::string_view name);

// Deletes a host file; 0 or the DOS error number.
int DeleteHostFile(const std::string& hostPath);

}  // namespace platform

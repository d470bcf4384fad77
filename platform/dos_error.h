// DOS error numbers on this host, how host errors map to them, and their
// standard texts: the one place where these numbers are written down.
#pragma once

namespace platform {

constexpr int kDosFileNotFound = 2;
constexpr int kDosPathNotFound = 3;
constexpr int kDosTooManyFiles = 4;
constexpr int kDosAccessDenied = 5;
constexpr int kDosOutOfMemory = 8;
constexpr int kDosGeneralFailure = 31;
constexpr int kDosReadFault = 100;
constexpr int kDosDiskFull = 101;  // also a write that fell short
constexpr int kDosWriteProtected = 150;

// What a failed host call gives: the DOS number of the failure and the
// host's own reason (an errno value; a backend whose host has other codes
// gives the nearest one), both 0 when the call worked.
struct HostError {
    int dos = 0;
    int reason = 0;
    explicit operator bool() const { return dos != 0; }
};

// The HostError of the host reason `hostError`.
HostError HostErrorOf(int hostError);

// The DOS error number of a host error. `pathFolderMissing` tells ENOENT on
// a folder of the path (3) from ENOENT on the file itself (2); `reading`
// marks an error of a read (EIO gives 100 there).
int DosErrorFromErrno(int hostError, bool pathFolderMissing = false, bool reading = false);

// The standard text of a DOS error number ("File not found", "Path not
// found", "Path/File access error", ...).
const char* DosErrorText(int dosError);

}  // namespace platform

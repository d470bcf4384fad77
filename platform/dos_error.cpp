/*
 * Maps errno values onto DOS error numbers, pairs the two in a HostError, and gives each DOS
 * number its standard message text.
 */
#include "platform/dos_error.h"

#include <cerrno>

namespace platform {

int DosErrorFromErrno(int hostError, bool pathFolderMissing, bool reading) {
    switch (hostError) {
    // Only the caller knows whether a folder of the path or the file itself was missing, so the
    // flag picks 3 or 2.
    case ENOENT: return pathFolderMissing ? kDosPathNotFound : kDosFileNotFound;
    case ENOTDIR:
    case ENAMETOOLONG:
    case ELOOP: return kDosPathNotFound;
    case EMFILE:
    case ENFILE: return kDosTooManyFiles;
    case EACCES:
    case EPERM:
    case EISDIR:
    case ETXTBSY: return kDosAccessDenied;
    case ENOMEM: return kDosOutOfMemory;
    // EIO reads as a read fault only for reads; on any other call it is a general failure.
    case EIO: return reading ? kDosReadFault : kDosGeneralFailure;
    case ENOSPC:
    case EFBIG:
#ifdef EDQUOT
    case EDQUOT:
#endif
        return kDosDiskFull;
    case EROFS: return kDosWriteProtected;
    // Any errno not listed above falls back to 31.
    default: return kDosGeneralFailure;
    }
}

// Uses the default flags, so ENOENT gives 2 and EIO gives 31 here.
HostError HostErrorOf(int hostError) { return {DosErrorFromErrno(hostError), hostError}; }

const char* DosErrorText(int dosError) {
    switch (dosError) {
    case kDosFileNotFound: return "File not found";
    case kDosPathNotFound: return "Path not found";
    case kDosTooManyFiles: return "Too many files";
    case kDosAccessDenied: return "Path/File access error";
    case kDosOutOfMemory: return "Out of memory";
    case kDosDiskFull: return "Disk full";
    case kDosWriteProtected: return "Permission denied";
    // Numbers without their own text, 31 and 100 among them, share this one.
    default: return "Device I/O error";
    }
}

}  // namespace platform

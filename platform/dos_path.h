// DOS path names on this host.
//
// `\` and `/` both separate folders. "X:" at the start names a drive: the
// folder named by the environment variable DOS_DRIVE_X (letter in upper
// case); a drive that is not set is the host's own drive of that letter
// where the host has drives, otherwise an invalid drive. A path that begins
// with a separator starts at the host's root (the current drive's root
// where the host has drives), any other at the current folder. DOS names
// are not case-sensitive: each part of a path is looked up without regard
// to ASCII letter case; an exact match wins, otherwise the first
// case-insensitive match in byte order. A part that matches nothing
// keeps its spelling (so that a file created there gets the name as written).
#pragma once

#include <string>
#include <string_view>

#include "platform/dos_folder.h"  // JoinHostPath

namespace platform {

struct ResolvedPath {
    std::string hostPath;   // the host's name for the path ("." for the current folder)
    int dosError = 0;       // 0 ok; 3 path not found (a folder of the path is
                            // missing or not a folder, an invalid drive, a name too long)
    bool exists = false;    // the path names an existing entry (file, folder or other)
    bool isFolder = false;  // ... and that entry is a folder
};

ResolvedPath ResolveDosPath(std::string_view dosPath);

// The host folder that drive `letter` (A-Z, either case) stands for: the
// value of DOS_DRIVE_X with X the letter in upper case; when that is not
// set, the host's own drive of that letter; empty when there is none (an
// invalid drive).
std::string DriveFolder(char letter);

// The drive letter (upper case) at the start of a DOS path ("x:..."), or 0.
char DriveLetterOf(std::string_view dosPath);

}  // namespace platform

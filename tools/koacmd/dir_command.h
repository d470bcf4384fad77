// The DIR command: the listing of one folder (or one file) in the DOS
// layout, or DIR's message when there is nothing to list.
#pragma once

#include <string>

#include "tools/koacmd/command_line.h"
#include "tools/koacmd/exit_codes.h"

namespace koacmd {

struct DirResult {
    std::string output;  // DIR's output, every line ended by CR LF
    int exitCode = kExitListed;
};

// Runs DIR with the switches and parameters of `command`. Understood:
// /-P /-B /-W /-S (in any letter case; they change nothing, as this DIR
// never pauses and only writes the normal format) and at most one path: a
// folder (listed), a file (listed alone under its folder's header), or
// nothing (the current folder). The path is a DOS path or a host path.
//  - /P /B /W /S: "Switch not supported - /P" (the switch as given, upper-cased);
//  - any other switch: "Invalid switch - /X";
//  - a second path: "Too many parameters - <it>";
//  - a drive letter with no DOS_DRIVE_X: "Invalid drive - X:";
//  - a path that does not exist: "File not found", after the header of its
//    folder when that folder exists.
// Each of these is DIR's output (one line) with exit code kExitDirFailed.
DirResult RunDir(const ParsedCommand& command);

}  // namespace koacmd

// The default listing: the command interpreter's DIR output for the volume,
// line for line, with the Amiga names of the index appended.
#pragma once

#include <string>
#include <string_view>
#include <unordered_map>

#include "platform/stream_console.h"
#include "viewer/zol_state.h"

namespace zol {

inline constexpr std::size_t kMaxDirCommandLength = 124;

// Finds, for a DOS name from a DIR line, the first row of the table (in
// index order) whose trimmed uppercase DOS field is that name.
class AmigaNameFinder {
public:
    explicit AmigaNameFinder(const EntryTable& table);
    // The row's marker and Amiga field (31 characters), or "" when no row matches.
    std::string_view FindAmigaName(std::string_view lineDosName) const;

private:
    const EntryTable& table_;
    std::unordered_map<std::string, std::size_t> firstRow_;
};

// The DOS name a DIR line names ("" when the line does not name an entry):
// at least 13 characters, character 1 not blank, characters 9 and 13 blank.
std::string LineDosName(std::string_view dirLine);

// "dir >" + temporary file + " " + directory + " /-p /-b /-w /-s"; a word
// with anything but plain name characters (letters, digits, \ / : . _ - ~
// # $ @ ! + ( ) [ ] { } ') in it, a blank at either end included, and a
// directory that starts with '/', is put in double quotes whole. Neither
// name may hold '"'.
std::string BuildDirCommand(std::string_view tempFileName, std::string_view directory);

// The command interpreter that DIR runs in: the program named by COMSPEC
// (a DOS path), unless COMSPEC is unset or empty or names cmd.exe (its last
// part, in any letter case), whose DIR has another layout (the name last, no
// 8.3 columns); then koacmd from zol's own folder.
std::string InterpreterProgram();

// Lists one line of DIR output with what the table knows about it.
void ListDirLine(std::string_view dirLine, const AmigaNameFinder& finder, platform::LineConsole& console);

// The whole listing: runs DIR through the command interpreter into a
// temporary file of our own, lists it and deletes it.
void ListWithDir(const StartupState& state, const EntryTable& table, platform::LineConsole& console);

}  // namespace zol

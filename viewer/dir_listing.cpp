#include "viewer/dir_listing.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <random>

#include "platform/ascii_case.h"
#include "platform/child_process.h"
#include "platform/dos_file.h"
#include "platform/dos_path.h"
#include "platform/host_files.h"
#include "platform/key_pause.h"
#include "platform/signals.h"
#include "tools/koacmd/exit_codes.h"
#include "viewer/internal_listing.h"

namespace zol {

namespace {
// The line of the index file itself.
constexpr platform::TextAttribute kDarkGrey{8, 0};

constexpr std::size_t kEntryLineLength = 13;
constexpr int kCreateAttempts = 100;

std::string EnvironmentValue(const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr ? std::string(value) : std::string();
}

// An 8.3 name that is new in its folder: "ZOL" + five letters or digits + ".TMP".
std::string RandomTempName() {
    static constexpr char kChars[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    static std::mt19937 generator{std::random_device{}() ^ static_cast<unsigned>(platform::OwnProcessId())};
    std::uniform_int_distribution<std::size_t> pick(0, sizeof kChars - 2);
    std::string name = "ZOL";
    for (int i = 0; i < 5; ++i) name += kChars[pick(generator)];
    return name + ".TMP";
}

// The temporary file that DIR writes into: made by us, exclusively and
// under a name no one else uses, and removed again on every way out.
class TempFile {
public:
    TempFile() {
        const std::string temp = EnvironmentValue("TEMP");
        if (!temp.empty()) {
            dosFolder_ = temp;
        } else {
            const std::string tmpdir = EnvironmentValue("TMPDIR");
            dosFolder_ = tmpdir.empty() ? std::string("/tmp") : tmpdir;
        }
    }
    ~TempFile() {
        if (hostPath_.empty()) return;
        removal_.Set({});
        platform::DeleteHostFile(hostPath_);
    }
    TempFile(const TempFile&) = delete;
    TempFile& operator=(const TempFile&) = delete;

    // The name DIR gets for a file called `name` in the temporary folder.
    std::string DosName(std::string_view name) const { return dosFolder_ + "\\" + std::string(name); }
    const std::string& Folder() const { return dosFolder_; }

    // Creates the file; returns its name as DIR gets it.
    std::string Create() {
        const platform::ResolvedPath folder = platform::ResolveDosPath(dosFolder_);
        if (folder.dosError != 0) throw FatalErrorOf(folder.dosError);
        if (!folder.exists || !folder.isFolder) throw FatalErrorOf(platform::kDosPathNotFound);
        for (int attempt = 0; attempt < kCreateAttempts; ++attempt) {
            const std::string name = RandomTempName();
            // The name is known to the clean-up before the file exists, so
            // that no way out leaves it behind.
            hostPath_ = platform::JoinHostPath(folder.hostPath, name);
            removal_.Set(hostPath_);
            const platform::HostError error = platform::CreateExclusiveFile(hostPath_);
            if (!error) return DosName(name);
            removal_.Set({});  // someone else's file, or none
            hostPath_.clear();
            if (error.reason != EEXIST) throw FatalErrorOf(error);
        }
        throw FatalErrorOf(platform::kDosAccessDenied);
    }

    const std::string& HostPath() const { return hostPath_; }

    // Deletes the file now; a failure is fatal.
    void Delete() {
        removal_.Set({});
        const std::string path = hostPath_;
        hostPath_.clear();
        if (const platform::HostError error = platform::DeleteHostFile(path))
            throw FatalErrorOf(error);
    }

private:
    std::string dosFolder_;
    std::string hostPath_;
    platform::FileRemovedOnExit removal_;  // the clean-up deletes the file while it is set
};

// True when the file system that holds `hostPath` has no room left.
bool NoRoomLeft(const std::string& hostPath) {
    return platform::FreeBytesOf(hostPath) == std::optional<std::uint64_t>{0};
}

// How the interpreter ended decides whether its output is a listing. One
// that ended by a signal ran no DIR to its end. koacmd's own failures are
// fatal whatever it wrote: a command it did not understand, and DIR's output
// that it could not write: "Disk full" when part of it was written (a write
// that fell short) or when the disk has no room, otherwise our file could not
// be opened. Any other non-zero end after writing is DIR with a message of
// its own ("File not found"), which is listed; with nothing written, no DIR
// ran. Output that reached the file-size limit was cut short and is no
// listing either.
void CheckInterpreterEnd(const platform::ChildOutcome& outcome, const std::string& hostPath) {
    if (!outcome.started) throw FatalError{outcome.startError == ENOMEM ? kOutOfMemory : kIllegalFunctionCall};
    if (outcome.endSignal != 0) throw FatalError{kIllegalFunctionCall};
    if (outcome.exitCode == koacmd::kExitListed) return;
    if (outcome.exitCode == koacmd::kExitNotUnderstood) throw FatalError{kIllegalFunctionCall};
    const std::optional<std::uint64_t> written = platform::FileSizeOf(hostPath);
    if (!written) return;  // reading it says what is wrong
    const char* const diskFull = platform::DosErrorText(platform::kDosDiskFull);
    if (outcome.exitCode == koacmd::kExitOutputFailed) {
        throw FatalError{*written > 0 || NoRoomLeft(hostPath) ? diskFull : kIllegalFunctionCall};
    }
    if (*written == 0) throw FatalError{kIllegalFunctionCall};
    if (const std::optional<std::uint64_t> limit = platform::FileSizeLimit(); limit && *written >= *limit) {
        throw FatalError{diskFull};
    }
}

// Whether `comspec` names Windows' own interpreter, cmd.exe: its last part
// (after a '\\', '/' or drive) is "cmd.exe" in any letter case.
bool NamesWindowsInterpreter(std::string_view comspec) {
    const std::size_t cut = comspec.find_last_of("\\/:");
    const std::string_view name = cut == std::string_view::npos ? comspec : comspec.substr(cut + 1);
    return platform::UpperCaseAscii(name) == "CMD.EXE";
}
}  // namespace

std::string InterpreterProgram() {
    const std::string comspec = EnvironmentValue("COMSPEC");
    if (!comspec.empty() && !NamesWindowsInterpreter(comspec)) return platform::ResolveDosPath(comspec).hostPath;
    return platform::JoinHostPath(platform::OwnBinaryFolder(), platform::ProgramFileName("koacmd"));
}

AmigaNameFinder::AmigaNameFinder(const EntryTable& table) : table_(table) {
    for (std::size_t i = 1; i <= table.entryCount(); ++i) {
        std::string key = platform::UpperCaseAscii(TrimBlanks(DosField(table.rows[i])));
        if (!key.empty()) firstRow_.try_emplace(std::move(key), i);
    }
}

std::string_view AmigaNameFinder::FindAmigaName(std::string_view lineDosName) const {
    const auto it = firstRow_.find(std::string(lineDosName));
    if (it == firstRow_.end()) return {};
    return RowPart(table_.rows[it->second], 0, 31);
}

std::string LineDosName(std::string_view dirLine) {
    if (dirLine.size() < kEntryLineLength || dirLine[0] == ' ' || dirLine[8] != ' ' || dirLine[12] != ' ') return {};
    std::string name(TrimBlanks(dirLine.substr(0, 8)));
    if (dirLine[9] != ' ') {
        name += '.';
        name += TrimBlanks(dirLine.substr(9, 3));
    }
    return platform::UpperCaseAscii(name);
}

bool IsPlainNameCharacter(char c) {
    if (platform::IsAsciiLetter(c) || (c >= '0' && c <= '9')) return true;
    switch (c) {
    case '\\': case '/': case ':': case '.': case '_': case '-': case '~': case '#': case '$':
    case '@': case '!': case '+': case '(': case ')': case '[': case ']': case '{': case '}': case '\'':
        return true;
    default:
        return false;
    }
}

bool CanBeQuoted(std::string_view word) { return word.find('"') == std::string_view::npos; }

// A host folder may have any byte but '/' in its name. A word that holds
// anything but plain name characters (a blank, a tab, '>', '<', '|', ...)
// goes to the interpreter in double quotes, where it is one literal path:
// never a redirection, a pipe or a switch. So does a parameter that starts
// with '/', which could read as a switch ("/P"); the word after '>' is never
// one. A blank at either end is a blank of the name ("VOL " is a folder of
// its own beside "VOL"), so it goes inside the quotes with the rest. A word
// holding '"' cannot be quoted; the caller refuses it before this.
std::string CommandWord(std::string_view word, bool parameter) {
    const bool plain = std::all_of(word.begin(), word.end(), IsPlainNameCharacter) &&
                       !(parameter && !word.empty() && word.front() == '/');
    if (plain) return std::string(word);
    return '"' + std::string(word) + '"';
}

std::string BuildDirCommand(std::string_view tempFileName, std::string_view directory) {
    std::string command = "dir >";
    command += CommandWord(tempFileName, false);
    command += ' ';
    command += CommandWord(directory, true);
    command += " /-p /-b /-w /-s";
    return command;
}

void ListDirLine(std::string_view dirLine, const AmigaNameFinder& finder, platform::LineConsole& console) {
    const std::string lineDosName = LineDosName(dirLine);
    const std::string_view lineAmiga = lineDosName.empty() ? std::string_view() : finder.FindAmigaName(lineDosName);
    if (std::string_view(lineDosName).substr(0, 8) == "#KOA.VFS") {
        console.SetColour(kDarkGrey);
        console.Write(dirLine);
        console.Write("   KOA Virtual File System");
    } else {
        console.SetColour(kNormalText);
        console.Write(dirLine);
    }
    if (!lineAmiga.empty()) {
        console.Write("   ");
        console.SetColour(lineAmiga[0] == ' ' ? kDirectoryName : kOtherName);
        console.Write(TrimBlanks(lineAmiga.substr(1)));
        console.SetColour(kNormalText);
    }
}

void ListWithDir(const StartupState& state, const EntryTable& table, platform::LineConsole& console) {
    LineCounter lines{0, state.pauseEnabled};
    std::string directory = state.volumePath;
    if (directory.size() > 1) directory.pop_back();

    TempFile temp;
    // A '"' in the volume's path or in the temporary folder's could end the
    // quotes around it, and the rest would be read as redirections: such a
    // path is refused before anything is created or started.
    if (!CanBeQuoted(directory) || !CanBeQuoted(temp.Folder())) {
        throw FatalErrorOf(platform::kDosPathNotFound);
    }
    // The length is known before the file exists: every unique name is as long.
    if (BuildDirCommand(temp.DosName(RandomTempName()), directory).size() > kMaxDirCommandLength) {
        throw FatalError{kIllegalFunctionCall};
    }
    const std::string dirCommand = BuildDirCommand(temp.Create(), directory);

    CheckInterpreterEnd(platform::RunCommandInterpreter(InterpreterProgram(), dirCommand), temp.HostPath());

    platform::DosFile file;
    const int openError = file.OpenHost(temp.HostPath());
    if (openError != 0) throw FatalErrorOf(openError);
    const AmigaNameFinder finder(table);
    while (!file.AtTextEnd()) {
        platform::ActOnSignals();
        const std::string dirLine = file.ReadLine();
        ListDirLine(dirLine, finder, console);
        ++lines.lineCount;
        EndListedLine(lines, console);
    }
    if (file.Error() != 0) throw FatalErrorOf(file.Error());
    file.Close();
    temp.Delete();
}

}  // namespace zol

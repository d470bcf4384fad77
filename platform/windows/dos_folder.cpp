// Folders as the host has them: the Windows side of dos_folder.h. Windows
// names are not case-sensitive, but DOS's rule is narrower (ASCII letters
// only): a name the host finds under another spelling counts only when it
// is the same without regard to ASCII case, as on every host.
#include "platform/dos_folder.h"

#include <cerrno>

#include "platform/ascii_case.h"
#include "platform/dos_error.h"
#include "platform/windows/file_facts.h"
#include "platform/windows/native.h"

namespace platform {

namespace {

// What the listing tells of an entry (types_).
constexpr unsigned char kListedOther = 0;  // a link, or a kind the listing does not tell
constexpr unsigned char kListedFolder = 1;
constexpr unsigned char kListedFile = 2;

// The longest name of a folder entry: 255 UTF-16 units.
constexpr std::size_t kLongestNameUnits = 255;

EntryFacts FactsFromWindows(const windows::FileFacts& found) {
    EntryFacts facts;
    facts.modified = found.modified;
    facts.kind = found.IsFolder() ? EntryKind::Folder : EntryKind::File;
    if (!found.IsFolder()) facts.size = found.size;
    return facts;
}

EntryFacts FactsFromError(int error) {
    EntryFacts facts;
    facts.kind = error == ENOENT ? EntryKind::Missing
               : (error == EACCES || error == EPERM) ? EntryKind::Refused
               : EntryKind::Failed;
    return facts;
}

EntryFacts FactsFromLastError() { return FactsFromError(windows::ErrnoOf(::GetLastError())); }

// A name that can be a folder entry: none of the characters that Windows
// reads as separators, a drive or stream mark, or wildcards.
bool UsableName(std::string_view name) {
    if (name.empty()) return false;
    for (const char c : name) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 32) return false;
        switch (c) {
        case '/': case '\\': case ':': case '*': case '?': case '"': case '<': case '>': case '|': return false;
        default: break;
        }
    }
    return true;
}

// The one entry that `path` names, as the host finds it (without regard
// to case); false when there is none.
bool FindOne(const std::string& path, WIN32_FIND_DATAW& data) {
    const HANDLE search = ::FindFirstFileExW(windows::HostPathW(path).c_str(), FindExInfoBasic, &data,
                                             FindExSearchNameMatch, nullptr, 0);
    if (search == INVALID_HANDLE_VALUE) return false;
    ::FindClose(search);
    return true;
}

windows::FileFacts FactsOfFound(const WIN32_FIND_DATAW& data) {
    windows::FileFacts facts;
    facts.attributes = data.dwFileAttributes;
    facts.size = (static_cast<std::uint64_t>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
    facts.modified = windows::TimeOf(data.ftLastWriteTime);
    return facts;
}

// Whether a path the host did not find failed because a part of it is no
// folder: the nearest part that exists is a file.
bool BrokenPath(std::string path) {
    for (;;) {
        const std::string folder = HostFolderOf(path);
        if (folder == path || folder == ".") return false;
        windows::FileFacts facts;
        if (windows::FollowedFacts(windows::HostPathW(folder), facts)) return !facts.IsFolder();
        path = folder;
    }
}

}  // namespace

HostPathFacts LookUpHostPath(const std::string& hostPath) {
    HostPathFacts facts;
    if (windows::NamesDevice(hostPath)) {
        facts.exists = true;
        return facts;
    }
    windows::FileFacts found;
    if (windows::FollowedFacts(windows::HostPathW(hostPath), found)) {
        facts.exists = true;
        facts.isFolder = found.IsFolder();
        facts.isFile = !found.IsFolder();
        return facts;
    }
    // A name that Windows cannot hold (a control byte, a wildcard) is only
    // missing, as it is where any byte but '/' may be in a name.
    switch (::GetLastError()) {
    case ERROR_DIRECTORY:
    case ERROR_BAD_PATHNAME:
    case ERROR_FILENAME_EXCED_RANGE:
        facts.broken = true;
        break;
    case ERROR_PATH_NOT_FOUND:
        facts.broken = BrokenPath(hostPath);
        break;
    default:
        break;
    }
    return facts;
}

// In bytes: 255 UTF-16 units are at most three UTF-8 bytes each (a pair of
// surrogates is four bytes for two units). A name of fewer bytes may still
// be too long for the host, which then refuses it.
std::size_t LongestHostName() { return kLongestNameUnits * 3; }

DosFolder::DosFolder(std::string hostFolder) : folder_(std::move(hostFolder)) {
    windows::FileFacts facts;
    if (!windows::FollowedFacts(windows::HostPathW(folder_.empty() ? std::string(".") : folder_), facts)) {
        openError_ = windows::ErrnoOf(::GetLastError());
        if (openError_ == 0) openError_ = EIO;
    } else if (!facts.IsFolder()) {
        openError_ = ENOTDIR;
    }
}

DosFolder::~DosFolder() = default;

bool DosFolder::IsPlainFile(std::string_view hostName) const {
    if (!UsableName(hostName) || openError_ != 0 || windows::NamesDevice(hostName)) return false;
    windows::FileFacts facts;
    return windows::OwnFacts(windows::HostPathW(Join(hostName)), facts) && !facts.IsFolder() && !facts.IsLink();
}

int DosFolder::DeleteEntry(std::string_view hostName) const {
    if (!UsableName(hostName)) return kDosFileNotFound;
    if (openError_ != 0) return DosErrorFromErrno(openError_);
    if (windows::NamesDevice(hostName)) return kDosAccessDenied;
    if (::DeleteFileW(windows::HostPathW(Join(hostName)).c_str())) return 0;
    return DosErrorFromErrno(windows::ErrnoOf(::GetLastError()));
}

bool DosFolder::List() {
    if (listTried_) return listed_;
    listTried_ = true;
    if (openError_ != 0) return false;
    WIN32_FIND_DATAW data;
    const HANDLE search = ::FindFirstFileExW(windows::HostPathW(Join("*")).c_str(), FindExInfoBasic, &data,
                                             FindExSearchNameMatch, nullptr, FIND_FIRST_EX_LARGE_FETCH);
    if (search == INVALID_HANDLE_VALUE) {
        // An empty drive's root holds not even "." and "..".
        listed_ = ::GetLastError() == ERROR_FILE_NOT_FOUND;
        return listed_;
    }
    do {
        const std::string name = windows::Narrow(data.cFileName);
        if (name == "." || name == "..") continue;
        unsigned char type = kListedFile;
        if ((data.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0) {
            type = kListedOther;
        } else if ((data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
            type = kListedFolder;
        }
        names_.push_back(name);
        types_.push_back(type);
    } while (::FindNextFileW(search, &data));
    const bool complete = ::GetLastError() == ERROR_NO_MORE_FILES;
    ::FindClose(search);
    if (!complete) {
        names_.clear();
        types_.clear();
    }
    listed_ = complete;
    return listed_;
}

std::optional<std::string> DosFolder::Find(std::string_view name) {
    if (!UsableName(name) || openError_ != 0) return std::nullopt;
    if (name == "." || name == "..") return std::string(name);
    WIN32_FIND_DATAW data;
    if (!FindOne(Join(name), data)) return std::nullopt;
    // The host's own spelling, when it is the name without regard to ASCII case.
    std::string found = windows::Narrow(data.cFileName);
    if (LowerCaseAscii(found) == LowerCaseAscii(name)) return found;
    // The host matched more widely (a letter beyond ASCII in another case,
    // the name's Windows short form): DOS's rule decides from the listing.
    if (!List()) return std::nullopt;
    const auto& byFoldedName = ByFoldedName();
    const auto it = byFoldedName.find(LowerCaseAscii(name));
    if (it == byFoldedName.end()) return std::nullopt;
    return names_[it->second.first];
}

EntryFacts DosFolder::FactsOf(std::string_view hostName) const {
    if (!UsableName(hostName) || openError_ != 0) return FactsFromError(openError_ != 0 ? openError_ : ENOENT);
    const std::wstring path = windows::HostPathW(Join(hostName));
    windows::FileFacts facts;
    if (windows::FollowedFacts(path, facts)) return FactsFromWindows(facts);
    const EntryFacts failed = FactsFromLastError();
    // A link that leads nowhere, or may not be followed, is shown as itself.
    if (!windows::OwnFacts(path, facts)) return failed;
    return {EntryKind::File, 0, facts.modified};
}

EntryFacts DosFolder::Examine(std::string_view name) {
    if (!UsableName(name) || openError_ != 0) return FactsFromError(openError_ != 0 ? openError_ : ENOENT);
    if (name == "." || name == "..") return FollowedFacts(std::string(name));
    // The common case costs one call: the host finds the entry, and its
    // spelling is the name's without regard to ASCII case.
    WIN32_FIND_DATAW data;
    if (!FindOne(Join(name), data)) return FactsFromLastError();
    const std::string found = windows::Narrow(data.cFileName);
    if (LowerCaseAscii(found) == LowerCaseAscii(name)) {
        const windows::FileFacts facts = FactsOfFound(data);
        if (!facts.IsLink()) return FactsFromWindows(facts);
        return FollowedFacts(found);
    }
    const std::optional<std::string> match = Find(name);
    if (!match) return FactsFromError(ENOENT);
    return FollowedFacts(*match);
}

EntryFacts DosFolder::FollowedFacts(const std::string& hostName) const {
    windows::FileFacts facts;
    if (windows::FollowedFacts(windows::HostPathW(Join(hostName)), facts)) return FactsFromWindows(facts);
    return FactsFromLastError();
}

EntryFacts DosFolder::ExamineListed(std::string_view name, bool wantSize) {
    const auto told = [wantSize](EntryFacts facts) {
        if (!wantSize) facts.size = 0;
        return facts;
    };
    if (!UsableName(name) || name == "." || name == ".." || openError_ != 0 || !List()) return told(Examine(name));
    // A name too long for the host is refused before any lookup.
    if (windows::Wide(name).size() > kLongestNameUnits) return FactsFromError(ENAMETOOLONG);
    const auto& byFoldedName = ByFoldedName();
    const auto it = byFoldedName.find(LowerCaseAscii(name));
    if (it == byFoldedName.end()) return FactsFromError(ENOENT);
    const std::size_t index = it->second.first;
    // With several spellings the name as written may be one that is not
    // the first in byte order, and then it wins.
    if (names_[index] != name && it->second.several) return told(Examine(name));
    switch (types_[index]) {
    case kListedFolder: return {EntryKind::Folder, 0, 0};
    case kListedFile:
        if (!wantSize) return {EntryKind::File, 0, 0};
        break;
    default: break;
    }
    return told(FollowedFacts(names_[index]));
}

}  // namespace platform

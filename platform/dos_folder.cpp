#include "platform/dos_folder.h"

#include <algorithm>
#include <cstdint>

#include "platform/ascii_case.h"
#include "platform/host_path.h"

namespace platform {

std::string JoinHostPath(std::string_view folder, std::string_view name) {
    if (folder.empty() || folder == ".") return std::string(name);
    std::string joined(folder);
    // A drive alone ("C:") means that drive's current folder: the name goes
    // right after it.
    const bool driveAlone = HostRootLength(folder) == folder.size() && folder.back() == ':';
    if (!IsHostSeparator(joined.back()) && !driveAlone) joined += HostSeparator();
    joined += name;
    return joined;
}

namespace {

// The place of the last separator after the root of `hostPath`, or npos.
std::size_t LastSeparatorAfterRoot(std::string_view hostPath, std::size_t root) {
    for (std::size_t i = hostPath.size(); i > root; --i) {
        if (IsHostSeparator(hostPath[i - 1])) return i - 1;
    }
    return std::string_view::npos;
}

}  // namespace

std::string HostFolderOf(std::string_view hostPath) {
    const std::size_t root = HostRootLength(hostPath);
    const std::size_t separator = LastSeparatorAfterRoot(hostPath, root);
    if (separator == std::string_view::npos) return root > 0 ? std::string(hostPath.substr(0, root)) : std::string(".");
    return std::string(hostPath.substr(0, separator));
}

std::string HostBaseNameOf(std::string_view hostPath) {
    const std::size_t root = HostRootLength(hostPath);
    const std::size_t separator = LastSeparatorAfterRoot(hostPath, root);
    return std::string(hostPath.substr(separator == std::string_view::npos ? root : separator + 1));
}

std::string DosFolder::Join(std::string_view entryName) const { return JoinHostPath(folder_, entryName); }

bool DosFolder::ListSorted() {
    if (!List()) return false;
    if (sorted_) return true;
    sorted_ = true;
    // Sorted by the first eight bytes as a number first (a name holds no
    // NUL, so the zeros that fill a short one put it first, as byte order
    // does); only names that share those go on to compare the rest.
    struct Key {
        std::uint64_t head;
        std::size_t index;
    };
    std::vector<Key> order(names_.size());
    for (std::size_t i = 0; i < order.size(); ++i) {
        std::uint64_t head = 0;
        for (std::size_t b = 0; b < 8; ++b) {
            const auto byte = b < names_[i].size() ? static_cast<unsigned char>(names_[i][b]) : 0u;
            head = (head << 8) | byte;
        }
        order[i] = {head, i};
    }
    std::sort(order.begin(), order.end(), [this](const Key& a, const Key& b) {
        if (a.head != b.head) return a.head < b.head;
        return names_[a.index] < names_[b.index];
    });
    std::vector<std::string> names;
    std::vector<unsigned char> types;
    names.reserve(order.size());
    types.reserve(order.size());
    for (const Key& key : order) {
        names.push_back(std::move(names_[key.index]));
        types.push_back(types_[key.index]);
    }
    names_ = std::move(names);
    types_ = std::move(types);
    byFoldedName_.clear();  // its places are stale
    foldedMade_ = false;
    return true;
}

const std::unordered_map<std::string, DosFolder::Spellings>& DosFolder::ByFoldedName() {
    if (!foldedMade_) {
        foldedMade_ = true;
        byFoldedName_.reserve(names_.size());
        for (std::size_t i = 0; i < names_.size(); ++i) {
            // The first spelling in byte order stands for its folded name.
            const auto [it, added] = byFoldedName_.try_emplace(LowerCaseAscii(names_[i]), Spellings{i});
            if (added) continue;
            it->second.several = true;
            if (names_[i] < names_[it->second.first]) it->second.first = i;
        }
    }
    return byFoldedName_;
}

bool DosFolder::Names(const std::vector<std::string>*& names) {
    names = &names_;
    return ListSorted();
}

const std::vector<ShortName>& DosFolder::ShortNames() {
    if (!shortNamesMade_ && ListSorted()) {
        shortNames_ = AssignShortNames(names_);
        shortNamesMade_ = true;
    }
    return shortNames_;
}

bool DosFolder::Entries(std::vector<FolderEntry>& entries) {
    entries.clear();
    if (!ListSorted()) return false;
    const std::vector<ShortName>& shortNames = ShortNames();
    entries.reserve(names_.size());
    for (std::size_t i = 0; i < names_.size(); ++i) {
        const EntryFacts facts = FactsOf(names_[i]);
        if (facts.kind != EntryKind::File && facts.kind != EntryKind::Folder) continue;
        entries.push_back({names_[i], shortNames[i], facts});
    }
    return true;
}

ShortName DosFolder::ShortNameOf(const std::string& hostName) {
    // An upper-case 8.3 name is always its own DOS name: any other host name
    // that reads the same in DOS sorts after it. No listing is needed.
    if (IsValidShortName(hostName) && UpperCaseAscii(hostName) == hostName) return AssignShortNames({hostName}).front();
    if (ListSorted()) {
        const auto found = std::lower_bound(names_.begin(), names_.end(), hostName);
        if (found != names_.end() && *found == hostName) {
            return ShortNames()[static_cast<std::size_t>(found - names_.begin())];
        }
    }
    return AssignShortNames({hostName}).front();
}

}  // namespace platform

#include "importer/config_leftovers.h"

#include <climits>
#include <string>
#include <vector>

#include "platform/dos_folder.h"

namespace pelk {

namespace {

constexpr std::string_view kPrefix = ".PELK.CFG.";
constexpr std::string_view kSuffix = ".new";

// Takes a decimal number without leading zeros (and not 0) from the front
// of `text`, up to the next dot; false when there is none or it is too large.
bool TakeNumber(std::string_view& text, unsigned long long& value) {
    std::size_t digits = 0;
    value = 0;
    while (digits < text.size() && text[digits] >= '0' && text[digits] <= '9') {
        if (digits == 0 && text[0] == '0') return false;
        if (value > (ULLONG_MAX - 9) / 10) return false;
        value = value * 10 + static_cast<unsigned>(text[digits] - '0');
        ++digits;
    }
    if (digits == 0) return false;
    text.remove_prefix(digits);
    return true;
}

}  // namespace

std::string TemporaryConfigName(platform::ProcessId pid, unsigned serial) {
    return std::string(kPrefix) + std::to_string(pid) + "." + std::to_string(serial) + std::string(kSuffix);
}

bool IsTemporaryConfigName(std::string_view name, platform::ProcessId& pid) {
    if (!name.starts_with(kPrefix) || !name.ends_with(kSuffix)) return false;
    name.remove_prefix(kPrefix.size());
    name.remove_suffix(kSuffix.size());
    unsigned long long process = 0;
    unsigned long long serial = 0;
    if (!TakeNumber(name, process) || name.empty() || name.front() != '.') return false;
    name.remove_prefix(1);
    if (!TakeNumber(name, serial) || !name.empty()) return false;
    if (process > static_cast<unsigned long long>(INT_MAX) || serial > UINT_MAX) return false;
    pid = static_cast<platform::ProcessId>(process);
    return true;
}

void RemoveLeftoverConfigFiles(const std::string& folder) {
    platform::DosFolder entries(folder);
    const std::vector<std::string>* names = nullptr;
    if (!entries.Names(names)) return;
    const platform::ProcessId self = platform::OwnProcessId();
    for (const std::string& name : *names) {
        platform::ProcessId pid = 0;
        if (!IsTemporaryConfigName(name, pid)) continue;
        // A file of this process's number is an earlier process's: this one
        // has saved nothing yet.
        if (pid != self && platform::ProcessExists(pid)) continue;
        if (!entries.IsPlainFile(name)) continue;
        // Whatever the name stands for by now, only a name goes: never a
        // folder (that fails) and never what a link leads to.
        entries.DeleteEntry(name);
    }
}

}  // namespace pelk

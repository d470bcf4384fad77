// koacmd's handling of what it cannot choose: the command text, and the host
// names of a folder. The input is the command text, a NUL, then host names
// separated by '/' (the two bytes a host name cannot hold).
#include <cstdint>
#include <cstdlib>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "tools/koacmd/command_line.h"
#include "tools/koacmd/dir_format.h"
#include "platform/short_names.h"

namespace {

void Check(bool condition) {
    if (!condition) std::abort();
}

bool NamesAnEntry(std::string_view line) {
    return line.size() >= 13 && line[0] != ' ' && line[8] == ' ' && line[12] == ' ';
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string input(reinterpret_cast<const char*>(data), size);
    const size_t nul = input.find('\0');
    const std::string command = input.substr(0, nul);

    const koacmd::ParsedCommand parsed = koacmd::ParseCommand(command);
    if (parsed.kind == koacmd::CommandKind::Dir) {
        for (const auto& word : parsed.switches) Check(koacmd::IsSwitchWord(word));
        // Only a word with quotes in it may look like a switch and be a path.
        if (command.find('"') == std::string::npos) {
            for (const auto& word : parsed.parameters) Check(!koacmd::IsSwitchWord(word));
        }
        Check(parsed.redirected || parsed.redirectTarget.empty());
    }

    // Any text without '"' in double quotes is one literal path, as zol
    // hands its paths over: never a redirection, a pipe or a switch.
    if (command.find('"') == std::string::npos) {
        const koacmd::ParsedCommand quoted = koacmd::ParseCommand("dir >\"" + command + "\" \"" + command + "\" /-p");
        Check(quoted.kind == koacmd::CommandKind::Dir);
        Check(quoted.redirected && !quoted.append && quoted.redirectTarget == command);
        Check(quoted.parameters.size() == 1 && quoted.parameters.front() == command);
        Check(quoted.switches.size() == 1 && quoted.switches.front() == "/-p");
    }

    if (nul == std::string::npos) return 0;
    std::vector<std::string> hostNames;
    std::set<std::string> distinct;
    size_t start = nul + 1;
    while (start <= input.size() && hostNames.size() < 2000) {
        size_t end = input.find('/', start);
        if (end == std::string::npos) end = input.size();
        const std::string name = input.substr(start, end - start);
        if (!name.empty() && name != "." && name != ".." && name.find('\0') == std::string::npos &&
            distinct.insert(name).second)
            hostNames.push_back(name);
        start = end + 1;
    }

    const auto names = platform::AssignShortNames(hostNames);
    Check(names.size() == hostNames.size());
    std::set<std::string> seen;
    for (const auto& name : names) {
        const std::string joined = name.Joined();
        Check(platform::IsValidShortName(joined));
        for (const char c : joined) Check(!(c >= 'a' && c <= 'z'));
        Check(seen.insert(joined).second);
        const std::string line = koacmd::FormatEntryLine(name.base, name.ext, false, hostNames.size(), {});
        Check(NamesAnEntry(line));
        for (const char c : line) Check(c >= 32 && c < 127);
    }
    return 0;
}

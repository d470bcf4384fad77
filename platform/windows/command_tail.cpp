// A Windows program gets one command line (GetCommandLineW); the C
// runtime's splitting into words drops the quotes, so the raw tail is read
// from the line itself.
#include "platform/command_tail.h"

#include "platform/windows/native.h"

namespace platform {

std::string RawCommandTail(int, const char* const*) {
    const std::wstring_view line = ::GetCommandLineW();
    std::size_t at = 0;
    // The program's name: in quotes up to the closing one, otherwise up to
    // the first blank or tab, as the C runtime reads it.
    if (at < line.size() && line[at] == L'"') {
        ++at;
        while (at < line.size() && line[at] != L'"') ++at;
        if (at < line.size()) ++at;
    } else {
        while (at < line.size() && line[at] != L' ' && line[at] != L'\t') ++at;
    }
    while (at < line.size() && (line[at] == L' ' || line[at] == L'\t')) ++at;
    return windows::Narrow(line.substr(at));
}

}  // namespace platform

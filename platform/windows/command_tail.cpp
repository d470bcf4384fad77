// A Windows program gets one command line (GetCommandLineW). The C
// runtime splits it into words in the ANSI code page, which cannot hold
// every name, and drops the quotes; the words in UTF-8 and the raw tail
// are read from the line itself.
#include "platform/command_tail.h"

#include <vector>

#include "platform/windows/native.h"

namespace platform {

namespace {

bool IsBlank(wchar_t c) { return c == L' ' || c == L'\t'; }

// Where the program's name ends: in quotes up to the closing one, otherwise
// up to the first blank or tab, as the C runtime reads it.
std::size_t AfterProgramName(std::wstring_view line) {
    std::size_t at = 0;
    if (at < line.size() && line[at] == L'"') {
        ++at;
        while (at < line.size() && line[at] != L'"') ++at;
        if (at < line.size()) ++at;
    } else {
        while (at < line.size() && !IsBlank(line[at])) ++at;
    }
    return at;
}

// The words after the program's name, split as the C runtime splits them:
// blanks and tabs part words outside quotes; 2n backslashes before a quote
// are n backslashes and the quote opens or closes; 2n+1 are n and a literal
// quote; "" inside quotes is a literal quote; other backslashes are literal.
std::vector<std::wstring> ArgumentWords(std::wstring_view line) {
    std::vector<std::wstring> words;
    std::size_t at = AfterProgramName(line);
    for (;;) {
        while (at < line.size() && IsBlank(line[at])) ++at;
        if (at >= line.size()) break;
        std::wstring word;
        bool quoted = false;
        while (at < line.size() && (quoted || !IsBlank(line[at]))) {
            std::size_t backslashes = 0;
            while (at < line.size() && line[at] == L'\\') {
                ++backslashes;
                ++at;
            }
            if (at < line.size() && line[at] == L'"') {
                word.append(backslashes / 2, L'\\');
                if (backslashes % 2 == 1) {
                    word += L'"';
                } else if (quoted && at + 1 < line.size() && line[at + 1] == L'"') {
                    word += L'"';
                    ++at;
                } else {
                    quoted = !quoted;
                }
                ++at;
            } else {
                word.append(backslashes, L'\\');
                if (at < line.size() && (quoted || !IsBlank(line[at]))) word += line[at++];
            }
        }
        words.push_back(std::move(word));
    }
    return words;
}

}  // namespace

std::string ProgramCommandTail(int, const char* const*) {
    std::string tail;
    bool first = true;
    for (const std::wstring& word : ArgumentWords(::GetCommandLineW())) {
        if (!first) tail += ' ';
        tail += windows::Narrow(word);
        first = false;
    }
    return tail;
}

std::string RawCommandTail(int, const char* const*) {
    const std::wstring_view line = ::GetCommandLineW();
    std::size_t at = AfterProgramName(line);
    while (at < line.size() && IsBlank(line[at])) ++at;
    return windows::Narrow(line.substr(at));
}

}  // namespace platform

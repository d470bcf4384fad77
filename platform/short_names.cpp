// DOS 8.3 names for host file names, with ~N names for the rest.
#include "platform/short_names.h"

#include <algorithm>
#include <unordered_map>
#include <unordered_set>

#include "platform/ascii_case.h"

namespace platform {

namespace {

bool IsShortNameChar(unsigned char c) {
    if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')) return true;
    switch (c) {
    case '!': case '#': case '$': case '%': case '&': case '\'': case '(': case ')':
    case '-': case '@': case '^': case '_': case '`': case '{': case '}': case '~':
        return true;
    default:
        return false;
    }
}

// The characters of a part of a long name as they go into a generated name:
// blanks and dots dropped, letters upper-cased, every other disallowed byte
// made '_'. A UTF-8 character of several bytes becomes one '_'.
std::string CleanedPart(std::string_view part) {
    std::string result;
    bool inMultiByte = false;
    for (const char ch : part) {
        const auto c = static_cast<unsigned char>(ch);
        if (c >= 0x80) {
            const bool continuation = (c & 0xC0) == 0x80;
            if (!(continuation && inMultiByte)) result += '_';
            inMultiByte = true;
            continue;
        }
        inMultiByte = false;
        if (c == ' ' || c == '.') continue;
        result += IsShortNameChar(c) ? platform::UpperAscii(ch) : '_';
    }
    return result;
}

struct LongNameParts {
    std::string base;  // cleaned, any length, never empty
    std::string ext;   // cleaned, at most 3 characters
};

LongNameParts SplitLongName(std::string_view hostName) {
    std::string_view name = hostName;
    // Leading dots (and blanks) are dropped before the extension is looked for,
    // so ".profile" is a base, not an extension.
    while (!name.empty() && (name.front() == '.' || name.front() == ' ')) name.remove_prefix(1);
    LongNameParts parts;
    const size_t dot = name.rfind('.');
    if (dot == std::string_view::npos) {
        parts.base = CleanedPart(name);
    } else {
        parts.base = CleanedPart(name.substr(0, dot));
        parts.ext = CleanedPart(name.substr(dot + 1)).substr(0, 3);
    }
    if (parts.base.empty()) parts.base = "_";
    return parts;
}

int DigitCount(unsigned n) {
    int digits = 1;
    while (n >= 10) {
        n /= 10;
        ++digits;
    }
    return digits;
}

}  // namespace

std::string ShortName::Joined() const {
    return ext.empty() ? base : base + "." + ext;
}

bool IsValidShortName(std::string_view hostName) {
    const size_t dot = hostName.find('.');
    const std::string_view base = hostName.substr(0, dot);
    if (base.empty() || base.size() > 8) return false;
    for (const char c : base)
        if (!IsShortNameChar(static_cast<unsigned char>(c))) return false;
    if (dot == std::string_view::npos) return true;
    const std::string_view ext = hostName.substr(dot + 1);
    if (ext.empty() || ext.size() > 3) return false;
    for (const char c : ext)
        if (!IsShortNameChar(static_cast<unsigned char>(c))) return false;
    return true;
}

std::vector<ShortName> AssignShortNames(const std::vector<std::string>& hostNames) {
    std::vector<ShortName> result(hostNames.size());
    std::vector<bool> assigned(hostNames.size(), false);
    std::unordered_set<std::string> taken;
    taken.reserve(hostNames.size() * 2);

    for (size_t i = 0; i < hostNames.size(); ++i) {
        if (!IsValidShortName(hostNames[i])) continue;
        const std::string upper = platform::UpperCaseAscii(hostNames[i]);
        if (!taken.insert(upper).second) continue;
        const size_t dot = upper.find('.');
        result[i].base = upper.substr(0, dot);
        if (dot != std::string::npos) result[i].ext = upper.substr(dot + 1);
        assigned[i] = true;
    }

    // The next number to try for each 6-character base and extension, so that
    // many long names with the same start are numbered in linear time.
    std::unordered_map<std::string, unsigned> nextNumber;
    for (size_t i = 0; i < hostNames.size(); ++i) {
        if (assigned[i]) continue;
        const LongNameParts parts = SplitLongName(hostNames[i]);
        const std::string key = parts.base.substr(0, 6) + "." + parts.ext;
        unsigned& number = nextNumber.try_emplace(key, 1u).first->second;
        for (;; ++number) {
            const std::string suffix = "~" + std::to_string(number);
            const size_t keep = 8 - std::min<size_t>(8, static_cast<size_t>(DigitCount(number)) + 1);
            ShortName candidate{parts.base.substr(0, std::min<size_t>(6, keep)) + suffix, parts.ext};
            if (candidate.base.size() > 8) candidate.base = candidate.base.substr(candidate.base.size() - 8);
            if (taken.insert(candidate.Joined()).second) {
                result[i] = std::move(candidate);
                ++number;
                break;
            }
        }
    }
    return result;
}

}  // namespace platform

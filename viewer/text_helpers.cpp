/*
 * Blank trimming and ASCII upper-casing for the viewer; TrimBlanks returns a view into the
 * caller's text, empty when it holds only blanks.
 */
#include "viewer/zol_state.h"

#include "platform/ascii_case.h"

namespace zol {

std::string_view TrimBlanks(std::string_view text) {
    const auto first = text.find_first_not_of(' ');
    if (first == std::string_view::npos) return {};
    const auto last = text.find_last_not_of(' ');
    return text.substr(first, last - first + 1);
}

std::string UpperCase(std::string_view text) { return platform::UpperCaseAscii(text); }

}  // namespace zol

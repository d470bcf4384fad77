// Shared by the koacmd tests.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace koacmdtest {

// zol's test for a line of DIR's output that names an entry: at least 13
// characters, character 1 not a blank, characters 9 and 13 blanks.
bool NamesAnEntry(std::string_view line);

// The lines of `text`, each of which must end in CR LF; a line end of any
// other form fails the test that called it.
std::vector<std::string> CrLfLines(const std::string& text);

}  // namespace koacmdtest

/*
 * Helpers the koacmd tests share: one tells DIR's entry lines from its other lines, the other
 * splits output into CR LF lines.
 */
#include "tests/tools/support_koacmd.h"

#include <gtest/gtest.h>

namespace koacmdtest {

bool NamesAnEntry(std::string_view line) {
    // "#KOA     VFS" passes: columns 0 to 7 hold the name, a blank at 8, the extension at 9 to 11,
    // a blank at 12.
    return line.size() >= 13 && line[0] != ' ' && line[8] == ' ' && line[12] == ' ';
}

std::vector<std::string> CrLfLines(const std::string& text) {
    std::vector<std::string> lines;
    size_t start = 0;
    // Empty text gives no lines. Text that does not end in CR LF still returns its last piece, but
    // fails the calling test.
    while (start < text.size()) {
        const size_t end = text.find("\r\n", start);
        if (end == std::string::npos) {
            ADD_FAILURE() << "text does not end in CR LF: \"" << text.substr(start) << "\"";
            lines.push_back(text.substr(start));
            break;
        }
        const std::string line = text.substr(start, end - start);
        EXPECT_EQ(line.find_first_of("\r\n"), std::string::npos) << "a lone CR or LF in \"" << line << "\"";
        lines.push_back(line);
        // This skips both the CR and the LF.
        start = end + 2;
    }
    return lines;
}

}  // namespace koacmdtest

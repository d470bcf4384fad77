// grenlo run as a program by the tests: in a scratch folder, and what it
// leaves there.
#pragma once

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/test_support.h"

namespace grenlotest {

inline testsupport::RunResult RunGrenlo(const testsupport::ScratchDir& dir, std::vector<std::string> arguments,
                                        testsupport::RunOptions options = {}) {
    arguments.insert(arguments.begin(), testsupport::BinPath("grenlo"));
    options.workDir = dir.path();
    return testsupport::Run(arguments, options);
}

// The names in `folder`, sorted.
inline std::vector<std::string> FolderEntries(const std::filesystem::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// Words shown one by one in brackets, for a test's trace.
inline std::string Join(const std::vector<std::string>& words) {
    std::string s;
    for (const auto& w : words) s += "[" + w + "]";
    return s;
}

}  // namespace grenlotest

// pelk --check --list judged by a reader nobody here wrote: Debian's unadf
// lists every built disk as pelk does (paths, sizes, dates).
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "importer/amiga_name.h"
#include "importer/check_command.h"
#include "tests/importer/adf_disk_builder.h"
#include "tests/support/test_support.h"

namespace {

using adfbuild::BootKind;
using adfbuild::BuiltDisk;

constexpr const char* kUnadf = "/usr/bin/unadf";

// unadf -lr: "SIZE  YYYY/MM/DD  H:MM:SS  PATH[, COMMENT]" per file or
// folder (no links), names as stored. Keyed by the path in UTF-8, the
// value size and date as --list shows them.
std::map<std::string, std::string> UnadfListing(const std::string& file) {
    const testsupport::RunResult result = testsupport::Run({kUnadf, "-lr", file});
    EXPECT_EQ(result.exitCode, 0) << result.err;
    // Unlike the builder test, the date and time are split into their own fields. Any comment is
    // matched separately and kept out of the key.
    static const std::regex line(R"(^ *(\d*)  (\d{4})/(\d\d)/(\d\d) +(\d+):(\d\d):(\d\d)  ([^,]*)(, .*)?$)");
    std::map<std::string, std::string> listing;
    std::istringstream lines(result.out);
    for (std::string text; std::getline(lines, text);) {
        std::smatch m;
        if (!std::regex_match(text, m, line)) continue;
        // unadf prints the hour unpadded, so it is padded to two digits: 9:05:00 becomes 09:05:00.
        const std::string hour = m[5].str().size() == 1 ? "0" + m[5].str() : m[5].str();
        // The stored Amiga name is converted to UTF-8 so its keys compare with pelk's. A folder
        // has no size and gets DIR instead, as in "DIR 1978-01-01 00:00:00".
        listing[pelk::AmigaTextUtf8(m[8].str())] = (m[1].str().empty() ? "DIR" : m[1].str()) + " " + m[2].str() + "-" +
                                                   m[3].str() + "-" + m[4].str() + " " + hour + ":" + m[6].str() + ":" +
                                                   m[7].str();
    }
    return listing;
}

// pelk --check --list, the same way.
std::map<std::string, std::string> PelkListing(const std::string& file, std::string& firstLine) {
    std::ostringstream out;
    std::ostringstream err;
    EXPECT_EQ(pelk::RunCheckCommand(std::vector<std::string>{"--list", file}, out, err), 0) << out.str();
    static const std::regex line(R"(^  +(\S+)  (\S+ \S+)  (.*)$)");
    std::map<std::string, std::string> listing;
    std::istringstream lines(out.str());
    // The first line is a summary. It is handed back for the OK check and never parsed as an
    // entry.
    std::getline(lines, firstLine);
    for (std::string text; std::getline(lines, text);) {
        std::smatch m;
        // LINK rows are dropped because unadf lists no links.
        if (std::regex_match(text, m, line) && m[1] != "LINK") listing[m[3]] = m[1].str() + " " + m[2].str();
    }
    return listing;
}

TEST(DiskWalk, ListingEqualsUnadfOnEveryBuiltDisk) {
    ASSERT_TRUE(std::filesystem::exists(kUnadf)) << "unadf is not installed (bash scripts/setup.sh installs it)";
    const testsupport::ScratchDir dir;
    std::vector<std::pair<std::string, adfbuild::DiskPlan>> disks;
    for (const bool hd : {false, true})
        for (int flags = 0; flags <= 7; ++flags)
            disks.push_back({std::string(hd ? "HD" : "DD") + " DOS\\" + std::to_string(flags),
                             adfbuild::StandardTree(hd, flags, BootKind::NeverInstalled)});
    // Two full disks join the sixteen standard trees, so the walk also covers allocation that
    // wrapped below the root.
    disks.push_back({"DD OFS full of small files", adfbuild::FullOfSmallFiles(false, 0)});
    disks.push_back({"HD FFS-INTL-DC full of small files", adfbuild::FullOfSmallFiles(true, 5)});
    for (const auto& [what, plan] : disks) {
        // One file name is reused, and each disk overwrites the image before it.
        const std::string file = (dir / "disk.adf").string();
        const BuiltDisk disk = adfbuild::BuildDisk(plan);
        testsupport::WriteFile(file, std::string(disk.image.begin(), disk.image.end()));
        std::string firstLine;
        const std::map<std::string, std::string> ours = PelkListing(file, firstLine);
        EXPECT_NE(firstLine.find(", OK"), std::string::npos) << what << ": " << firstLine;
        const std::map<std::string, std::string> theirs = UnadfListing(file);
        // Requiring at least nine entries stops two empty listings from passing as equal.
        EXPECT_GE(theirs.size(), 9u) << what;
        EXPECT_EQ(ours, theirs) << what;
    }
}

}  // namespace

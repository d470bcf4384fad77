// --help and --version of every program: the text on standard output, exit
// code 0, and nothing else done (no file made, no terminal needed, no
// interpreter started, no settings read or written).
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "built_programs.h"
#include "koa_build_info.h"
#include "tests/support/test_support.h"

namespace {

namespace fs = std::filesystem;
using testsupport::BinPath;

using testsupport::RunOptions;
using testsupport::RunResult;
using testsupport::ScratchDir;

std::vector<std::string> FolderEntries(const fs::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : fs::recursive_directory_iterator(folder)) names.push_back(entry.path().string());
    return names;
}

// Every program is run in an empty folder, without a terminal, with an
// interpreter and drives that would leave a mark if anything were run.
RunResult RunInEmptyFolder(const ScratchDir& dir, const std::string& program, std::vector<std::string> arguments) {
    arguments.insert(arguments.begin(), BinPath(program));
    RunOptions options;
    options.workDir = dir.path();
    options.setEnv["COMSPEC"] = (dir / "no-interpreter").string();
    options.setEnv["TEMP"] = dir.path().string();
    options.setEnv["PELK_COM1"] = (dir / "com1").string();
    options.setEnv["PELK_COM2"] = (dir / "com2").string();
    return testsupport::Run(arguments, options);
}

std::string FirstLine(const std::string& text) { return text.substr(0, text.find('\n')); }

TEST(StandardOptions, VersionNamesTheProgramTheSuiteAndTheProjectVersion) {
    for (const std::string program : kBuiltPrograms) {
        for (const std::vector<std::string>& arguments :
             {std::vector<std::string>{"--version"}, std::vector<std::string>{"--version", "hf", "16384", "/?"}}) {
            SCOPED_TRACE(program + " with " + std::to_string(arguments.size()) + " argument(s)");
            ScratchDir dir;
            const RunResult r = RunInEmptyFolder(dir, program, arguments);
            EXPECT_EQ(r.exitCode, 0);
            EXPECT_EQ(r.err, "");
            EXPECT_EQ(FirstLine(r.out), program + " (KOA tools) " + std::string(koa::kVersion));
            EXPECT_NE(r.out.find("\nCopyright (C) the KOA tools developers\n"), std::string::npos) << r.out;
            EXPECT_TRUE(FolderEntries(dir.path()).empty()) << testing::PrintToString(FolderEntries(dir.path()));
        }
    }
}

TEST(StandardOptions, HelpShowsTheUsageAndTheStandardOptions) {
    for (const std::string program : kBuiltPrograms) {
        for (const std::vector<std::string>& arguments :
             {std::vector<std::string>{"--help"}, std::vector<std::string>{"--help", "df", "/P"},
              std::vector<std::string>{"-h"}, std::vector<std::string>{"-h", "df", "/P"}}) {
            SCOPED_TRACE(program + " " + arguments[0] + " with " + std::to_string(arguments.size()) + " argument(s)");
            ScratchDir dir;
            const RunResult r = RunInEmptyFolder(dir, program, arguments);
            EXPECT_EQ(r.exitCode, 0);
            EXPECT_EQ(r.err, "");
            EXPECT_TRUE(r.out.rfind("Usage: " + program, 0) == 0 || r.out.rfind("usage: " + program, 0) == 0) << r.out;
            EXPECT_NE(r.out.find("--help"), std::string::npos);
            EXPECT_NE(r.out.find("--version"), std::string::npos);
            // Its manual page where the build has man pages, and none where
            // it has not (the Windows zip).
            EXPECT_EQ(r.out.find(program + "(1)") != std::string::npos, koa::kManPages) << "names its manual page";
            EXPECT_TRUE(FolderEntries(dir.path()).empty()) << testing::PrintToString(FolderEntries(dir.path()));
        }
    }
}

// "-h" is "--help" word for word, as the first argument only; anywhere
// else it belongs to the program's own command line.
TEST(StandardOptions, ShortHelpIsTheSameAsLongHelp) {
    for (const std::string program : kBuiltPrograms) {
        SCOPED_TRACE(program);
        ScratchDir dir;
        const RunResult longHelp = RunInEmptyFolder(dir, program, {"--help"});
        const RunResult shortHelp = RunInEmptyFolder(dir, program, {"-h"});
        EXPECT_EQ(shortHelp.exitCode, 0);
        EXPECT_EQ(shortHelp.out, longHelp.out);
        EXPECT_EQ(shortHelp.err, "");
        EXPECT_TRUE(FolderEntries(dir.path()).empty()) << testing::PrintToString(FolderEntries(dir.path()));
    }
    // Not first: grenlo reads "-h" as a size of no digits and shows its
    // usage text, not the help.
    ScratchDir dir;
    const RunResult later = RunInEmptyFolder(dir, "grenlo", {"hf", "-h"});
    EXPECT_EQ(later.exitCode, 0);
    EXPECT_EQ(later.out.rfind("Grenlo  Version 0.02", 0), 0u) << later.out;
}

// pelk's help says where its user's guide is; in the build folder the guide
// stands beside the program, and the path given must be a file that exists.
TEST(StandardOptions, PelkHelpNamesItsUserGuide) {
    ScratchDir dir;
    const RunResult r = RunInEmptyFolder(dir, "pelk", {"--help"});
    ASSERT_EQ(r.exitCode, 0);
    const std::string marker = "The user's guide: ";
    const std::size_t at = r.out.find(marker);
    ASSERT_NE(at, std::string::npos) << r.out;
    const std::size_t start = at + marker.size();
    const fs::path guide = r.out.substr(start, r.out.find('\n', start) - start);
    EXPECT_EQ(guide.filename(), "PELK.DOC");
    EXPECT_TRUE(guide.is_absolute()) << guide;
    EXPECT_TRUE(fs::is_regular_file(guide)) << guide;
}

}  // namespace

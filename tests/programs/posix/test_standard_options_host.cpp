// --help and --version on a POSIX host: a text that cannot be written, and
// how the programs are linked.
#include <gtest/gtest.h>

#include <string>

#include "built_programs.h"
#include "tests/support/test_support.h"

namespace {

using testsupport::BinPath;
using testsupport::RunOptions;
using testsupport::RunResult;
using testsupport::ScratchDir;

// A help or version text that cannot be written is no success: exit code 1
// and a line on standard error, as a broken write ends any other output.
TEST(StandardOptions, TextThatCannotBeWrittenGivesExitCode1) {
    for (const std::string program : kBuiltPrograms) {
        for (const char* option : {"--help", "-h", "--version"}) {
            SCOPED_TRACE(program + " " + option);
            ScratchDir dir;
            RunOptions options;
            options.workDir = dir.path();
            const RunResult r =
                testsupport::Run({"/bin/sh", "-c", "exec \"$0\" \"$1\" >/dev/full", BinPath(program), option}, options);
            EXPECT_EQ(r.exitCode, 1);
            EXPECT_EQ(r.err, program + ": write error: No space left on device\n");
        }
    }
}

// With the C++ runtime linked in, no program needs the shared C++ library
// at start (the loader has only the C library to map); without it, all do.
TEST(StaticRuntime, EveryProgramIsLinkedAlike) {
    for (const std::string program : kBuiltPrograms) {
        SCOPED_TRACE(program);
        const RunResult r = testsupport::Run({"/usr/bin/readelf", "--dynamic", BinPath(program)});
        ASSERT_EQ(r.exitCode, 0) << r.err;
        ASSERT_NE(r.out.find("(NEEDED)"), std::string::npos) << r.out;
        const bool needsSharedRuntime = r.out.find("[libstdc++.so") != std::string::npos;
        EXPECT_EQ(needsSharedRuntime, !KOA_STATIC_RUNTIME) << r.out;
    }
}

}  // namespace

// A program's standard output and error, sent to one place, keep the order
// in which the program wrote them.
#include <gtest/gtest.h>

#include <string>

#include "tests/support/test_support.h"

namespace {

using testsupport::RunResult;
using testsupport::ScratchDir;

// pelk --check: a file that cannot be read is reported between the lines of
// the files around it, and every line is written whole.
TEST(OutputStreams, PelkCheckKeepsLinesAndMessagesInOrder) {
    ScratchDir dir;
    testsupport::WriteFile(dir / "one.adf", "x");
    testsupport::WriteFile(dir / "two.adf", "xy");
    testsupport::RunOptions options;
    options.workDir = dir.path();
    const RunResult r = testsupport::Run(
        {"/bin/sh", "-c", "exec \"$0\" --check one.adf missing.adf two.adf 2>&1", testsupport::BinPath("pelk")},
        options);
    EXPECT_EQ(r.exitCode, 2);
    const std::size_t one = r.out.find("one.adf: 1 bytes");
    const std::size_t missing = r.out.find("pelk: missing.adf: No such file or directory\n");
    const std::size_t two = r.out.find("two.adf: 2 bytes");
    ASSERT_NE(one, std::string::npos) << r.out;
    ASSERT_NE(missing, std::string::npos) << r.out;
    ASSERT_NE(two, std::string::npos) << r.out;
    EXPECT_LT(one, missing) << r.out;
    EXPECT_LT(missing, two) << r.out;
}

}  // namespace

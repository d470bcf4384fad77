// A program's temporary file and the clean-up: deleted on the way out while
// it is set, left alone once cleared or given up.
#include <gtest/gtest.h>

#include <filesystem>

#include "platform/exit_hooks.h"
#include "platform/key_pause.h"
#include "tests/support/test_support.h"

namespace fs = std::filesystem;

namespace {

// Checks that a FileRemovedOnExit deletes its file when the exit hooks run. Each test gets two
// scratch files. The hooks run in SetUp before the files are written, so clean-up left pending
// from earlier runs before these files exist, and they run again in TearDown.
class FileRemovedOnExitTest : public ::testing::Test {
protected:
    void SetUp() override {
        platform::RunExitHooks();
        testsupport::WriteFile(first, "1");
        testsupport::WriteFile(second, "2");
    }
    void TearDown() override { platform::RunExitHooks(); }

    testsupport::ScratchDir dir;
    fs::path first = dir.path() / "ZOL1.TMP";
    fs::path second = dir.path() / "ZOL2.TMP";
};

TEST_F(FileRemovedOnExitTest, TheCleanUpDeletesOnlyTheFileSetLast) {
    platform::FileRemovedOnExit file;
    file.Set(first.string());
    // A second Set replaces the first path, so only the second file is expected to be deleted.
    file.Set(second.string());
    platform::RunExitHooks();
    EXPECT_TRUE(fs::exists(first));
    EXPECT_FALSE(fs::exists(second));
}

TEST_F(FileRemovedOnExitTest, AClearedOrGoneFileStays) {
    {
        platform::FileRemovedOnExit cleared;
        cleared.Set(first.string());
        // An empty path clears what was set, so the first file must survive the hooks.
        cleared.Set("");
        // This object goes out of scope before the hooks run, and its file is expected to stay.
        platform::FileRemovedOnExit gone;
        gone.Set(second.string());
    }
    platform::RunExitHooks();
    EXPECT_TRUE(fs::exists(first));
    EXPECT_TRUE(fs::exists(second));
}

}  // namespace

// pelk --check on a POSIX host: a file the user may not read is named with
// the host's reason.
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "importer/check_command.h"
#include "tests/importer/image_builder.h"
#include "tests/support/posix/host.h"
#include "tests/support/test_support.h"

using namespace testimages;

namespace {

TEST(CheckFolderHost, FileWithoutReadPermissionIsNamed) {
    const testsupport::ScratchDir own;
    const std::string locked = (own / "locked.adf").string();
    testsupport::WriteFile(locked, AsString(DosDisk(kDD, 1, "Workbench")));
    std::filesystem::permissions(locked, std::filesystem::perms::owner_write);
    EXPECT_TRUE(testsupport::RunUnprivileged(own.path(), [&] {
        std::ostringstream out;
        std::ostringstream err;
        EXPECT_EQ(pelk::RunCheckCommand(std::vector<std::string>{locked}, out, err), 2);
        EXPECT_EQ(err.str(), "pelk: " + locked + ": Permission denied\n");
    }));
}

}  // namespace

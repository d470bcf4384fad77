// The configuration menu's size entry on a POSIX host: a current folder that
// is gone, where nothing can be created.
#include <gtest/gtest.h>

#include <filesystem>

#include "platform/keyboard.h"
#include "tests/importer/test_config_menu_size_fixture.h"

using namespace pelk;

namespace configtest {
namespace {

TEST_F(SizeEntryFilesTest, WorksWhereNoFileCanBeCreated) {
    // A current folder that no longer exists: nothing can be created in it.
    const std::filesystem::path gone = Folder() / "gone";
    std::filesystem::create_directory(gone);
    std::filesystem::current_path(gone);
    std::filesystem::remove(gone);
    RunEntry({'6', '5', '5', '3', '6', platform::kKeyEnter});
    EXPECT_EQ(state.settings.imageSize, 65536);
}

}  // namespace
}  // namespace configtest

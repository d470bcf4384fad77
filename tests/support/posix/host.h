// Test support that only POSIX hosts have: a test body run as another user.
#pragma once

#include <filesystem>
#include <functional>

namespace testsupport {

// Runs `body` in a forked child that, when the tests run as root, first gives
// `handOver` (a scratch folder, with everything in it) to an unprivileged
// user and becomes that user, so that permission checks apply as they do
// for any user. The child's gtest failures make the returned value false;
// the child's own messages go to the test's output. Use it for the parts of
// a test that depend on permissions:
//     EXPECT_TRUE(testsupport::RunUnprivileged(dir.path(), [&] { ... }));
bool RunUnprivileged(const std::filesystem::path& handOver, const std::function<void()>& body);

}  // namespace testsupport

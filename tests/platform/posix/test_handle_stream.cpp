// An ostream over HandleStreamBuffer: what is written arrives whole and in
// order, and a write that fails makes the stream bad.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <ostream>
#include <string>
#include <unistd.h>

#include "platform/handle_stream.h"
#include "tests/support/test_support.h"

namespace {

TEST(HandleStream, WritesArriveWholeAndInOrder) {
    testsupport::ScratchDir dir;
    const std::string path = (dir.path() / "out").string();
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    ASSERT_GE(fd, 0);
    std::string expected;
    {
        platform::HandleStreamBuffer buffer(fd);
        std::ostream out(&buffer);
        // Small pieces and one larger than the buffer, so that some go out
        // while others still gather.
        for (int i = 0; i < 3000; ++i) {
            out << i << ' ';
            expected += std::to_string(i) + ' ';
        }
        const std::string big(20000, 'x');
        out << big << '\n';
        expected += big + '\n';
        out.flush();
        EXPECT_TRUE(out.good());
        out << "tail";  // goes out when the buffer ends
        expected += "tail";
    }
    ::close(fd);
    EXPECT_EQ(testsupport::ReadFile(path), expected);
}

TEST(HandleStream, AFailedWriteMakesTheStreamBad) {
    const int fd = ::open("/dev/full", O_WRONLY | O_CLOEXEC);
    if (fd < 0) GTEST_SKIP() << "no /dev/full";
    platform::HandleStreamBuffer buffer(fd);
    std::ostream out(&buffer);
    out << "lost" << std::flush;
    EXPECT_TRUE(out.bad());
    ::close(fd);
}

}  // namespace

// The speeds a serial line takes: the portable table by speed index, and
// the termios code of each on this host.
#include <gtest/gtest.h>

#include <termios.h>

#include "platform/posix/termios_speed.h"
#include "platform/serial_speeds.h"

namespace {

// Index by speed: 110 is 0, 9600 is 7 and 115200 is 11. Anything off the table gives -1: zero, a
// negative speed, 75 below it, 1800 between 1200 and 2400, 9601 and 230400 above it.
TEST(SerialSpeeds, IndexOfEachSpeedAndNoneForOthers) {
    struct Case { long bitsPerSecond; int index; };
    const Case cases[] = {{110, 0}, {150, 1}, {300, 2}, {600, 3}, {9600, 7}, {57600, 10}, {115200, 11},
                          {0, -1},  {75, -1}, {1800, -1}, {9601, -1}, {230400, -1}, {-9600, -1}};
    for (const Case& c : cases) EXPECT_EQ(platform::SerialSpeedIndex(c.bitsPerSecond), c.index) << c.bitsPerSecond;
}

TEST(SerialSpeeds, EveryIndexHasTheTermiosCodeOfItsSpeed) {
    const speed_t codes[] = {B110,  B150,  B300,   B600,   B1200,  B2400,
                             B4800, B9600, B19200, B38400, B57600, B115200};
    // The codes array is in index order, so a count mismatch stops the test before the loop can
    // read past either table.
    ASSERT_EQ(std::size(codes), static_cast<std::size_t>(platform::kSerialSpeedCount));
    for (int i = 0; i < platform::kSerialSpeedCount; ++i) {
        speed_t code = B0;
        // Each index must give its speed's termios code and map back to the same index.
        ASSERT_TRUE(platform::TermiosSpeedOfIndex(i, code)) << i;
        EXPECT_EQ(code, codes[i]) << platform::kSerialSpeeds[i];
        EXPECT_EQ(platform::SpeedIndexOfTermios(code), i) << platform::kSerialSpeeds[i];
    }
    speed_t code = B0;
    // Indices just outside the table on either side are refused, and the code stays B0. B0 and
    // B1800 have no table entry, so they give -1.
    EXPECT_FALSE(platform::TermiosSpeedOfIndex(-1, code));
    EXPECT_FALSE(platform::TermiosSpeedOfIndex(platform::kSerialSpeedCount, code));
    EXPECT_EQ(code, B0);
    EXPECT_EQ(platform::SpeedIndexOfTermios(B0), -1);
    EXPECT_EQ(platform::SpeedIndexOfTermios(B1800), -1);
}

}  // namespace

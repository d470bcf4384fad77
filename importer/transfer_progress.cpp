// The status box of the transfer screen and what it shows after every batch.
#include "importer/transfer_progress.h"

#include <charconv>
#include <string>
#include <string_view>

#include "importer/banner.h"
#include "importer/line_speeds.h"
#include "platform/screen_console.h"
#include "platform/serial_speeds.h"

namespace pelk {

namespace {

constexpr std::string_view kReceivingText = "Status: Receiving File....  ";
constexpr std::string_view kProgressScale = "0%------------------------------------------------------------100%";
constexpr int kMostBlocks = 60;

void WriteNumber(platform::ScreenModel& screen, long long value) {
    char digits[24];
    // 24 characters hold any long long in decimal, sign included, so to_chars has room and
    // result.ptr marks the end of the digits.
    const auto result = std::to_chars(digits, digits + sizeof digits, value);
    screen.Write(std::string_view(digits, static_cast<std::size_t>(result.ptr - digits)));
}

}  // namespace

// Type codes 913 and 920 get the fixed sizes 262144 and 524288 whatever imageSize is; any other
// code keeps imageSize, so (0, 901120) gives 901120.
std::int32_t ExpectedSizeFor(std::int16_t typeCode, std::int32_t imageSize) {
    if (typeCode == 913) return 262144;
    if (typeCode == 920) return 524288;
    return imageSize;
}

int SpeedIndexFor(std::int32_t baudRate) {
    return IsLineSpeed(baudRate) ? platform::SerialSpeedIndex(baudRate) : -1;
}

const char* const* StatusBoxLines() {
    // Each inner row is 4 spaces, a border byte, 68 spaces and a border byte, 74 characters in
    // all; the statics are built on the first call, and their c_str pointers are handed out on
    // every call.
    static const std::string inside = "    \xBA" + std::string(68, ' ') + "\xBA";
    static const char* const lines[6] = {BannerLines()[0].c_str(), inside.c_str(), inside.c_str(),
                                         inside.c_str(),           inside.c_str(), BannerLines()[5].c_str()};
    return lines;
}

// Runs after every batch, so it writes to the screen model directly and
// tells the console once, with the final cursor move (which also acts on a
// pending Ctrl-Break).
void ShowProgress(platform::ScreenConsole& console, const PelkState& state) {
    const std::int32_t bytesReceived = state.bytesReceived;
    const std::int32_t expectedSize = state.expectedSize;
    platform::ScreenModel& screen = console.Screen();
    screen.SetCursor(28, 19);
    screen.Write(kReceivingText);
    screen.SetCursor(8, 20);
    screen.Write(kProgressScale);
    const double percentage = (static_cast<double>(bytesReceived) / static_cast<double>(expectedSize)) * 100.0;
    // The bar has 60 steps: 131072 of 262144 bytes gives 50% and a barLength of 30.
    const double barLength = (percentage / 100.0) * 60.0;
    screen.SetCursor(10, 20);
    int blocks = 0;
    // As a do-while, this shows one block even at 0 bytes; it stops once blocks reaches barLength
    // (30.2 gives 31) or 60.
    do {
        screen.Write("\xB2");
        ++blocks;
    } while (blocks < barLength && blocks < kMostBlocks);
    screen.SetCursor(28, 21);
    screen.Write("Percentage Complete: ");
    // The shown figure is at least 1%, so 0 bytes reads 1%, and 49.5 rounds to 50.
    WriteNumber(screen, RoundHalfUp(percentage < 1.0 ? 1.0 : percentage));
    screen.Write("%");
    screen.SetCursor(20, 22);
    screen.Write("Bytes received: ");
    WriteNumber(screen, bytesReceived);
    screen.Write(" out of ");
    WriteNumber(screen, expectedSize);
    screen.Write(" Bytes");
    console.SetCursor(1, 25);
}

}  // namespace pelk

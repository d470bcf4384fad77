// What the transfer screen shows besides its status box: the rate and the
// time left below the box while bytes come, a notice when the line has gone
// silent, and the result of the image checks on rows 15 to 17 at the end.
#pragma once

#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "importer/image_check.h"
#include "platform/screen_console.h"
#include "platform/serial_port.h"

namespace pelk {

using TransferClock = std::chrono::steady_clock;

// What a transfer takes from outside besides the console and the kit's
// reception: the line-error counters of the port (false when its device
// does not count them) and the time now.
struct TransferServices {
    std::function<bool(const platform::SerialLine& line, platform::ComLineCounters& counters)> readLineCounters;
    std::function<TransferClock::time_point()> now;
};

// The line's own counters and the steady clock.
TransferServices KitTransferServices();

// The line errors counted between two readings of the counters.
LineErrors LineErrorsBetween(const platform::ComLineCounters& before, const platform::ComLineCounters& after);

// "3,840 bytes/s, 3:52 left" (the time left as m:ss, or h:mm:ss from an
// hour on); "0 bytes/s" when nothing came lately.
std::string RateText(double bytesPerSecond, std::int64_t bytesLeft);

inline constexpr const char* kNoDataText = "No data for 10 s - press Esc to stop";

// Row 24 while bytes come. The rate is taken over the bytes of the last few
// seconds and shown at most once a second; after 10 seconds without a byte
// the silence notice stands there until the next byte.
class TransferWatch {
public:
    // Shows on `console`, which must outlive it.
    TransferWatch(platform::ScreenConsole& console, std::int64_t expectedSize);
    // `total` bytes have come so far (and some just now).
    void BytesArrived(TransferClock::time_point now, std::int64_t total);
    // The line is quiet; `total` bytes so far (0: none yet, nothing shown).
    void Quiet(TransferClock::time_point now, std::int64_t total);

private:
    void Note(TransferClock::time_point now, std::int64_t total);
    void ShowRate(TransferClock::time_point now, std::int64_t total);

    void ShowOnRow24(const std::string& text);

    struct Sample {
        TransferClock::time_point when;
        std::int64_t total;
    };
    platform::ScreenConsole& console_;
    std::int64_t expectedSize_;
    std::deque<Sample> samples_;
    TransferClock::time_point lastByte_{};
    TransferClock::time_point lastShown_{};
    bool started_ = false;
    bool silenceShown_ = false;
};

// Writes `rows` from (1, 15) on, in the screen's colours, a bad row
// highlighted; the colours are as before afterwards.
void ShowResultRows(platform::ScreenConsole& console, const std::vector<ResultRow>& rows);

}  // namespace pelk

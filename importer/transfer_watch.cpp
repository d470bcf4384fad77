/*
 * Works out and shows the rate and time left on row 24 while bytes come, the silence notice and
 * the check results, and counts line errors between two counter readings. The receiving loop
 * passes the running total to BytesArrived after each batch and to Quiet while nothing comes. Both
 * feed Note, which keeps a deque of (time, total) samples covering about the last five seconds.
 * ShowRate divides the bytes since the oldest kept sample by the time since it. lastShown_ limits
 * row 24 to one update a second, and silenceShown_ keeps the notice up until the next byte.
 */
#include "importer/transfer_watch.h"

#include "importer/transfer_progress.h"

namespace pelk {

namespace {

// The rate is taken over this stretch of the latest bytes.
constexpr auto kRateWindow = std::chrono::seconds(5);
// Samples closer together than this are not kept.
constexpr auto kSampleSpacing = std::chrono::milliseconds(100);
constexpr auto kShowEvery = std::chrono::seconds(1);
constexpr auto kSilence = std::chrono::seconds(10);
constexpr int kRow = 24;
constexpr int kColumn = 20;
// A bad result stands out: bright white on red.
constexpr int kHighlightForeground = 15;
constexpr int kHighlightBackground = 4;

std::string Grouped(std::int64_t value) {
    std::string digits = std::to_string(value);
    // Commas go in from the right every three digits, so 1234567 becomes 1,234,567.
    for (std::size_t at = digits.size(); at > 3; at -= 3) digits.insert(at - 3, ",");
    return digits;
}

std::string TwoDigits(std::int64_t value) { return (value < 10 ? "0" : "") + std::to_string(value); }

// A counter that reads lower than before is taken as restarted, so its whole new value counts.
unsigned long Counted(unsigned long before, unsigned long after) { return after >= before ? after - before : after; }

std::uint32_t Narrow(unsigned long count) {
    // Counts beyond 32 bits are clamped to the largest uint32 value.
    return count > 0xFFFFFFFFul ? 0xFFFFFFFFu : static_cast<std::uint32_t>(count);
}

}  // namespace

TransferServices KitTransferServices() {
    return {[](const platform::SerialLine& line, platform::ComLineCounters& counters) {
                return line.ReadLineCounters(counters);
            },
            [] { return TransferClock::now(); }};
}

LineErrors LineErrorsBetween(const platform::ComLineCounters& before, const platform::ComLineCounters& after) {
    LineErrors errors;
    errors.framing = Narrow(Counted(before.framing, after.framing));
    errors.parity = Narrow(Counted(before.parity, after.parity));
    errors.overrun = Narrow(Counted(before.overrun, after.overrun));
    errors.bufferOverrun = Narrow(Counted(before.bufferOverrun, after.bufferOverrun));
    errors.breaks = Narrow(Counted(before.breaks, after.breaks));
    return errors;
}

std::string RateText(double bytesPerSecond, std::int64_t bytesLeft) {
    const std::int64_t rate = RoundHalfUp(bytesPerSecond);
    if (rate <= 0) return "0 bytes/s";
    // The seconds left are rounded up, so 7681 bytes at 3840 bytes/s is 3 s, and a negative
    // remainder counts as 0; the rate <= 0 case above keeps this from dividing by zero.
    const std::int64_t seconds = (std::max<std::int64_t>(bytesLeft, 0) + rate - 1) / rate;
    std::string left;
    if (seconds >= 3600)
        left = std::to_string(seconds / 3600) + ":" + TwoDigits(seconds / 60 % 60) + ":" + TwoDigits(seconds % 60);
    else
        left = std::to_string(seconds / 60) + ":" + TwoDigits(seconds % 60);
    return Grouped(rate) + " bytes/s, " + left + " left";
}

TransferWatch::TransferWatch(platform::ScreenConsole& console, std::int64_t expectedSize)
    : console_(console), expectedSize_(expectedSize) {}

void TransferWatch::ShowOnRow24(const std::string& text) {
    console_.SetCursor(1, kRow);
    console_.ClearToEndOfRow();
    if (!text.empty()) {
        console_.SetCursor(kColumn, kRow);
        console_.WriteText(text);
    }
    console_.SetCursor(1, 25);
}

void TransferWatch::Note(TransferClock::time_point now, std::int64_t total) {
    // Samples are kept at least 100 ms apart; a call that comes sooner only updates the newest
    // sample's total.
    if (samples_.empty() || now - samples_.back().when >= kSampleSpacing) samples_.push_back({now, total});
    else samples_.back().total = total;
    while (samples_.size() > 1 && now - samples_[1].when >= kRateWindow) samples_.pop_front();
}

void TransferWatch::ShowRate(TransferClock::time_point now, std::int64_t total) {
    lastShown_ = now;
    const Sample& first = samples_.front();
    // With the oldest sample at 0 s and 0 bytes and now at 5 s with 19200 bytes, the rate is 3840
    // bytes/s; with a single sample taken now, seconds is 0 and the rate is 0.
    const double seconds = std::chrono::duration<double>(now - first.when).count();
    const double rate = seconds > 0 ? static_cast<double>(total - first.total) / seconds : 0;
    ShowOnRow24(RateText(rate, expectedSize_ - total));
}

void TransferWatch::BytesArrived(TransferClock::time_point now, std::int64_t total) {
    lastByte_ = now;
    if (!started_) {
        // The first bytes start the clock; the rate follows a second later.
        started_ = true;
        lastShown_ = now;
        Note(now, total);
        return;
    }
    Note(now, total);
    if (silenceShown_) {
        // The first byte clears the notice; the rate follows a second later.
        silenceShown_ = false;
        lastShown_ = now;
        ShowOnRow24("");
        return;
    }
    if (now - lastShown_ >= kShowEvery) ShowRate(now, total);
}

void TransferWatch::Quiet(TransferClock::time_point now, std::int64_t total) {
    if (!started_ || silenceShown_) return;
    // Only BytesArrived moves lastByte_, so the notice needs 10 s with no batch at all.
    if (now - lastByte_ >= kSilence) {
        silenceShown_ = true;
        ShowOnRow24(kNoDataText);
        return;
    }
    if (now - lastShown_ >= kShowEvery) {
        // During silence, samples keep coming with an unchanged total, so once the window moves
        // past the last byte the shown rate falls to 0 bytes/s.
        Note(now, total);
        ShowRate(now, total);
    }
}

void ShowResultRows(platform::ScreenConsole& console, const std::vector<ResultRow>& rows) {
    const platform::TextAttribute saved = console.Screen().Attribute();
    int row = 15;
    for (const ResultRow& result : rows) {
        // Only rows 15 to 17 are written; any rows after the third are dropped.
        if (row > 17) break;
        console.SetCursor(1, row++);
        if (result.bad) console.SetColour(kHighlightForeground, kHighlightBackground);
        console.WriteText(result.text);
        if (result.bad) console.SetColour(saved.foreground, saved.background, saved.blink);
    }
    console.SetCursor(1, 25);
}

}  // namespace pelk

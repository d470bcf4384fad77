// The transfer screen with the test as the Amiga: it holds the far end of a
// pseudo-terminal and sends bytes when the screen shows what it waits for.
// The line-error counters and the clock are the test's own. What arrived is
// checked on rows 15 to 17; row 24 shows the rate and a silent line.
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

#include "importer/image_check.h"
#include "importer/transfer.h"
#include "importer/transfer_watch.h"
#include "platform/exit_hooks.h"
#include "platform/keyboard.h"
#include "platform/screen_model.h"
#include "platform/serial_port.h"
#include "tests/importer/adf_disk_builder.h"
#include "tests/importer/image_builder.h"
#include "tests/importer/support_pelk.h"

using namespace testimages;

namespace {

std::string Crc(const std::string& bytes) {
    pelk::Crc32 crc;
    crc.Update({reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size()});
    return pelk::HexText(crc.Value());
}

// The screen of the running test, for the keys and hooks below, which look
// at it as the program waits.
const platform::ScreenModel* shownScreen = nullptr;
const platform::ScreenModel& Shown() { return *shownScreen; }

bool RowHas(int row, const std::string& text) {
    return Shown().RowText(row).find(text) != std::string::npos;
}

// Keys from a script of steps: the typed ones first, then, whenever the
// program looks for a key, the next step runs (on the program's own thread,
// so it may look at the screen and send bytes) and may give a key.
class SteppedKeys : public platform::KeySource {
public:
    using Step = std::function<int()>;  // a key code, or -1 for none yet
    void Type(const std::string& text) {
        for (const char c : text) typed_.push_back(static_cast<unsigned char>(c));
    }
    void Then(Step step) { steps_.push_back(std::move(step)); }

    int NextCode() override {
        // A blocking read (the name entry, the key at the end): run the
        // steps until one gives a key.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (!CodeWaiting()) {
            if (std::chrono::steady_clock::now() > deadline) {
                // The screen the script waited on in vain, for the failure.
                for (int row = 1; row <= 25; ++row)
                    ADD_FAILURE() << "row " << row << ": " << Shown().RowTextTrimmed(row);
                throw testsupport::KeysExhausted{};
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        screens.push_back(Shown());
        const int code = pending_;
        pending_ = -1;
        return code;
    }
    bool CodeWaiting() override {
        if (pending_ >= 0) return true;
        if (!typed_.empty()) {
            pending_ = typed_.front();
            typed_.erase(typed_.begin());
            return true;
        }
        if (steps_.empty()) return false;
        const int code = steps_.front()();
        if (code == kNext) {
            steps_.erase(steps_.begin());
            return false;
        }
        if (code >= 0) {
            steps_.erase(steps_.begin());
            pending_ = code;
        }
        return pending_ >= 0;
    }
    void DiscardWaiting() override { pending_ = -1; }
    bool Done() const { return steps_.empty() && typed_.empty(); }

    // A step's answer: done, go on with the next step, no key.
    static constexpr int kNext = -2;
    std::vector<platform::ScreenModel> screens;

private:
    std::vector<int> typed_;
    std::vector<Step> steps_;
    int pending_ = -1;
};

class TransferChecksTest : public PelkScreenTest {
protected:
    void SetUp() override {
        PelkScreenTest::SetUp();
        shownScreen = &screen;
        // The output file's name is typed relative to the current folder.
        WorkIn(dir.path());
        UseKeys(stepped);
        StartSerialKit();
        master = ::posix_openpt(O_RDWR | O_NOCTTY);
        ASSERT_GE(master, 0);
        ::grantpt(master);
        ::unlockpt(master);
        ::setenv("PELK_COM2", ::ptsname(master), 1);
        state.settings.comPort = 2;
        services.readLineCounters = [](const platform::SerialLine&, platform::ComLineCounters&) { return false; };
        services.now = [this] { return now; };
    }
    void TearDown() override {
        PelkScreenTest::TearDown();  // the ports given back before the line goes
        ::close(master);
        ::unsetenv("PELK_COM2");
    }

    // Sends bytes as the Amiga, all of them, however long the line takes.
    void Send(const std::string& bytes) const {
        std::size_t sent = 0;
        while (sent < bytes.size()) {
            const ssize_t n = ::write(master, bytes.data() + sent, std::min<std::size_t>(bytes.size() - sent, 4096));
            if (n > 0) sent += static_cast<std::size_t>(n);
            else std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }
    // The screen shows that `count` bytes have been received.
    static bool Received(std::int64_t count) {
        return RowHas(22, "Bytes received: " + std::to_string(count) + " out of");
    }
    static bool Waiting() { return RowHas(19, "Status: Waiting for File...."); }
    static bool Complete() { return RowHas(19, "Status: Transfer Complete...."); }

    // Steps: when the port waits, send the whole image from a thread (the
    // line holds only a few kilobytes); a key once the transfer is complete.
    void SendWholeImage(const std::string& image) {
        stepped.Then([this, image] {
            if (!Waiting()) return -1;
            sender = std::thread([this, image] { Send(image); });
            return SteppedKeys::kNext;
        });
        stepped.Then([] { return Complete() ? 'x' : -1; });
    }
    void Run() {
        ImportImage(console, Ports(), state, services);
        if (sender.joinable()) sender.join();
    }
    const platform::ScreenModel& AtEnd() const { return stepped.screens.back(); }
    std::string EndRow(int row) const { return AtEnd().RowTextTrimmed(row); }

    SteppedKeys stepped;
    pelk::TransferServices services;
    pelk::TransferClock::time_point now{};
    std::thread sender;
    int master = -1;
};

// ---- The result of the checks ---------------------------------------------------

struct ImageCase {
    const char* what;
    std::int16_t typeCode;
    std::string image;
    std::string row15;  // behind "CRC-32: <crc>   "
    std::string row16;
    bool bad;
};

TEST_F(TransferChecksTest, CompleteImagesAreCheckedOnRows15To17) {
    Bytes damagedDisk = DosDisk(kDD, 1, "Broken");
    damagedDisk[100] ^= 1;
    // A file three folders of 30 letters deep with a damaged OFS data block:
    // row 16 names it, its path cut at the start to fit the row.
    adfbuild::DiskPlan plan;
    plan.volumeName = "Deep";
    std::string path;
    for (const char letter : {'A', 'B', 'C'}) {
        path += (path.empty() ? "" : "/") + std::string(30, letter);
        adfbuild::EntryPlan folder;
        folder.path = path;
        folder.kind = adfbuild::Kind::Folder;
        plan.entries.push_back(folder);
    }
    adfbuild::EntryPlan letter;
    letter.path = path + "/Letter";
    letter.data = adfbuild::Bytes(1000, 'L');
    plan.entries.push_back(letter);
    adfbuild::BuiltDisk deep = adfbuild::BuildDisk(plan);
    const std::uint32_t deepBlock = deep.Entry(letter.path).data.at(1);
    deep.image[std::size_t{deepBlock} * 512 + 100] ^= 1;
    const Bytes deepDamage(deep.image.begin(), deep.image.end());
    const std::string deepTail = "/Letter: data block " + std::to_string(deepBlock) + " checksum wrong";
    const std::vector<ImageCase> cases = {
        {"good floppy", 120, AsString(DosDisk(kDD, 1, "Gr\xFC\xDF" "e")), "ADF DD FFS   Volume: Gr\x81\xE1" "e",
         "Result: OK", false},
        {"damaged floppy", 120, AsString(damagedDisk), "ADF DD FFS   Volume: Broken",
         "Result: DAMAGED - boot block checksum wrong (the disk will not boot)", true},
        {"file damaged deep in folders", 120, AsString(deepDamage), "ADF DD OFS   Volume: Deep",
         "Result: DAMAGED - ..." + std::string(80 - 21 - deepTail.size(), 'C') + deepTail,
         true},
        {"good ROM", 913, AsString(Rom(262144, 0x1111, 34, 5)), "ROM 256K 34.5", "Result: OK", false},
        {"swapped ROM", 913, AsString(SwappedInPairs(Rom(262144, 0x1111, 34, 5))), "ROM 256K 34.5",
         "Result: SWAPPED - bytes swapped in pairs, checksum right once swapped back", true},
    };
    for (const ImageCase& c : cases) {
        SCOPED_TRACE(c.what);
        state.settings.typeCode = c.typeCode;
        state.settings.imageSize = static_cast<std::int32_t>(kDD);
        const std::string name = std::string("IMG") + std::to_string(&c - cases.data()) + ".BIN";
        stepped.screens.clear();
        stepped.Type(name + "\r");
        SendWholeImage(c.image);
        Run();
        ASSERT_TRUE(stepped.Done());
        EXPECT_EQ(testsupport::ReadFile(dir / name), c.image);
        EXPECT_NE(EndRow(19).find("Status: Transfer Complete...."), std::string::npos);
        EXPECT_EQ(EndRow(15), "CRC-32: " + Crc(c.image) + "   " + c.row15);
        EXPECT_EQ(EndRow(16), c.row16);
        EXPECT_EQ(EndRow(17), "") << "no line errors reported by a pseudo-terminal";
        EXPECT_EQ(EndRow(24), "");
        // A bad result stands out; the rest is in the screen's colours.
        const platform::TextAttribute plain = AtEnd().At(1, 15).attribute;
        EXPECT_EQ(plain, AtEnd().At(1, 14).attribute);
        EXPECT_EQ(AtEnd().At(1, 16).attribute == plain, !c.bad);
        EXPECT_EQ(screen.Attribute(), plain) << "colours as before after the result";
    }
}

TEST_F(TransferChecksTest, LineErrorsCountedDuringTheTransferAreShownAndNeverOk) {
    struct Case {
        const char* what;
        platform::ComLineCounters before, after;
        std::string row16, row17;
    };
    const std::vector<Case> cases = {
        {"three framing, one overrun", {5, 0, 2, 0, 0}, {8, 0, 3, 0, 0}, "Result: DAMAGED - errors on the serial line",
         "Line errors: 3 framing, 1 overrun"},
        {"a break and a lost buffer", {0, 0, 0, 0, 0}, {0, 0, 0, 1, 1}, "Result: DAMAGED - errors on the serial line",
         "Line errors: 1 buffer overrun, 1 break"},
        {"counted, none new", {4, 4, 4, 4, 4}, {4, 4, 4, 4, 4}, "Result: OK", ""},
    };
    const std::string rom = AsString(Rom(262144, 0x1111, 34, 5));
    state.settings.typeCode = 913;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        int reads = 0;
        services.readLineCounters = [&](const platform::SerialLine& line, platform::ComLineCounters& counters) {
            EXPECT_EQ(&line, PortsInUse().Line(2)) << "COM2's line";
            EXPECT_NE(PortsInUse().Line(2)->Descriptor(), -1) << "read while the port is open";
            counters = reads++ == 0 ? c.before : c.after;
            return true;
        };
        stepped.screens.clear();
        stepped.Type("LINE" + std::to_string(&c - cases.data()) + ".ROM\r");
        SendWholeImage(rom);
        Run();
        EXPECT_EQ(reads, 2) << "read at the start and at the end";
        EXPECT_EQ(EndRow(16), c.row16);
        EXPECT_EQ(EndRow(17), c.row17);
        if (!c.row17.empty()) {
            EXPECT_NE(AtEnd().At(1, 17).attribute, AtEnd().At(1, 15).attribute);
        }
    }
}

TEST_F(TransferChecksTest, EscMidTransferShowsTheCrcOfWhatArrived) {
    state.settings.imageSize = static_cast<std::int32_t>(kDD);
    const std::string part = AsString(RandomBytes(3000, 8));
    stepped.Type("PART.ADF\r");
    stepped.Then([&] {
        if (!Waiting()) return -1;
        Send(part);
        return SteppedKeys::kNext;
    });
    stepped.Then([] { return Received(3000) ? platform::kKeyEsc : -1; });
    stepped.Then([] { return 'x'; });
    Run();
    EXPECT_EQ(testsupport::ReadFile(dir / "PART.ADF"), part);
    EXPECT_NE(EndRow(19).find("Status: Transfer Aborted...."), std::string::npos);
    EXPECT_EQ(EndRow(15), "CRC-32: " + Crc(part) + " of the 3,000 bytes received");
    EXPECT_EQ(EndRow(16), "");
    EXPECT_EQ(EndRow(17), "");
}

// ---- While the bytes come ------------------------------------------------------------

TEST_F(TransferChecksTest, TheFileHoldsEveryByteTheScreenCountsAtEveryLook) {
    state.settings.imageSize = 20000;
    const std::string image = AsString(RandomBytes(20000, 3));
    stepped.Type("EVERY.ADF\r");
    std::size_t looks = 0;
    stepped.Then([&] {
        if (!Waiting()) return -1;
        sender = std::thread([&] {
            for (std::size_t at = 0; at < image.size(); at += 1000) {
                Send(image.substr(at, 1000));
                std::this_thread::sleep_for(std::chrono::milliseconds(2));
            }
        });
        return SteppedKeys::kNext;
    });
    stepped.Then([&] {
        // The count on the screen is never ahead of the file.
        const std::string row = screen.RowTextTrimmed(22);
        const std::size_t at = row.find("Bytes received: ");
        if (at != std::string::npos) {
            const long shown = std::atol(row.c_str() + at + 16);
            EXPECT_EQ(static_cast<long>(std::filesystem::file_size(dir / "EVERY.ADF")), shown);
            ++looks;
        }
        return Complete() ? 'x' : -1;
    });
    Run();
    EXPECT_GT(looks, 0u);
    EXPECT_EQ(testsupport::ReadFile(dir / "EVERY.ADF"), image);
}

TEST_F(TransferChecksTest, RateAndTimeLeftFromTheLatestBytesAtMostOnceASecond) {
    using std::chrono::milliseconds;
    state.settings.imageSize = 100000;
    stepped.Type("RATE.ADF\r");
    // Bytes are sent while the clock stands; the clock moves while the line
    // is quiet, and the next look at the quiet line sees the new time.
    auto send = [this](std::size_t count, std::int64_t total) {
        stepped.Then([this, count] {
            Send(std::string(count, 'r'));
            return SteppedKeys::kNext;
        });
        stepped.Then([total] { return Received(total) ? SteppedKeys::kNext : -1; });
    };
    auto clockTo = [this](int ms) {
        stepped.Then([this, ms] {
            now = pelk::TransferClock::time_point{} + milliseconds(ms);
            return SteppedKeys::kNext;
        });
        stepped.Then([] { return SteppedKeys::kNext; });  // one look at the quiet line
    };
    std::vector<std::string> row24;
    auto note = [&] {
        stepped.Then([&] {
            row24.push_back(screen.RowTextTrimmed(24));
            return SteppedKeys::kNext;
        });
    };
    stepped.Then([] { return Waiting() ? SteppedKeys::kNext : -1; });
    send(1000, 1000);
    note();  // 0: the first bytes: nothing yet
    clockTo(500);
    send(1000, 2000);
    note();  // 1: half a second on: still nothing
    clockTo(1000);
    note();  // 2: a second on: 1000 bytes in that second
    send(2000, 4000);
    clockTo(1500);
    note();  // 3: within the second: unchanged
    clockTo(2000);
    note();  // 4: 3000 bytes in two seconds
    clockTo(9000);
    note();  // 5: nothing in the last five seconds
    stepped.Then([] { return platform::kKeyEsc; });
    stepped.Then([] { return 'x'; });
    Run();
    ASSERT_EQ(row24.size(), 6u);
    const std::string at = std::string(19, ' ');
    EXPECT_EQ(row24[0], "");
    EXPECT_EQ(row24[1], "");
    EXPECT_EQ(row24[2], at + "1,000 bytes/s, 1:38 left");
    EXPECT_EQ(row24[3], row24[2]);
    EXPECT_EQ(row24[4], at + "1,500 bytes/s, 1:04 left");
    EXPECT_EQ(row24[5], at + "0 bytes/s");
    EXPECT_EQ(EndRow(24), "") << "the rate goes with the transfer";
}

TEST_F(TransferChecksTest, ASilentLineIsNamedAfterTenSecondsAndTheNextByteClearsIt) {
    using std::chrono::milliseconds;
    state.settings.imageSize = 5000;
    stepped.Type("QUIET.ADF\r");
    auto at = [this](int ms) { now = pelk::TransferClock::time_point{} + milliseconds(ms); };
    std::vector<std::string> row24;
    auto note = [&] {
        row24.push_back(screen.RowTextTrimmed(24));
        return SteppedKeys::kNext;
    };
    // Before any byte, silence is only waiting: nothing is said.
    stepped.Then([&] {
        if (!Waiting()) return -1;
        at(60000);
        return SteppedKeys::kNext;
    });
    stepped.Then([] { return SteppedKeys::kNext; });
    stepped.Then(note);  // 0
    stepped.Then([&] {
        Send(std::string(100, 'q'));
        return SteppedKeys::kNext;
    });
    stepped.Then([] { return Received(100) ? SteppedKeys::kNext : -1; });
    stepped.Then([&] {
        at(69900);  // 9.9 s of silence
        return SteppedKeys::kNext;
    });
    stepped.Then([] { return SteppedKeys::kNext; });  // a look at the quiet line
    stepped.Then(note);  // 1
    stepped.Then([&] {
        at(70000);
        return SteppedKeys::kNext;
    });
    stepped.Then([] { return RowHas(24, pelk::kNoDataText) ? SteppedKeys::kNext : -1; });
    stepped.Then(note);  // 2
    stepped.Then([&] {
        at(75000);
        Send("q");
        return SteppedKeys::kNext;
    });
    stepped.Then([] { return Received(101) ? SteppedKeys::kNext : -1; });
    stepped.Then(note);  // 3
    stepped.Then([] { return platform::kKeyEsc; });
    stepped.Then([] { return 'x'; });
    Run();
    ASSERT_EQ(row24.size(), 4u);
    EXPECT_EQ(row24[0], "");
    EXPECT_EQ(row24[1].find("No data"), std::string::npos) << row24[1];
    EXPECT_EQ(row24[2], std::string(19, ' ') + "No data for 10 s - press Esc to stop");
    EXPECT_EQ(row24[3], "") << "the first byte clears the notice";
}

}  // namespace

// The transfer screen against the screen model, with the simulated Amiga
// (amigasend) on a pseudo-terminal as the far end of the cable.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <deque>
#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "importer/image_check.h"
#include "importer/settings.h"
#include "importer/transfer.h"
#include "importer/transfer_progress.h"
#include "platform/exit_hooks.h"
#include "platform/keyboard.h"
#include "platform/screen_model.h"
#include "platform/serial_port.h"
#include "tests/importer/support_pelk.h"
#include "tests/tools/posix/test_amigasend_child.h"

using namespace pelk;

namespace fs = std::filesystem;

namespace {

std::string Pattern(std::size_t count) {
    std::string s(count, '\0');
    for (std::size_t i = 0; i < count; ++i) s[i] = static_cast<char>(i & 0xFF);
    return s;
}

const std::string kBoxTop = "    \xC9" + std::string(68, '\xCD') + "\xBB";
const std::string kBoxInside = "    \xBA" + std::string(68, ' ') + "\xBA";
const std::string kBoxBottom = "    \xC8" + std::string(68, '\xCD') + "\xBC";

// The screen of the running test, for the keys and hooks below, which look
// at it as the program waits.
const platform::ScreenModel* shownScreen = nullptr;
const platform::ScreenModel& Shown() { return *shownScreen; }

// Keys for the transfer: the receive loop takes a key only when one is
// waiting, so each key may wait behind a condition on the screen (Esc once
// some bytes have come, the last key once the transfer has ended). The
// screen is kept at every read.
class GatedKeys : public platform::KeySource {
public:
    using Gate = std::function<bool()>;
    void Add(int code, Gate gate = {}) { codes_.push_back({code, std::move(gate)}); }
    void AddText(const std::string& text) {
        for (const char c : text) Add(static_cast<unsigned char>(c));
    }
    int NextCode() override {
        if (!CodeWaiting()) throw testsupport::KeysExhausted{};
        screens.push_back(Shown());
        const int code = codes_.front().code;
        codes_.pop_front();
        return code;
    }
    bool CodeWaiting() override { return !codes_.empty() && (!codes_.front().gate || codes_.front().gate()); }
    void DiscardWaiting() override { codes_.clear(); }
    bool AllRead() const { return codes_.empty(); }

    std::vector<platform::ScreenModel> screens;

private:
    struct Key {
        int code;
        Gate gate;
    };
    std::deque<Key> codes_;
};

bool RowHas(int row, const std::string& text) {
    return Shown().RowText(row).find(text) != std::string::npos;
}

// The transfer has ended, one way or the other.
bool Ended() { return RowHas(19, "Complete") || RowHas(19, "Aborted") || RowHas(19, "Lost"); }

class TransferTest : public PelkScreenTest {
protected:
    void SetUp() override {
        PelkScreenTest::SetUp();
        shownScreen = &screen;
        // The output file's name is typed as the user types it, relative to
        // the current folder: the scratch folder while the test runs.
        WorkIn(dir.path());
        UseKeys(gated);
        StartSerialKit();
    }
    void TearDown() override {
        view.onChange = nullptr;
        PelkScreenTest::TearDown();  // the ports given back before the line goes
        sender.reset();
        if (lineMaster >= 0) ::close(lineMaster);
        ::unsetenv("PELK_COM1");
        ::unsetenv("PELK_COM2");
    }

    // Starts the simulated Amiga; COM2 is its pseudo-terminal.
    void StartSender(const std::vector<std::string>& options) {
        sender = std::make_unique<testsupport::SenderProcess>(options);
        linePath = sender->ReadLine();
        ASSERT_FALSE(linePath.empty());
        ::setenv("PELK_COM2", linePath.c_str(), 1);
    }
    // A silent line: a pseudo-terminal that the test holds, as COM2.
    void SilentLine() {
        lineMaster = ::posix_openpt(O_RDWR | O_NOCTTY);
        ASSERT_GE(lineMaster, 0);
        ::grantpt(lineMaster);
        ::unlockpt(lineMaster);
        linePath = ::ptsname(lineMaster);
        ::setenv("PELK_COM2", linePath.c_str(), 1);
    }
    bool LineFree() const {
        const int fd = ::open(linePath.c_str(), O_RDONLY | O_NOCTTY | O_NONBLOCK);
        if (fd < 0) return false;
        const bool free = ::flock(fd, LOCK_EX | LOCK_NB) == 0;
        ::close(fd);
        return free;
    }
    void Name(const std::string& name) {
        gated.AddText(name);
        gated.Add(platform::kKeyEnter);
    }
    void KeyAtEnd() { gated.Add('x', Ended); }

    // Row of the screen at key read `read`, without trailing blanks.
    std::string RowAt(int read, int row) const {
        return gated.screens.at(static_cast<std::size_t>(read)).RowTextTrimmed(row);
    }
    const platform::ScreenModel& LastScreen() const { return gated.screens.back(); }

    GatedKeys gated;
    std::unique_ptr<testsupport::SenderProcess> sender;
    std::string linePath;
    int lineMaster = -1;
};

// ---- The status box after a byte ---------------------------------------------

TEST_F(TransferTest, ProgressAfterAByteFollowsTheArithmetic) {
    const struct {
        std::int32_t expected, received;
        int blocks;
        int percent;
    } cases[] = {
        {8, 1, 8, 13},      {8, 2, 15, 25},          {8, 3, 23, 38},    {8, 4, 30, 50}, {8, 8, 60, 100},
        {1, 1, 60, 100},    {901120, 1, 1, 1},       {901120, 450560, 30, 50},
        {901120, 9012, 1, 1},  // 0.99...%: shown as 1, one block
        {901120, 901119, 60, 100},
    };
    const std::string scale = "0%" + std::string(60, '-') + "100%";
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.received) + " of " + std::to_string(c.expected));
        // Over a full bar, so that a fault in wiping the old blocks shows.
        console.ClearScreen();
        console.SetCursor(10, 20);
        console.WriteText(std::string(60, '\xB2'));
        state.expectedSize = c.expected;
        state.bytesReceived = c.received;
        ShowProgress(console, state);
        std::string bar = scale;
        bar.replace(2, static_cast<std::size_t>(c.blocks), std::string(static_cast<std::size_t>(c.blocks), '\xB2'));
        EXPECT_EQ(Row(19), std::string(27, ' ') + "Status: Receiving File....");
        EXPECT_EQ(screen.RowText(19).substr(27, 28), "Status: Receiving File....  ");
        EXPECT_EQ(Row(20), std::string(7, ' ') + bar);
        EXPECT_EQ(Row(21), std::string(27, ' ') + "Percentage Complete: " + std::to_string(c.percent) + "%");
        EXPECT_EQ(Row(22), std::string(19, ' ') + "Bytes received: " + std::to_string(c.received) + " out of " +
                               std::to_string(c.expected) + " Bytes");
        EXPECT_EQ(console.CursorColumn(), 1);
        EXPECT_EQ(console.CursorRow(), 25);
    }
}

TEST(TransferPieces, ExpectedSizeComesFromTheTypeCodeAndSpeedsFromTheirIndexes) {
    EXPECT_EQ(ExpectedSizeFor(113, 901120), 901120);
    EXPECT_EQ(ExpectedSizeFor(120, 8), 8);
    EXPECT_EQ(ExpectedSizeFor(913, 901120), 262144);
    EXPECT_EQ(ExpectedSizeFor(920, 901120), 524288);
    const std::pair<int, int> speeds[] = {{300, 2},  {1200, 4},  {2400, 5},  {4800, 6},  {9600, 7},
                                          {19200, 8}, {38400, 9}, {57600, 10}, {115200, 11}, {600, -1}, {110, -1}, {0, -1},
                                          {38401, -1}, {230400, -1}};
    for (const auto& [rate, index] : speeds) EXPECT_EQ(SpeedIndexFor(rate), index) << rate;
    const char* const* box = StatusBoxLines();
    EXPECT_EQ(box[0], kBoxTop);
    for (int i = 1; i <= 4; ++i) EXPECT_EQ(box[i], kBoxInside);
    EXPECT_EQ(box[5], kBoxBottom);
}

// ---- Name entry ------------------------------------------------------------

TEST_F(TransferTest, AnEmptyNameLeavesAtOnceWithoutTouchingAnything) {
    ::setenv("PELK_COM2", (dir / "no-such-device").c_str(), 1);
    state.settings.imageSize = 4711;
    gated.Add(platform::kKeyEnter);
    ImportImage(console, Ports(), state);
    ASSERT_EQ(gated.screens.size(), 1u);
    EXPECT_EQ(RowAt(0, 3), kBoxTop);
    EXPECT_EQ(RowAt(0, 10), "Enter filename to save ADF file or ROM to:");
    EXPECT_EQ(RowAt(0, 12), "(Press <Enter> to abort)");
    EXPECT_EQ(LastScreen().CursorColumn(), 44);
    EXPECT_EQ(LastScreen().CursorRow(), 10);
    EXPECT_EQ(state.settings.imageSize, 4711);
    EXPECT_EQ(state.expectedSize, 4711);
    EXPECT_TRUE(fs::is_empty(dir.path()));
    // The port was never opened: a missing device would have said so.
    EXPECT_EQ(Row(14), "");
}

// The name entry takes the 12 characters that count and no more, so that
// the name on the screen is the name that will be used: Backspace then
// takes back the twelfth.
TEST_F(TransferTest, TheNameEntryTakesTwelveCharactersAndNoMore) {
    ::setenv("PELK_COM2", (dir / "no-such-device").c_str(), 1);
    gated.AddText("workbench-disk-1.adf");  // reads 0 to 19
    gated.Add(platform::kKeyBackspace);      // read 20
    gated.AddText("X");                      // read 21
    gated.Add(platform::kKeyEnter);          // read 22
    gated.Add('x');                          // the port error's key
    ImportImage(console, Ports(), state);
    ASSERT_TRUE(gated.AllRead());
    EXPECT_EQ(RowAt(12, 10), "Enter filename to save ADF file or ROM to: workbench-di");
    EXPECT_EQ(RowAt(20, 10), "Enter filename to save ADF file or ROM to: workbench-di");
    EXPECT_EQ(gated.screens[20].CursorColumn(), 44 + 12);
    EXPECT_EQ(RowAt(22, 10), "Enter filename to save ADF file or ROM to: workbench-dX");
    EXPECT_EQ(state.outputFileName, "workbench-dX");
}

TEST_F(TransferTest, AWholeTransferOfEightBytesWithAFourteenCharacterName) {
    StartSender({"--count", "8"});
    state.settings.imageSize = 8;
    Name("ABCDEFGHIJ.ADF");
    KeyAtEnd();
    ImportImage(console, Ports(), state);
    ASSERT_TRUE(gated.AllRead());
    // 14 typed, 12 kept.
    EXPECT_EQ(state.outputFileName, "ABCDEFGHIJ.A");
    EXPECT_EQ(testsupport::ReadFile(dir / "ABCDEFGHIJ.A"), Pattern(8));
    EXPECT_FALSE(fs::exists(dir / "ABCDEFGHIJ.ADF"));
    const int last = static_cast<int>(gated.screens.size()) - 1;
    EXPECT_EQ(RowAt(last, 10), "Enter filename to save ADF file or ROM to: ABCDEFGHIJ.A");
    EXPECT_EQ(RowAt(last, 12), "Opening Serial Port at 19200....Done.");
    EXPECT_EQ(RowAt(last, 14), "Opening ABCDEFGHIJ.A For Output....Done.");
    // Eight bytes are no image at all (no floppy size, no DOS boot block, no
    // ROM header): the checks say so, with the CRC-32 of what came.
    pelk::Crc32 crc;
    const std::string eight = Pattern(8);
    crc.Update({reinterpret_cast<const unsigned char*>(eight.data()), eight.size()});
    EXPECT_EQ(RowAt(last, 15), "CRC-32: " + pelk::HexText(crc.Value()));
    EXPECT_EQ(RowAt(last, 16), "Result: UNKNOWN - not a floppy or ROM image");
    EXPECT_EQ(RowAt(last, 17), "");
    EXPECT_EQ(RowAt(last, 18), kBoxTop);
    EXPECT_EQ(RowAt(last, 19), "    \xBA" + std::string(22, ' ') + "Status: Transfer Complete...." + std::string(17, ' ') + "\xBA");
    EXPECT_EQ(RowAt(last, 20), "    \xBA  0%" + std::string(60, '\xB2') + "100%\xBA");
    EXPECT_EQ(RowAt(last, 21), "    \xBA" + std::string(22, ' ') + "Percentage Complete: 100%" + std::string(21, ' ') + "\xBA");
    EXPECT_EQ(RowAt(last, 22), "    \xBA" + std::string(14, ' ') + "Bytes received: 8 out of 8 Bytes" +
                                   std::string(22, ' ') + "\xBA");
    EXPECT_EQ(RowAt(last, 23), kBoxBottom);
    EXPECT_EQ(LastScreen().CursorRow(), 25);
    EXPECT_EQ(LastScreen().CursorColumn(), 1);
    EXPECT_EQ(state.bytesReceived, 0);
    EXPECT_EQ(PortsInUse().Line(2)->Descriptor(), -1);
    EXPECT_EQ(sender->WaitForLine("released"), "released 8");
}

TEST_F(TransferTest, RomTypeCodesExpectTheRomSizeAndLeaveImageSizeAlone) {
    // Each pass takes its size from the type code; an empty name leaves.
    for (const auto& [typeCode, size] : {std::pair<std::int16_t, int>{913, 262144}, {920, 524288}, {120, 4711}}) {
        SCOPED_TRACE(typeCode);
        state.settings.typeCode = typeCode;
        state.settings.imageSize = 4711;
        gated.Add(platform::kKeyEnter);
        ImportImage(console, Ports(), state);
        EXPECT_EQ(state.expectedSize, size);
        EXPECT_EQ(state.settings.imageSize, 4711);
    }
    // One ROM end to end: exactly its size lands in the file.
    gated.screens.clear();
    StartSender({"--count", "262144", "--extra", "100"});
    state.settings.typeCode = 913;
    state.settings.imageSize = 901120;
    Name("KICK.ROM");
    KeyAtEnd();
    ImportImage(console, Ports(), state);
    const int last = static_cast<int>(gated.screens.size()) - 1;
    EXPECT_NE(RowAt(last, 22).find("Bytes received: 262144 out of 262144"), std::string::npos);
    EXPECT_NE(RowAt(last, 19).find("Status: Transfer Complete...."), std::string::npos);
    // The bytes beyond the expected ones are not in the file.
    EXPECT_EQ(testsupport::ReadFile(dir / "KICK.ROM"), Pattern(262144));
    EXPECT_EQ(state.settings.imageSize, 901120);
}

TEST_F(TransferTest, BytesSentBeforeThePortIsInstalledAreNotInTheFile) {
    StartSender({"--count", "3000", "--early", "2000"});
    ASSERT_EQ(sender->WaitForLine("early"), "early 2000");
    state.settings.imageSize = 3000;
    Name("EARLY.ADF");
    KeyAtEnd();
    ImportImage(console, Ports(), state);
    EXPECT_EQ(testsupport::ReadFile(dir / "EARLY.ADF"), Pattern(3000));
}

// ---- The output file ---------------------------------------------------------

TEST_F(TransferTest, AnExistingFileIsKeptForEveryAnswerButYes) {
    SilentLine();
    testsupport::WriteFile(dir / "OLD.ADF", "precious");
    const std::vector<std::vector<int>> answers = {{'n'}, {'N'}, {platform::kKeyEnter}, {platform::kKeyEsc}, {0, 72}};
    for (const auto& answer : answers) {
        SCOPED_TRACE(answer[0]);
        gated.screens.clear();
        std::optional<std::string> questionRow;
        static std::optional<std::string>* seen;
        seen = &questionRow;
        view.onChange = ([] {
            if (Shown().RowText(17).find("(No )") != std::string::npos && !seen->has_value())
                *seen = Shown().RowTextTrimmed(17);
        });
        Name("old.adf");  // found without regard to case
        for (const int code : answer) gated.Add(code);
        gated.Add(platform::kKeyEnter);  // the next pass: leave
        ImportImage(console, Ports(), state);
        view.onChange = nullptr;
        ASSERT_TRUE(gated.AllRead());
        // The question, as it stood when the answer was read.
        const int atAnswer = 8;  // the seven keys of the name and its Enter came first
        EXPECT_EQ(RowAt(atAnswer, 14), "Opening \"old.adf\" For Output....");
        EXPECT_EQ(RowAt(atAnswer, 16), "ERROR: File \"old.adf\" already exists!");
        EXPECT_EQ(RowAt(atAnswer, 17), "Would you like to overwrite it? (y/N)");
        ASSERT_TRUE(questionRow.has_value());
        EXPECT_EQ(*questionRow, "Would you like to overwrite it? (No )");
        EXPECT_EQ(state.actionStatus, pelk::ActionStatus::Overwrite_Error);
        // The next pass asks again, on a cleared screen, with nothing typed.
        const int next = static_cast<int>(gated.screens.size()) - 1;
        EXPECT_EQ(RowAt(next, 10), "Enter filename to save ADF file or ROM to:");
        EXPECT_EQ(RowAt(next, 16), "");
        EXPECT_EQ(testsupport::ReadFile(dir / "OLD.ADF"), "precious");
        EXPECT_TRUE(LineFree()) << "the port is let go when the name is asked again";
    }
}

TEST_F(TransferTest, YesEmptiesAndRefillsTheExistingFile) {
    for (const int yes : {'y', 'Y'}) {
        SCOPED_TRACE(yes);
        gated.screens.clear();
        testsupport::WriteFile(dir / "OLD.ADF", std::string(100, 'z'));
        StartSender({"--count", "8"});
        state.settings.imageSize = 8;
        std::optional<std::string> questionRow;
        static std::optional<std::string>* seen;
        seen = &questionRow;
        view.onChange = ([] {
            if (Shown().RowText(17).find("(Yes)") != std::string::npos && !seen->has_value())
                *seen = Shown().RowTextTrimmed(17);
        });
        Name("OLD.ADF");
        gated.Add(yes);
        KeyAtEnd();
        ImportImage(console, Ports(), state);
        view.onChange = nullptr;
        ASSERT_TRUE(questionRow.has_value());
        EXPECT_EQ(*questionRow, "Would you like to overwrite it? (Yes)");
        EXPECT_EQ(testsupport::ReadFile(dir / "OLD.ADF"), Pattern(8));
        EXPECT_NE(Row(19).find("Status: Transfer Complete...."), std::string::npos);
        sender.reset();
    }
}

TEST_F(TransferTest, AFolderOrAReadOnlyFileGivesTheErrorScreenAndTheNameIsAskedAgain) {
    SilentLine();
    fs::create_directory(dir / "SUBDIR");
    testsupport::WriteFile(dir / "RO.ADF", "read only");
    fs::permissions(dir / "RO.ADF", fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);

    // A folder: no question, the error screen right away.
    Name("SUBDIR");
    gated.Add('x');  // the error screen's key
    // A read-only file: the question, Y, then the error screen.
    Name("RO.ADF");
    gated.Add('Y');
    gated.Add('x');
    gated.Add(platform::kKeyEnter);  // leave
    ImportImage(console, Ports(), state);
    ASSERT_TRUE(gated.AllRead());

    const int folderError = 7;  // "SUBDIR" and Enter
    EXPECT_EQ(RowAt(folderError, 14), "Opening \"SUBDIR\" For Output....Error occured!");
    EXPECT_EQ(RowAt(folderError, 16), "ERROR: Invalid drive or file name.");
    EXPECT_EQ(RowAt(folderError, 20), "Press any key to continue....");
    const int readOnlyQuestion = folderError + 1 + 7;
    EXPECT_EQ(RowAt(readOnlyQuestion, 10), "Enter filename to save ADF file or ROM to: RO.ADF");
    EXPECT_EQ(RowAt(readOnlyQuestion, 16), "ERROR: File \"RO.ADF\" already exists!");
    const int readOnlyError = readOnlyQuestion + 1;
    EXPECT_EQ(RowAt(readOnlyError, 14), "Opening \"RO.ADF\" For Output....Error occured!");
    EXPECT_EQ(RowAt(readOnlyError, 17), "       Please make sure that you have not entered an invalid drive name,");
    EXPECT_EQ(RowAt(readOnlyError, 18), "       or a file name that is not valid under DOS.");
    EXPECT_EQ(RowAt(readOnlyError + 1, 10), "Enter filename to save ADF file or ROM to:");
    EXPECT_EQ(state.actionStatus, pelk::ActionStatus::Run_Time_Error);
    EXPECT_EQ(testsupport::ReadFile(dir / "RO.ADF"), "read only");
    EXPECT_TRUE(LineFree());
}

// A FIFO or a device as the output file is refused at once, as a file that
// cannot be created, without waiting and without writing to it.
TEST_F(TransferTest, AFifoOrADeviceAsTheOutputFileGivesTheErrorScreen) {
    SilentLine();
    ASSERT_EQ(::mkfifo((dir / "PIPE.ADF").c_str(), 0666), 0);
    ASSERT_EQ(::mkfifo((dir / "LONE.ADF").c_str(), 0666), 0);
    // PIPE.ADF has a reader that never reads; LONE.ADF has none.
    const int reader = ::open((dir / "PIPE.ADF").c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(reader, 0);
    fs::create_symlink("/dev/null", dir / "NULL.ADF");
    for (const char* name : {"PIPE.ADF", "LONE.ADF", "NULL.ADF"}) {
        SCOPED_TRACE(name);
        gated.screens.clear();
        Name(name);
        gated.Add('Y');                  // overwrite it
        gated.Add('x');                  // the error screen's key
        gated.Add(platform::kKeyEnter);  // leave
        ImportImage(console, Ports(), state);
        ASSERT_TRUE(gated.AllRead());
        const int error = static_cast<int>(std::string(name).size()) + 2;  // the name, Enter and Y
        EXPECT_EQ(RowAt(error, 14), "Opening \"" + std::string(name) + "\" For Output....Error occured!");
        EXPECT_EQ(state.actionStatus, pelk::ActionStatus::Run_Time_Error);
        EXPECT_TRUE(LineFree());
    }
    char byte = 0;
    EXPECT_LE(::read(reader, &byte, 1), 0) << "nothing was written into the FIFO";
    ::close(reader);
    EXPECT_TRUE(fs::is_fifo(dir / "PIPE.ADF"));
    EXPECT_TRUE(fs::is_fifo(dir / "LONE.ADF"));
    EXPECT_EQ(fs::read_symlink(dir / "NULL.ADF"), "/dev/null");
}

// ---- A port that cannot be used ------------------------------------------------

TEST_F(TransferTest, APortThatCannotBeUsedIsExplainedBeforeAnyFileIsCreated) {
    SilentLine();
    const int holder = ::open(linePath.c_str(), O_RDONLY | O_NOCTTY | O_NONBLOCK);
    ASSERT_EQ(::flock(holder, LOCK_EX | LOCK_NB), 0);
    const std::string busyLine = linePath;
    const struct {
        int comPort;
        std::string device;
        std::vector<std::string> rows;
    } cases[] = {
        {2, (dir / "ttyS9").string(),
         {"COM2 (" + (dir / "ttyS9").string() + ") cannot be used:", "there is no such device.",
          "Set PELK_COM2 to the serial device to use."}},
        {2, "/dev/null",
         {"COM2 (/dev/null) cannot be used:", "it is not a serial device.", "Set PELK_COM2 to the serial device to use."}},
        {2, busyLine,
         {"COM2 (" + busyLine + ") cannot be used:", "it is in use by another program.",
          "Another terminal program, ModemManager or brltty may hold it."}},
        {2, "/dev/ptmx",
         {"COM2 (/dev/ptmx) cannot be used:", "it is the pseudo-terminal multiplexer, not a serial port.",
          "Set PELK_COM2 to the serial device to use."}},
        {3, "", {"SetupCOMPort ERROR: \x07Invalid port # 3", "COM3 is not a serial port: only COM1 and COM2 exist."}},
        {-1, "", {"SetupCOMPort ERROR: \x07Invalid port # 255", "COM255 is not a serial port: only COM1 and COM2 exist."}},
        {1234, "", {"SetupCOMPort ERROR: \x07Invalid port # 210", "COM210 is not a serial port: only COM1 and COM2 exist."}},
        // The kit is given the low 8 bits of the number.
        {256 + 3, "", {"SetupCOMPort ERROR: \x07Invalid port # 3", "COM3 is not a serial port: only COM1 and COM2 exist."}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.rows[0]);
        gated.screens.clear();
        state.settings.comPort = static_cast<std::int16_t>(c.comPort);
        if (!c.device.empty()) ::setenv("PELK_COM2", c.device.c_str(), 1);
        Name("NEW.ADF");
        gated.Add('x');
        ImportImage(console, Ports(), state);
        ASSERT_TRUE(gated.AllRead());
        const int atKey = 8;
        EXPECT_EQ(RowAt(atKey, 12), "Opening Serial Port at 19200....Error!");
        for (std::size_t i = 0; i < c.rows.size(); ++i)
            EXPECT_EQ(RowAt(atKey, 14 + static_cast<int>(i)), c.rows[i]);
        EXPECT_NE(gated.screens[atKey].RowText(14 + static_cast<int>(c.rows.size()) + 1).find("Press any key"),
                  std::string::npos);
        EXPECT_FALSE(fs::exists(dir / "NEW.ADF"));
    }
    ::close(holder);
}

// ---- Leaving early -------------------------------------------------------------

TEST_F(TransferTest, EscWhileWaitingAbortsAndKeepsTheEmptyFile) {
    StartSender({"--count", "100", "--stop-after", "0"});
    state.settings.imageSize = 100;
    Name("WAIT.ADF");
    // Esc once the sender has seen the port installed (so that it can tell
    // the release).
    bool ready = false;
    gated.Add(platform::kKeyEsc, [&] {
        if (!ready && RowHas(19, "Status: Waiting for File....")) ready = !sender->WaitForLine("ready").empty();
        return ready;
    });
    KeyAtEnd();
    ImportImage(console, Ports(), state);
    ASSERT_TRUE(gated.AllRead());
    EXPECT_EQ(Row(19), "    \xBA" + std::string(22, ' ') + "Status: Transfer Aborted...." + std::string(18, ' ') + "\xBA");
    EXPECT_NE(Row(22).find("Bytes received: 0 out of 100 Bytes"), std::string::npos);
    EXPECT_EQ(testsupport::ReadFile(dir / "WAIT.ADF"), "");
    EXPECT_EQ(sender->WaitForLine("released"), "released 0");
    EXPECT_EQ(state.bytesReceived, 0);
}

TEST_F(TransferTest, EscWhileReceivingKeepsEveryByteSoFar) {
    StartSender({"--count", "5000", "--stop-after", "1000"});
    state.settings.imageSize = 5000;
    Name("PART.ADF");
    // Keys other than Esc change nothing.
    gated.Add('a', [&] { return RowHas(22, "Bytes received: 1000 out"); });
    gated.Add(0, [&] { return RowHas(22, "Bytes received: 1000 out"); });
    gated.Add(72);
    gated.Add(platform::kKeyEsc, [&] { return RowHas(22, "Bytes received: 1000 out"); });
    KeyAtEnd();
    ImportImage(console, Ports(), state);
    ASSERT_TRUE(gated.AllRead());
    EXPECT_NE(Row(19).find("Status: Transfer Aborted...."), std::string::npos);
    EXPECT_NE(Row(22).find("Bytes received: 1000 out of 5000 Bytes"), std::string::npos);
    EXPECT_EQ(testsupport::ReadFile(dir / "PART.ADF"), Pattern(1000));
    EXPECT_EQ(sender->WaitForLine("released"), "released 1000");
}

// Keys from a descriptor that a wait can watch (one that never becomes
// readable): the transfer looks for Esc by asking, and every look is
// counted. The codes come from the gated script.
class CountedLooks : public platform::KeySource {
public:
    explicit CountedLooks(GatedKeys& script) : script_(script) { EXPECT_EQ(::pipe(fds_), 0); }
    ~CountedLooks() override {
        ::close(fds_[0]);
        ::close(fds_[1]);
    }
    int WaitDescriptor() const override { return fds_[0]; }
    int NextCode() override { return script_.NextCode(); }
    bool CodeWaiting() override {
        ++looks;
        return script_.CodeWaiting();
    }
    void DiscardWaiting() override { script_.DiscardWaiting(); }

    int looks = 0;

private:
    GatedKeys& script_;
    int fds_[2] = {-1, -1};
};

// A line of 3 Mbit/s brings a few hundred bytes every millisecond: looking at
// the keyboard for every batch would cost a system call each time. A wait
// for bytes also watches the keys, so the keyboard needs a look of its own
// only about once a frame (16 ms).
TEST_F(TransferTest, TheKeyboardIsLookedAtAboutOnceAFrameWhileBytesCome) {
    constexpr int kSize = 300000;  // one second at 3 Mbit/s
    StartSender({"--count", std::to_string(kSize), "--bps", "3000000"});
    state.settings.imageSize = kSize;
    Name("LOOKS.ADF");
    KeyAtEnd();
    CountedLooks counted(gated);
    UseKeys(counted);
    const auto start = std::chrono::steady_clock::now();
    ImportImage(console, Ports(), state);
    const auto ms =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count();
    ASSERT_TRUE(gated.AllRead());
    EXPECT_NE(Row(19).find("Status: Transfer Complete...."), std::string::npos) << Row(19);
    EXPECT_EQ(testsupport::ReadFile(dir / "LOOKS.ADF"), Pattern(kSize));
    EXPECT_GE(counted.looks, 1);
    EXPECT_LE(counted.looks, ms / 16 + 10) << "in " << ms << " ms";
}

// Keys from a terminal on standard input: one that gives no key code (a
// character that code page 437 lacks) does not hold the transfer up until the
// next key, and a lone Esc still aborts.
class TerminalKeysTransferTest : public TransferTest {
protected:
    void SetUp() override {
        TransferTest::SetUp();
        ASSERT_EQ(::pipe(typed), 0);
        savedStdin = ::dup(STDIN_FILENO);
        ASSERT_EQ(::dup2(typed[0], STDIN_FILENO), STDIN_FILENO);
        UseKeys(terminal);
    }
    void TearDown() override {
        if (later.joinable()) later.join();
        UseKeys(keys);
        ::dup2(savedStdin, STDIN_FILENO);
        ::close(savedStdin);
        ::close(typed[0]);
        ::close(typed[1]);
        TransferTest::TearDown();
    }

public:  // for the screen hooks below
    void Type(const std::string& bytes) const { ASSERT_EQ(::write(typed[1], bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size())); }

    int typed[2] = {-1, -1};
    int savedStdin = -1;
    platform::TerminalKeys terminal{STDIN_FILENO};
    std::thread later;
};

// The screen rows that mark the stages of a transfer seen by the hooks below.
bool Waiting() { return RowHas(19, "Status: Waiting for File...."); }

TEST_F(TerminalKeysTransferTest, AKeyWithoutACodeDoesNotHoldTheTransferUp) {
    StartSender({"--count", "8"});
    state.settings.imageSize = 8;
    Type("KEYS.ADF\r");
    // Once the port is installed: the euro sign, which gives no key code.
    // The key for the end comes once the transfer has ended. Should the euro
    // sign hold the transfer up, nothing would end it: a watch then types an
    // Esc after a generous time, which aborts the transfer.
    static TerminalKeysTransferTest* self;
    static bool typedEuro;
    static bool typedEnd;
    static std::atomic<bool> ended;
    self = this;
    typedEuro = typedEnd = false;
    ended = false;
    view.onChange = ([] {
        if (!typedEuro && Waiting()) {
            typedEuro = true;
            self->Type("\xE2\x82\xAC");
        } else if (!typedEnd && Ended()) {
            typedEnd = true;
            ended = true;
            self->Type("x");
        }
    });
    const int fd = typed[1];
    later = std::thread([fd] {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (!ended && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        if (!ended && ::write(fd, "\x1b", 1) != 1) {}
    });
    ImportImage(console, Ports(), state);
    view.onChange = nullptr;
    EXPECT_NE(Row(19).find("Status: Transfer Complete...."), std::string::npos) << Row(19);
    EXPECT_EQ(testsupport::ReadFile(dir / "KEYS.ADF"), Pattern(8));
}

TEST_F(TerminalKeysTransferTest, ALoneEscAborts) {
    StartSender({"--count", "100", "--stop-after", "0"});
    state.settings.imageSize = 100;
    Type("ESC.ADF\r");
    // Esc alone once the transfer waits; the key for the end only once the
    // Esc has been taken (typed at once behind it, it would make one key of
    // the two).
    static TerminalKeysTransferTest* self;
    static bool typedEsc;
    static bool typedEnd;
    self = this;
    typedEsc = typedEnd = false;
    view.onChange = ([] {
        if (!typedEsc && Waiting()) {
            typedEsc = true;
            self->Type("\x1b");
        } else if (!typedEnd && Ended()) {
            typedEnd = true;
            self->Type("x");
        }
    });
    ImportImage(console, Ports(), state);
    view.onChange = nullptr;
    EXPECT_NE(Row(19).find("Status: Transfer Aborted...."), std::string::npos) << Row(19);
    EXPECT_NE(Row(22).find("Bytes received: 0 out of 100 Bytes"), std::string::npos);
}

TEST_F(TransferTest, ALostPortEndsTheTransferWithItsOwnStatus) {
    StartSender({"--count", "5000", "--close-after", "700"});
    state.settings.imageSize = 5000;
    Name("LOST.ADF");
    KeyAtEnd();
    ImportImage(console, Ports(), state);
    ASSERT_TRUE(gated.AllRead());
    EXPECT_EQ(Row(19), "    \xBA" + std::string(22, ' ') + "Status: Serial Port Lost...." + std::string(18, ' ') + "\xBA");
    const std::string file = testsupport::ReadFile(dir / "LOST.ADF");
    EXPECT_EQ(file, Pattern(700));
    EXPECT_NE(Row(22).find("Bytes received: " + std::to_string(file.size()) + " out of 5000 Bytes"), std::string::npos);
    EXPECT_EQ(PortsInUse().Line(2)->Descriptor(), -1);
}

TEST_F(TransferTest, AFullDiskIsAFatalErrorThatReleasesThePortAndKeepsTheBytes) {
    StartSender({"--count", "5000"});
    state.settings.imageSize = 5000;
    Name("FULL.ADF");
    // As pelk does from its start: the limit shows as a failed write.
    const auto oldAction = std::signal(SIGXFSZ, SIG_IGN);
    rlimit old{};
    ::getrlimit(RLIMIT_FSIZE, &old);
    rlimit small = old;
    small.rlim_cur = 1234;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    const int code = ExitCodeOf([&] { ImportImage(console, Ports(), state); });
    ::setrlimit(RLIMIT_FSIZE, &old);
    std::signal(SIGXFSZ, oldAction);
    EXPECT_EQ(code, 101);
    EXPECT_EQ(testsupport::ReadFile(dir / "FULL.ADF"), Pattern(1234));
    EXPECT_EQ(PortsInUse().Line(2)->Descriptor(), -1);
    EXPECT_EQ(sender->WaitForLine("released"), "released 5000");
}

}  // namespace

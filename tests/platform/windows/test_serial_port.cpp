// The serial line on Windows COM ports.
//
// The tests of a working line need a COM port with a sender at its far end:
// KOA_SERIAL_PORT names it (COM5, say), KOA_SERIAL_SPEED the speed to set
// (bit/s, 115200 when not given) and KOA_SERIAL_COUNT how many bytes of the
// pattern 0, 1, ..., 255, 0, ... the sender sends. Under Wine a Linux-side
// test maps a pseudo-terminal to the port and runs amigasend on it; without
// a port those tests are skipped.
#include <gtest/gtest.h>

#include <windows.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/serial_port.h"
#include "platform/serial_speeds.h"
#include "platform/windows/native.h"

namespace {

using platform::ComError;
using platform::ComFailure;
using platform::ComRead;
using platform::SerialLine;

std::string Environment(const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr ? value : "";
}

// A port that no Windows PC has.
constexpr const char* kNoSuchPort = "\\\\.\\COM251";

struct UnusableCase {
    std::string device;
    ComFailure failure;
    int hostError;
};

class SerialPortFiles : public ::testing::Test {
protected:
    void SetUp() override {
        wchar_t temp[MAX_PATH];
        ASSERT_NE(::GetTempPathW(MAX_PATH, temp), 0u);
        folder = std::filesystem::path(temp) / ("koa-serial-" + std::to_string(::GetCurrentProcessId()));
        std::filesystem::create_directories(folder / "folder");
        std::ofstream(folder / "file.adf", std::ios::binary) << "not a port";
    }
    void TearDown() override {
        std::error_code ignored;
        std::filesystem::remove_all(folder, ignored);
    }
    std::string Path(const char* name) const { return platform::windows::Narrow((folder / name).wstring()); }

    std::filesystem::path folder;
};

TEST_F(SerialPortFiles, WhatIsNoPortIsRefusedWithItsReason) {
    const std::vector<UnusableCase> cases = {
        {kNoSuchPort, ComFailure::NoDevice, ENOENT},
        {"COM251", ComFailure::NoDevice, ENOENT},
        {"NUL", ComFailure::NotSerial, ENOTTY},
        {Path("file.adf"), ComFailure::NotSerial, ENOTTY},
        {Path("folder"), ComFailure::NotSerial, ENOTTY},
        {Path("missing\\COM1"), ComFailure::NoDevice, ENOENT},
    };
    for (const UnusableCase& c : cases) {
        SCOPED_TRACE(c.device);
        SerialLine line(c.device);
        ComError error;
        EXPECT_FALSE(line.Setup(2, 11, 8, 0, 1, error));
        EXPECT_EQ(error.failure, c.failure);
        EXPECT_EQ(error.hostError, c.hostError);
        EXPECT_EQ(error.port, 2);
        EXPECT_EQ(error.device, c.device);
        EXPECT_EQ(line.Descriptor(), platform::kNoHandle);
        std::size_t got = 1;
        unsigned char byte = 0;
        EXPECT_EQ(line.Read(&byte, 1, got), ComRead::Invalid);
        EXPECT_EQ(got, 0u);
    }
    // The file is as it was: nothing was written to it.
    std::ifstream in(folder / "file.adf", std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "not a port");
}

TEST_F(SerialPortFiles, ThePresenceOfAPortIsLookedUpAmongTheDevices) {
    EXPECT_FALSE(platform::SerialDevicePresent(kNoSuchPort));
    EXPECT_FALSE(platform::SerialDevicePresent("COM251"));
    EXPECT_FALSE(platform::SerialDevicePresent(""));
    EXPECT_FALSE(platform::SerialDevicePresent(Path("file.adf")));
    EXPECT_FALSE(platform::SerialDevicePresent(Path("folder")));
}

TEST(SerialPort, SettingsTheLineCannotTakeAreRefusedBeforeThePortIsOpened) {
    struct Settings {
        unsigned char speedIndex, dataBits, parity, stopBits;
    };
    // The port does not exist: a refusal that opened it would say NoDevice.
    for (const Settings s : {Settings{12, 8, 0, 1}, Settings{255, 8, 0, 1}, Settings{11, 4, 0, 1},
                             Settings{11, 9, 0, 1}, Settings{11, 8, 1, 1}, Settings{11, 8, 0, 0},
                             Settings{11, 8, 0, 3}}) {
        SerialLine line(kNoSuchPort);
        ComError error;
        EXPECT_FALSE(line.Setup(1, s.speedIndex, s.dataBits, s.parity, s.stopBits, error));
        EXPECT_EQ(error.failure, ComFailure::SetupFailed)
            << int(s.speedIndex) << " " << int(s.dataBits) << " " << int(s.parity) << " " << int(s.stopBits);
        EXPECT_EQ(error.hostError, EINVAL);
    }
}

TEST(SerialPort, ALineThatIsNotSetUpGivesNothing) {
    SerialLine line(kNoSuchPort);
    ComError error;
    EXPECT_FALSE(line.Install(1, error));
    EXPECT_EQ(error.failure, ComFailure::SetupFailed);
    platform::ComLineCounters counters;
    EXPECT_FALSE(line.ReadLineCounters(counters));
    EXPECT_EQ(line.Descriptor(), platform::kNoHandle);
    EXPECT_FALSE(line.BytesQueued());
    line.Remove();
    line.Remove();
}

// The port's state as a program that opens it afterwards finds it.
bool PortState(const std::string& port, DCB& state) {
    const HANDLE handle = ::CreateFileW(platform::windows::Wide("\\\\.\\" + port).c_str(), GENERIC_READ | GENERIC_WRITE,
                                        0, nullptr, OPEN_EXISTING, 0, nullptr);
    if (handle == INVALID_HANDLE_VALUE) return false;
    state = DCB{};
    state.DCBlength = sizeof state;
    const bool read = ::GetCommState(handle, &state) != 0;
    ::CloseHandle(handle);
    return read;
}

// Waits until the line's handle is signalled; false after `ms` without.
bool Signalled(const SerialLine& line, DWORD ms) {
    return ::WaitForSingleObject(platform::windows::NativeOf(line.Descriptor()), ms) == WAIT_OBJECT_0;
}

class SerialPortWithSender : public ::testing::Test {
protected:
    void SetUp() override {
        port = Environment("KOA_SERIAL_PORT");
        if (port.empty()) GTEST_SKIP() << "KOA_SERIAL_PORT names no port with a sender behind it";
        const std::string speedText = Environment("KOA_SERIAL_SPEED");
        speed = speedText.empty() ? 115200 : std::atol(speedText.c_str());
        count = std::strtoull(Environment("KOA_SERIAL_COUNT").c_str(), nullptr, 10);
    }
    // Sets the line up at `speed`, 8N1, and starts reception.
    void Start(SerialLine& line) {
        const int index = platform::SerialSpeedIndex(speed);
        ASSERT_GE(index, 0) << speed;
        ComError error;
        ASSERT_TRUE(line.Setup(1, static_cast<unsigned char>(index), 8, 0, 1, error))
            << static_cast<int>(error.failure) << " " << error.hostError;
        ASSERT_NE(line.Descriptor(), platform::kNoHandle);
        EXPECT_FALSE(Signalled(line, 0)) << "ready before reception started";
        ASSERT_TRUE(line.Install(1, error)) << error.hostError;
    }
    // Reads until `want` bytes came or the line says other than Byte or
    // Empty; the sizes of the reads go round `sizes`. A quiet line is waited
    // for on its handle, as a program does: at most 100 ms at a time, then
    // read again, for 30 s at most in all. With `judgeWaits`, most waits
    // must end by the handle (over a few waits, such as those for a line's
    // loss, the count says little: Wine sees a pseudo-terminal's hang-up a
    // moment late).
    ComRead ReadAll(SerialLine& line, std::vector<unsigned char>& bytes, std::size_t want,
                    const std::vector<std::size_t>& sizes, bool judgeWaits) {
        const DWORD start = ::GetTickCount();
        int signalledWaits = 0;
        int quietWaits = 0;
        std::size_t turn = 0;
        ComRead read = ComRead::Empty;
        for (;;) {
            const std::size_t most = sizes[turn++ % sizes.size()];
            std::vector<unsigned char> piece(most);
            std::size_t got = 0;
            read = line.Read(piece.data(), most, got);
            if (read == ComRead::Empty) {
                if (bytes.size() >= want || ::GetTickCount() - start > 30000) break;
                ++(Signalled(line, 100) ? signalledWaits : quietWaits);
                continue;
            }
            if (read != ComRead::Byte) break;
            EXPECT_GT(got, 0u);
            EXPECT_LE(got, most);
            bytes.insert(bytes.end(), piece.begin(), piece.begin() + static_cast<std::ptrdiff_t>(got));
            // Bytes left in the line's own queue keep its handle signalled.
            if (line.BytesQueued()) {
                EXPECT_TRUE(Signalled(line, 0));
            }
            if (bytes.size() >= want && !line.BytesQueued()) break;
        }
        if (judgeWaits && signalledWaits + quietWaits > 0) {
            EXPECT_GT(signalledWaits, 0) << "the line's handle is not signalled when bytes come";
            EXPECT_GE(signalledWaits, quietWaits) << "the line's handle is not signalled when bytes come";
        }
        return read;
    }
    static void ExpectPattern(const std::vector<unsigned char>& bytes) {
        std::size_t wrong = 0;
        for (std::size_t i = 0; i < bytes.size(); ++i)
            if (bytes[i] != static_cast<unsigned char>(i & 0xFF) && wrong++ == 0) ADD_FAILURE() << "byte " << i;
        EXPECT_EQ(wrong, 0u);
    }

    std::string port;
    long speed = 115200;
    std::size_t count = 0;
};

TEST_F(SerialPortWithSender, ReceivesEveryByteInOrderAndPutsThePortBack) {
    DCB before;
    ASSERT_TRUE(PortState(port, before));
    SerialLine line(port);
    ASSERT_NO_FATAL_FAILURE(Start(line));
    std::vector<unsigned char> bytes;
    // Reads of one byte, of a few, and of more than the line's queue holds.
    EXPECT_EQ(ReadAll(line, bytes, count, {1, 7, 65536, 4096, 100000}, true), ComRead::Byte);
    EXPECT_EQ(bytes.size(), count);
    ExpectPattern(bytes);
    // Nothing more comes: the line says so, and its handle stays quiet.
    std::size_t got = 0;
    unsigned char byte = 0;
    EXPECT_EQ(line.Read(&byte, 1, got), ComRead::Empty);
    EXPECT_FALSE(Signalled(line, 200));
    platform::ComLineCounters counters;
    counters.framing = 99;
    ASSERT_TRUE(line.ReadLineCounters(counters));
    EXPECT_EQ(counters.framing + counters.parity + counters.overrun + counters.bufferOverrun + counters.breaks, 0u);
    line.Remove();
    EXPECT_EQ(line.Descriptor(), platform::kNoHandle);
    EXPECT_EQ(line.Read(&byte, 1, got), ComRead::Invalid);
    DCB after;
    ASSERT_TRUE(PortState(port, after)) << "the port is still held";
    EXPECT_EQ(after.BaudRate, before.BaudRate);
    EXPECT_EQ(after.ByteSize, before.ByteSize);
    EXPECT_EQ(after.Parity, before.Parity);
    EXPECT_EQ(after.StopBits, before.StopBits);
}

TEST_F(SerialPortWithSender, ASenderThatGoesAwayIsALostLine) {
    SerialLine line(port);
    ASSERT_NO_FATAL_FAILURE(Start(line));
    std::vector<unsigned char> bytes;
    EXPECT_EQ(ReadAll(line, bytes, count + 1, {4096}, false), ComRead::Lost);
    EXPECT_EQ(bytes.size(), count);
    ExpectPattern(bytes);
    // The loss keeps the handle signalled, and every read says it again.
    EXPECT_TRUE(Signalled(line, 0));
    std::size_t got = 1;
    unsigned char byte = 0;
    EXPECT_EQ(line.Read(&byte, 1, got), ComRead::Lost);
    EXPECT_EQ(got, 0u);
    EXPECT_TRUE(Signalled(line, 0));
    line.Remove();
}

TEST_F(SerialPortWithSender, EverySpeedIsTakenAndThePortIsFoundAmongTheDevices) {
    for (int index = 0; index < platform::kSerialSpeedCount; ++index) {
        SCOPED_TRACE(platform::kSerialSpeeds[index]);
        SerialLine line(port);
        ComError error;
        ASSERT_TRUE(line.Setup(1, static_cast<unsigned char>(index), 8, 0, 1, error)) << error.hostError;
        line.Remove();
        DCB state;
        ASSERT_TRUE(PortState(port, state));
    }
    EXPECT_TRUE(platform::SerialDevicePresent(port));
    EXPECT_TRUE(platform::SerialDevicePresent("\\\\.\\" + port));
}

}  // namespace

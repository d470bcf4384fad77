// Console events as signals: Ctrl-C and Ctrl-Break noted on the handler's
// thread and acted on at the next wait, the one event that wakes every wait,
// the readiness of what a wait watches, and the end with 128 plus the number.
#include <gtest/gtest.h>
#include <windows.h>

#include <csignal>
#include <functional>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "platform/exit_hooks.h"
#include "tests/support/program_ended.h"
#include "platform/signals.h"
#include "platform/windows/native.h"
#include "tests/platform/windows/own_console.h"

namespace {

using platformtest::OwnConsole;

std::vector<int> gReactions;
void Record(int signalNumber) { gReactions.push_back(signalNumber); }

class ConsoleSignals : public OwnConsole {
protected:
    void SetUp() override {
        OwnConsole::SetUp();
        gReactions.clear();
        quiet_ = ::CreateEventW(nullptr, TRUE, FALSE, nullptr);
        quietHandle_ = platform::windows::Adopt(quiet_, platform::windows::HandleKind::Event);
    }
    void TearDown() override {
        platform::CloseHandle(quietHandle_);
        OwnConsole::TearDown();
    }
    // A wait on an event nobody sets.
    int WaitQuietly(int timeoutMs) {
        platform::WaitSource source{quietHandle_};
        return platform::WaitWithSignals(&source, 1, timeoutMs);
    }
    bool WakeEventSet() {
        return ::WaitForSingleObject(platform::windows::NativeOf(platform::SignalDescriptor()), 0) == WAIT_OBJECT_0;
    }
    HANDLE quiet_ = nullptr;
    platform::HostHandle quietHandle_ = platform::kNoHandle;
};

// A console event arrives on a thread of the console's; it is only noted
// there. The wait (without a time limit) ends, the reaction runs once, and
// the wake event is reset so that the next wait runs its time out.
void ExpectEventActedOnAsSignal(DWORD event, const std::vector<int>& reactTo, int expected,
                                const std::function<int(int)>& waitQuietly) {
    testsupport::DropSignalReactions();
    gReactions.clear();
    for (const int signalNumber : reactTo) ASSERT_TRUE(platform::OnSignal(signalNumber, Record));
    ASSERT_TRUE(::GenerateConsoleCtrlEvent(event, 0));
    EXPECT_EQ(waitQuietly(10'000), 0);
    EXPECT_EQ(gReactions, std::vector<int>{expected});
    EXPECT_FALSE(platform::SignalNoted());
    EXPECT_FALSE(::WaitForSingleObject(platform::windows::NativeOf(platform::SignalDescriptor()), 0) == WAIT_OBJECT_0);
    EXPECT_EQ(waitQuietly(30), 0);
    EXPECT_EQ(gReactions.size(), 1u);
}

TEST_F(ConsoleSignals, CtrlCIsNotedAndActedOnAtTheWait) {
    ExpectEventActedOnAsSignal(CTRL_C_EVENT, {SIGINT, SIGBREAK}, SIGINT, [this](int ms) { return WaitQuietly(ms); });
}

// Ctrl-Break is SIGBREAK; a program without a reaction of its own to it gets
// its Ctrl-C reaction, as the PC's break key.
TEST_F(ConsoleSignals, CtrlBreakIsSigbreakOrElseTheBreakKey) {
    ASSERT_TRUE(platform::OnSignal(SIGINT, Record));
    ASSERT_TRUE(platform::OnSignal(SIGBREAK, Record));
    if (!::GenerateConsoleCtrlEvent(CTRL_BREAK_EVENT, 0)) GTEST_SKIP() << "this console cannot send Ctrl-Break (Wine)";
    EXPECT_EQ(WaitQuietly(10'000), 0);
    EXPECT_EQ(gReactions, std::vector<int>{SIGBREAK});
    SCOPED_TRACE("without a reaction of its own");
    ExpectEventActedOnAsSignal(CTRL_BREAK_EVENT, {SIGINT}, SIGINT, [this](int ms) { return WaitQuietly(ms); });
}

// A signal noted before the wait begins ends it at once; one that only notes
// leaves it to the caller.
TEST_F(ConsoleSignals, ANotedSignalEndsTheWaitAndAWaitThatNotesLeavesIt) {
    ASSERT_TRUE(platform::OnSignal(SIGTERM, Record));
    platform::NoteSignal(SIGTERM);
    EXPECT_TRUE(platform::SignalNoted());
    EXPECT_EQ(WaitQuietly(-1), 0);
    EXPECT_EQ(gReactions, std::vector<int>{SIGTERM});

    platform::WaitSource source{quietHandle_};
    std::thread noter([] {
        ::Sleep(50);
        platform::NoteSignal(SIGTERM);
    });
    EXPECT_EQ(platform::WaitNotingSignals(&source, 1, 10'000), 0);
    noter.join();
    EXPECT_TRUE(platform::SignalNoted());
    EXPECT_EQ(gReactions.size(), 1u);
    platform::ActOnSignals();
    EXPECT_EQ(gReactions.size(), 2u);
    // Only signals with a reaction are noted.
    platform::NoteSignal(SIGBREAK);
    EXPECT_FALSE(platform::SignalNoted());
}

// A signal the program raises itself is noted as the console's events are,
// each time (the C runtime forgets a handler once it has called it); one
// ignored when the program started stays ignored.
TEST_F(ConsoleSignals, ARaisedSignalIsNotedAndAnIgnoredOneStaysIgnored) {
    ASSERT_TRUE(platform::OnSignal(SIGTERM, Record));
    for (int round = 1; round <= 2; ++round) {
        SCOPED_TRACE(round);
        ASSERT_EQ(std::raise(SIGTERM), 0);
        EXPECT_TRUE(platform::SignalNoted());
        EXPECT_EQ(WaitQuietly(-1), 0);
        EXPECT_EQ(gReactions.size(), static_cast<std::size_t>(round));
    }
    testsupport::DropSignalReactions();
    std::signal(SIGBREAK, SIG_IGN);
    EXPECT_FALSE(platform::OnSignal(SIGBREAK, Record));
    EXPECT_EQ(std::signal(SIGBREAK, SIG_DFL), SIG_IGN);
    EXPECT_FALSE(platform::SignalNoted());
}

// What a wait watches: an event that is set, a console with input, a pipe
// (always ready: its read does not wait long) are ready; a quiet source and
// one without a handle are not.
TEST_F(ConsoleSignals, TheWaitReportsEveryReadySource) {
    ASSERT_TRUE(platform::OnSignal(SIGINT, Record));
    HANDLE pipeRead = nullptr, pipeWrite = nullptr;
    ASSERT_TRUE(::CreatePipe(&pipeRead, &pipeWrite, nullptr, 0));
    const platform::HostHandle pipe = platform::windows::Adopt(pipeRead);
    HANDLE set = ::CreateEventW(nullptr, TRUE, TRUE, nullptr);
    const platform::HostHandle setHandle = platform::windows::Adopt(set, platform::windows::HandleKind::Event);

    platform::WaitSource none[2] = {{quietHandle_}, {platform::kNoHandle}};
    EXPECT_EQ(platform::WaitWithSignals(none, 2, 30), 0);
    EXPECT_FALSE(none[0].ready);

    platform::WaitSource some[3] = {{quietHandle_}, {setHandle}, {platform::kStandardInput}};
    EXPECT_EQ(platform::WaitWithSignals(some, 3, -1), 1);
    EXPECT_FALSE(some[0].ready);
    EXPECT_TRUE(some[1].ready);
    EXPECT_FALSE(some[2].ready) << "a console without input is not ready";

    std::vector<INPUT_RECORD> records;
    AddKey(records, 'K', 0x25, L'k');
    Feed(records);
    platform::WaitSource all[4] = {{quietHandle_}, {setHandle}, {platform::kStandardInput}, {pipe}};
    EXPECT_EQ(platform::WaitWithSignals(all, 4, -1), 3);
    EXPECT_FALSE(all[0].ready);
    EXPECT_TRUE(all[1].ready);
    EXPECT_TRUE(all[2].ready);
    EXPECT_TRUE(all[3].ready);
    EXPECT_TRUE(gReactions.empty());
    platform::CloseHandle(setHandle);
    platform::CloseHandle(pipe);
    ::CloseHandle(pipeWrite);
}

// A signal noted while the clean-up runs waits until it is done, and a wait
// inside the clean-up does not spin on it.
TEST_F(ConsoleSignals, TheCleanUpIsNotCutShortBySignals) {
    ASSERT_TRUE(platform::OnSignal(SIGINT, Record));
    std::vector<int> seenInHook;
    int waitResult = -2;
    platform::RegisterExitHook([&] {
        platform::NoteSignal(SIGINT);
        platform::ActOnSignals();
        waitResult = WaitQuietly(-1);
        seenInHook = gReactions;
        EXPECT_FALSE(WakeEventSet());
    });
    platform::RunExitHooks();
    EXPECT_TRUE(seenInHook.empty()) << "a reaction ran inside the clean-up";
    EXPECT_EQ(waitResult, 0);
    platform::ActOnSignals();
    EXPECT_EQ(gReactions, std::vector<int>{SIGINT});
}

// Ending by a signal runs the clean-up and ends with 128 plus the number, as
// a shell reports it; a closed console is the hang-up, 129.
TEST_F(ConsoleSignals, CleanUpAndEndBySignalEndsWith128PlusTheNumber) {
    if (std::getenv("KOA_END_BY_SIGNAL") != nullptr) {
        const int signalNumber = std::atoi(std::getenv("KOA_END_BY_SIGNAL"));
        platform::OnEveryEndingSignal(platform::CleanUpAndEndBySignal);
        platform::RegisterExitHook([] { std::fputs("cleaned\n", stderr); });
        platform::NoteSignal(signalNumber);
        WaitQuietly(-1);
        std::_Exit(3);  // not reached
    }
    wchar_t self[MAX_PATH] = {};
    ASSERT_GT(::GetModuleFileNameW(nullptr, self, MAX_PATH), 0u);
    for (const int signalNumber : {SIGINT, SIGBREAK, SIGTERM, platform::kHangUpSignal}) {
        SCOPED_TRACE(signalNumber);
        ::SetEnvironmentVariableW(L"KOA_END_BY_SIGNAL", std::to_wstring(signalNumber).c_str());
        SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
        HANDLE errRead = nullptr, errWrite = nullptr;
        ASSERT_TRUE(::CreatePipe(&errRead, &errWrite, &inherit, 0));
        ::SetHandleInformation(errRead, HANDLE_FLAG_INHERIT, 0);
        STARTUPINFOW start{};
        start.cb = sizeof start;
        start.dwFlags = STARTF_USESTDHANDLES;
        start.hStdInput = input_;
        start.hStdOutput = screen_;
        start.hStdError = errWrite;
        std::wstring command = L"\"" + std::wstring(self) +
                               L"\" --gtest_filter=ConsoleSignals.CleanUpAndEndBySignalEndsWith128PlusTheNumber";
        PROCESS_INFORMATION child{};
        ASSERT_TRUE(::CreateProcessW(self, command.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &start, &child));
        ::CloseHandle(errWrite);
        std::string err;
        char buffer[256];
        DWORD got = 0;
        while (::ReadFile(errRead, buffer, sizeof buffer, &got, nullptr) && got > 0) err.append(buffer, got);
        ::CloseHandle(errRead);
        ASSERT_EQ(::WaitForSingleObject(child.hProcess, 30'000), WAIT_OBJECT_0);
        DWORD exitCode = 0;
        ::GetExitCodeProcess(child.hProcess, &exitCode);
        ::CloseHandle(child.hProcess);
        ::CloseHandle(child.hThread);
        EXPECT_EQ(exitCode, static_cast<DWORD>(128 + signalNumber));
        EXPECT_NE(err.find("cleaned"), std::string::npos) << "the clean-up did not run";
    }
    ::SetEnvironmentVariableW(L"KOA_END_BY_SIGNAL", nullptr);
}

}  // namespace

// A console of the test's own: the test process leaves whatever console it
// has (none when the tests run with pipes) and makes a new one, whose input
// and screen become standard input and output for the code under test. Its
// keys are fed with WriteConsoleInputW, its cells read back with
// ReadConsoleOutputW. Signals, exit hooks and the program's end are put back
// after each test.
//
// Under Wine a new console needs a graphics driver: either a display, or
// the prefix's "null" driver (HKCU\Software\Wine\Drivers, Graphics=null),
// which the test command sets in its prefix.
#pragma once

#include <gtest/gtest.h>
#include <windows.h>

#include <string>
#include <vector>

#include "platform/exit_hooks.h"
#include "tests/support/program_ended.h"
#include "platform/signals.h"

namespace platformtest {

class OwnConsole : public ::testing::Test {
protected:
    void SetUp() override {
        testsupport::DropSignalReactions();
        for (int i = 0; i < 3; ++i) saved_[i] = ::GetStdHandle(kWhich[i]);
        LeaveConsole();
        ASSERT_TRUE(::AllocConsole()) << "no new console (under Wine: no display and no null graphics driver in the prefix)";
        input_ = Open(L"CONIN$");
        screen_ = Open(L"CONOUT$");
        ASSERT_NE(input_, INVALID_HANDLE_VALUE);
        ASSERT_NE(screen_, INVALID_HANDLE_VALUE);
        CONSOLE_SCREEN_BUFFER_INFO info{};
        ASSERT_TRUE(::GetConsoleScreenBufferInfo(screen_, &info)) << "the new console has no screen";
        ::SetStdHandle(STD_INPUT_HANDLE, input_);
        ::SetStdHandle(STD_OUTPUT_HANDLE, screen_);
        ::SetStdHandle(STD_ERROR_HANDLE, saved_[2]);
        ::FlushConsoleInputBuffer(input_);
    }
    void TearDown() override {
        platform::RunExitHooks();
        testsupport::DropSignalReactions();
        platform::SetProgramEndHandler(nullptr);
        if (input_ != INVALID_HANDLE_VALUE) ::CloseHandle(input_);
        if (screen_ != INVALID_HANDLE_VALUE) ::CloseHandle(screen_);
        LeaveConsole();
        for (int i = 0; i < 3; ++i) ::SetStdHandle(kWhich[i], saved_[i]);
    }

    // Wine's FreeConsole closes the standard handles, also when they are
    // pipes (the test's output): none are given while it runs.
    static void LeaveConsole() {
        for (const DWORD which : kWhich) ::SetStdHandle(which, nullptr);
        ::FreeConsole();
    }

    static HANDLE Open(const wchar_t* name) {
        return ::CreateFileW(name, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                             OPEN_EXISTING, 0, nullptr);
    }

    // The buffer the console shows now (a fresh handle, closed by the caller).
    static HANDLE ActiveBuffer() { return Open(L"CONOUT$"); }

    // Cells of row `row` (from 0), columns `left` to `left + count - 1`.
    static std::vector<CHAR_INFO> ReadCells(HANDLE buffer, int row, int left, int count) {
        std::vector<CHAR_INFO> cells(static_cast<std::size_t>(count));
        SMALL_RECT region{static_cast<SHORT>(left), static_cast<SHORT>(row), static_cast<SHORT>(left + count - 1),
                          static_cast<SHORT>(row)};
        if (!::ReadConsoleOutputW(buffer, cells.data(), COORD{static_cast<SHORT>(count), 1}, COORD{0, 0}, &region)) {
            ADD_FAILURE() << "ReadConsoleOutputW failed: " << ::GetLastError();
        }
        return cells;
    }

    static std::wstring ReadText(HANDLE buffer, int row, int left, int count) {
        std::wstring text;
        for (const CHAR_INFO& cell : ReadCells(buffer, row, left, count)) text += cell.Char.UnicodeChar;
        return text;
    }

    // A key press and its release, as the keyboard gives them.
    static void AddKey(std::vector<INPUT_RECORD>& records, WORD virtualKey, WORD scan, wchar_t c, DWORD state = 0) {
        for (const BOOL down : {TRUE, FALSE}) {
            INPUT_RECORD r{};
            r.EventType = KEY_EVENT;
            r.Event.KeyEvent.bKeyDown = down;
            r.Event.KeyEvent.wRepeatCount = 1;
            r.Event.KeyEvent.wVirtualKeyCode = virtualKey;
            r.Event.KeyEvent.wVirtualScanCode = scan;
            r.Event.KeyEvent.uChar.UnicodeChar = c;
            r.Event.KeyEvent.dwControlKeyState = state;
            records.push_back(r);
        }
    }

    void Feed(const std::vector<INPUT_RECORD>& records) {
        DWORD written = 0;
        ASSERT_TRUE(::WriteConsoleInputW(input_, records.data(), static_cast<DWORD>(records.size()), &written));
        ASSERT_EQ(written, records.size());
    }

    HANDLE input_ = INVALID_HANDLE_VALUE;
    HANDLE screen_ = INVALID_HANDLE_VALUE;

private:
    static constexpr DWORD kWhich[3] = {STD_INPUT_HANDLE, STD_OUTPUT_HANDLE, STD_ERROR_HANDLE};
    HANDLE saved_[3] = {};
};

}  // namespace platformtest

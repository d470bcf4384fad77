// Keys from a Windows console as DOS key codes: the console's input records,
// fed with WriteConsoleInputW, give the codes the terminal's key decoder
// gives for the same keys; the page pause takes one whole key.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>
#include <thread>
#include <vector>

#include "platform/key_pause.h"
#include "platform/keyboard.h"
#include "platform/whole_io.h"
#include "tests/platform/windows/own_console.h"

namespace {

using platformtest::OwnConsole;

class ConsoleKeys : public OwnConsole {
protected:
    // The codes that are waiting, read until none is.
    static std::vector<int> CodesWaiting(platform::TerminalKeys& keys) {
        std::vector<int> codes;
        while (codes.size() < 100 && keys.CodeWaiting()) codes.push_back(keys.NextCode());
        return codes;
    }
};

TEST_F(ConsoleKeys, KeyRecordsBecomeDosKeyCodes) {
    constexpr DWORD kShift = SHIFT_PRESSED;
    constexpr DWORD kEnhanced = ENHANCED_KEY;
    constexpr DWORD kAltGr = RIGHT_ALT_PRESSED | LEFT_CTRL_PRESSED;
    struct Case {
        const char* what;
        WORD virtualKey;
        WORD scan;
        wchar_t c;
        DWORD state;
        std::vector<int> codes;
    };
    const std::vector<Case> cases = {
        {"a", 'A', 0x1E, L'a', 0, {'a'}},
        {"Shift-Z", 'Z', 0x2C, L'Z', kShift, {'Z'}},
        {"Enter", VK_RETURN, 0x1C, L'\r', 0, {13}},
        {"Backspace", VK_BACK, 0x0E, L'\b', 0, {8}},
        {"Tab", VK_TAB, 0x0F, L'\t', 0, {9}},
        {"Shift-Tab", VK_TAB, 0x0F, L'\t', kShift, {0, 15}},
        {"Esc", VK_ESCAPE, 0x01, L'\x1b', 0, {27}},
        {"Esc without its character", VK_ESCAPE, 0x01, 0, 0, {27}},
        {"Ctrl-[", VK_OEM_4, 0x1A, L'\x1b', LEFT_CTRL_PRESSED, {27}},
        {"Ctrl-Z", 'Z', 0x2C, L'\x1a', LEFT_CTRL_PRESSED, {26}},
        {"Up", VK_UP, 0x48, 0, kEnhanced, {0, 72}},
        {"Down", VK_DOWN, 0x50, 0, kEnhanced, {0, 80}},
        {"Left", VK_LEFT, 0x4B, 0, kEnhanced, {0, 75}},
        {"Right", VK_RIGHT, 0x4D, 0, kEnhanced, {0, 77}},
        {"Home", VK_HOME, 0x47, 0, kEnhanced, {0, 71}},
        {"End", VK_END, 0x4F, 0, kEnhanced, {0, 79}},
        {"PgUp", VK_PRIOR, 0x49, 0, kEnhanced, {0, 73}},
        {"PgDn", VK_NEXT, 0x51, 0, kEnhanced, {0, 81}},
        {"Ins", VK_INSERT, 0x52, 0, kEnhanced, {0, 82}},
        {"Del", VK_DELETE, 0x53, 0, kEnhanced, {0, 83}},
        {"Home on the number pad", VK_HOME, 0x47, 0, 0, {0, 71}},
        {"F1", VK_F1, 0x3B, 0, 0, {0, 59}},
        {"F5", VK_F5, 0x3F, 0, 0, {0, 63}},
        {"F10", VK_F10, 0x44, 0, 0, {0, 68}},
        {"F11", VK_F11, 0x57, 0, 0, {0, 133}},
        {"F12", VK_F12, 0x58, 0, 0, {0, 134}},
        {"a letter of code page 437", 0xDE, 0x28, L'\u00E4', 0, {0x84}},
        {"AltGr and a letter", 'E', 0x12, L'\u00E9', kAltGr, {0x82}},
        {"a character code page 437 lacks", 'E', 0x12, L'\u20AC', kAltGr, {}},
        {"Shift alone", VK_SHIFT, 0x2A, 0, kShift, {}},
    };
    platform::TerminalKeys keys(platform::kStandardInput);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<INPUT_RECORD> records;
        AddKey(records, c.virtualKey, c.scan, c.c, c.state);
        Feed(records);
        EXPECT_EQ(CodesWaiting(keys), c.codes);
    }
}

// A held key repeats; a character typed as Alt and its number on the number
// pad comes with Alt's release; focus, mouse and size records are no keys.
TEST_F(ConsoleKeys, RepeatsAltNumbersAndOtherRecords) {
    std::vector<INPUT_RECORD> records;
    INPUT_RECORD focus{};
    focus.EventType = FOCUS_EVENT;
    focus.Event.FocusEvent.bSetFocus = TRUE;
    records.push_back(focus);
    INPUT_RECORD mouse{};
    mouse.EventType = MOUSE_EVENT;
    mouse.Event.MouseEvent.dwButtonState = FROM_LEFT_1ST_BUTTON_PRESSED;
    records.push_back(mouse);
    INPUT_RECORD held{};
    held.EventType = KEY_EVENT;
    held.Event.KeyEvent.bKeyDown = TRUE;
    held.Event.KeyEvent.wRepeatCount = 3;
    held.Event.KeyEvent.wVirtualKeyCode = VK_DOWN;
    held.Event.KeyEvent.wVirtualScanCode = 0x50;
    held.Event.KeyEvent.dwControlKeyState = ENHANCED_KEY;
    records.push_back(held);
    INPUT_RECORD altUp{};
    altUp.EventType = KEY_EVENT;
    altUp.Event.KeyEvent.bKeyDown = FALSE;
    altUp.Event.KeyEvent.wRepeatCount = 1;
    altUp.Event.KeyEvent.wVirtualKeyCode = VK_MENU;
    altUp.Event.KeyEvent.wVirtualScanCode = 0x38;
    altUp.Event.KeyEvent.uChar.UnicodeChar = L'\u00C7';  // Alt 128: Ç
    records.push_back(altUp);
    Feed(records);
    platform::TerminalKeys keys(platform::kStandardInput);
    EXPECT_EQ(CodesWaiting(keys), (std::vector<int>{0, 80, 0, 80, 0, 80, 0x80}));
}

// A wait for a key sees a key that comes while it waits; dropping the keys
// typed ahead drops the console's too.
TEST_F(ConsoleKeys, AKeyWaitEndsWithTheKeyAndTypedAheadKeysCanBeDropped) {
    platform::TerminalKeys keys(platform::kStandardInput);
    EXPECT_FALSE(keys.CodeWaiting());
    std::vector<INPUT_RECORD> records;
    AddKey(records, 'Q', 0x10, L'q');
    std::thread feeder([&] {
        ::Sleep(100);
        DWORD written = 0;
        ::WriteConsoleInputW(input_, records.data(), static_cast<DWORD>(records.size()), &written);
    });
    EXPECT_EQ(keys.NextCode(), 'q');
    feeder.join();

    records.clear();
    AddKey(records, 'A', 0x1E, L'a');
    AddKey(records, VK_F1, 0x3B, 0);
    Feed(records);
    keys.DiscardWaiting();
    EXPECT_FALSE(keys.CodeWaiting());
    DWORD left = 99;
    ASSERT_TRUE(::GetNumberOfConsoleInputEvents(input_, &left));
    EXPECT_EQ(left, 0u);
}

// The page pause takes one whole key (both codes of a function key) and
// leaves the next; the prompt comes once the keys are records, and the
// console's input mode is back afterwards.
TEST_F(ConsoleKeys, ThePagePauseTakesOneWholeKey) {
    const platform::HostHandle tty = platform::OpenControllingTerminal();
    ASSERT_NE(tty, platform::kNoHandle);
    EXPECT_TRUE(platform::IsTerminal(tty));
    DWORD modeBefore = 0;
    ASSERT_TRUE(::GetConsoleMode(input_, &modeBefore));
    std::vector<INPUT_RECORD> records;
    AddKey(records, VK_F10, 0x44, 0);
    AddKey(records, 'X', 0x2D, L'x');
    Feed(records);
    platform::KeyPause pause;
    DWORD modeAtPrompt = 0;
    EXPECT_TRUE(pause.WaitForKey(tty, [&] {
        ::GetConsoleMode(input_, &modeAtPrompt);
        EXPECT_FALSE(platform::WriteAll(tty, "-- More --"));
    }));
    EXPECT_EQ(modeAtPrompt & (ENABLE_LINE_INPUT | ENABLE_ECHO_INPUT), 0u);
    DWORD modeAfter = 0;
    ASSERT_TRUE(::GetConsoleMode(input_, &modeAfter));
    EXPECT_EQ(modeAfter, modeBefore);
    EXPECT_EQ(ReadText(screen_, 0, 0, 10), L"-- More --") << "the prompt did not reach the console";
    platform::TerminalKeys keys(platform::kStandardInput);
    EXPECT_EQ(CodesWaiting(keys), std::vector<int>{'x'});
    platform::CloseHandle(tty);

    // Not a console: nothing is waited for.
    EXPECT_FALSE(pause.WaitForKey(platform::kNoHandle));
}

// The clean-up puts back the colours the console had when the page pause
// was told to restore them.
TEST_F(ConsoleKeys, TheCleanUpPutsTheColoursBack) {
    ::SetConsoleTextAttribute(screen_, 0x07);
    platform::KeyPause pause;
    pause.RestoreTerminalOnSignals(platform::kStandardOutput, "\x1b[0m");
    ::SetConsoleTextAttribute(screen_, 0x4E);
    platform::RunExitHooks();
    CONSOLE_SCREEN_BUFFER_INFO info{};
    ASSERT_TRUE(::GetConsoleScreenBufferInfo(screen_, &info));
    EXPECT_EQ(info.wAttributes & 0xFF, 0x07);
}

}  // namespace

// The full-screen console on a Windows console: the cells it draws (glyphs,
// attributes, cursor), only what changed drawn again, and the console put
// back as it was found when the screen ends, with the last screen left in it.
#include <gtest/gtest.h>
#include <windows.h>

#include <cstdlib>
#include <string>

#include "platform/break_signal.h"
#include "platform/exit_hooks.h"
#include "platform/screen_console.h"
#include "platform/screen_model.h"
#include "platform/terminal_renderer.h"
#include "tests/platform/windows/own_console.h"
#include "tests/support/program_ended.h"

namespace {

using platformtest::OwnConsole;

class ConsoleScreen : public OwnConsole {
protected:
    platform::ScreenModel screen;
    platform::TerminalScreen terminal{screen};
    platform::ScreenConsole console{screen, terminal.Keys(), &terminal};
};

TEST_F(ConsoleScreen, DrawsGlyphsAttributesAndCursorOnAnOwn80x25Buffer) {
    ::SetConsoleTextAttribute(screen_, 0x1F);  // the console's own colours: white on blue
    ASSERT_TRUE(terminal.Start());
    console.SetColour(14, 1);
    console.SetCursor(3, 2);
    console.WriteText(std::string("A\x01\xB0\xC9\x84", 5));  // A ☺ ░ ╔ ä
    console.SetColour(7, 0);
    console.WriteText("d");  // the DOS default: drawn in the console's own colours
    console.SetColour(15, 4, true);
    console.WriteText("b");
    console.SetCursor(40, 25);
    console.PresentScreen();

    const HANDLE shown = ActiveBuffer();
    ASSERT_NE(shown, INVALID_HANDLE_VALUE);
    CONSOLE_SCREEN_BUFFER_INFO info{};
    ASSERT_TRUE(::GetConsoleScreenBufferInfo(shown, &info));
    EXPECT_EQ(info.dwSize.X, 80);
    EXPECT_EQ(info.dwSize.Y, 25);
    EXPECT_EQ(info.dwCursorPosition.X, 39);
    EXPECT_EQ(info.dwCursorPosition.Y, 24);
    CONSOLE_CURSOR_INFO cursor{};
    ASSERT_TRUE(::GetConsoleCursorInfo(shown, &cursor));
    EXPECT_TRUE(cursor.bVisible);

    const std::vector<CHAR_INFO> cells = ReadCells(shown, 1, 2, 7);
    const std::wstring glyphs = {L'A', L'\u263A', L'\u2591', L'\u2554', L'\u00E4', L'd', L'b'};
    const WORD attributes[] = {0x1E, 0x1E, 0x1E, 0x1E, 0x1E, 0x1F, 0xCF};
    for (std::size_t i = 0; i < cells.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(cells[i].Char.UnicodeChar, glyphs[i]);
        EXPECT_EQ(cells[i].Attributes & 0xFF, attributes[i]);
    }
    // The untouched rest of the screen is blank in the console's colours.
    const std::vector<CHAR_INFO> rest = ReadCells(shown, 24, 0, 80);
    EXPECT_EQ(rest[79].Char.UnicodeChar, L' ');
    EXPECT_EQ(rest[79].Attributes & 0xFF, 0x1F);
    ::CloseHandle(shown);
}

// Without colour (NO_COLOR) every cell is drawn in the console's own colours.
TEST_F(ConsoleScreen, NoColourDrawsEveryCellInTheConsolesColours) {
    _putenv_s("NO_COLOR", "1");
    ::SetConsoleTextAttribute(screen_, 0x07);
    const bool started = terminal.Start();
    _putenv_s("NO_COLOR", "");  // (empty: removed)
    ASSERT_TRUE(started);
    console.SetColour(14, 1);
    console.WriteText("x");
    console.PresentScreen();
    const HANDLE shown = ActiveBuffer();
    const std::vector<CHAR_INFO> cells = ReadCells(shown, 0, 0, 1);
    EXPECT_EQ(cells[0].Char.UnicodeChar, L'x');
    EXPECT_EQ(cells[0].Attributes & 0xFF, 0x07);
    ::CloseHandle(shown);
}

// A frame writes only the cells that changed: a cell that the console shows
// differently from the last frame, but that the model did not change, stays.
TEST_F(ConsoleScreen, OnlyWhatChangedIsDrawnAgain) {
    ASSERT_TRUE(terminal.Start());
    console.WriteText("first");
    console.PresentScreen();
    const HANDLE shown = ActiveBuffer();
    DWORD written = 0;
    ASSERT_TRUE(::WriteConsoleOutputCharacterW(shown, L"#", 1, COORD{70, 20}, &written));
    console.SetCursor(1, 1);
    console.WriteText("F");
    console.PresentScreen();
    EXPECT_EQ(ReadText(shown, 0, 0, 5), L"First");
    EXPECT_EQ(ReadText(shown, 20, 70, 1), L"#") << "an unchanged cell was drawn again";
    ::CloseHandle(shown);
}

// A resized window (a console that wraps text on resizing resizes the buffer
// with it) ends a key wait; before the next, the buffer is 80 x 25 again and
// drawn whole.
TEST_F(ConsoleScreen, AResizedBufferIsMade80x25AndDrawnAgain) {
    ASSERT_TRUE(terminal.Start());
    console.WriteText("kept");
    console.PresentScreen();
    const HANDLE shown = ActiveBuffer();
    ASSERT_TRUE(::SetConsoleScreenBufferSize(shown, COORD{100, 40}));
    DWORD written = 0;
    ASSERT_TRUE(::WriteConsoleOutputCharacterW(shown, L"lost", 4, COORD{0, 0}, &written));
    std::vector<INPUT_RECORD> records;
    INPUT_RECORD resized{};
    resized.EventType = WINDOW_BUFFER_SIZE_EVENT;
    resized.Event.WindowBufferSizeEvent.dwSize = COORD{100, 40};
    records.push_back(resized);
    AddKey(records, 'K', 0x25, L'k');
    Feed(records);
    EXPECT_EQ(console.ReadKey(), 'k');
    CONSOLE_SCREEN_BUFFER_INFO info{};
    ASSERT_TRUE(::GetConsoleScreenBufferInfo(shown, &info));
    EXPECT_EQ(info.dwSize.X, 80);
    EXPECT_EQ(info.dwSize.Y, 25);
    EXPECT_EQ(ReadText(shown, 0, 0, 4), L"kept");
    ::CloseHandle(shown);
}

// Ended, the console shows the buffer it showed at the start again, with the
// input mode and the colours as they were; the last screen stands below what
// was there, with the cursor where the program left it.
TEST_F(ConsoleScreen, TheEndPutsTheConsoleBackAndLeavesTheLastScreen) {
    DWORD modeBefore = 0;
    ASSERT_TRUE(::GetConsoleMode(input_, &modeBefore));
    ::SetConsoleTextAttribute(screen_, 0x07);
    DWORD written = 0;
    ASSERT_TRUE(::WriteConsoleW(screen_, L"before\r\n", 8, &written, nullptr));
    CONSOLE_SCREEN_BUFFER_INFO found{};
    ASSERT_TRUE(::GetConsoleScreenBufferInfo(screen_, &found));

    ASSERT_TRUE(terminal.Start());
    DWORD modeDuring = 0;
    ASSERT_TRUE(::GetConsoleMode(input_, &modeDuring));
    EXPECT_EQ(modeDuring & (ENABLE_LINE_INPUT | ENABLE_ECHO_INPUT), 0u);
    EXPECT_NE(modeDuring & ENABLE_PROCESSED_INPUT, 0u);
    console.SetColour(15, 1);
    console.WriteLine("last screen");
    console.SetColour(7, 0);
    console.WriteText("C:>");
    console.PresentScreen();
    HANDLE shown = ActiveBuffer();
    EXPECT_NE(ReadText(shown, 0, 0, 6), L"before") << "the program's screen is not a buffer of its own";
    ::CloseHandle(shown);

    platform::RunExitHooks();
    DWORD modeAfter = 0;
    ASSERT_TRUE(::GetConsoleMode(input_, &modeAfter));
    EXPECT_EQ(modeAfter, modeBefore);
    shown = ActiveBuffer();
    CONSOLE_SCREEN_BUFFER_INFO after{};
    ASSERT_TRUE(::GetConsoleScreenBufferInfo(shown, &after));
    EXPECT_EQ(after.dwSize.X, found.dwSize.X);
    EXPECT_EQ(after.dwSize.Y, found.dwSize.Y);
    EXPECT_EQ(after.wAttributes, found.wAttributes);
    const int top = found.dwCursorPosition.Y;
    EXPECT_EQ(ReadText(shown, top - 1, 0, 6), L"before");
    EXPECT_EQ(ReadText(shown, top, 0, 11), L"last screen");
    EXPECT_EQ(ReadCells(shown, top, 0, 1)[0].Attributes & 0xFF, 0x1F);
    EXPECT_EQ(ReadText(shown, top + 1, 0, 3), L"C:>");
    EXPECT_EQ(after.dwCursorPosition.X, 3);
    EXPECT_EQ(after.dwCursorPosition.Y, top + 1);
    ::CloseHandle(shown);
    // Gone through the hook, the screen does nothing more on its way out.
    terminal.Present();
}

// Ctrl-C, the console's break: noted on the handler's thread, acted on at the
// next key wait; "^C" is written, and the program ends after the console has
// been put back, with "^C" in the console's own buffer.
TEST_F(ConsoleScreen, CtrlCEndsTheProgramWithTheConsolePutBack) {
    DWORD modeBefore = 0;
    ASSERT_TRUE(::GetConsoleMode(input_, &modeBefore));
    CONSOLE_SCREEN_BUFFER_INFO found{};
    ASSERT_TRUE(::GetConsoleScreenBufferInfo(screen_, &found));
    platform::InstallBreakHandling(console);
    platform::SetProgramEndHandler(testsupport::ThrowProgramEnded);
    ASSERT_TRUE(terminal.Start());
    console.WriteText("menu");
    ASSERT_TRUE(::GenerateConsoleCtrlEvent(CTRL_C_EVENT, 0));
    int exitCode = -1;
    try {
        console.ReadKey();
        ADD_FAILURE() << "the key wait was not ended by Ctrl-C";
    } catch (const testsupport::ProgramEnded& ended) {
        exitCode = ended.exitCode;
    }
    EXPECT_EQ(exitCode, platform::kBreakExitCode);
    DWORD modeAfter = 0;
    ASSERT_TRUE(::GetConsoleMode(input_, &modeAfter));
    EXPECT_EQ(modeAfter, modeBefore);
    const HANDLE shown = ActiveBuffer();
    EXPECT_EQ(ReadText(shown, found.dwCursorPosition.Y, 0, 4), L"menu");
    EXPECT_EQ(ReadText(shown, found.dwCursorPosition.Y, 4, 2), L"^C");
    ::CloseHandle(shown);
}

}  // namespace

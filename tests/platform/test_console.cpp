// The screen model's DOS console rules, the key decoder, the line input, the
// exit hooks and Ctrl-Break.
#include <gtest/gtest.h>

#include <csignal>
#include <string>
#include <vector>

#include "platform/break_signal.h"
#include "platform/exit_hooks.h"
#include "platform/keyboard.h"
#include "platform/line_input.h"
#include "platform/screen_console.h"
#include "platform/screen_model.h"
#include "platform/signals.h"
#include "tests/platform/console_fixture.h"
#include "tests/support/scripted_keys.h"
#include "tests/support/program_ended.h"

namespace {

using platform::ScreenModel;
using platform::TextAttribute;

// Write advances the cursor one cell per byte and wraps past column 80. From column 78 of row 3,
// 'a' and 'b' fill columns 78 and 79 and 'c' fills column 80. 'd' wraps to column 1 of row 4 and
// 'e' to column 2, which leaves the cursor at column 3 of row 4.
TEST(ScreenModel, WritingWrapsPastColumn80) {
    ScreenModel s;
    s.SetCursor(78, 3);
    s.Write("abcde");
    EXPECT_EQ(s.At(78, 3).code, 'a');
    EXPECT_EQ(s.At(80, 3).code, 'c');
    EXPECT_EQ(s.At(1, 4).code, 'd');
    EXPECT_EQ(s.CursorColumn(), 3);
    EXPECT_EQ(s.CursorRow(), 4);
    // Exactly 80 columns leave the cursor at column 1 of the next row.
    s.SetCursor(1, 6);
    // The wrap happens as soon as the 80th byte is written, not when an 81st byte arrives, so the
    // cursor is already at the start of row 7 here.
    s.Write(std::string(80, 'x'));
    EXPECT_EQ(s.CursorColumn(), 1);
    EXPECT_EQ(s.CursorRow(), 7);
}

// Each of the 25 rows gets its own text at its own cursor position. EndLine from row 25 then moves
// every row up by one: the old row 1 is lost, row 24 now holds "row 25", row 25 is blank and the
// cursor stays on row 25.
TEST(ScreenModel, LineBreakOnRow25ScrollsTheWholeScreen) {
    ScreenModel s;
    for (int row = 1; row <= 25; ++row) {
        s.SetCursor(1, row);
        s.Write("row " + std::to_string(row));
    }
    s.EndLine();
    EXPECT_EQ(s.RowTextTrimmed(1), "row 2");
    EXPECT_EQ(s.RowTextTrimmed(24), "row 25");
    EXPECT_EQ(s.RowTextTrimmed(25), "");
    EXPECT_EQ(s.CursorColumn(), 1);
    EXPECT_EQ(s.CursorRow(), 25);
    // A wrap at the bottom right scrolls too.
    s.SetCursor(80, 25);
    // 'A' lands in column 80 of row 25 and the wrap for 'B' scrolls a second time. 'A' moves up to
    // row 24, 'B' takes column 1 of row 25 and row 1 now holds the old "row 3".
    s.Write("AB");
    EXPECT_EQ(s.RowTextTrimmed(1), "row 3");
    EXPECT_EQ(s.At(80, 24).code, 'A');
    EXPECT_EQ(s.At(1, 25).code, 'B');
    EXPECT_EQ(s.CursorColumn(), 2);
    EXPECT_EQ(s.CursorRow(), 25);
}

// A line break scrolls only when it starts on row 25. From row 24 it just moves the cursor down,
// so the text on row 1 stays where it was.
TEST(ScreenModel, EndLineBelowRow25DoesNotScroll) {
    ScreenModel s;
    s.Write("top");
    s.SetCursor(5, 24);
    s.EndLine();
    EXPECT_EQ(s.CursorRow(), 25);
    EXPECT_EQ(s.RowTextTrimmed(1), "top");
}

// "hello world" from column 10 takes columns 10 to 20, with "world" starting at column 16.
// ClearToEndOfRow blanks columns 16 to 80 in the attribute set just before it and keeps the blank
// at column 15 in the default. The cursor stays at column 16. Clear then homes the cursor to 1,1
// and paints every cell in the current attribute.
TEST(ScreenModel, ClearAndClearToEndOfRowUseTheCurrentColours) {
    ScreenModel s;
    s.SetCursor(10, 5);
    s.Write("hello world");
    s.SetAttribute(TextAttribute{14, 1, false});
    s.SetCursor(16, 5);
    s.ClearToEndOfRow();
    EXPECT_EQ(s.RowTextTrimmed(5), std::string(9, ' ') + "hello");
    EXPECT_EQ(s.At(16, 5).attribute, (TextAttribute{14, 1, false}));
    EXPECT_EQ(s.At(80, 5).attribute, (TextAttribute{14, 1, false}));
    EXPECT_EQ(s.At(15, 5).attribute, TextAttribute{});
    EXPECT_EQ(s.CursorColumn(), 16);
    s.Clear();
    EXPECT_EQ(s.CursorColumn(), 1);
    EXPECT_EQ(s.CursorRow(), 1);
    EXPECT_EQ(s.RowTextTrimmed(5), "");
    EXPECT_EQ(s.At(40, 20).attribute, (TextAttribute{14, 1, false}));
}

// SetAttribute brings the colours back into range: foreground 23 is stored as 7 and background 9
// as 1, while the third field is kept. Write treats CR, LF, Esc and BEL as plain glyphs, so the
// four bytes move the cursor from column 1 to column 5, and the raw codes are stored in their
// cells.
TEST(ScreenModel, ColoursAreKeptInRangeAndBytesAreNeverControls) {
    ScreenModel s;
    s.SetAttribute(TextAttribute{7 + 16, 9, true});
    EXPECT_EQ(s.Attribute(), (TextAttribute{7, 1, true}));
    s.Write(std::string("\r\n\x1b\x07", 4));
    EXPECT_EQ(s.CursorColumn(), 5);
    EXPECT_EQ(s.At(1, 1).code, '\r');
    EXPECT_EQ(s.At(3, 1).code, 0x1B);
}

// Each coordinate is clamped on its own: column 0 becomes 1 and column 81 becomes 80, row 99
// becomes 25 and row -3 becomes 1.
TEST(ScreenModel, CursorIsClampedToTheScreen) {
    ScreenModel s;
    s.SetCursor(0, 99);
    EXPECT_EQ(s.CursorColumn(), 1);
    EXPECT_EQ(s.CursorRow(), 25);
    s.SetCursor(81, -3);
    EXPECT_EQ(s.CursorColumn(), 80);
    EXPECT_EQ(s.CursorRow(), 1);
}

// ---- Key decoding ---------------------------------------------------------------

std::vector<int> Decode(const std::string& bytes, bool timeout = true) {
    // Feeds all bytes to a fresh decoder at once. With timeout set, it calls Timeout for as long
    // as a partial sequence is held, which acts like the pause after a lone Esc. It then drains
    // every finished code in order.
    platform::KeyDecoder d;
    d.Feed(bytes);
    if (timeout) {
        while (d.Holding()) d.Timeout();
    }
    std::vector<int> codes;
    while (d.HasCode()) codes.push_back(d.TakeCode());
    return codes;
}

// Extended keys come out as two codes, 0 and then a second code (Up is 0, 72). CR and LF both give
// 13, and DEL and BS both give 8. The modifier in Esc[1;5A is ignored. An unknown sequence is
// dropped whole, while the byte after it survives. Esc followed by a plain letter gives 27 and
// then the letter. UTF-8 becomes one code per character, and characters that cannot be mapped or
// are malformed are dropped without losing the next byte.
TEST(KeyDecoder, TerminalBytesBecomeDosKeyCodes) {
    struct Case { const char* what; std::string bytes; std::vector<int> codes; };
    const Case cases[] = {
        {"letters", "aZ", {'a', 'Z'}},
        {"CR is Enter", "\r", {13}},
        {"LF is Enter", "\n", {13}},
        {"DEL is Backspace", "\x7f", {8}},
        {"BS is Backspace", "\x08", {8}},
        {"Ctrl-C typed as a byte is code 3", "\x03", {3}},
        {"lone Esc after the wait", "\x1b", {27}},
        {"Up", "\x1b[A", {0, 72}},
        {"Down in application mode", "\x1bOB", {0, 80}},
        {"Left, Right", "\x1b[D\x1b[C", {0, 75, 0, 77}},
        {"Home and End, both forms", "\x1b[H\x1b[F\x1b[1~\x1b[4~", {0, 71, 0, 79, 0, 71, 0, 79}},
        {"PgUp PgDn Ins Del", "\x1b[5~\x1b[6~\x1b[2~\x1b[3~", {0, 73, 0, 81, 0, 82, 0, 83}},
        {"F1 F4 (SS3)", "\x1bOP\x1bOS", {0, 59, 0, 62}},
        {"F5 F10 F11 F12", "\x1b[15~\x1b[21~\x1b[23~\x1b[24~", {0, 63, 0, 68, 0, 133, 0, 134}},
        {"F1 of the Linux console", "\x1b[[A", {0, 59}},
        {"modified Up is Up", "\x1b[1;5A", {0, 72}},
        {"unknown sequence dropped", "\x1b[200~x", {'x'}},
        {"Alt and a key: Esc then the key", "\x1bx", {27, 'x'}},
        {"UTF-8 letter as its CP437 code", "\xc3\xa4\xc3\x9f", {0x84, 0xE1}},
        {"character CP437 lacks is dropped", "\xe2\x82\xac!", {'!'}},
        {"broken UTF-8 dropped", "\xc3(", {'('}},
    };
    // Decode makes a new decoder for every case, so state held after one case cannot leak into the
    // next. The case text labels any failure.
    for (const auto& c : cases) EXPECT_EQ(Decode(c.bytes), c.codes) << c.what;
}

// The decoder buffers across Feed calls. After Esc, and again after '[', it holds bytes and yields
// nothing. 'A' completes Up as 0 and then 72, with no Timeout call needed.
TEST(KeyDecoder, EscWaitsForTheRestOfASequence) {
    platform::KeyDecoder d;
    d.Feed("\x1b");
    EXPECT_FALSE(d.HasCode());
    EXPECT_TRUE(d.Holding());
    d.Feed("[");
    EXPECT_FALSE(d.HasCode());
    d.Feed("A");
    ASSERT_TRUE(d.HasCode());
    EXPECT_EQ(d.TakeCode(), 0);
    EXPECT_EQ(d.TakeCode(), 72);
    // A UTF-8 character split across reads.
    d.Feed("\xc3");
    // The lead byte of a two-byte character yields nothing on its own. The code appears only when
    // the continuation byte arrives in the next Feed.
    EXPECT_FALSE(d.HasCode());
    d.Feed("\xbc");
    ASSERT_TRUE(d.HasCode());
    EXPECT_EQ(d.TakeCode(), 0x81);
}

// ---- The console, line input, exit hooks, Ctrl-Break ---------------------------

using ConsoleTest = platformtest::ConsoleTest;

// Each case blanks the fixture's screen, queues its codes in keys and reads one line starting at
// column 44 of row 10. Backspace removes one character from the line and the screen, and Esc
// erases everything typed so far. Both codes of a 0-prefixed key are skipped. Control codes such
// as 1, 9 and 26 are ignored, while codes above 127 are kept. Enter ends the line and moves the
// cursor to column 1 of row 11.
TEST_F(ConsoleTest, LineInputEditsAsTheTableSays) {
    struct Case {
        const char* what;
        std::vector<int> codes;
        std::string line;
        std::string shown;  // row 10 from column 44
    };
    const Case cases[] = {
        {"plain", {'a', 'b', 'c', 13}, "abc", "abc"},
        {"Backspace", {'a', 'b', 8, 'c', 13}, "ac", "ac"},
        {"Backspace on nothing", {8, 8, 'x', 13}, "x", "x"},
        {"Esc clears all", {'a', 'b', 'c', 27, 'd', 13}, "d", "d"},
        {"two-code keys ignored", {'a', 0, 75, 0, 83, 'b', 13}, "ab", "ab"},
        {"control codes ignored", {'a', 1, 9, 26, 'b', 13}, "ab", "ab"},
        {"high codes kept", {0x84, 0xE1, 13}, "\x84\xE1", "\x84\xE1"},
        {"empty", {13}, "", ""},
    };
    for (const auto& c : cases) {
        screen = platform::ScreenModel();  // a blank console again
        for (const int k : c.codes) keys.Add({k});
        console.SetCursor(44, 10);
        EXPECT_EQ(platform::ReadLine(console), c.line) << c.what;
        // The expected row is always 80 cells: 43 blanks before column 44, the echoed text, then
        // 37 minus its length in blanks.
        EXPECT_EQ(screen.RowText(10), std::string(43, ' ') + c.shown + std::string(37 - c.shown.size(), ' '))
            << c.what;
        EXPECT_EQ(console.CursorColumn(), 1) << c.what;
        EXPECT_EQ(console.CursorRow(), 11) << c.what;
    }
}

// Only 126 characters are accepted, so the last 4 of the 130 x's are ignored. From column 44, 37
// characters fit on row 10 and 80 on row 11, and the remaining 9 go on row 12 (37 + 80 + 9 = 126).
TEST_F(ConsoleTest, LineInputStopsAt126AndErasesAcrossTheWrap) {
    console.SetCursor(44, 10);
    keys.AddText(std::string(130, 'x'));
    keys.Add({8});  // erases the 126th character, which stands on row 12
    keys.Add({8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8});  // back over the wrap to row 11
    keys.Add({13});
    const std::string line = platform::ReadLine(console);
    // Fourteen Backspaces in all leave 126 - 14 = 112 characters. The first 9 empty row 12 and the
    // other 5 take columns 76 to 80 of row 11.
    EXPECT_EQ(line, std::string(112, 'x'));
    // 43 + 112 = 155 columns: row 10 full from column 44, row 11 up to column 75.
    EXPECT_EQ(screen.RowTextTrimmed(11), std::string(75, 'x'));
    EXPECT_EQ(screen.RowTextTrimmed(12), "");
}

// EndProgram runs the registered hooks newest first and then ends the program. In this fixture
// that ending is a thrown testsupport::ProgramEnded that carries the exit code, so control never
// returns from the call.
TEST_F(ConsoleTest, ExitHooksRunLatestFirstAndOnce) {
    std::vector<int> order;
    platform::RegisterExitHook([&] { order.push_back(1); });
    platform::RegisterExitHook([&] { order.push_back(2); });
    platform::RegisterExitHook([&] { order.push_back(3); });
    try {
        platform::EndProgram(7);
        FAIL() << "EndProgram returned";
    } catch (const testsupport::ProgramEnded& e) {
        EXPECT_EQ(e.exitCode, 7);
    }
    EXPECT_EQ(order, (std::vector<int>{3, 2, 1}));
    // After EndProgram, calling RunExitHooks again runs nothing more, so each hook has run exactly
    // once.
    platform::RunExitHooks();
    EXPECT_EQ(order.size(), 3u);
}

// SIGINT is raised while keys wait in the queue. The next ReadKey returns neither 'x' nor 'y'.
// Instead it writes "^C", breaks the line, runs the exit hooks, empties the key queue and ends
// with 255. The cursor starts on row 25, so that line break scrolls "^C" up to row 24.
TEST_F(ConsoleTest, CtrlBreakAtAKeyReadWritesCaretCAndEndsWith255) {
    bool cleanedUp = false;
    platform::RegisterExitHook([&] { cleanedUp = true; });
    console.SetCursor(1, 25);
    keys.Add({'x', 'y'});
    std::raise(SIGINT);
    try {
        console.ReadKey();
        FAIL() << "the key read went on";
    } catch (const testsupport::ProgramEnded& e) {
        EXPECT_EQ(e.exitCode, 255);
    }
    EXPECT_TRUE(cleanedUp);
    EXPECT_EQ(keys.CodesLeft(), 0u) << "the waiting keys are discarded";
    // "^C" on row 25, then a line break that scrolls it to row 24.
    EXPECT_EQ(screen.RowTextTrimmed(24), "^C");
    EXPECT_EQ(console.CursorRow(), 25);
    EXPECT_EQ(console.CursorColumn(), 1);
}

// Raising the signal only notes it, and nothing is written yet. The next WriteText acts on it
// before writing its own text: "^C" goes right after "abc" in columns 13 and 14, "never" is never
// written, and the line break leaves the cursor on row 5.
TEST_F(ConsoleTest, CtrlBreakActsAtTheNextScreenWriteWhereTheCursorStands) {
    console.SetCursor(10, 4);
    console.WriteText("abc");
    std::raise(SIGINT);
    EXPECT_TRUE(platform::SignalNoted());
    EXPECT_THROW(console.WriteText("never"), testsupport::ProgramEnded);
    EXPECT_EQ(screen.RowTextTrimmed(4), std::string(9, ' ') + "abc^C");
    EXPECT_EQ(console.CursorRow(), 5);
}

// SIGTERM and SIGHUP end the program with the clean-up and 128 + the number,
// wherever the console next acts on signals: a screen write, a key read.
TEST_F(ConsoleTest, TerminationSignalsEndWithTheCleanUp) {
    struct Case {
        int signalNumber;
        bool atKeyRead;
    };
    // The four cases cross SIGTERM and the hang-up signal with the two places the console acts on
    // a signal, a write and a key read. The exit code is 128 plus the signal number; for example,
    // where SIGTERM is 15 the code is 143.
    for (const Case c : {Case{SIGTERM, false}, Case{platform::kHangUpSignal, false}, Case{SIGTERM, true}, Case{platform::kHangUpSignal, true}}) {
        SCOPED_TRACE("signal " + std::to_string(c.signalNumber) + (c.atKeyRead ? " at a key read" : " at a write"));
        screen = platform::ScreenModel();  // a blank console again
        bool cleanedUp = false;
        platform::RegisterExitHook([&] { cleanedUp = true; });
        // A waiting key gives ReadKey something it could return, so the test shows that the signal
        // takes precedence over it.
        keys.Add({'k'});
        std::raise(c.signalNumber);
        try {
            if (c.atKeyRead) console.ReadKey();
            else console.WriteText("x");
            FAIL() << "the signal did not end the program";
        } catch (const testsupport::ProgramEnded& e) {
            EXPECT_EQ(e.exitCode, 128 + c.signalNumber);
        }
        EXPECT_TRUE(cleanedUp);
        EXPECT_EQ(screen.RowTextTrimmed(1), "") << "no ^C, and nothing written";
        // In the write cases 'k' is never read, so the queue is emptied here and the next case
        // starts with only its own key.
        keys.DiscardWaiting();
    }
}

// Only 'a' to 'z' change. Letters that are already capitals, codes above 127, '{' (the byte right
// after 'z') and Enter (13) come back unchanged.
TEST_F(ConsoleTest, UpperCasingChangesOnlyAsciiLetters) {
    EXPECT_EQ(platform::UpperCaseKey('q'), 'Q');
    EXPECT_EQ(platform::UpperCaseKey('Q'), 'Q');
    EXPECT_EQ(platform::UpperCaseKey(0x84), 0x84);  // ä stays
    EXPECT_EQ(platform::UpperCaseKey('{'), '{');
    EXPECT_EQ(platform::UpperCaseKey(13), 13);
}

}  // namespace

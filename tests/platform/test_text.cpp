// The CP437 table, shown names and the colour sequences.
#include <gtest/gtest.h>

#include <string>

#include "platform/colours.h"
#include "platform/cp437.h"
#include "platform/shown_name.h"

namespace {

TEST(Cp437, GlyphsOfChosenCodes) {
    struct Case { unsigned char code; const char* utf8; };
    const Case cases[] = {
        {0x00, " "},   {0x01, "☺"}, {0x07, "•"}, {0x0A, "◙"}, {0x0D, "♪"},
        {0x1A, "→"},   {0x1B, "←"}, {0x1F, "▼"}, {0x20, " "}, {0x41, "A"},
        {0x7E, "~"},   {0x7F, "⌂"}, {0x80, "Ç"}, {0x81, "ü"}, {0x84, "ä"},
        {0x8E, "Ä"},   {0x94, "ö"}, {0x99, "Ö"}, {0x9A, "Ü"}, {0xB0, "░"},
        {0xBA, "║"},   {0xBB, "╗"}, {0xC8, "╚"}, {0xC9, "╔"}, {0xCD, "═"},
        {0xE1, "ß"},   {0xDB, "█"}, {0xFE, "■"}, {0xFF, "\u00A0"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(platform::Cp437ToUtf8(c.code), c.utf8) << "code " << int(c.code);
    }
}

TEST(Cp437, NoCodeLeavesAControlCharacter) {
    for (int code = 0; code < 256; ++code) {
        const char32_t cp = platform::Cp437CodePoint(static_cast<unsigned char>(code));
        EXPECT_FALSE(cp < 0x20 || (cp >= 0x7F && cp < 0xA0)) << "code " << code;
        const std::string_view utf8 = platform::Cp437ToUtf8(static_cast<unsigned char>(code));
        ASSERT_FALSE(utf8.empty());
        // Well-formed UTF-8: the lead byte announces the length.
        const auto lead = static_cast<unsigned char>(utf8[0]);
        const std::size_t expected = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : 3;
        EXPECT_EQ(utf8.size(), expected) << "code " << code;
    }
}

TEST(Cp437, StringConversionKeepsOrder) {
    EXPECT_EQ(platform::Cp437StringToUtf8(std::string("Gr\x81\xE1" "e\x1b[2J", 9)), "Grüße←[2J");
    // Every code, alone, between printable text and at either end, is its glyph.
    for (int code = 0; code < 256; ++code) {
        const char c = static_cast<char>(code);
        const std::string glyph(platform::Cp437ToUtf8(static_cast<unsigned char>(code)));
        for (const std::string& text : {std::string(1, c), "ab" + std::string(1, c) + "cd", std::string(1, c) + "x" + c}) {
            std::string expected;
            for (const char t : text) expected += t == c ? glyph : std::string(1, t);
            EXPECT_EQ(platform::Cp437StringToUtf8(text), expected) << "code " << code;
        }
    }
}

TEST(ShownName, ControlBytesBecomeQuestionMarks) {
    struct Case { std::string name; std::string shown; };
    const Case cases[] = {
        {"plain.adf", "plain.adf"},
        {"gone\x1b[2J\x1b[HSPOOF", "gone?[2J?[HSPOOF"},
        {std::string("a\0b\tc\x7f", 6), "a?b?c?"},
        {"csi\x9b" "2J", "csi?2J"},                      // raw C1 byte
        {"csi\xc2\x9b" "2J", "csi?2J"},                  // C1 in UTF-8
        {"nel\xc2\x85.", "nel?."},
        {"Gr\xc3\xbc\xc3\x9f" "e", "Gr\xc3\xbc\xc3\x9f" "e"},  // Grüße stays
        {"\xc4\x80\xe2\x82\xac", "\xc4\x80\xe2\x82\xac"},     // continuation 0x80 is no C1
        {"nbsp\xc2\xa0", "nbsp\xc2\xa0"},
        {"latin1 \xe4", "latin1 \xe4"},                 // a stray byte above C1 stays
        {"cut\xc3", "cut\xc3"},
        {"overlong\xe0\x82\x9b", "overlong\xe0??"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(platform::ShownName(c.name), c.shown) << c.name;
    }
}

TEST(Colours, AttributeToSgr) {
    struct Case { platform::TextAttribute attr; const char* sgr; };
    const Case cases[] = {
        {{7, 0, false}, "\x1b[0m"},            // DOS default: terminal default
        {{15, 3, false}, "\x1b[0;97;46m"},     // white on cyan
        {{3, 0, false}, "\x1b[0;36;40m"},      // cyan on black
        {{15, 7, false}, "\x1b[0;97;47m"},     // white on light grey
        {{8, 0, false}, "\x1b[0;90;40m"},      // dark grey on black
        {{1, 4, false}, "\x1b[0;34;41m"},      // DOS blue on DOS red
        {{4, 1, false}, "\x1b[0;31;44m"},
        {{14, 1, false}, "\x1b[0;93;44m"},     // yellow on blue
        {{7, 0, true}, "\x1b[0;37;40;5m"},     // blinking default is drawn as it is
        {{0, 7, false}, "\x1b[0;30;47m"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(platform::SgrForAttribute(c.attr), c.sgr)
            << c.attr.foreground << " on " << c.attr.background << (c.attr.blink ? " blink" : "");
    }
}

}  // namespace

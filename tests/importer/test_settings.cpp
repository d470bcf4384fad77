// PELK.CFG: the reading rules, the loader's screens, the default file and
// SaveSettings.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "importer/settings.h"
#include "platform/exit_hooks.h"
#include "tests/importer/settings_files.h"
#include "tests/importer/support_pelk.h"

using namespace pelk;

namespace fs = std::filesystem;
using testsupport::ReadFile;
using testsupport::WriteFile;

namespace {

using pelktest::File;
using pelktest::kDefaults;
using pelktest::Make;

// What the reader makes of `data` as the bytes of a configuration file.
ConfigReading ReadAsFile(const std::string& data) {
    // Writes `data` as PELK.CFG in a fresh scratch directory and reads it back through a console
    // built on a screen model. No scripted keys are given, so the reading must not wait for input.
    testsupport::ScratchDir scratch;
    WriteFile(scratch / "PELK.CFG", data);
    platform::ScreenModel screen;
    testsupport::ScriptedKeys keys;
    platform::ScreenConsole console(screen, keys);
    return ReadConfigFile(console, (scratch / "PELK.CFG").string());
}

TEST(ConfigReading, TheReadingRules) {
    using V = ConfigVerdict;
    // `settings` is compared only when both the expected and the actual verdict are Valid. Cases
    // that expect Invalid or NotANumber leave it at its default.
    struct Case {
        const char* what;
        std::string data;
        ConfigVerdict verdict;
        Settings settings = {};
    };
    // Ports are kept as their low 16 bits, read as signed. For example, 65537 is 0x10001, which
    // becomes 1, and 2147483647 is 0x7FFFFFFF, which becomes -1. Port 0 is the only port rejected
    // here, so 65536 and -2147483648 fail because they reduce to 0. Type codes are compared whole:
    // 65656 is 65536 + 120 and is still rejected. A `$` prefix marks hex, a value ends at a blank
    // or tab, and digits running straight into letters, or values beyond 32 bits, are NotANumber.
    // A Ctrl-Z ends the data.
    const Case cases[] = {
        {"the default file", kDefaults, V::Valid, Make(2, 19200, 901120, 120)},
        {"limits together", File("1", "38400", "999999999", "913"), V::Valid, Make(1, 38400, 999999999, 913)},
        {"type 113", File("2", "19200", "901120", "113"), V::Valid, Make(2, 19200, 901120, 113)},
        {"type 920", File("2", "19200", "901120", "920"), V::Valid, Make(2, 19200, 901120, 920)},
        {"speed 300", File("2", "300", "1", "120"), V::Valid, Make(2, 300, 1, 120)},
        {"speed 299", File("2", "299", "901120", "120"), V::Invalid},
        {"speed 301", File("2", "301", "901120", "120"), V::Invalid},
        {"speed 600", File("2", "600", "901120", "120"), V::Invalid},
        {"speed 38401", File("2", "38401", "901120", "120"), V::Invalid},
        {"speed 57600", File("2", "57600", "901120", "120"), V::Valid, Make(2, 57600, 901120, 120)},
        {"speed 115200", File("1", "115200", "901120", "920"), V::Valid, Make(1, 115200, 901120, 920)},
        {"speed 76800", File("2", "76800", "901120", "120"), V::Invalid},
        {"speed 115201", File("2", "115201", "901120", "120"), V::Invalid},
        {"speed 230400", File("2", "230400", "901120", "120"), V::Invalid},
        {"speeds 1200-9600", File("2", "9600", "901120", "120"), V::Valid, Make(2, 9600, 901120, 120)},
        {"size 0", File("2", "19200", "0", "120"), V::Invalid},
        {"size negative", File("2", "19200", "-1", "120"), V::Invalid},
        {"size 1000000000", File("2", "19200", "1000000000", "120"), V::Invalid},
        {"port 3 passes", File("3", "19200", "901120", "120"), V::Valid, Make(3, 19200, 901120, 120)},
        {"port 0", File("0", "19200", "901120", "120"), V::Invalid},
        {"port 65536 is 0", File("65536", "19200", "901120", "120"), V::Invalid},
        {"port 65537 is 1", File("65537", "19200", "901120", "120"), V::Valid, Make(1, 19200, 901120, 120)},
        {"port -1 stays -1", File("-1", "19200", "901120", "120"), V::Valid, Make(-1, 19200, 901120, 120)},
        {"port 3 is kept", File("3", "19200", "901120", "120"), V::Valid, Make(3, 19200, 901120, 120)},
        {"port 1234 is kept", File("1234", "19200", "901120", "120"), V::Valid, Make(1234, 19200, 901120, 120)},
        {"port 2147483647 is -1", File("2147483647", "19200", "901120", "120"), V::Valid, Make(-1, 19200, 901120, 120)},
        {"port 65535 is -1", File("65535", "19200", "901120", "120"), V::Valid, Make(-1, 19200, 901120, 120)},
        {"type 121", File("2", "19200", "901120", "121"), V::Invalid},
        {"type 65656 is not 120", File("2", "19200", "901120", "65656"), V::Invalid},
        {"CR-only lines", "2\r19200\r901120\r120", V::Valid, Make(2, 19200, 901120, 120)},
        {"fourth line with a line end", kDefaults + "\r\n", V::Valid, Make(2, 19200, 901120, 120)},
        {"a fifth line", kDefaults + "\r\nanything at all", V::Valid, Make(2, 19200, 901120, 120)},
        {"hex speed", File("2", "$4B00", "901120", "120"), V::Valid, Make(2, 19200, 901120, 120)},
        {"hex in lower case", File("2", "$4b00", "$dc000", "120"), V::Valid, Make(2, 19200, 901120, 120)},
        {"+120", File("2", "19200", "901120", "+120"), V::Valid, Make(2, 19200, 901120, 120)},
        {"0120", File("2", "19200", "901120", "0120"), V::Valid, Make(2, 19200, 901120, 120)},
        {"a word after a blank", File("2", "19200 BPS", "901120", "120"), V::Valid, Make(2, 19200, 901120, 120)},
        {"a word after a tab", File("2", "19200\tfast", "901120", "120"), V::Valid, Make(2, 19200, 901120, 120)},
        {"digits run into letters", File("2", "19200BPS", "901120", "120"), V::NotANumber},
        {"letters", File("two", "19200", "901120", "120"), V::NotANumber},
        {"above 32 bits", File("2", "19200", "2147483648", "120"), V::NotANumber},
        {"hex above 32 bits", File("2", "19200", "$FFFFFFFF", "120"), V::NotANumber},
        {"lowest 32-bit value is a number", File("-2147483648", "19200", "901120", "120"), V::Invalid},
        {"sign alone", File("2", "+", "901120", "120"), V::NotANumber},
        {"dollar alone", File("2", "$", "901120", "120"), V::NotANumber},
        {"negative hex port", File("-$10", "19200", "901120", "120"), V::Valid, Make(-16, 19200, 901120, 120)},
        {"Ctrl-Z ends the data", "2\r\n19200\r\n\x1a" "901120\r\n120", V::Invalid},
        {"Ctrl-Z behind the fourth value", kDefaults + "\x1a", V::Valid, Make(2, 19200, 901120, 120)},
        {"Ctrl-Z inside the rest of a line", "2 \x1a\r\n19200\r\n901120\r\n120", V::Invalid},
        {"missing fourth value", "2\r\n19200\r\n901120", V::Invalid},
        {"missing fourth value, line ended", "2\r\n19200\r\n901120\r\n", V::Invalid},
        {"empty file", "", V::Invalid},
        {"only blanks and line ends", "  \r\n\t\r\n \r\n", V::Invalid},
        {"blank lines and blanks ahead", "\r\n\r\n  2\r\n\r\n\t 19200\r\n901120\r\n   120", V::Valid,
         Make(2, 19200, 901120, 120)},
        {"checking stops at the first invalid value", File("2", "1", "abc", "120"), V::Invalid},
        {"a text of 32 bytes is read whole", File(std::string(31, '0') + "2", "19200", "901120", "120"), V::Valid,
         Make(2, 19200, 901120, 120)},
        {"a longer text is cut at 32 bytes", File(std::string(32, '0') + "2", "19200", "901120", "120"), V::Invalid},
        // A line ends at CR LF, at CR or at LF alone.
        {"lines ending in LF", "1\n38400\n999999999\n913\n", V::Valid, Make(1, 38400, 999999999, 913)},
        {"lines ending in CR", "1\r38400\r4711\r113", V::Valid, Make(1, 38400, 4711, 113)},
        {"line ends mixed", "2\n9600\r\n5\r920\n", V::Valid, Make(2, 9600, 5, 920)},
        {"LF CR is two line ends", "2\n\r19200\n\r901120\n\r120", V::Valid, Make(2, 19200, 901120, 120)},
        {"empty and blank lines ahead of values", "\n\n2\n \t\n\n19200\n\n901120\n\n120", V::Valid,
         Make(2, 19200, 901120, 120)},
        {"the rest of an LF line is skipped", "2 the port\n19200 bps\n901120 ;\n120 ADF\n", V::Valid,
         Make(2, 19200, 901120, 120)},
        {"a bad value behind LF lines", "2\n19200\nlots\n120\n", V::NotANumber},
        {"a Ctrl-Z ends the text", "2\n19200\n\x1a" "901120\n120\n", V::Invalid},
        // What one value takes is at most 255 characters, line ends counted.
        {"a value's line of 255 characters", "2" + std::string(254, ' ') + "\n19200\n901120\n120", V::Valid,
         Make(2, 19200, 901120, 120)},
        {"a value's line of 256 characters", "2" + std::string(255, ' ') + "\n19200\n901120\n120", V::Invalid},
        {"a bad value's line of 256 characters", "2\nx" + std::string(255, 'x') + "\n901120\n120", V::Invalid},
        {"254 empty lines ahead of a value", std::string(254, '\n') + "2\n19200\n901120\n120", V::Valid,
         Make(2, 19200, 901120, 120)},
        {"256 empty lines ahead of a value", std::string(256, '\n') + "2\n19200\n901120\n120", V::Invalid},
        {"zero bytes without end", std::string(100000, '\0'), V::Invalid},
    };
    // Each case goes through a real file, so line ends, Ctrl-Z and length limits are handled
    // exactly as the loader sees them.
    for (const auto& c : cases) {
        const ConfigReading r = ReadAsFile(c.data);
        EXPECT_EQ(r.verdict, c.verdict) << c.what;
        if (c.verdict == V::Valid && r.verdict == V::Valid) {
            EXPECT_EQ(r.settings, c.settings) << c.what;
        }
    }
}

// The reader asks for no more of a line than one value can take, and reads
// nothing after a value that took too much.
TEST(ConfigReading, AValueThatTakesTooMuchEndsTheReading) {
    // The callback plays the line source. `NumberReader` passes the longest length it will accept,
    // and the callback always returns one character more than that.
    int lines = 0;
    std::size_t longestAsked = 0;
    NumberReader reader([&](std::size_t maxLength) -> std::optional<std::string> {
        ++lines;
        longestAsked = std::max(longestAsked, maxLength);
        return std::string(maxLength + 1, ' ');
    });
    // The second `Next` must also give nothing, without asking for another line. `lines` staying
    // at 1 proves the reader stops after a value that took too much.
    EXPECT_EQ(reader.Next(), std::nullopt);
    EXPECT_TRUE(reader.TooLong());
    EXPECT_EQ(reader.Next(), std::nullopt);
    EXPECT_EQ(lines, 1);
    EXPECT_EQ(longestAsked, kLongestValueText);
}

// Empty lines cost one character each: a text of nothing but line ends is
// given up once they are more than one value may take, not read to its end.
TEST(ConfigReading, EndlessEmptyLinesEndTheReading) {
    // Each blank or empty line counts at least one character toward the limit for one value. The
    // reader therefore gives up after at most `kLongestValueText` + 1 lines. The 100000-line
    // cutoff in the callback only bounds the test if that rule did not hold.
    for (const std::string blank : {"", " ", "\t\t"}) {
        SCOPED_TRACE("lines of \"" + blank + "\"");
        int lines = 0;
        NumberReader reader([&](std::size_t) -> std::optional<std::string> {
            if (++lines > 100000) return std::nullopt;
            return blank;
        });
        EXPECT_EQ(reader.Next(), std::nullopt);
        EXPECT_TRUE(reader.TooLong());
        EXPECT_LE(lines, static_cast<int>(kLongestValueText) + 1);
    }
}

// `ParseNumberText` takes text with no leading blank. An empty text is 0. A sign may come before
// `$`. The magnitude is checked together with the sign, so `$80000000` is out of range while
// `-$80000000` is INT32_MIN. A C-style `0x`, an exponent or a doubled sign makes the text not a
// number.
TEST(ConfigReading, NumberTexts) {
    struct Case { const char* text; std::optional<std::int32_t> value; };
    const Case cases[] = {
        {"", 0}, {"0", 0}, {"-0", 0}, {"+7", 7}, {"2147483647", 2147483647}, {"-2147483648", INT32_MIN},
        {"$7FFFFFFF", 2147483647}, {"-$80000000", INT32_MIN}, {"$80000000", std::nullopt},
        {"99999999999999999999", std::nullopt}, {"1e3", std::nullopt}, {"$G", std::nullopt},
        {"--1", std::nullopt}, {"1-", std::nullopt}, {" 1", std::nullopt}, {"0x10", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(ParseNumberText(c.text), c.value) << '"' << c.text << '"';
}

// `ConfigFileText` writes the four values in decimal, negative ports included, separated by CR LF
// with no final line end. For the defaults this is exactly `kDefaults`.
TEST(ConfigReading, SavedTextReadsBackAsTheSameSettings) {
    for (const Settings& s : {Make(1, 300, 1, 113), Make(2, 38400, 999999999, 920), Make(-7, 9600, 123456, 913),
                              Make(2, 19200, 901120, 120), Make(2, 57600, 901120, 120), Make(1, 115200, 5, 913)}) {
        const ConfigReading r = ReadAsFile(ConfigFileText(s));
        ASSERT_EQ(r.verdict, ConfigVerdict::Valid);
        EXPECT_EQ(r.settings, s);
    }
    EXPECT_EQ(ConfigFileText(Make(2, 19200, 901120, 120)), kDefaults);
    EXPECT_EQ(ConfigFileText(Make(-7, 9600, 5, 913)), "-7\r\n9600\r\n5\r\n913");
    EXPECT_EQ(ConfigFileText(Make(2, 115200, 901120, 120)), "2\r\n115200\r\n901120\r\n120");
}

// The type code picks the name and the ROM size: 113 and 913 give 262144, while 120 and 920 give
// 524288. 1xx types are named ADF and 9xx types are named ROM.
TEST(ConfigReading, DerivedFieldsFollowTheTypeCode) {
    struct Case { int type; const char* name; int rom; };
    for (const Case& c : {Case{113, "ADF", 262144}, Case{120, "ADF", 524288}, Case{913, "ROM", 262144},
                          Case{920, "ROM", 524288}}) {
        const Settings s = Make(2, 19200, 901120, c.type);
        EXPECT_EQ(s.fileTypeName, c.name) << c.type;
        EXPECT_EQ(s.romSize, c.rom) << c.type;
    }
}

// ---- LoadSettings and its screens -----------------------------------------------

using LoadSettingsTest = PelkScreenTest;

// Checks all 25 rows of one snapshot taken while the key was awaited. The cursor must sit at
// column 1 of row 25 during that wait.
void ExpectDefaultsScreen(const platform::ScreenModel& screen, const std::string& row3, const std::string& row5) {
    const auto row = [&](int r) { return screen.RowTextTrimmed(r); };
    EXPECT_EQ(row(1), "");
    EXPECT_EQ(row(2), "");
    EXPECT_EQ(row(3), row3);
    EXPECT_EQ(row(4), "");
    EXPECT_EQ(row(5), row5);
    EXPECT_EQ(row(6), "");
    EXPECT_EQ(row(7), "");
    EXPECT_EQ(row(8), "Default Settings are:");
    EXPECT_EQ(row(9), "");
    EXPECT_EQ(row(10), "Com Port: 2");
    EXPECT_EQ(row(11), "");
    EXPECT_EQ(row(12), "Baud Rate: 19200 BPS");
    EXPECT_EQ(row(13), "");
    EXPECT_EQ(row(14), "Type of Incoming File: ADF");
    EXPECT_EQ(row(15), "");
    EXPECT_EQ(row(16), "ADFSize: 901120 Bytes (Normal Amiga disk)");
    EXPECT_EQ(row(17), "");
    EXPECT_EQ(row(18), "");
    EXPECT_EQ(row(19), "Press any key to continue..");
    for (int r = 20; r <= 25; ++r) EXPECT_EQ(row(r), "") << "row " << r;
    EXPECT_EQ(screen.CursorColumn(), 1);
    EXPECT_EQ(screen.CursorRow(), 25);
}

// A valid file shows only the loading line, and the scripted key stays unread. "Loading
// configuration...." is 25 characters, so the cursor is left at column 26 of row 3.
TEST_F(LoadSettingsTest, AValidFileShowsOnlyTheLoadingLine) {
    WriteFile(dir / "PELK.CFG", File("1", "38400", "999999999", "913"));
    keys.Add({'x'});
    LoadSettings(console, state);
    EXPECT_EQ(state.settings, Make(1, 38400, 999999999, 913));
    EXPECT_EQ(keys.ReadsDone(), 0) << "no key is waited for";
    EXPECT_EQ(Row(1), "");
    EXPECT_EQ(Row(2), "");
    EXPECT_EQ(Row(3), "Loading configuration....");
    for (int r = 4; r <= 25; ++r) EXPECT_EQ(Row(r), "") << "row " << r;
    EXPECT_EQ(console.CursorColumn(), 26);
    EXPECT_EQ(console.CursorRow(), 3);
}

// The name is matched whatever its letter case. Loading such a file does not create a second file
// spelled PELK.CFG.
TEST_F(LoadSettingsTest, TheFileIsFoundWhateverItsLetterCase) {
    WriteFile(dir / "pelk.Cfg", File("1", "2400", "880", "120"));
    LoadSettings(console, state);
    EXPECT_EQ(state.settings, Make(1, 2400, 880, 120));
    EXPECT_FALSE(fs::exists(dir / "PELK.CFG"));
}

// Exactly one key is read, the one that closes the defaults screen. `screensAtReads` keeps the
// screen as it was at that read. The default file is 1 + 2 + 5 + 2 + 6 + 2 + 3 = 21 bytes.
TEST_F(LoadSettingsTest, NotFoundWritesTheDefaultFileAndShowsTheDefaults) {
    keys.Add({'x'});
    LoadSettings(console, state);
    ASSERT_EQ(keys.ReadsDone(), 1);
    ExpectDefaultsScreen(screensAtReads.at(0), "Loading configuration....Not found!",
                         "Configuration file not found, creating new file with default settings....Done");
    EXPECT_EQ(ReadFile(dir / "PELK.CFG"), kDefaults);
    EXPECT_EQ(ReadFile(dir / "PELK.CFG").size(), 21u);
    EXPECT_EQ(state.settings, Make(2, 19200, 901120, 120));
    EXPECT_EQ(state.settings.romSize, 524288);
}

// Each round starts from a blank screen and no snapshots, and Enter (13) closes the defaults
// screen. In the last case, port 0 is rejected before the `x` speed is parsed, so the result is
// Invalid rather than the stop with 106.
TEST_F(LoadSettingsTest, InvalidFilesAreReplacedByTheDefaultFile) {
    const std::string invalid[] = {"", "2\n19200\n901120", File("2", "600", "901120", "120"),
                                   File("2", "19200", "0", "120"), "2\r\n19200\r\n901120", File("0", "x", "y", "z")};
    for (const std::string& data : invalid) {
        screen = platform::ScreenModel();  // a blank console again
        screensAtReads.clear();
        WriteFile(dir / "PELK.CFG", data);
        keys.Add({13});
        LoadSettings(console, state);
        ASSERT_EQ(screensAtReads.size(), 1u);
        ExpectDefaultsScreen(screensAtReads.at(0), "Loading configuration....Error!",
                             "Configuration file contains invalid data or is empty, creating new file....Done");
        EXPECT_EQ(ReadFile(dir / "PELK.CFG"), kDefaults) << '"' << data << '"';
        EXPECT_EQ(state.settings, Make(2, 19200, 901120, 120));
    }
}

// What a Linux editor writes (lines ending in LF alone) is the user's
// configuration, not an invalid file to throw away.
TEST_F(LoadSettingsTest, AFileWithLineFeedsIsLoadedAndKept) {
    const std::string data = "1\n38400\n4711\n913\n";
    WriteFile(dir / "PELK.CFG", data);
    keys.Add({'x'});
    LoadSettings(console, state);
    EXPECT_EQ(state.settings, Make(1, 38400, 4711, 913));
    EXPECT_EQ(keys.ReadsDone(), 0) << "no default-settings screen";
    EXPECT_EQ(ReadFile(dir / "PELK.CFG"), data);
    // Saved again, it is written with CR LF.
    SaveSettings(console, state);
    EXPECT_EQ(ReadFile(dir / "PELK.CFG"), "1\r\n38400\r\n4711\r\n913");
}

// The invalid file, found under another case, is deleted. The new default file is written under
// the name PELK.CFG.
TEST_F(LoadSettingsTest, AnInvalidFileUnderAnotherCaseIsDeletedAndTheNewOneHasTheNameAsWritten) {
    WriteFile(dir / "Pelk.cfg", "0\r\n");
    keys.Add({13});
    LoadSettings(console, state);
    EXPECT_FALSE(fs::exists(dir / "Pelk.cfg"));
    EXPECT_EQ(ReadFile(dir / "PELK.CFG"), kDefaults);
}

// NotANumber ends the run with 106 before anything is shown after the loading line. No key is read
// and the file keeps its bytes.
TEST_F(LoadSettingsTest, AValueThatIsNotANumberStopsWith106AndLeavesTheFile) {
    const std::string data = File("2", "19200BPS", "901120", "120");
    WriteFile(dir / "PELK.CFG", data);
    EXPECT_EQ(ExitCodeOf([&] { LoadSettings(console, state); }), 106);
    EXPECT_EQ(ReadFile(dir / "PELK.CFG"), data);
    EXPECT_EQ(keys.ReadsDone(), 0);
    EXPECT_EQ(Row(3), "Loading configuration....");
    EXPECT_EQ(Row(5), "");
}

// `RegisterExitHook` shows that the stop with 5 runs the registered clean-up. Row 5 lacks "Done"
// because writing over the folder fails, and the folder remains.
TEST_F(LoadSettingsTest, AFolderNamedPelkCfgIsNotTheFileAndCannotBeReplaced) {
    fs::create_directory(dir / "PELK.CFG");
    bool cleanedUp = false;
    platform::RegisterExitHook([&] { cleanedUp = true; });
    EXPECT_EQ(ExitCodeOf([&] { LoadSettings(console, state); }), 5);
    EXPECT_TRUE(cleanedUp) << "the fatal-error stop runs the clean-up";
    EXPECT_EQ(Row(3), "Loading configuration....Not found!");
    EXPECT_EQ(Row(5), "Configuration file not found, creating new file with default settings....");
    EXPECT_TRUE(fs::is_directory(dir / "PELK.CFG"));
}

// `Generation` not changing shows that `SaveSettings` draws nothing. The later save over a longer
// file shows that the old tail does not survive.
TEST_F(LoadSettingsTest, SavedSettingsLoadBackTheSame) {
    state.settings = Make(1, 4800, 1234567, 913);
    const auto before = screen.Generation();
    SaveSettings(console, state);
    EXPECT_EQ(ReadFile(dir / "PELK.CFG"), "1\r\n4800\r\n1234567\r\n913");
    EXPECT_EQ(screen.Generation(), before) << "SaveSettings writes nothing on the screen";
    const Settings saved = state.settings;
    state.settings = Settings{};
    LoadSettings(console, state);
    EXPECT_EQ(state.settings, saved);
    // Saving replaces a longer file completely.
    WriteFile(dir / "PELK.CFG", File("2", "19200", "901120", "120") + "\r\n\r\nsome old tail");
    state.settings = Make(2, 300, 7, 120);
    SaveSettings(console, state);
    EXPECT_EQ(ReadFile(dir / "PELK.CFG"), "2\r\n300\r\n7\r\n120");
}

// A read-only PELK.CFG (nobody may write it) is read like any other, but it
// is never replaced or deleted: the stop with 5, the file as it was, also
// for root, who could write it otherwise.
TEST_F(LoadSettingsTest, AReadOnlyFileIsReadButNeverReplaced) {
    // Only read bits are set, so writing to the file is refused. The test relies on PELK itself
    // refusing, so the file is never replaced or deleted, even under root.
    const auto readOnly = fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read;
    const struct {
        const char* what;
        std::string data;
        bool save;         // K in the configuration menu rather than the loader
        int exitCode;      // -1: no stop
        const char* row3;  // the loader's row 3 at the end
    } cases[] = {
        {"valid, loaded", kDefaults, false, -1, "Loading configuration...."},
        {"invalid, must be deleted", File("2", "600", "901120", "120"), false, 5, "Loading configuration....Error!"},
        {"empty, must be deleted", "", false, 5, "Loading configuration....Error!"},
        {"saved over", kDefaults, true, 5, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        screen = platform::ScreenModel();  // a blank console again
        // The file is still read-only from the previous round, so it is removed before being
        // written again.
        fs::remove(dir / "PELK.CFG");
        WriteFile(dir / "PELK.CFG", c.data);
        fs::permissions(dir / "PELK.CFG", readOnly);
        // These settings differ from every file in the table, so a load that really took place is
        // visible.
        state.settings = Make(1, 300, 7, 913);
        keys.Add({'x'});  // for a default-settings screen, which must not come
        const bool save = c.save;
        EXPECT_EQ(ExitCodeOf([this, save] {
                      if (save) SaveSettings(console, state);
                      else LoadSettings(console, state);
                  }),
                  c.exitCode);
        EXPECT_EQ(ReadFile(dir / "PELK.CFG"), c.data);
        EXPECT_EQ(Row(3), c.row3);
        if (c.exitCode == 5 && !c.save) {
            EXPECT_EQ(Row(5), "Configuration file contains invalid data or is empty, creating new file....");
        }
        if (c.exitCode == -1) {
            EXPECT_EQ(state.settings, Make(2, 19200, 901120, 120));
        }
        // The key queued for the defaults screen must still be waiting, which shows that screen
        // never came. `DiscardWaiting` then empties the queue for the next round.
        EXPECT_EQ(keys.CodesLeft(), 1u) << "no default-settings screen";
        keys.DiscardWaiting();
    }
}

TEST_F(LoadSettingsTest, SaveSettingsOnAFolderStopsWith5) {
    // The folder's name is in lower case. On a file system that tells cases apart, the stop with 5
    // shows that `SaveSettings` finds the folder under that name.
    fs::create_directory(dir / "pelk.cfg");
    EXPECT_EQ(ExitCodeOf([&] { SaveSettings(console, state); }), 5);
}

}  // namespace

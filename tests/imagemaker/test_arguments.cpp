// The command line: keyword matching, the size text and the rounding rule.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "imagemaker/arguments.h"

namespace {

using imagemaker::ConvertSizeText;
using imagemaker::RoundUpImageSize;

// Size text -> number read -> image size. A size of 0 means the usage text;
// a negative size is refused.
struct SizeCase {
    std::string_view text;
    std::int32_t numberRead;
    std::int32_t size;
};

const SizeCase kSizeTable[] = {
    // The documented examples.
    {"1", 1, 16384},
    {"16384", 16384, 16384},
    {"16385", 16385, 32768},
    {"100000", 100000, 114688},
    {"901120", 901120, 901120},
    {"12abc", 12, 16384},
    {"+20", 20, 16384},
    {"0", 0, 0},
    {"abc", 0, 0},
    {"-5", -5, 0},
    // Leading white space of every kind, signs, digits up to the first non-digit.
    {" \t\n\v\f\r16385", 16385, 32768},
    {"  +16384x", 16384, 16384},
    {"0016385", 16385, 32768},
    {"16384 99", 16384, 16384},
    {"1e9", 1, 16384},
    {"0x4000", 0, 0},
    {"", 0, 0},
    {"+", 0, 0},
    {"-", 0, 0},
    {"+-5", 0, 0},
    {"--5", 0, 0},
    {"- 5", 0, 0},
    {"\xA0" "5", 0, 0},   // only the six white space characters are skipped
    {"x16384", 0, 0},
    // The top of the range: 2147467264 is the largest image size.
    {"2147450880", 2147450880, 2147450880},
    {"2147450881", 2147450881, 2147467264},
    {"2147467264", 2147467264, 2147467264},
    // Above it the 32-bit sum wraps and the size comes out negative.
    {"2147467265", 2147467265, -2147483648},
    {"2147483647", 2147483647, -2147467264},
    {"2147483648", 2147483647, -2147467264},
    {"99999999999999999999999", 2147483647, -2147467264},
    // Below zero: down to -32766 rounds to 0, from -32767 on negative.
    {"-16383", -16383, 0},
    {"-16384", -16384, 0},
    {"-32766", -32766, 0},
    {"-32767", -32767, -16384},
    {"-100000", -100000, -81920},
    {"-2147483648", -2147483647 - 1, -2147467264},
    {"-2147483649", -2147483647 - 1, -2147467264},
    {"-99999999999999999999999", -2147483647 - 1, -2147467264},
    // A unit letter right after the digits, ending the text: KiB, MiB, GiB.
    {"10M", 10485760, 10485760},
    {"10m", 10485760, 10485760},
    {"1k", 1024, 16384},
    {"16K", 16384, 16384},
    {"17k", 17408, 32768},
    {"1G", 1073741824, 1073741824},
    {"1g", 1073741824, 1073741824},
    {" \t+5M", 5242880, 5242880},
    {"0016K", 16384, 16384},
    {"2047M", 2146435072, 2146435072},
    {"2097136K", 2147467264, 2147467264},
    // The range rule holds for the number the unit gives.
    {"2097137K", 2147468288, -2147467264},
    {"2G", 2147483647, -2147467264},
    {"3g", 2147483647, -2147467264},
    {"99999999999G", 2147483647, -2147467264},
    {"-31K", -31744, 0},
    {"-32K", -32768, -16384},
    {"-1G", -1073741824, -1073725440},
    {"-99999999999G", -2147483647 - 1, -2147467264},
    {"0K", 0, 0},
    // KiB, MiB, GiB count as K, M, G; KB, MB, GB powers of 1000; any case.
    {"10KiB", 10240, 16384},
    {"10kib", 10240, 16384},
    {"10KIB", 10240, 16384},
    {"200MiB", 209715200, 209715200},
    {"1GiB", 1073741824, 1073741824},
    {"10MB", 10000000, 10010624},
    {"200MB", 200000000, 200015872},
    {"200mb", 200000000, 200015872},
    {"200Mb", 200000000, 200015872},
    {"16KB", 16000, 16384},
    {"17kB", 17000, 32768},
    {"1GB", 1000000000, 1000013824},
    {"2GB", 2000000000, 2000011264},
    {"2147467KB", 2147467000, 2147467264},
    {"2147468KB", 2147468000, -2147467264},
    {"3GB", 2147483647, -2147467264},
    {" \t-5MB", -5000000, -4980736},
    // A decimal fraction before a unit; a part of a byte counts as a byte.
    {"1.5G", 1610612736, 1610612736},
    {"1.5g", 1610612736, 1610612736},
    {"1.5GB", 1500000000, 1500004352},
    {"0.5K", 512, 16384},
    {".5K", 512, 16384},
    {"1.K", 1024, 16384},
    {"16.5KiB", 16896, 32768},
    {"+2.25M", 2359296, 2359296},
    {"1.999999999G", 2147483647, -2147467264},
    {"1.9999G", 2147376274, 2147385344},
    {"1.9998G", 2147268900, 2147270656},
    {"0.001K", 2, 16384},                      // 1.024 bytes: 2
    {"0.0001KB", 1, 16384},                    // 0.1 byte: 1
    {"16.0000000000000000000000001K", 16385, 32768},
    {"15.99999999999999999999999999K", 16384, 16384},
    {"0.00000000000000000000000000000000000001G", 1, 16384},
    {"1.0000000000000000000000000000000G", 1073741824, 1073741824},
    {"-1.5K", -1536, 0},
    {"-2.5K", -2560, 0},
    {"-99999999999.9G", -2147483647 - 1, -2147467264},
    // No digits, more after the unit, another letter, or a fraction
    // without a unit: no unit, only the digits before the first other
    // character count.
    {"K", 0, 0},
    {"M", 0, 0},
    {"+g", 0, 0},
    {".K", 0, 0},
    {"KB", 0, 0},
    {"1kk", 1, 16384},
    {"10M ", 10, 16384},
    {"10 M", 10, 16384},
    {"10T", 10, 16384},
    {"10b", 10, 16384},
    {"10iB", 10, 16384},
    {"10Ki", 10, 16384},
    {"10KiBx", 10, 16384},
    {"10MBB", 10, 16384},
    {"10MiB ", 10, 16384},
    {"1x5M", 1, 16384},
    {"1.5", 1, 16384},
    {"1.5x", 1, 16384},
    {"1.5.5K", 1, 16384},
    {"1..5K", 1, 16384},
    {"1,5K", 1, 16384},
    {"1.5 K", 1, 16384},
    {"1.5e3", 1, 16384},
    {"20000.5", 20000, 32768},
};

TEST(GrenloSizeRule, TableOfSizeTexts) {
    for (const SizeCase& c : kSizeTable) {
        SCOPED_TRACE("size text \"" + std::string(c.text) + "\"");
        const std::int32_t n = ConvertSizeText(c.text);
        EXPECT_EQ(n, c.numberRead);
        EXPECT_EQ(RoundUpImageSize(n), c.size);
    }
}

// Every n from 1 to the largest image size gives the smallest multiple of
// 16384 not below n; checked at the edges of every multiple.
TEST(GrenloSizeRule, RoundsUpToTheNextMultipleAcrossTheRange) {
    for (std::int64_t multiple = 16384; multiple <= 2147467264; multiple += 16384) {
        for (std::int64_t n : {multiple - 16383, multiple - 1, multiple}) {
            ASSERT_EQ(RoundUpImageSize(static_cast<std::int32_t>(n)), multiple) << "n = " << n;
        }
    }
}

TEST(GrenloKeyword, AnyLetterCaseButNothingElse) {
    struct Case { std::string_view argument; bool hf; bool df; };
    const Case cases[] = {
        {"hf", true, false}, {"HF", true, false}, {"Hf", true, false}, {"hF", true, false},
        {"df", false, true}, {"DF", false, true}, {"dF", false, true}, {"Df", false, true},
        {"h", false, false}, {"hff", false, false}, {"hf ", false, false}, {" hf", false, false},
        {"", false, false}, {"-hf", false, false}, {"hd", false, false}, {"fh", false, false},
        {"/hf", false, false}, {"h\x06", false, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(imagemaker::IsKeyword(c.argument, "hf"), c.hf) << '"' << c.argument << '"';
        EXPECT_EQ(imagemaker::IsKeyword(c.argument, "df"), c.df) << '"' << c.argument << '"';
    }
}

struct RequestCase {
    std::vector<std::string_view> arguments;
    const char* fileName;  // null: no image
    std::int32_t size;
};

TEST(GrenloArguments, ChoosesTheImageAndItsSize) {
    const RequestCase cases[] = {
        {{}, nullptr, 0},
        {{"xx"}, nullptr, 0},
        {{"xx", "16384"}, nullptr, 0},
        {{"hf"}, "hardfile", 0},
        {{"HF", "1"}, "hardfile", 16384},
        {{"hf", "16385"}, "hardfile", 32768},
        {{"hf", "1", "2", "3"}, "hardfile", 16384},
        {{"hf", "abc", "16384"}, "hardfile", 0},
        {{"hf", "2147483647"}, "hardfile", -2147467264},
        {{"df"}, "diskfile", 901120},
        {{"DF", "16384", "anything"}, "diskfile", 901120},
        {{"16384", "hf"}, nullptr, 0},
    };
    for (const RequestCase& c : cases) {
        std::string trace;
        for (auto a : c.arguments) trace += std::string(a) + " ";
        SCOPED_TRACE("arguments: " + trace);
        const imagemaker::ImageRequest request = imagemaker::ReadArguments(c.arguments);
        if (c.fileName == nullptr) {
            EXPECT_EQ(request.fileName, nullptr);
        } else {
            ASSERT_NE(request.fileName, nullptr);
            EXPECT_STREQ(request.fileName, c.fileName);
        }
        EXPECT_EQ(request.size, c.size);
    }
}

}  // namespace

// Grenlo run as a program: usage text, images made, replaced and refused,
// and the failures of creating and writing an image.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <cstdlib>
#include <vector>

#include "tests/imagemaker/grenlo_run.h"
#include "tests/support/test_support.h"

namespace {

namespace fs = std::filesystem;
using testsupport::Run;
using testsupport::RunOptions;
using testsupport::RunResult;
using testsupport::ScratchDir;

// The usage text as the terminal gets it: code page 437 0xE1 arrives as ß.
const std::string kUsage =
    "Grenlo  Version 0.02\xC3\x9F\n"
    "\n"
    "Usage:\n"
    "\n"
    "Grenlo hf <size>\n"
    "       Makes a large harfile of <size> bytes, <size> must be multiple of\n"
    "       16384, otherwize it will be rounded up.\n"
    "\n"
    "Grenlo df\n"
    "       Makes a small diskfile.\n";

using grenlotest::FolderEntries;
using grenlotest::Join;
using grenlotest::RunGrenlo;

TEST(GrenloUsage, WrongOrMissingArgumentsShowTheUsageText) {
    const std::vector<std::vector<std::string>> calls = {
        {}, {"x"}, {"hf"}, {"hf", "0"}, {"hf", "abc"}, {"hf", "-5"}, {"hf", ""},
        {"hf", "0K"}, {"hf", "M"}, {"hf", "-31k"}, {"hf", "-h"}, {"-H"}, {"--Help"}, {"-help"}, {"--versio"},
        {"hf", "-32766"}, {"HF", "  -16384"}, {"hff", "16384"}, {"h", "16384"}, {""},
        {"16384"}, {"d"}, {"dff"}, {"/?"},
    };
    for (const auto& call : calls) {
        SCOPED_TRACE("arguments " + Join(call));
        ScratchDir dir;
        const RunResult r = RunGrenlo(dir, call);
        EXPECT_EQ(r.exitCode, 0);
        EXPECT_EQ(r.out, kUsage);
        EXPECT_EQ(r.err, "");
        EXPECT_TRUE(FolderEntries(dir.path()).empty()) << Join(FolderEntries(dir.path()));
    }
}

TEST(GrenloUsage, LeavesAnExistingImageAlone) {
    ScratchDir dir;
    testsupport::WriteFile(dir / "hardfile", "old image");
    const RunResult r = RunGrenlo(dir, {"hf", "0"});
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(r.out, kUsage);
    EXPECT_EQ(testsupport::ReadFile(dir / "hardfile"), "old image");
}

struct ImageCase {
    std::vector<std::string> arguments;
    std::string fileName;
    std::size_t size;
};

// Each call makes exactly one file of the expected length, all zeros (only
// the last byte is written; the file system fills the rest with zeros), and
// prints nothing.
TEST(GrenloImages, MakesTheChosenImageOfTheRightLength) {
    const ImageCase cases[] = {
        {{"HF", "1"}, "hardfile", 16384},
        {{"hf", "16384"}, "hardfile", 16384},
        {{"hf", "16385"}, "hardfile", 32768},
        {{"Hf", "100000"}, "hardfile", 114688},
        {{"hF", "901120"}, "hardfile", 901120},
        {{"hf", "12abc"}, "hardfile", 16384},
        {{"hf", "+20"}, "hardfile", 16384},
        {{"hf", "1", "2", "3"}, "hardfile", 16384},
        {{"hf", "1", "hf", "999999"}, "hardfile", 16384},
        {{"hf", "10M"}, "hardfile", 10485760},
        {{"HF", "17k"}, "hardfile", 32768},
        {{"hf", "10MB"}, "hardfile", 10010624},
        {{"hf", "1.5M"}, "hardfile", 1572864},
        {{"hf", "100KiB"}, "hardfile", 114688},
        {{"df"}, "diskfile", 901120},
        {{"DF"}, "diskfile", 901120},
        {{"dF", "16384"}, "diskfile", 901120},
        {{"df", "hf", "1"}, "diskfile", 901120},
    };
    for (const ImageCase& c : cases) {
        SCOPED_TRACE("arguments " + Join(c.arguments));
        ScratchDir dir;
        const RunResult r = RunGrenlo(dir, c.arguments);
        EXPECT_EQ(r.exitCode, 0);
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(r.err, "");
        ASSERT_EQ(FolderEntries(dir.path()), std::vector<std::string>{c.fileName});
        const std::string image = testsupport::ReadFile(dir / c.fileName);
        EXPECT_EQ(image.size(), c.size);
        EXPECT_EQ(image.find_first_not_of('\0'), std::string::npos);
    }
}

// coreutils' truncate judges the sizes with a unit: for every form that
// truncate -s accepts, grenlo's image is truncate's file rounded up to a
// multiple of 16384, or refused where that lies beyond 2147467264 bytes.
TEST(GrenloImages, SizesWithAUnitAgreeWithTruncate) {
    const char* const texts[] = {
        "1", "16385", "0016K", "1K", "17k", "10K", "10KiB", "10KB", "17kB", "100KB", "1M", "10m", "10MiB",
        "10MB", "200MB", "2047M", "1000MiB", "1G", "1g", "1GiB", "1GB", "2GB", "2047999KB", "2097136K",
        "2097137K", "2G", "3GB"};
    for (const char* text : texts) {
        SCOPED_TRACE(std::string("size ") + text);
        ScratchDir dir;
        RunOptions options;
        options.workDir = dir.path();
        ASSERT_EQ(testsupport::Run({"/usr/bin/truncate", "-s", text, "judged"}, options).exitCode, 0);
        const std::uintmax_t judged = fs::file_size(dir / "judged");
        fs::remove(dir / "judged");
        const std::uintmax_t expected = (judged + 16383) / 16384 * 16384;
        const RunResult r = RunGrenlo(dir, {"hf", text});
        if (expected <= 2147467264) {
            EXPECT_EQ(r.exitCode, 0) << r.err;
            EXPECT_EQ(fs::file_size(dir / "hardfile"), expected);
        } else {
            EXPECT_EQ(r.exitCode, 1);
            EXPECT_TRUE(FolderEntries(dir.path()).empty());
        }
    }
}

TEST(GrenloImages, ReplacesALongerExistingFile) {
    ScratchDir dir;
    testsupport::WriteFile(dir / "hardfile", std::string(100000, '\xAA'));
    testsupport::WriteFile(dir / "diskfile", std::string(1000000, '\x55'));
    const RunResult hf = RunGrenlo(dir, {"hf", "16385"});
    const RunResult df = RunGrenlo(dir, {"df"});
    EXPECT_EQ(hf.exitCode, 0);
    EXPECT_EQ(df.exitCode, 0);
    EXPECT_EQ(hf.out + hf.err + df.out + df.err, "");
    // Truncated and made anew: the new length, and none of the old bytes.
    EXPECT_EQ(testsupport::ReadFile(dir / "hardfile"), std::string(32768, '\0'));
    EXPECT_EQ(testsupport::ReadFile(dir / "diskfile"), std::string(901120, '\0'));
}

// DOS names know no letter case: an existing "HardFile" is the image file.
TEST(GrenloImages, ReplacesAnExistingFileWhoseNameDiffersInCase) {
    ScratchDir dir;
    testsupport::WriteFile(dir / "HardFile", std::string(50000, 'x'));
    const RunResult r = RunGrenlo(dir, {"hf", "1"});
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(FolderEntries(dir.path()), std::vector<std::string>{"HardFile"});
    EXPECT_EQ(testsupport::ReadFile(dir / "HardFile"), std::string(16384, '\0'));
}

// Sizes that round to a negative number are refused with one line on
// standard error; an existing image is not touched.
TEST(GrenloRefusal, SizeOutsideTheRangeLeavesEverythingAlone) {
    const char* const texts[] = {"2147467265", "2147483647", "2147483648", "99999999999", "-32767", "-2147483648", "-99999999999",
                                 "2G", "2097137K", "-32K", "-1G"};
    const std::string oldImage = "old image, kept";
    for (const char* text : texts) {
        SCOPED_TRACE(std::string("size ") + text);
        ScratchDir dir;
        const RunResult fresh = RunGrenlo(dir, {"hf", text});
        EXPECT_EQ(fresh.exitCode, 1);
        EXPECT_EQ(fresh.out, "");
        EXPECT_EQ(fresh.err, "grenlo: the size must be from 1 to 2147467264 bytes\n");
        EXPECT_TRUE(FolderEntries(dir.path()).empty());

        testsupport::WriteFile(dir / "hardfile", oldImage);
        const fs::file_time_type before = fs::last_write_time(dir / "hardfile");
        const RunResult existing = RunGrenlo(dir, {"hf", text});
        EXPECT_EQ(existing.exitCode, 1);
        EXPECT_EQ(testsupport::ReadFile(dir / "hardfile"), oldImage);
        EXPECT_EQ(fs::last_write_time(dir / "hardfile"), before);
    }
}

// A folder of the image's name cannot be opened as a file, not even by root
// (permission bits would not stop root, who runs the tests in CI).
TEST(GrenloFailures, ImageThatCannotBeCreatedIsReportedWith255) {
    struct Case { const char* keyword; const char* name; };
    for (const auto& [keyword, name] : {Case{"hf", "hardfile"}, Case{"df", "diskfile"}}) {
        SCOPED_TRACE(name);
        ScratchDir dir;
        fs::create_directory(dir / name);
        const RunResult r = RunGrenlo(dir, {keyword, "16384"});
        EXPECT_EQ(r.exitCode, 255);
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(r.err, std::string("grenlo: cannot create ") + name + ": Is a directory\n");
        EXPECT_TRUE(fs::is_directory(dir / name));
    }
}

}  // namespace

// Grenlo run as a program: usage text, images made, replaced and refused,
// and the failures of creating and writing an image.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <csignal>
#include <cstdlib>
#include <vector>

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

RunResult RunGrenlo(const ScratchDir& dir, std::vector<std::string> arguments, RunOptions options = {}) {
    arguments.insert(arguments.begin(), testsupport::BinPath("grenlo"));
    options.workDir = dir.path();
    return Run(arguments, options);
}

std::vector<std::string> FolderEntries(const fs::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

std::string Join(const std::vector<std::string>& words) {
    std::string s;
    for (const auto& w : words) s += "[" + w + "]";
    return s;
}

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

// The same for a read-only file, where permissions count (run as a user
// without privileges, since root may write any file).
TEST(GrenloFailures, ReadOnlyImageFileIsReportedWith255) {
    ScratchDir dir;
    testsupport::WriteFile(dir / "hardfile", "read-only");
    fs::permissions(dir / "hardfile", fs::perms::owner_read);
    EXPECT_TRUE(testsupport::RunUnprivileged(dir.path(), [&] {
        const RunResult r = RunGrenlo(dir, {"hf", "1"});
        EXPECT_EQ(r.exitCode, 255);
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(r.err, "grenlo: cannot create hardfile: Permission denied\n");
    }));
    EXPECT_EQ(testsupport::ReadFile(dir / "hardfile"), "read-only");
}

// A file-size limit below the image's length makes the write of the last
// byte fail: exit code 255 and nothing printed, whether or not the caller
// left SIGXFSZ ignored. An image that fits under the limit is still made.
TEST(GrenloFailures, WriteBeyondAFileSizeLimitGives255AndNoMessage) {
    for (const bool ignoreSigxfsz : {true, false}) {
        SCOPED_TRACE(ignoreSigxfsz ? "SIGXFSZ ignored by the caller" : "SIGXFSZ left as it is");
        ScratchDir dir;
        RunOptions options;
        options.fileSizeLimit = 32768;
        options.ignoreSigxfsz = ignoreSigxfsz;

        const RunResult fits = RunGrenlo(dir, {"hf", "32768"}, options);
        EXPECT_EQ(fits.exitCode, 0);
        EXPECT_EQ(fs::file_size(dir / "hardfile"), 32768u);

        const RunResult tooLarge = RunGrenlo(dir, {"hf", "32769"}, options);
        EXPECT_EQ(tooLarge.exitCode, 255);
        EXPECT_EQ(tooLarge.out, "");
        EXPECT_EQ(tooLarge.err, "");
        // The image made before is kept as it was.
        EXPECT_EQ(testsupport::ReadFile(dir / "hardfile"), std::string(32768, '\0'));

        const RunResult floppy = RunGrenlo(dir, {"df"}, options);
        EXPECT_EQ(floppy.exitCode, 255);
        EXPECT_EQ(floppy.out + floppy.err, "");
        EXPECT_EQ(FolderEntries(dir.path()), std::vector<std::string>{"hardfile"});
    }
}

// An image that cannot be made whole leaves the user's old image as it was
// (its bytes, its permissions) and no file of its own, under whatever name
// the old image has (DOS names know no letter case).
TEST(GrenloFailures, FailedImageKeepsTheOldOneAndLeavesNothingBehind) {
    struct Case {
        std::vector<std::string> arguments;
        std::string oldName;
    };
    const Case cases[] = {
        {{"hf", "200M"}, "hardfile"},
        {{"hf", "200MB"}, "HardFile"},
        {{"HF", "1.5G"}, "HARDFILE"},
        {{"df"}, "diskfile"},
        {{"df"}, "DiskFile"},
    };
    const std::string oldImage(100000, '\xAA');
    for (const Case& c : cases) {
        SCOPED_TRACE("arguments " + Join(c.arguments) + " over " + c.oldName);
        ScratchDir dir;
        testsupport::WriteFile(dir / c.oldName, oldImage);
        fs::permissions(dir / c.oldName, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
        RunOptions options;
        options.fileSizeLimit = 200000;
        const RunResult r = RunGrenlo(dir, c.arguments, options);
        EXPECT_EQ(r.exitCode, 255);
        EXPECT_EQ(r.out + r.err, "");
        EXPECT_EQ(FolderEntries(dir.path()), std::vector<std::string>{c.oldName});
        EXPECT_EQ(testsupport::ReadFile(dir / c.oldName), oldImage);
        EXPECT_EQ(fs::status(dir / c.oldName).permissions(),
                  fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    }
}

// Whichever step of making the new image fails (the disk full at the last
// byte, the move to its end refused, the rename refused), the old image
// stays and nothing else is left; a signal on the way ends grenlo by that
// signal, with the same result. The faults are injected by strace.
TEST(GrenloFailures, FaultAtEachStepKeepsTheOldImage) {
    if (testsupport::Run({"/usr/bin/strace", "-o", "/dev/null", "/bin/true"}).exitCode != 0) {
        GTEST_SKIP() << "strace cannot trace here";
    }
    struct Case {
        const char* fault;  // strace's -e inject= of the syscall named first
        int exitCode;
        std::string err;
    };
    const Case cases[] = {
        {"write:error=ENOSPC", 255, ""},
        {"write:error=EDQUOT", 255, ""},
        {"lseek:error=EFBIG", 255, ""},
        {"write:error=EIO", 255, ""},
        {"lseek:error=EINVAL", 255, ""},
        {"rename:error=EXDEV", 255, "grenlo: cannot create hardfile: Invalid cross-device link\n"},
        {"rename:error=ENOSPC", 255, "grenlo: cannot create hardfile: No space left on device\n"},
        {"lseek:signal=SIGTERM:when=1", 128 + SIGTERM, ""},
        {"lseek:signal=SIGINT:when=1", 128 + SIGINT, ""},
        {"lseek:signal=SIGHUP:when=1", 128 + SIGHUP, ""},
        {"write:signal=SIGINT:when=1", 128 + SIGINT, ""},
        {"fchmod:signal=SIGTERM:when=1", 128 + SIGTERM, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fault);
        ScratchDir dir;
        testsupport::WriteFile(dir / "hardfile", "old image");
        const std::string fault = c.fault;
        RunOptions options;
        options.workDir = dir.path();
        // A sanitizer build's leak check cannot run under ptrace; the rest
        // of its checks can.
        const char* const sanitizerOptions = std::getenv("ASAN_OPTIONS");
        options.setEnv["ASAN_OPTIONS"] = std::string(sanitizerOptions ? sanitizerOptions : "") + ":detect_leaks=0";
        const RunResult r = testsupport::Run({"/usr/bin/timeout", "20", "/usr/bin/strace", "-o", "/dev/null", "-e", "trace=" + fault.substr(0, fault.find(':')),
                                 "-e", "inject=" + fault, testsupport::BinPath("grenlo"), "hf", "1M"},
                                options);
        EXPECT_EQ(r.exitCode, c.exitCode);
        EXPECT_EQ(r.err, c.err);
        EXPECT_EQ(FolderEntries(dir.path()), std::vector<std::string>{"hardfile"});
        EXPECT_EQ(testsupport::ReadFile(dir / "hardfile"), "old image");
    }
}

// The new image takes the old one's place and what the old one was: its
// permissions, and the place a link leads to (the link stays a link).
TEST(GrenloImages, ReplacedImageKeepsItsPermissionsAndItsLink) {
    ScratchDir dir;
    testsupport::WriteFile(dir / "hardfile", "old");
    fs::permissions(dir / "hardfile", fs::perms::owner_read | fs::perms::owner_write);
    ASSERT_EQ(RunGrenlo(dir, {"hf", "1"}).exitCode, 0);
    EXPECT_EQ(fs::status(dir / "hardfile").permissions(), fs::perms::owner_read | fs::perms::owner_write);
    EXPECT_EQ(fs::file_size(dir / "hardfile"), 16384u);

    fs::create_directory(dir / "images");
    testsupport::WriteFile(dir / "images" / "floppy.adf", "old floppy");
    fs::create_symlink("images/floppy.adf", dir / "diskfile");
    ASSERT_EQ(RunGrenlo(dir, {"df"}).exitCode, 0);
    EXPECT_TRUE(fs::is_symlink(dir / "diskfile"));
    EXPECT_EQ(testsupport::ReadFile(dir / "images" / "floppy.adf"), std::string(901120, '\0'));
    EXPECT_EQ(FolderEntries(dir / "images"), std::vector<std::string>{"floppy.adf"});
    EXPECT_EQ(FolderEntries(dir.path()), (std::vector<std::string>{"diskfile", "hardfile", "images"}));
}

// A folder that takes no new file, holding an image the user may write:
// the image is made in place, as the only way left.
TEST(GrenloImages, WritableImageInAFolderThatTakesNoNewFileIsMadeInPlace) {
    ScratchDir dir;
    fs::create_directory(dir / "locked");
    testsupport::WriteFile(dir / "locked" / "hardfile", "old");
    EXPECT_TRUE(testsupport::RunUnprivileged(dir.path(), [&] {
        fs::permissions(dir / "locked", fs::perms::owner_read | fs::perms::owner_exec);
        RunOptions options;
        options.workDir = dir / "locked";
        const RunResult made = testsupport::Run({testsupport::BinPath("grenlo"), "hf", "20000"}, options);
        EXPECT_EQ(made.exitCode, 0);
        EXPECT_EQ(made.out + made.err, "");
        const RunResult fresh = testsupport::Run({testsupport::BinPath("grenlo"), "df"}, options);
        EXPECT_EQ(fresh.exitCode, 255);
        EXPECT_EQ(fresh.err, "grenlo: cannot create diskfile: Permission denied\n");
        fs::permissions(dir / "locked", fs::perms::owner_all);
    }));
    EXPECT_EQ(testsupport::ReadFile(dir / "locked" / "hardfile"), std::string(32768, '\0'));
    EXPECT_EQ(FolderEntries(dir / "locked"), std::vector<std::string>{"hardfile"});
}

}  // namespace

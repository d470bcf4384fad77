// pelk --check: lines and exit codes on good, damaged and unreadable files,
// in the program's own function and through the built program.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "importer/check_command.h"
#include "importer/image_check.h"
#include "tests/importer/image_builder.h"
#include "tests/support/test_support.h"

using namespace testimages;

namespace {

std::string Crc(const Bytes& bytes) {
    pelk::Crc32 crc;
    crc.Update(bytes);
    return pelk::HexText(crc.Value());
}

// A folder of images, each written once for all the tests.
class CheckFolder : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        dir = new testsupport::ScratchDir;
        good = DosDisk(kDD, 1, "Workbench");
        damaged = good;
        // Flipping the low bit of one byte inside the root block breaks that block's checksum, so
        // the expected line reports "root block 880 checksum wrong" while the label "Workbench"
        // still reads.
        damaged[RootOffset(kDD) + 100] ^= 1;
        nonDos = good;
        // Zeroing the first byte makes the disk read as NON-DOS. The size still gives "ADF DD",
        // and NON-DOS still counts as exit code 0.
        nonDos[0] = 0;
        rom = Rom(524288, 0x1114, 40, 68);
        // The same kind of ROM, built at 256K and then swapped in pairs, must be reported as
        // SWAPPED with version 34.5. It is not reported as UNKNOWN.
        swapped = SwappedInPairs(Rom(262144, 0x1111, 34, 5));
        noise = RandomBytes(262144, 77);
        big = RandomBytes(2000000, 78);  // larger than any image: read in batches
        testsupport::WriteFile(Path("good.adf"), AsString(good));
        testsupport::WriteFile(Path("damaged.adf"), AsString(damaged));
        testsupport::WriteFile(Path("game.adf"), AsString(nonDos));
        testsupport::WriteFile(Path("kick.rom"), AsString(rom));
        testsupport::WriteFile(Path("swapped.rom"), AsString(swapped));
        testsupport::WriteFile(Path("noise.bin"), AsString(noise));
        testsupport::WriteFile(Path("big.bin"), AsString(big));
        // An empty file: its CRC-32 is 00000000 because no bytes were fed in, and a size of 0
        // matches neither a floppy nor a ROM.
        testsupport::WriteFile(Path("empty.adf"), "");
        // The settings text is 19 bytes: 6+2, 1+2, 3+2 and 1+2 characters with their CR LF pairs.
        // The check reports it as UNKNOWN like any other odd-sized file.
        testsupport::WriteFile(Path("PELK.CFG"), std::string(settings));
        std::filesystem::create_directory(Path("folder"));
        // MakeFifo reports whether the FIFO could be created. The unreadable-file test adds its
        // "pipe" case only when it returns true.
        fifoMade = testsupport::MakeFifo(Path("pipe"));
    }
    static void TearDownTestSuite() {
        delete dir;
        dir = nullptr;
    }
    // The tests build their expected messages with this same helper, so paths in the expected text
    // match the paths passed to RunCheckCommand byte for byte.
    static std::string Path(const std::string& name) { return testsupport::Utf8(dir->path()) + "/" + name; }

    struct Outcome {
        int exitCode;
        std::string out;
        std::string err;
    };
    // Runs the check in-process on full paths with no option, capturing both streams so output and
    // errors can be compared exactly.
    static Outcome RunCheck(const std::vector<std::string>& names) {
        std::vector<std::string> files;
        for (const std::string& name : names) files.push_back(Path(name));
        std::ostringstream out;
        std::ostringstream err;
        const int exitCode = pelk::RunCheckCommand(files, out, err);
        return {exitCode, out.str(), err.str()};
    }

    static testsupport::ScratchDir* dir;
    static bool fifoMade;  // a host without FIFOs has no "pipe"
    static constexpr std::string_view settings = "115200\r\n1\r\n100\r\n1\r\n";
    static Bytes good, damaged, nonDos, rom, swapped, noise, big;
};

// Out-of-class definitions of the static members shared by the whole suite, filled once in
// SetUpTestSuite.
testsupport::ScratchDir* CheckFolder::dir = nullptr;
bool CheckFolder::fifoMade = false;
Bytes CheckFolder::good, CheckFolder::damaged, CheckFolder::nonDos, CheckFolder::rom, CheckFolder::swapped,
    CheckFolder::noise, CheckFolder::big;

TEST_F(CheckFolder, OneLinePerFile) {
    struct Case {
        const char* name;
        std::string line;  // behind "<path>: "
    };
    const std::vector<Case> cases = {
        {"good.adf", "901120 bytes, CRC-32 " + Crc(good) + ", ADF DD FFS, \"Workbench\", OK"},
        {"damaged.adf",
         "901120 bytes, CRC-32 " + Crc(damaged) + ", ADF DD FFS, \"Workbench\", DAMAGED - root block 880 checksum wrong"},
        {"game.adf", "901120 bytes, CRC-32 " + Crc(nonDos) + ", ADF DD, NON-DOS"},
        {"kick.rom", "524288 bytes, CRC-32 " + Crc(rom) + ", ROM 512K 40.68, OK"},
        {"swapped.rom", "262144 bytes, CRC-32 " + Crc(swapped) +
                            ", ROM 256K 34.5, SWAPPED - bytes swapped in pairs, checksum right once swapped back"},
        {"noise.bin", "262144 bytes, CRC-32 " + Crc(noise) + ", ROM 256K, UNKNOWN - no ROM header"},
        {"empty.adf", "0 bytes, CRC-32 00000000, UNKNOWN - not a floppy or ROM image"},
        {"big.bin", "2000000 bytes, CRC-32 " + Crc(big) + ", UNKNOWN - not a floppy or ROM image"},
        {"PELK.CFG", "19 bytes, CRC-32 " + Crc(Bytes(settings.begin(), settings.end())) +
                         ", UNKNOWN - not a floppy or ROM image"},
    };
    // Each file is checked on its own, so the output must be exactly one line of the form "<path>:
    // <line>" and standard error must stay empty.
    for (const Case& c : cases) {
        const Outcome outcome = RunCheck({c.name});
        EXPECT_EQ(outcome.out, Path(c.name) + ": " + c.line + "\n") << c.name;
        EXPECT_EQ(outcome.err, "") << c.name;
    }
}

TEST_F(CheckFolder, ExitCodeIsTheWorstOfAllFiles) {
    struct Case {
        std::vector<std::string> names;
        int exitCode;
    };
    // Codes rank 0 (OK or NON-DOS), 1 (damaged, swapped or unknown) and 2 (unreadable). For
    // example, damaged.adf with missing.adf gives max(1, 2) = 2 whatever the order.
    const std::vector<Case> cases = {
        {{"good.adf"}, 0},
        {{"good.adf", "game.adf", "kick.rom"}, 0},
        {{"damaged.adf"}, 1},
        {{"good.adf", "swapped.rom"}, 1},
        {{"noise.bin", "good.adf"}, 1},
        {{"good.adf", "PELK.CFG"}, 1},
        {{"missing.adf"}, 2},
        {{"damaged.adf", "missing.adf", "good.adf"}, 2},
        {{"missing.adf", "damaged.adf"}, 2},
    };
    for (const Case& c : cases) {
        const Outcome outcome = RunCheck(c.names);
        // On failure the message names the first file and the count of the rest, e.g. "damaged.adf
        // and 2 more".
        EXPECT_EQ(outcome.exitCode, c.exitCode) << c.names.front() << " and " << c.names.size() - 1 << " more";
        // Every readable file still gets its line, in order.
        std::size_t lines = 0;
        // Counts newlines in standard output. For damaged, missing and good this must be 2,
        // because only missing.adf gets no line.
        for (const char ch : outcome.out) lines += ch == '\n';
        std::size_t readable = 0;
        for (const std::string& name : c.names) readable += name != "missing.adf";
        EXPECT_EQ(lines, readable);
    }
}

TEST_F(CheckFolder, FilesThatCannotBeReadAreNamedOnStandardError) {
    struct Case {
        const char* name;
        std::string reason;
    };
    std::vector<Case> cases = {
        {"missing.adf", "No such file or directory"},
        {"folder", "Is a directory"},
    };
    // The pipe case is only added when the FIFO exists; a host without FIFOs would otherwise
    // report "No such file or directory".
    if (fifoMade) cases.push_back({"pipe", "not a regular file"});
    for (const Case& c : cases) {
        const Outcome outcome = RunCheck({c.name});
        EXPECT_EQ(outcome.exitCode, 2) << c.name;
        EXPECT_EQ(outcome.out, "") << c.name;
        // An unreadable file gives exit code 2, nothing on standard output and exactly one line
        // "pelk: <path>: <reason>" on standard error.
        EXPECT_EQ(outcome.err, "pelk: " + Path(c.name) + ": " + c.reason + "\n") << c.name;
    }
}

// A name given on the command line can hold anything: in a message its
// control bytes are shown as '?', so that it cannot clear the screen.
TEST_F(CheckFolder, ControlBytesInAFileNameDoNotReachTheTerminal) {
    struct Case {
        std::string name;
        std::string shown;
    };
    // Each case checks that a raw control byte and its two-byte UTF-8 form both shrink to a single
    // '?'. Printable text around them, such as "[2J", is kept.
    const std::vector<Case> cases = {
        {"gone\x1b[2J\x1b[HSPOOF", "gone?[2J?[HSPOOF"},
        {"bell\a\x7f", "bell??"},
        {"c1\x9b" "2J", "c1?2J"},
        {"c1utf8\xc2\x9b" "2J", "c1utf8?2J"},
    };
    for (const Case& c : cases) {
        const Outcome outcome = RunCheck({c.name});
        EXPECT_EQ(outcome.err, "pelk: " + Path(c.shown) + ": No such file or directory\n");
        EXPECT_EQ(outcome.exitCode, 2);
    }
}

TEST_F(CheckFolder, NoFilesIsAnError) {
    const Outcome outcome = RunCheck({});
    EXPECT_EQ(outcome.exitCode, 2);
    // With no files the command fails with code 2, and its error text must include the usage "pelk
    // --check FILE".
    EXPECT_NE(outcome.err.find("pelk --check FILE"), std::string::npos);
}

// --list or -l before the files: each walked DOS disk's line is followed by
// its listing and summary; other images by nothing.
TEST_F(CheckFolder, ListFollowsEachDosDiskLine) {
    // 4 used plus 1756 free gives 1760 blocks, the whole DD disk of 901120 / 512 bytes; an empty
    // formatted disk has no files or folders.
    const std::string summary = "  0 files, 0 folders, 4 blocks used, 1756 blocks free, 0 lost blocks\n";
    for (const char* option : {"--list", "-l"}) {
        std::ostringstream out;
        std::ostringstream err;
        const std::vector<std::string> arguments = {option, Path("good.adf"), Path("kick.rom"), Path("game.adf"),
                                                    Path("damaged.adf"), Path("good.adf")};
        // Exit code 1 comes from damaged.adf. The expected text shows no summary after kick.rom,
        // game.adf or damaged.adf, and good.adf given twice gets its summary twice.
        EXPECT_EQ(pelk::RunCheckCommand(arguments, out, err), 1) << option;
        const std::string goodLine = Path("good.adf") + ": 901120 bytes, CRC-32 " + Crc(good) +
                                 ", ADF DD FFS, \"Workbench\", OK\n";
        EXPECT_EQ(out.str(), goodLine + summary + Path("kick.rom") + ": 524288 bytes, CRC-32 " + Crc(rom) +
                                 ", ROM 512K 40.68, OK\n" + Path("game.adf") + ": 901120 bytes, CRC-32 " + Crc(nonDos) +
                                 ", ADF DD, NON-DOS\n" + Path("damaged.adf") + ": 901120 bytes, CRC-32 " + Crc(damaged) +
                                 ", ADF DD FFS, \"Workbench\", DAMAGED - root block 880 checksum wrong\n" + goodLine + summary)
            << option;
        EXPECT_EQ(err.str(), "") << option;
    }
    // Without files it is the same error as --check alone.
    std::ostringstream out;
    std::ostringstream err;
    // The option with no files behind it is the same usage error as an empty file list, and it
    // writes nothing to standard output.
    EXPECT_EQ(pelk::RunCheckCommand(std::vector<std::string>{"--list"}, out, err), 2);
    EXPECT_NE(err.str().find("pelk --check FILE"), std::string::npos);
    EXPECT_EQ(out.str(), "");
}

// The built program: no terminal, no PELK.CFG, the lines on standard output.
TEST_F(CheckFolder, ProgramChecksWithoutTouchingTheTerminalOrTheConfiguration) {
    // A fresh empty working folder: if the built program created any file there, such as a
    // configuration file, the is_empty check below would fail.
    const testsupport::ScratchDir work;
    testsupport::RunOptions options;
    options.workDir = work.path();
    // good.adf and damaged.adf still get their lines even though missing.adf is unreadable, and
    // the exit code is 2.
    const testsupport::RunResult result = testsupport::Run(
        {testsupport::BinPath("pelk"), "--check", Path("good.adf"), Path("damaged.adf"), Path("missing.adf")}, options);
    EXPECT_EQ(result.exitCode, 2);
    EXPECT_EQ(result.out, Path("good.adf") + ": 901120 bytes, CRC-32 " + Crc(good) +
                              ", ADF DD FFS, \"Workbench\", OK\n" + Path("damaged.adf") + ": 901120 bytes, CRC-32 " +
                              Crc(damaged) + ", ADF DD FFS, \"Workbench\", DAMAGED - root block 880 checksum wrong\n");
    EXPECT_EQ(result.err, "pelk: " + Path("missing.adf") + ": No such file or directory\n");
    EXPECT_TRUE(std::filesystem::is_empty(work.path())) << "pelk --check left files behind";

    const testsupport::RunResult listed =
        testsupport::Run({testsupport::BinPath("pelk"), "--check", "-l", Path("good.adf")}, options);
    EXPECT_EQ(listed.exitCode, 0);
    // Through the built program, -l after --check also appends the disk summary to the OK line,
    // and the exit code stays 0.
    EXPECT_EQ(listed.out, Path("good.adf") + ": 901120 bytes, CRC-32 " + Crc(good) +
                              ", ADF DD FFS, \"Workbench\", OK\n  0 files, 0 folders, 4 blocks used, 1756 blocks free, 0 lost blocks\n");

    const testsupport::RunResult good2 = testsupport::Run({testsupport::BinPath("pelk"), "--check", Path("kick.rom")}, options);
    EXPECT_EQ(good2.exitCode, 0);
    // A ROM check through the built program must leave standard output free of escape bytes, so no
    // terminal control sequence is written.
    EXPECT_EQ(good2.out.find('\x1b'), std::string::npos) << "no terminal control";
}

}  // namespace

// koacmd under Windows takes its command from the command line as it came:
// quotes keep a path with blanks one literal word, as zol writes it.
#include <gtest/gtest.h>

#include <windows.h>

#include <filesystem>
#include <string>

#include "tests/support/test_support.h"
#include "tests/tools/windows/run_windows.h"

namespace fs = std::filesystem;
using testsupport::ReadFile;
using testsupport::ScratchDir;
using testsupport::WriteFile;

namespace {

using testsupport::Utf8;

std::string Koacmd() { return Utf8(fs::path(testsupport::BinPath("koacmd")).make_preferred()); }

// The line of a listing that starts with `first13`, or "".
std::string LineFor(const std::string& listing, const std::string& first13) {
    std::size_t start = 0;
    while (start < listing.size()) {
        const std::size_t end = listing.find("\r\n", start);
        const std::string line = listing.substr(start, end - start);
        if (line.compare(0, 13, first13) == 0) return line;
        if (end == std::string::npos) break;
        start = end + 2;
    }
    return "";
}

class KoacmdWindows : public ::testing::Test {
protected:
    void SetUp() override {
        // Two blanks in a row, and characters that cmd.exe would act on.
        vol = dir / "Vol  Two & ^more";
        fs::create_directories(vol / "SOUNDS");
        WriteFile(vol / "LETTER01.TXT", std::string(1234, 'x'));
        fs::create_directories(dir / "out folder");
    }
    ScratchDir dir;
    fs::path vol;
};

TEST_F(KoacmdWindows, QuotedPathsWithBlanksStayWhole) {
    const fs::path out = dir / "out folder" / "dir list.tmp";
    const std::string line = "\"" + Koacmd() + "\" /C dir >\"" + Utf8(out) + "\" \"" + Utf8(vol) + "\" /-p /-b /-w /-s";
    const wintest::Ran ran = wintest::RunCommandLine(Koacmd(), line);
    EXPECT_EQ(ran.exitCode, 0) << ran.err;
    EXPECT_EQ(ran.out, "");
    ASSERT_TRUE(fs::exists(out)) << ran.err;
    const std::string listing = ReadFile(out);
    const std::string letter = LineFor(listing, "LETTER01 TXT ");
    EXPECT_NE(letter.find("1,234"), std::string::npos) << listing;
    EXPECT_EQ(LineFor(listing, "SOUNDS       ").substr(13, 5), "<DIR>") << listing;
    EXPECT_EQ(std::distance(fs::directory_iterator(dir / "out folder"), fs::directory_iterator()), 1);
}

TEST_F(KoacmdWindows, CommandTailForms) {
    struct Case {
        std::string tail;  // after the quoted program name
        int exitCode;
        bool listed;       // the listing reached standard output
    };
    const std::string quoted = "\"" + Utf8(vol) + "\"";
    const Case cases[] = {
        {"/C dir " + quoted, 0, true},
        {"/c\tDIR " + quoted + " /-P", 0, true},
        {"  /C   dir   " + quoted, 0, true},
        {"/C dir " + Utf8(vol), 1, false},  // unquoted, the blanks split the path
        {"/C", 2, false},
        {"/Cdir", 2, false},
        {"", 2, false},
        {"/C type " + quoted, 2, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.tail);
        const wintest::Ran ran = wintest::RunCommandLine(Koacmd(), "\"" + Koacmd() + "\" " + c.tail);
        EXPECT_EQ(ran.exitCode, c.exitCode) << ran.out << ran.err;
        EXPECT_EQ(LineFor(ran.out, "LETTER01 TXT ").empty(), !c.listed) << ran.out;
    }
}

// The folder's DOS path in DIR's header: on the drive that holds it, each
// part by its DOS name, a letter beyond ASCII as one '_'. The folder lies
// beside this test's binary (under Wine not on the first drive, C:), and is
// named both by its full path and as the current folder.
TEST(KoacmdWindowsHeader, NamesTheFolderOnItsOwnDrive) {
    wchar_t binary[MAX_PATH];
    ASSERT_GT(::GetModuleFileNameW(nullptr, binary, MAX_PATH), 0u);
    const fs::path sounds = fs::path(binary).parent_path() / (L"Kl\u00e4nge-" + std::to_wstring(::GetCurrentProcessId()));
    fs::create_directories(sounds);
    WriteFile(sounds / "Brief.txt", "0123456789");
    const std::string drive = Utf8(sounds.root_name());
    for (const std::string& tail : {"/C dir \"" + Utf8(sounds) + "\"", std::string("/C dir")}) {
        SCOPED_TRACE(tail);
        const wintest::Ran ran = wintest::RunCommandLine(Koacmd(), "\"" + Koacmd() + "\" " + tail, {}, Utf8(sounds));
        EXPECT_EQ(ran.exitCode, 0) << ran.err;
        const std::size_t at = ran.out.find(" Directory of ");
        ASSERT_NE(at, std::string::npos) << ran.out;
        const std::string header = ran.out.substr(at, ran.out.find("\r\n", at) - at);
        EXPECT_EQ(header.substr(0, 16), " Directory of " + drive) << header;
        EXPECT_NE(header.find("\\KL_NGE~1"), std::string::npos) << header;
        EXPECT_FALSE(LineFor(ran.out, "BRIEF    TXT ").empty()) << ran.out;
    }
    fs::remove_all(sounds);
}

}  // namespace

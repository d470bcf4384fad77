// The programs' bash completion, as the package installs it: each file is
// sourced in a bash without start-up files, the completion function it
// registers for its program is called with COMP_WORDS and COMP_CWORD set
// as bash sets them, and the words it offers are compared. bash's own
// compgen lists the folders and files in a small scratch folder.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/test_support.h"

namespace {

namespace fs = std::filesystem;
using testsupport::RunOptions;
using testsupport::RunResult;
using testsupport::ScratchDir;

using Words = std::vector<std::string>;

// Sources the program's completion file, finds the function registered
// for the program (complete -p), calls it for the words typed (the last
// one is the word being completed) and prints what it offers, sorted.
const char* const kAskScript = R"(
source "$1" || exit 3
program=$2
shift 2
registered=$(complete -p "$program") || exit 4
function=${registered##*-F }
function=${function%% *}
COMP_WORDS=("$@")
COMP_CWORD=$(($# - 1))
COMP_LINE="$*"
COMP_POINT=${#COMP_LINE}
"$function" "$program" "${COMP_WORDS[COMP_CWORD]}" "${COMP_WORDS[COMP_CWORD - 1]}" || exit 5
printf '%s\n' "${COMPREPLY[@]}" | LC_ALL=C sort
)";

fs::path CompletionFile(const std::string& program) {
    return fs::path(KOA_SOURCE_DIR) / "packaging" / "bash-completion" / program;
}

// What bash's completion for `words` (program first) offers in `folder`.
Words Offered(const fs::path& folder, const Words& words) {
    Words arguments = {"/bin/bash", "--norc", "--noprofile", "-c", kAskScript, "bash",
                       CompletionFile(words[0]).string(), words[0]};
    arguments.insert(arguments.end(), words.begin(), words.end());
    RunOptions options;
    options.workDir = folder;
    const RunResult r = testsupport::Run(arguments, options);
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.err, "");
    Words offered;
    std::size_t at = 0;
    for (std::size_t end; (end = r.out.find('\n', at)) != std::string::npos; at = end + 1) {
        if (end > at) offered.push_back(r.out.substr(at, end - at));
    }
    return offered;
}

std::string Shown(const Words& words) {
    std::string s;
    for (const auto& w : words) s += "[" + w + "]";
    return s;
}

struct Case {
    Words typed;     // the program, the words before, the word being completed
    Words expected;  // sorted as LC_ALL=C sorts
};

// A folder with sub-folders (one with a blank in its name) and files.
class BashCompletion : public testing::Test {
protected:
    void SetUp() override {
        fs::create_directory(dir / "vol");
        fs::create_directory(dir / "volume");
        fs::create_directory(dir / "Vol 2");
        fs::create_directory(dir / "vol" / "inner");
        testsupport::WriteFile(dir / "vol.adf", "");
        testsupport::WriteFile(dir / "DISK.ADF", "");
        testsupport::WriteFile(dir / "-odd", "");
    }

    template <std::size_t N>
    void Check(const Case (&cases)[N]) {
        for (const Case& c : cases) {
            SCOPED_TRACE("typed " + Shown(c.typed));
            EXPECT_EQ(Offered(dir.path(), c.typed), c.expected);
        }
    }

    ScratchDir dir;
};

TEST_F(BashCompletion, ZolOffersFoldersAndThePauseSwitch) {
    const Case cases[] = {
        {{"zol", ""}, {"/P", "Vol 2", "vol", "volume"}},
        {{"zol", "v"}, {"vol", "volume"}},
        {{"zol", "V"}, {"Vol 2"}},
        {{"zol", "vol/"}, {"vol/inner"}},
        {{"zol", "vol/i"}, {"vol/inner"}},
        {{"zol", "DISK"}, {}},
        {{"zol", "/p"}, {"/P", "/proc"}},
        {{"zol", "--"}, {"--help", "--version"}},
        {{"zol", "-"}, {"--help", "--version", "-h"}},
        {{"zol", "vol", ""}, {"/P"}},
        {{"zol", "vol", "/"}, {"/P"}},
        {{"zol", "vol", "v"}, {}},
        {{"zol", "vol", "/P", ""}, {}},
        {{"zol", "/p", ""}, {}},
    };
    Check(cases);
    // From the root: its folders, and /P, which is no folder of it.
    const Words fromRoot = Offered(dir.path(), {"zol", "/"});
    for (const char* expected : {"/P", "/usr", "/tmp"}) {
        EXPECT_NE(std::find(fromRoot.begin(), fromRoot.end(), expected), fromRoot.end()) << expected << " in " << Shown(fromRoot);
    }
    EXPECT_EQ(std::find(fromRoot.begin(), fromRoot.end(), "/etc/passwd"), fromRoot.end());
}

TEST_F(BashCompletion, GrenloOffersItsKeywords) {
    Check({
        Case{{"grenlo", ""}, {"df", "hf"}},
        Case{{"grenlo", "h"}, {"hf"}},
        Case{{"grenlo", "H"}, {"hf"}},
        Case{{"grenlo", "D"}, {"df"}},
        Case{{"grenlo", "x"}, {}},
        Case{{"grenlo", "-"}, {"--help", "--version", "-h"}},
        Case{{"grenlo", "--v"}, {"--version"}},
        Case{{"grenlo", "hf", ""}, {}},
        Case{{"grenlo", "hf", "1"}, {}},
        Case{{"grenlo", "df", ""}, {}},
    });
}

TEST_F(BashCompletion, PelkOffersItsOptionsThenFiles) {
    Check({
        Case{{"pelk", ""}, {"--check", "--help", "--version", "-h"}},
        Case{{"pelk", "--c"}, {"--check"}},
        Case{{"pelk", "x"}, {}},
        Case{{"pelk", "--check", ""}, {"--list", "-l", "-odd", "DISK.ADF", "Vol 2", "vol", "vol.adf", "volume"}},
        Case{{"pelk", "--check", "-"}, {"--list", "-l"}},
        Case{{"pelk", "--check", "v"}, {"vol", "vol.adf", "volume"}},
        Case{{"pelk", "--check", "D"}, {"DISK.ADF"}},
        Case{{"pelk", "--check", "vol/"}, {"vol/inner"}},
        Case{{"pelk", "--check", "--list", ""}, {"-odd", "DISK.ADF", "Vol 2", "vol", "vol.adf", "volume"}},
        Case{{"pelk", "--check", "--list", "-"}, {"-odd"}},
        Case{{"pelk", "--check", "vol.adf", "-"}, {"--list", "-l"}},
        Case{{"pelk", "--check", "-l", "DISK.ADF", "-"}, {"-odd"}},
        Case{{"pelk", "--check", "vol.adf", "D"}, {"DISK.ADF"}},
        Case{{"pelk", "--help", ""}, {}},
        Case{{"pelk", "vol.adf", ""}, {}},
    });
}

TEST_F(BashCompletion, KoacmdOffersItsSwitchAndItsCommand) {
    Check({
        Case{{"koacmd", ""}, {"/C"}},
        Case{{"koacmd", "/c"}, {"/C"}},
        Case{{"koacmd", "-"}, {"--help", "--version", "-h"}},
        Case{{"koacmd", "/C", ""}, {"dir"}},
        Case{{"koacmd", "/c", "D"}, {"dir"}},
        Case{{"koacmd", "/C", "x"}, {}},
        Case{{"koacmd", "/C", "dir", ""}, {}},
        Case{{"koacmd", "--help", ""}, {}},
    });
}

TEST_F(BashCompletion, AmigasendOffersItsOptionsAndTheirValues) {
    const Words everyOption = {"--bps",  "--close-after", "--count", "--device",     "--early", "--extra",
                               "--file", "--help",        "--hold",  "--link", "--stop-after", "--version",
                               "--wait", "-h"};
    Words laterOptions;
    for (const auto& o : everyOption) {
        if (o != "--help" && o != "--version" && o != "-h") laterOptions.push_back(o);
    }
    Check({
        Case{{"amigasend", ""}, everyOption},
        Case{{"amigasend", "--c"}, {"--close-after", "--count"}},
        Case{{"amigasend", "--bps", "115200", ""}, laterOptions},
        Case{{"amigasend", "--wait", ""}, {"enter", "install", "none", "raw"}},
        Case{{"amigasend", "--wait", "r"}, {"raw"}},
        Case{{"amigasend", "--bps", "1"}, {"115200", "1200", "19200"}},
        Case{{"amigasend", "--file", "v"}, {"vol", "vol.adf", "volume"}},
        Case{{"amigasend", "--device", "D"}, {"DISK.ADF"}},
        Case{{"amigasend", "--link", "Vol"}, {"Vol 2"}},
        Case{{"amigasend", "--count", ""}, {}},
        Case{{"amigasend", "--hold", "1"}, {}},
        Case{{"amigasend", "--stop-after", ""}, {}},
    });
}

// bash-completion loads a program's completion from the file of the
// program's name, so each file registers exactly its own program.
TEST(BashCompletionFiles, EachFileRegistersItsOwnProgram) {
    for (const std::string program : {"zol", "grenlo", "pelk", "koacmd", "amigasend"}) {
        SCOPED_TRACE(program);
        const RunResult r = testsupport::Run(
            {"/bin/bash", "--norc", "--noprofile", "-c", "complete -r; source \"$1\" && complete -p", "bash",
             CompletionFile(program).string()});
        EXPECT_EQ(r.exitCode, 0) << r.err;
        EXPECT_EQ(r.err, "");
        EXPECT_EQ(r.out, "complete -F _koa_" + program + " " + program + "\n");
    }
}

}  // namespace

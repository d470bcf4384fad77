// DOS 8.3 names for host file names: which names stand as they are, and the
// ~N names of the others.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "platform/short_names.h"

namespace {

using platform::AssignShortNames;
using platform::IsValidShortName;

// Runs AssignShortNames over one folder's host names and joins each result. The output lines up
// with the input: entry i is the DOS name of host name i.
std::vector<std::string> Joined(const std::vector<std::string>& hostNames) {
    std::vector<std::string> result;
    for (const auto& name : AssignShortNames(hostNames)) result.push_back(name.Joined());
    return result;
}

TEST(KoacmdShortNames, WhichHostNamesAreValid83Names) {
    struct Case { const char* name; bool valid; };
    const Case cases[] = {
        {"A", true},            {"LETTER01.TXT", true},  {"letter01.txt", true},  {"#KOA.VFS", true},
        {"README", true},       {"ABCDEFGH.IJK", true},  {"A~1.B", true},          {"!#$%&'()", true},
        {"-@^_`{}~.X", true},   {"ABCDEFGHI", false},    {"A.BCDE", false},        {"A.", false},
        {".A", false},          {"A.B.C", false},        {"A B", false},           {"", false},
        {"A+B", false},         {"A,B", false},          {"A;B", false},           {"A=B", false},
        {"A[B]", false},        {"A\tB", false},         {"A\x01" "B", false},     {"A\x7f", false},
        {"caf\xc3\xa9", false}, {"A*", false},           {"A?", false},            {"A\\B", false},
        {"A:B", false},         {"A\"B", false},         {"A<B", false},           {"A|B", false},
    };
    // A valid name has a base of 1 to 8 characters and an optional extension of 1 to 3 after a
    // single dot. Letters of either case and the punctuation listed as valid are allowed. Blanks,
    // + , ; = [ ], control bytes including tab and 0x7F, bytes above 127, wildcards and path
    // characters are refused, as are an empty name, an empty base and an empty extension.
    for (const auto& c : cases) EXPECT_EQ(IsValidShortName(c.name), c.valid) << "\"" << c.name << "\"";
}

TEST(KoacmdShortNames, NamesOfOneFolder) {
    struct Case {
        const char* what;
        std::vector<std::string> hostNames;
        std::vector<std::string> expected;
    };
    const Case cases[] = {
        {"8.3 names upper-cased", {"#KOA.VFS", "Sounds", "letter01.txt"}, {"#KOA.VFS", "SOUNDS", "LETTER01.TXT"}},
        {"a long name", {"Long File Name.txt"}, {"LONGFI~1.TXT"}},
        {"long names numbered in order", {"Long File Name 2.txt", "Long File Name.txt"}, {"LONGFI~1.TXT", "LONGFI~2.TXT"}},
        {"extension cut to 3", {"index.html"}, {"INDEX~1.HTM"}},
        {"several dots: the last one starts the extension", {"archive.tar.gz"}, {"ARCHIV~1.GZ"}},
        {"leading dot is not an extension", {".profile"}, {"PROFIL~1"}},
        {"dot file with extension", {".config.ini"}, {"CONFIG~1.INI"}},
        {"trailing dot", {"name."}, {"NAME~1"}},
        {"dots only", {"..."}, {"_~1"}},
        {"blanks dropped", {"a b.t x"}, {"AB~1.TX"}},
        {"characters DOS refuses become _", {"a+b[1].txt"}, {"A_B_1_~1.TXT"}},
        {"control characters become _", {"bad\x01name", "tab\there"}, {"BAD_NA~1", "TAB_HE~1"}},
        {"a UTF-8 character is one _", {"Caf\xc3\xa9.txt", "\xe2\x82\xac.txt"}, {"CAF_~1.TXT", "_~1.TXT"}},
        {"a stray byte is one _", {"x\xff" "y"}, {"X_Y~1"}},
        {"case twins: the first in byte order keeps the name", {"README.TXT", "ReadMe.txt", "readme.txt"},
         {"README.TXT", "README~1.TXT", "README~2.TXT"}},
        {"a real ~1 name is not given twice", {"Long File Name.txt", "LONGFI~1.TXT"}, {"LONGFI~2.TXT", "LONGFI~1.TXT"}},
        {"different extensions number apart", {"documents.doc", "documents.txt"}, {"DOCUME~1.DOC", "DOCUME~1.TXT"}},
        {"short base", {"ab cd"}, {"ABCD~1"}},
    };
    // Valid 8.3 names are only upper-cased. Other names lose their blanks and have refused
    // characters replaced by _, with one _ for a whole UTF-8 sequence or a stray byte. The last
    // dot that is not leading starts the extension, which is cut to three. The base is cut to six
    // and given ~N. For example, "Long File Name.txt" becomes "LongFileName", then "LONGFI" + "~1"
    // + ".TXT". Numbers are counted per base and extension pair and skip names that real entries
    // already hold.
    for (const auto& c : cases) EXPECT_EQ(Joined(c.hostNames), c.expected) << c.what;
}

TEST(KoacmdShortNames, PastNineTheBaseShrinks) {
    std::vector<std::string> hostNames;
    for (int i = 0; i < 120; ++i) hostNames.push_back("Holiday picture " + std::to_string(1000 + i) + ".jpeg");
    const std::vector<std::string> names = Joined(hostNames);
    EXPECT_EQ(names[0], "HOLIDA~1.JPE");
    EXPECT_EQ(names[8], "HOLIDA~9.JPE");
    // The name always stays 8 characters: six base bytes plus "~1" to "~9", five plus "~10" to
    // "~99", and four plus "~100". The extension "jpeg" is cut to "JPE".
    EXPECT_EQ(names[9], "HOLID~10.JPE");
    EXPECT_EQ(names[98], "HOLID~99.JPE");
    EXPECT_EQ(names[99], "HOLI~100.JPE");
}

// Whatever the host names, every DOS name is a valid 8.3 name in upper case
// and no two entries of a folder share one.
TEST(KoacmdShortNames, AlwaysValidAndUnique) {
    std::vector<std::string> hostNames;
    const std::string pieces[] = {"a", "A", ".", " ", "~1", "\x01", "\x1b[2J", "\xc3\xa9", "\xff", "+", "longername", "x.y", ";", "\r\n"};
    for (const auto& a : pieces)
        for (const auto& b : pieces)
            for (const auto& c : pieces) {
                // Every three-piece concatenation is used, except "." and "..", which name folders
                // themselves. Sorting and removing duplicates leaves one entry per distinct host
                // name.
                const std::string name = a + b + c;
                if (name != "." && name != "..") hostNames.push_back(name);
            }
    std::sort(hostNames.begin(), hostNames.end());
    hostNames.erase(std::unique(hostNames.begin(), hostNames.end()), hostNames.end());

    const auto names = AssignShortNames(hostNames);
    ASSERT_EQ(names.size(), hostNames.size());
    std::set<std::string> seen;
    for (size_t i = 0; i < names.size(); ++i) {
        const std::string joined = names[i].Joined();
        // Each DOS name must pass IsValidShortName, contain no lower-case letter and appear only
        // once in the folder, which the set checks as it inserts.
        EXPECT_TRUE(IsValidShortName(joined)) << joined << " for host name of " << hostNames[i].size() << " bytes";
        for (const char ch : joined) EXPECT_FALSE(ch >= 'a' && ch <= 'z') << joined;
        EXPECT_TRUE(seen.insert(joined).second) << "given twice: " << joined;
    }
}

TEST(KoacmdShortNames, ManyLongNamesWithOneStartTakeLinearTime) {
    std::vector<std::string> hostNames;
    for (int i = 0; i < 20000; ++i) hostNames.push_back("A rather long file name " + std::to_string(100000 + i));
    const auto names = AssignShortNames(hostNames);  // quadratic numbering would take minutes here
    std::set<std::string> seen;
    for (const auto& n : names) seen.insert(n.Joined());
    EXPECT_EQ(seen.size(), hostNames.size());
    // A suffix of "~20000" takes six of the eight characters, so only two base bytes are left:
    // "AR". Every name must still be distinct.
    EXPECT_EQ(names.back().Joined(), "AR~20000");
}

}  // namespace

// Taking the command text apart.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tools/koacmd/command_line.h"

namespace {

using koacmd::CommandKind;
using koacmd::ParseCommand;

TEST(KoacmdCommandLine, DirCommands) {
    struct Case {
        const char* text;
        bool redirected;
        bool append;
        const char* target;
        std::vector<std::string> parameters;
        std::vector<std::string> switches;
    };
    // The four off switches that zol appends to every command.
    const std::vector<std::string> offSwitches = {"/-p", "/-b", "/-w", "/-s"};
    // Each case gives the command text, whether it is redirected or appends, the target, the
    // parameters and the switches.
    const Case cases[] = {
        // The forms zol builds, with and without a path.
        {"dir >/tmp/zol.Ab12 C:\\KOA\\TEMP /-p /-b /-w /-s", true, false, "/tmp/zol.Ab12", {"C:\\KOA\\TEMP"}, offSwitches},
        {"dir >/tmp/zol.Ab12  /-p /-b /-w /-s", true, false, "/tmp/zol.Ab12", {}, offSwitches},
        {"dir >C:\\TEMP\\ZOL.TMP /HOME/ANN/VOL /-p /-b /-w /-s", true, false, "C:\\TEMP\\ZOL.TMP", {"/HOME/ANN/VOL"}, offSwitches},
        {"DIR", false, false, "", {}, {}},
        {"  Dir  ", false, false, "", {}, {}},
        {"dir>out.txt", true, false, "out.txt", {}, {}},
        {"dir > out.txt x", true, false, "out.txt", {"x"}, {}},
        {"dir x>out.txt/-P", true, false, "out.txt/-P", {"x"}, {}},
        {"dir >>log.txt", true, true, "log.txt", {}, {}},
        {"dir >a >b", true, false, "b", {}, {}},
        {"dir >>a >b", true, false, "b", {}, {}},
        {"dir/-p/", false, false, "", {"/-p/"}, {}},
        {"dir/-P", false, false, "", {}, {"/-P"}},
        {"dir\t/w\tx", false, false, "", {"x"}, {"/w"}},
        {"dir /a:h /O", false, false, "", {}, {"/a:h", "/O"}},
        {"dir /tmp /t /-x", false, false, "", {"/tmp"}, {"/t", "/-x"}},
        {"dir \"/tmp/my folder\" >\"/tmp/out file\"", true, false, "/tmp/out file", {"/tmp/my folder"}, {}},
        {"dir a b", false, false, "", {"a", "b"}, {}},
        {"dir >", true, false, "", {}, {}},
        // A quoted word is one literal path: no redirection, pipe or switch inside.
        {"dir >\"/t/a>b\\Z.TMP\" \"C:\\VOL>NOTES.TXT\" /-p", true, false, "/t/a>b\\Z.TMP", {"C:\\VOL>NOTES.TXT"}, {"/-p"}},
        {"dir >T \"../games>>notes.txt\"", true, false, "T", {"../games>>notes.txt"}, {}},
        {"dir >T \"A<B\"", true, false, "T", {"A<B"}, {}},
        {"dir >T \"A|MORE\"", true, false, "T", {"A|MORE"}, {}},
        {"dir >T \"A\tB\"", true, false, "T", {"A\tB"}, {}},
        // Blanks at either end of a quoted word are part of the name.
        {"dir >T \"VOL \" /-p", true, false, "T", {"VOL "}, {"/-p"}},
        {"dir >T \" P/ \"", true, false, "T", {" P/ "}, {}},
        {"dir >\"T\tX\" V", true, false, "T\tX", {"V"}, {}},
        {"dir >T \"/P\" \"/-s\" \"/A:H\"", true, false, "T", {"/P", "/-s", "/A:H"}, {}},
        {"dir >T /\"P\"", true, false, "T", {"/P"}, {}},
        {"dir \"a b\"c>d", true, false, "d", {"a bc"}, {}},
        {"dir \"open>x", false, false, "", {"open>x"}, {}},
        {"dir \"\"", false, false, "", {""}, {}},
    };
    // Every case has to come out as a Dir command, so each field is checked against the case.
    for (const auto& c : cases) {
        const auto parsed = ParseCommand(c.text);
        SCOPED_TRACE(c.text);
        EXPECT_EQ(parsed.kind, CommandKind::Dir);
        EXPECT_EQ(parsed.redirected, c.redirected);
        EXPECT_EQ(parsed.append, c.append);
        EXPECT_EQ(parsed.redirectTarget, c.target);
        EXPECT_EQ(parsed.parameters, c.parameters);
        EXPECT_EQ(parsed.switches, c.switches);
    }
}

TEST(KoacmdCommandLine, WhatIsNotDir) {
    struct Case { const char* text; CommandKind kind; };
    // Only text made of blanks and tabs is Empty. A word that only starts with "dir", a
    // redirection placed before the command, or an unquoted pipe or "<" anywhere makes it Unknown,
    // even after a redirection target.
    const Case cases[] = {
        {"", CommandKind::Empty},          {"   \t ", CommandKind::Empty},
        {"copy a b", CommandKind::Unknown}, {"dirx", CommandKind::Unknown},
        {"di", CommandKind::Unknown},       {"dir.exe", CommandKind::Unknown},
        {">x dir", CommandKind::Unknown},   {"/c dir", CommandKind::Unknown},
        {"dir | more", CommandKind::Unknown}, {"dir <in.txt", CommandKind::Unknown},
        {"dir >x|y", CommandKind::Unknown}, {"\xc3\xa9", CommandKind::Unknown},
    };
    for (const auto& c : cases) EXPECT_EQ(ParseCommand(c.text).kind, c.kind) << "\"" << c.text << "\"";
}

}  // namespace

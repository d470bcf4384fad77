// Which program runs DIR for the merged listing.
#include <gtest/gtest.h>

#include <string>

#include "platform/child_process.h"
#include "platform/dos_folder.h"
#include "platform/dos_path.h"
#include "tests/support/test_support.h"
#include "viewer/dir_listing.h"

namespace {

// COMSPEC names the interpreter, unless it is unset, empty or names cmd.exe,
// whose DIR has another layout: then koacmd from zol's own folder.
TEST(InterpreterProgram, ComspecUnlessItNamesCmdExe) {
    const std::string koacmd = platform::JoinHostPath(platform::OwnBinaryFolder(), platform::ProgramFileName("koacmd"));
    struct Case {
        const char* comspec;  // nullptr: not set
        bool koacmd;
    };
    const Case cases[] = {
        {nullptr, true},
        {"", true},
        {"C:\\WINDOWS\\system32\\cmd.exe", true},
        {"cmd.EXE", true},
        {"Q:/tools/CMD.EXE", true},
        {"D:CMD.EXE", true},
        {"/usr/local/bin/cmd", false},
        {"C:\\4DOS\\4DOS.COM", false},
        {"C:\\tools\\cmd.exe.old", false},
        {"C:\\tools\\mycmd.exe", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.comspec != nullptr ? c.comspec : "(not set)");
        if (c.comspec != nullptr) {
            testsupport::SetEnvironment("COMSPEC", c.comspec);
        } else {
            testsupport::UnsetEnvironment("COMSPEC");
        }
        EXPECT_EQ(zol::InterpreterProgram(), c.koacmd ? koacmd : platform::ResolveDosPath(c.comspec).hostPath);
    }
    testsupport::UnsetEnvironment("COMSPEC");
}

}  // namespace

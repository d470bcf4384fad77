// The command interpreter runs in a job that ends with the program: when
// the program that started it is ended (killed, with no clean-up of its
// own), the interpreter ends too and writes nothing more.
//
// This test binary plays all three parts: the test starts it as a program
// that runs an interpreter, and that interpreter is the binary once more,
// which sleeps and then leaves a mark. The two helper entries below only
// run when the environment asks for them.
#include <gtest/gtest.h>

#include <windows.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>

#include "platform/child_process.h"
#include "platform/dos_folder.h"
#include "tests/support/test_support.h"

namespace fs = std::filesystem;
using testsupport::ScratchDir;
using testsupport::WriteFile;

namespace {

constexpr const char* kMarkVariable = "KOA_JOB_TEST_MARK";
constexpr const char* kRunVariable = "KOA_JOB_TEST_RUN";

std::string Variable(const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr ? value : "";
}

std::string OwnBinary() { return platform::JoinHostPath(platform::OwnBinaryFolder(), "platform_tests.exe"); }

// The interpreter's part: says it has started, sleeps, then leaves the mark.
TEST(WindowsJob, HelperSleepsThenMarks) {
    const std::string mark = Variable(kMarkVariable);
    if (mark.empty() || !Variable(kRunVariable).empty()) GTEST_SKIP() << "a helper of EndingTheProgramEndsTheInterpreter";
    WriteFile(mark + ".started", "");
    std::this_thread::sleep_for(std::chrono::seconds(2));
    WriteFile(mark, "");
}

// The program's part: runs the interpreter and waits for it.
TEST(WindowsJob, HelperRunsTheInterpreter) {
    if (Variable(kRunVariable).empty()) GTEST_SKIP() << "a helper of EndingTheProgramEndsTheInterpreter";
    ::_putenv_s(kRunVariable, "");
    const platform::ChildOutcome outcome =
        platform::RunCommandInterpreter(OwnBinary(), "--gtest_filter=WindowsJob.HelperSleepsThenMarks");
    EXPECT_TRUE(outcome.started);
    EXPECT_EQ(outcome.exitCode, 0);
}

// Starts this binary as the program that runs the interpreter.
PROCESS_INFORMATION StartProgram() {
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    const std::string own = OwnBinary();
    const std::wstring binary = fs::path(std::u8string(own.begin(), own.end())).wstring();
    std::wstring line = L"\"" + binary + L"\" --gtest_filter=WindowsJob.HelperRunsTheInterpreter";
    if (!::CreateProcessW(binary.c_str(), line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &process)) {
        ADD_FAILURE() << "cannot start " << OwnBinary();
    }
    return process;
}

bool AppearsWithin(const fs::path& file, std::chrono::seconds limit) {
    const auto end = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < end) {
        if (fs::exists(file)) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return fs::exists(file);
}

TEST(WindowsJob, EndingTheProgramEndsTheInterpreter) {
    if (!Variable(kMarkVariable).empty()) GTEST_SKIP() << "inside a helper";
    ScratchDir dir;
    for (const bool ended : {false, true}) {
        SCOPED_TRACE(ended ? "the program is ended" : "the program runs to its end");
        const fs::path mark = dir / (ended ? "ended" : "whole");
        ::_putenv_s(kMarkVariable, mark.string().c_str());
        ::_putenv_s(kRunVariable, "1");
        const PROCESS_INFORMATION program = StartProgram();
        ::_putenv_s(kMarkVariable, "");
        ::_putenv_s(kRunVariable, "");
        if (program.hProcess == nullptr) return;
        EXPECT_TRUE(AppearsWithin(mark.string() + ".started", std::chrono::seconds(20)));
        if (ended) ::TerminateProcess(program.hProcess, 9);
        ::WaitForSingleObject(program.hProcess, 20000);
        DWORD code = 0;
        ::GetExitCodeProcess(program.hProcess, &code);
        EXPECT_EQ(code, ended ? 9u : 0u);
        // The interpreter would leave its mark 2 s after it started.
        EXPECT_EQ(AppearsWithin(mark, std::chrono::seconds(4)), !ended);
        ::CloseHandle(program.hThread);
        ::CloseHandle(program.hProcess);
    }
}

}  // namespace

// Running the command interpreter on Windows: the child is started in a job
// object that ends everything in it when its last handle closes, so that
// ending the program (any way, even killed) ends the interpreter and what
// it started.
#include "platform/child_process.h"

#include <cerrno>
#include <csignal>

#include "platform/dos_folder.h"
#include "platform/exit_hooks.h"
#include "platform/signals.h"
#include "platform/windows/file_facts.h"
#include "platform/windows/native.h"

namespace platform {

namespace {

// How often the wait for the child looks at noted signals.
constexpr DWORD kSignalLookMs = 20;

HANDLE runningJob = nullptr;
HANDLE runningChild = nullptr;

// Ends the running child and everything in its job, and waits for the
// child itself.
void EndRunningChild() {
    if (runningChild == nullptr) return;
    if (runningJob != nullptr) {
        ::TerminateJobObject(runningJob, 1);
    } else {
        ::TerminateProcess(runningChild, 1);
    }
    ::WaitForSingleObject(runningChild, 5000);
}

// A job that ends its processes when its last handle closes; null when
// the host refuses one.
HANDLE MakeJob() {
    const HANDLE job = ::CreateJobObjectW(nullptr, nullptr);
    if (job == nullptr) return nullptr;
    JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits{};
    limits.BasicLimitInformation.LimitFlags = JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE;
    if (!::SetInformationJobObject(job, JobObjectExtendedLimitInformation, &limits, sizeof limits)) {
        ::CloseHandle(job);
        return nullptr;
    }
    return job;
}

// The signal that stands for an exit code that only a break or a fault
// gives (an NTSTATUS error: 0xC0000000 to 0xC0FFFFFF), or 0.
int SignalOfExitCode(DWORD code) {
    if (code == STATUS_CONTROL_C_EXIT) return SIGINT;
    if (code < 0xC0000000u || code > 0xC0FFFFFFu) return 0;
    return code == STATUS_ACCESS_VIOLATION ? SIGSEGV : SIGABRT;
}

std::wstring CommandLineOf(const std::string& program, const std::string& commandText) {
    // A Windows path holds no '"', so quotes keep it one word.
    return L"\"" + windows::Wide(program) + L"\" /C " + windows::Wide(commandText);
}

}  // namespace

ChildOutcome RunCommandInterpreter(const std::string& program, const std::string& commandText) {
    ChildOutcome outcome;
    std::wstring commandLine = CommandLineOf(program, commandText);
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = ::GetStdHandle(STD_INPUT_HANDLE);
    startup.hStdOutput = ::GetStdHandle(STD_OUTPUT_HANDLE);
    startup.hStdError = ::GetStdHandle(STD_ERROR_HANDLE);
    RegisterExitHook(EndRunningChild);
    PROCESS_INFORMATION process{};
    // Suspended until it is in the job, so that nothing it starts escapes.
    if (!::CreateProcessW(windows::HostPathW(program).c_str(), commandLine.data(), nullptr, nullptr, TRUE,
                          CREATE_SUSPENDED, nullptr, nullptr, &startup, &process)) {
        outcome.startError = windows::ErrnoOf(::GetLastError());
        return outcome;
    }
    runningJob = MakeJob();
    // A host that allows no job inside the one this program runs in: the
    // child runs without, and the clean-up ends the child alone.
    if (runningJob != nullptr && !::AssignProcessToJobObject(runningJob, process.hProcess)) {
        ::CloseHandle(runningJob);
        runningJob = nullptr;
    }
    runningChild = process.hProcess;
    ::ResumeThread(process.hThread);
    ::CloseHandle(process.hThread);
    outcome.started = true;
    while (::WaitForSingleObject(process.hProcess, kSignalLookMs) == WAIT_TIMEOUT) ActOnSignals();
    DWORD code = 0;
    const bool told = ::GetExitCodeProcess(process.hProcess, &code) != 0;
    runningChild = nullptr;
    ::CloseHandle(process.hProcess);
    // Whatever the child left running in its job ends here.
    if (runningJob != nullptr) ::CloseHandle(runningJob);
    runningJob = nullptr;
    if (!told) return outcome;
    outcome.endSignal = SignalOfExitCode(code);
    outcome.exitCode = outcome.endSignal != 0 ? 128 + outcome.endSignal : static_cast<int>(code);
    return outcome;
}

std::string ProgramFileName(std::string_view name) { return std::string(name) + ".exe"; }

std::string OwnBinaryFolder() {
    std::wstring path(MAX_PATH, L'\0');
    for (;;) {
        const DWORD length = ::GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
        if (length == 0) return {};
        if (length < path.size()) {
            path.resize(length);
            break;
        }
        path.resize(path.size() * 2);
    }
    const std::string binary = windows::Narrow(path);
    return HostFolderOf(binary);
}

ProcessId OwnProcessId() { return ::GetCurrentProcessId(); }

bool ProcessExists(ProcessId pid) {
    if (pid <= 0 || pid > 0xFFFFFFFFll) return false;
    const HANDLE process = ::OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, static_cast<DWORD>(pid));
    if (process == nullptr) return ::GetLastError() == ERROR_ACCESS_DENIED;  // another user's
    DWORD code = 0;
    const bool running = ::GetExitCodeProcess(process, &code) != 0 && code == STILL_ACTIVE;
    ::CloseHandle(process);
    return running;
}

}  // namespace platform

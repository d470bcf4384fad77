// Running programs and the environment on Windows, for the tests.
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <map>
#include <thread>

#include "tests/support/test_support.h"

namespace testsupport {

namespace fs = std::filesystem;

namespace {

// Two passes: the first call only measures, the second fills a string of that length; empty input
// skips both calls.
std::wstring Wide(const std::string& utf8) {
    if (utf8.empty()) return {};
    const int length = ::MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
    std::wstring wide(static_cast<std::size_t>(length), L'\0');
    ::MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), wide.data(), length);
    return wide;
}

// One argument as the C runtime's splitting reads it back: quoted when it
// holds a blank, a tab or a quote or is empty; backslashes doubled only
// before a quote.
std::wstring QuotedArgument(const std::wstring& argument) {
    if (!argument.empty() && argument.find_first_of(L" \t\"") == std::wstring::npos) return argument;
    std::wstring quoted = L"\"";
    std::size_t backslashes = 0;
    for (const wchar_t c : argument) {
        if (c == L'\\') {
            ++backslashes;
            continue;
        }
        // A run of backslashes is held until the next character: before a quote it is doubled plus
        // one to escape the quote (one backslash then a quote gives three and the quote),
        // elsewhere it is copied unchanged.
        quoted.append(c == L'"' ? backslashes * 2 + 1 : backslashes, L'\\');
        backslashes = 0;
        quoted += c;
    }
    // Trailing backslashes are doubled because the closing quote follows: `a b\` becomes `"a
    // b\\"`.
    quoted.append(backslashes * 2, L'\\');
    return quoted + L"\"";
}

// This process's environment with the options' changes, as CreateProcessW
// takes it: NAME=value strings sorted by name without regard to case.
std::wstring EnvironmentBlock(const RunOptions& options) {
    // Keyed by the upper-cased name, so setting Path replaces PATH, and the map's order gives the
    // sorted block.
    std::map<std::wstring, std::wstring> variables;  // upper-cased name -> NAME=value
    const auto upper = [](std::wstring name) {
        std::transform(name.begin(), name.end(), name.begin(), [](wchar_t c) { return static_cast<wchar_t>(::towupper(c)); });
        return name;
    };
    if (wchar_t* strings = ::GetEnvironmentStringsW()) {
        for (const wchar_t* entry = strings; *entry != L'\0'; entry += std::wcslen(entry) + 1) {
            const std::wstring text(entry);
            // A name may begin with '='; searching from 1 keeps that sign in the name instead of
            // reading it as an empty name.
            const std::size_t equals = text.find(L'=', 1);
            if (equals == std::wstring::npos) continue;
            variables[upper(text.substr(0, equals))] = text;
        }
        ::FreeEnvironmentStringsW(strings);
    }
    for (const std::string& name : options.unsetEnv) variables.erase(upper(Wide(name)));
    for (const auto& [name, value] : options.setEnv) variables[upper(Wide(name))] = Wide(name) + L"=" + Wide(value);
    std::wstring block;
    for (const auto& [key, text] : variables) block += text + L'\0';
    // Each entry ends in its own NUL and one more NUL ends the block.
    return block + L'\0';
}

// ReadFile fails or gives zero bytes once every write end of the pipe is closed, which ends the
// loop; the parent's copy of each write end is closed right after the child starts so only the
// child's copy counts.
std::string ReadToEnd(HANDLE pipe) {
    std::string text;
    char buffer[65536];
    DWORD got = 0;
    while (::ReadFile(pipe, buffer, sizeof buffer, &got, nullptr) && got > 0) text.append(buffer, got);
    return text;
}

}  // namespace

// Starts argv[0] with its three standard handles on pipes, feeds options.input and drains output
// and error on their own threads, then waits for the exit code; an empty argv gives exitCode -1
// and a failed start 127.
RunResult Run(const std::vector<std::string>& argv, const RunOptions& options) {
    RunResult result;
    if (argv.empty()) return result;
    // File-size limits have no counterpart here: the test is marked failed and nothing runs.
    if (options.fileSizeLimit >= 0 || options.ignoreSigxfsz) {
        ADD_FAILURE() << "file-size limits are a POSIX matter: such a test belongs in posix/";
        return result;
    }
    // The pipes are made inheritable, then the parent's ends are made non-inheritable, so the
    // child holds only its own ends; were it to inherit the write end of its input, it would never
    // see end of input.
    SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
    HANDLE inRead = nullptr, inWrite = nullptr, outRead = nullptr, outWrite = nullptr, errRead = nullptr, errWrite = nullptr;
    ::CreatePipe(&inRead, &inWrite, &inherit, 0);
    ::CreatePipe(&outRead, &outWrite, &inherit, 0);
    ::CreatePipe(&errRead, &errWrite, &inherit, 0);
    ::SetHandleInformation(inWrite, HANDLE_FLAG_INHERIT, 0);
    ::SetHandleInformation(outRead, HANDLE_FLAG_INHERIT, 0);
    ::SetHandleInformation(errRead, HANDLE_FLAG_INHERIT, 0);

    // Each argument quoted so the child's C runtime splits the line back into the same argv.
    std::wstring commandLine;
    for (const std::string& argument : argv) {
        if (!commandLine.empty()) commandLine += L' ';
        commandLine += QuotedArgument(Wide(argument));
    }
    std::wstring environment = EnvironmentBlock(options);
    const std::wstring workDir = options.workDir.empty() ? std::wstring() : options.workDir.wstring();
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = inRead;
    startup.hStdOutput = outWrite;
    startup.hStdError = errWrite;
    PROCESS_INFORMATION process{};
    // The application name is used as given, not searched for on PATH, so argv[0] must be a path
    // with its extension.
    const BOOL started = ::CreateProcessW(Wide(argv[0]).c_str(), commandLine.data(), nullptr, nullptr, TRUE,
                                          CREATE_UNICODE_ENVIRONMENT, environment.data(),
                                          workDir.empty() ? nullptr : workDir.c_str(), &startup, &process);
    ::CloseHandle(inRead);
    ::CloseHandle(outWrite);
    ::CloseHandle(errWrite);
    // The child's ends were closed just before whether or not the start worked; on failure the
    // parent's ends go too.
    if (!started) {
        ::CloseHandle(inWrite);
        ::CloseHandle(outRead);
        ::CloseHandle(errRead);
        result.exitCode = 127;
        result.err = "cannot start " + argv[0];
        return result;
    }
    // Input is written on its own thread and its end closed afterwards, so the child sees end of
    // input; writing here first could block on a full pipe while the child waits for its output to
    // be read.
    std::thread feeder([&] {
        DWORD wrote = 0;
        std::size_t done = 0;
        while (done < options.input.size() &&
               ::WriteFile(inWrite, options.input.data() + done, static_cast<DWORD>(options.input.size() - done), &wrote, nullptr)) {
            done += wrote;
        }
        ::CloseHandle(inWrite);
    });
    // Error drains alongside output, so neither pipe fills and stalls the child.
    std::thread errReader([&] { result.err = ReadToEnd(errRead); });
    result.out = ReadToEnd(outRead);
    errReader.join();
    feeder.join();
    ::WaitForSingleObject(process.hProcess, INFINITE);
    DWORD code = 0;
    ::GetExitCodeProcess(process.hProcess, &code);
    // Read after the wait, so it is the final code.
    result.exitCode = static_cast<int>(code);
    ::CloseHandle(process.hProcess);
    ::CloseHandle(process.hThread);
    ::CloseHandle(outRead);
    ::CloseHandle(errRead);
    return result;
}

// _putenv_s changes Windows' own environment as well as the C runtime's, so Run's
// GetEnvironmentStringsW sees the change.
void SetEnvironment(const char* name, const std::string& value) { ::_putenv_s(name, value.c_str()); }

// An empty value removes the variable from the C runtime's environment and
// from Windows' own.
void UnsetEnvironment(const char* name) { ::_putenv_s(name, ""); }

// The static handle keeps the one armed timer across calls: each call deletes it before arming a
// new one, whose callback ends the process with 142.
void ArmTestWatchdog(unsigned seconds) {
    static HANDLE timer = nullptr;
    if (timer != nullptr) {
        ::DeleteTimerQueueTimer(nullptr, timer, nullptr);
        timer = nullptr;
    }
    if (seconds == 0) return;
    ::CreateTimerQueueTimer(&timer, nullptr, [](PVOID, BOOLEAN) { ::ExitProcess(142); }, nullptr, seconds * 1000, 0, 0);
}

const char* PresentDevice() { return "NUL"; }

// FIFOs are not made on this host; tests needing one see false.
bool MakeFifo(const fs::path&) { return false; }

}  // namespace testsupport

// Running a built program under Windows with a command line of our own,
// exactly as written (quotes and all), its output captured.
#pragma once

#include <windows.h>

#include <algorithm>
#include <map>
#include <string>
#include <thread>

namespace wintest {

// The first call, with no buffer, returns the length in UTF-16 units, and the second fills a
// string of that size. An empty input returns at once, without calling the converter.
inline std::wstring WideOf(const std::string& utf8) {
    if (utf8.empty()) return {};
    const int length = ::MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
    std::wstring wide(static_cast<std::size_t>(length), L'\0');
    ::MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), wide.data(), length);
    return wide;
}

struct Ran {
    // exitCode keeps -1 when CreateProcessW fails, since it is only set after a successful start.
    int exitCode = -1;  // -1: it could not be started
    std::string out;
    std::string err;
};

// Runs `program` with the command line `commandLine`, the environment
// changed by `env` (a value of "" removes the variable), in `workDir` (""
// for this folder), with nothing on standard input.
inline Ran RunCommandLine(const std::string& program, const std::string& commandLine,
                          const std::map<std::string, std::string>& env = {}, const std::string& workDir = {}) {
    // The environment block: this process's, changed, sorted by name without regard to case.
    std::map<std::wstring, std::wstring> variables;
    // Only ASCII letters are upper-cased. The result is the map key, so "Path" and "PATH" fall on
    // one entry and the map's order gives the case-blind sort.
    const auto upper = [](std::wstring name) {
        std::transform(name.begin(), name.end(), name.begin(), [](wchar_t c) { return c >= L'a' && c <= L'z' ? wchar_t(c - 32) : c; });
        return name;
    };
    if (wchar_t* block = ::GetEnvironmentStringsW()) {
        // The block is a run of NUL-ended "NAME=value" strings, ended by an empty string.
        for (const wchar_t* entry = block; *entry != L'\0'; entry += std::wcslen(entry) + 1) {
            const std::wstring text(entry);
            // The search for '=' starts at index 1 so that names beginning with '=' (such as
            // Windows' per-drive "=C:" entries) keep that character and are not dropped.
            const std::size_t equals = text.find(L'=', 1);
            if (equals == std::wstring::npos) continue;
            variables[upper(text.substr(0, equals))] = text;
        }
        ::FreeEnvironmentStringsW(block);
    }
    for (const auto& [name, value] : env) {
        if (value.empty()) {
            variables.erase(upper(WideOf(name)));
        } else {
            // The stored text keeps the name as spelled in `env`, replacing any entry whose
            // upper-cased name matches.
            variables[upper(WideOf(name))] = WideOf(name) + L"=" + WideOf(value);
        }
    }
    std::wstring block;
    // Each entry ends in its own NUL and one more NUL ends the block. The block is passed with
    // CREATE_UNICODE_ENVIRONMENT because it holds wide characters.
    for (const auto& [name, text] : variables) block += text + L'\0';
    block += L'\0';

    // Inheritable handles are needed so the child gets the pipes' write ends and NUL. The read
    // ends are then made non-inheritable so the child does not hold them open.
    SECURITY_ATTRIBUTES inheritable{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
    HANDLE outRead = nullptr, outWrite = nullptr, errRead = nullptr, errWrite = nullptr;
    ::CreatePipe(&outRead, &outWrite, &inheritable, 0);
    ::CreatePipe(&errRead, &errWrite, &inheritable, 0);
    ::SetHandleInformation(outRead, HANDLE_FLAG_INHERIT, 0);
    ::SetHandleInformation(errRead, HANDLE_FLAG_INHERIT, 0);
    const HANDLE input = ::CreateFileW(L"NUL", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, &inheritable, OPEN_EXISTING, 0, nullptr);
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = input;
    startup.hStdOutput = outWrite;
    startup.hStdError = errWrite;
    PROCESS_INFORMATION process{};
    // CreateProcessW needs a writable command-line buffer. Because the program is passed
    // separately, the command line goes to the child exactly as written.
    std::wstring line = WideOf(commandLine);
    const std::wstring folder = WideOf(workDir);
    Ran ran;
    const BOOL started = ::CreateProcessW(WideOf(program).c_str(), line.data(), nullptr, nullptr, TRUE, CREATE_UNICODE_ENVIRONMENT,
                                          block.data(), folder.empty() ? nullptr : folder.c_str(), &startup, &process);
    ::CloseHandle(outWrite);
    ::CloseHandle(errWrite);
    ::CloseHandle(input);
    // ReadFile stops once every write end is closed. The parent closed its copies above, so the
    // drains finish when the child exits, or at once if it never started.
    const auto drain = [](HANDLE pipe, std::string* into) {
        char buffer[4096];
        DWORD got = 0;
        while (::ReadFile(pipe, buffer, sizeof buffer, &got, nullptr) && got > 0) into->append(buffer, got);
    };
    // Both pipes are read at the same time, so a child blocked on a full stderr pipe cannot stall
    // the stdout reader.
    std::thread outReader(drain, outRead, &ran.out);
    std::thread errReader(drain, errRead, &ran.err);
    if (started) {
        ::WaitForSingleObject(process.hProcess, INFINITE);
        DWORD code = 0;
        ::GetExitCodeProcess(process.hProcess, &code);
        ran.exitCode = static_cast<int>(code);
        ::CloseHandle(process.hThread);
        ::CloseHandle(process.hProcess);
    }
    // The joins come before the read ends are closed and `ran` is returned, because the threads
    // still write into ran.out and ran.err.
    outReader.join();
    errReader.join();
    ::CloseHandle(outRead);
    ::CloseHandle(errRead);
    return ran;
}

}  // namespace wintest

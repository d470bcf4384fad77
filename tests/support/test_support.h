// Small helpers shared by the tests: scratch folders, files, and running a
// built program with its output captured.
#pragma once

#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace testsupport {

// A fresh folder under the system's temporary folder, removed with its
// contents when the object goes.
class ScratchDir {
public:
    ScratchDir();
    ~ScratchDir();
    ScratchDir(const ScratchDir&) = delete;
    ScratchDir& operator=(const ScratchDir&) = delete;
    const std::filesystem::path& path() const { return path_; }
    std::filesystem::path operator/(const std::string& name) const { return path_ / name; }

private:
    std::filesystem::path path_;
};

// A path as the programs hold names: UTF-8 on every host (on Windows,
// path::string() would give the ANSI code page).
std::string Utf8(const std::filesystem::path& path);

void WriteFile(const std::filesystem::path& file, const std::string& bytes);
std::string ReadFile(const std::filesystem::path& file);

// Sets or removes a variable of this process's environment.
void SetEnvironment(const char* name, const std::string& value);
void UnsetEnvironment(const char* name);

// Makes a FIFO (a named pipe, a file that is no regular file) at `file`;
// false when it could not.
bool MakeFifo(const std::filesystem::path& file);

// Path of a built program or tool in build/bin.
std::string BinPath(const std::string& name);

struct RunResult {
    int exitCode = -1;      // the exit status, or 128 + signal number
    std::string out;        // standard output
    std::string err;        // standard error
};

struct RunOptions {
    std::filesystem::path workDir;                  // empty: the current folder
    std::map<std::string, std::string> setEnv;      // added or replaced
    std::vector<std::string> unsetEnv;              // removed
    std::string input;                              // fed to standard input
    long fileSizeLimit = -1;                        // RLIMIT_FSIZE in bytes, -1: unchanged
    bool ignoreSigxfsz = false;                     // start with SIGXFSZ ignored
};

// Ends the whole test program (exit code 142) `seconds` from now unless
// called again first; 0 disarms it. For tests that could otherwise hang.
void ArmTestWatchdog(unsigned seconds);

// A device that is there on every machine of this host, and no file:
// /dev/null on POSIX, NUL on Windows.
const char* PresentDevice();

// Runs `argv` (argv[0] is the program's path) and waits for it.
RunResult Run(const std::vector<std::string>& argv, const RunOptions& options = {});

}  // namespace testsupport

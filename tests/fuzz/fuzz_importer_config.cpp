// Fuzzes the reading of PELK.CFG: whatever the file holds, LoadSettings ends
// with valid settings (the file unchanged), or with the default settings
// and the 21-byte default file, or in the fatal-error stop with 106 and the
// file unchanged. Never a crash, never a hang.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <unistd.h>

#include "importer/pelk_state.h"
#include "importer/settings.h"
#include "platform/exit_hooks.h"
#include "platform/keyboard.h"
#include "platform/screen_model.h"

using namespace pelk;

namespace {

void Check(bool condition, const char* what) {
    if (!condition) {
        std::fprintf(stderr, "broken: %s\n", what);
        std::abort();
    }
}

bool SettingsValid(const Settings& s) {
    const bool speed = s.baudRate == 300 || s.baudRate == 1200 || s.baudRate == 2400 || s.baudRate == 4800 ||
                       s.baudRate == 9600 || s.baudRate == 19200 || s.baudRate == 38400 || s.baudRate == 57600 ||
                       s.baudRate == 115200;
    const bool type = s.typeCode == 113 || s.typeCode == 120 || s.typeCode == 913 || s.typeCode == 920;
    const bool derived = s.fileTypeName == (s.typeCode >= 900 ? "ROM" : "ADF") &&
                         s.romSize == (s.typeCode % 100 == 13 ? 262144 : 524288);
    return s.comPort != 0 && speed && s.imageSize >= 1 && s.imageSize <= 999999999 && type && derived;
}

void WriteBytes(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

std::string ReadBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// The fatal-error stop reports on standard error; while a stop is expected,
// that report goes nowhere.
struct QuietStderr {
    QuietStderr() : saved(::dup(2)) {
        const int null = ::open("/dev/null", O_WRONLY);
        ::dup2(null, 2);
        ::close(null);
    }
    ~QuietStderr() {
        ::dup2(saved, 2);
        ::close(saved);
    }
    int saved;
};

// The folder the loader keeps PELK.CFG in: in memory where there is one.
std::string folder;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    // A folder in memory where there is one: rewriting a file on a disk can
    // wait for the disk on every run.
    char pattern[] = "/dev/shm/fuzz-pelk-config-XXXXXX";
    if (::access("/dev/shm", W_OK) != 0) std::strcpy(pattern, "/tmp/fuzz-pelk-cfg-XXXXXX");
    if (::mkdtemp(pattern) == nullptr) std::abort();
    folder = pattern;
    platform::SetProgramEndHandler(platform::ThrowProgramEnded);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string bytes(reinterpret_cast<const char*>(data), size);

    // The reader on its own.
    const std::string file = folder + "/PELK.CFG";
    WriteBytes(file, bytes);
    const ConfigReading reading = ReadConfigFile(file);
    if (reading.verdict == ConfigVerdict::Valid) {
        Check(SettingsValid(reading.settings), "valid verdict with settings out of range");
        WriteBytes(file, ConfigFileText(reading.settings));
        const ConfigReading again = ReadConfigFile(file);
        Check(again.verdict == ConfigVerdict::Valid && again.settings == reading.settings, "saved text reads back");
    }

    // The loader on the same bytes.
    WriteBytes(file, bytes);
    platform::ResetConsoleForTesting();
    platform::ScriptedKeys keys{13};
    platform::SetKeySource(&keys);
    PelkState state;
    state.configFolder = folder;
    state.settings.comPort = 0;  // not a valid value: the loader must set it
    int exitCode = -1;
    try {
        if (reading.verdict == ConfigVerdict::NotANumber) {
            QuietStderr quiet;
            LoadSettings(state);
        } else {
            LoadSettings(state);
        }
    } catch (const platform::ProgramEnded& e) {
        exitCode = e.exitCode;
    }
    platform::SetKeySource(nullptr);
    const std::string after = ReadBytes(file);
    ::unlink(file.c_str());  // only an empty folder stays behind
    switch (reading.verdict) {
        case ConfigVerdict::Valid:
            Check(exitCode == -1 && state.settings == reading.settings && after == bytes, "valid file loaded as read");
            Check(keys.ReadsDone() == 0, "no key read for a valid file");
            break;
        case ConfigVerdict::Invalid:
            Check(exitCode == -1 && after == kDefaultConfigFile, "invalid file replaced by the default file");
            Check(SettingsValid(state.settings) && state.settings == Settings{}, "defaults loaded");
            Check(keys.ReadsDone() == 1, "the defaults screen waits for one key");
            break;
        case ConfigVerdict::NotANumber:
            Check(exitCode == 106 && after == bytes, "stop with 106, file unchanged");
            break;
    }
    return 0;
}

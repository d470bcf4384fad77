#include "importer/settings.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "importer/fatal_error.h"
#include "platform/dos_file.h"
#include "platform/dos_path.h"
#include "platform/keyboard.h"
#include "platform/screen_model.h"

namespace pelk {

// ---- The configuration file ------------------------------------------------------

namespace {

constexpr std::string_view kConfigName = "PELK.CFG";

// A file of the name is there: a folder does not count.
bool ConfigPresent(const std::string& folder) {
    const platform::ResolvedPath resolved = platform::ResolveDosPath(platform::JoinHostPath(folder, kConfigName));
    return resolved.dosError == 0 && resolved.exists && !resolved.isFolder;
}

// Reads the configuration file as far as its four values need, in pieces:
// whatever else the file holds is never read.
ConfigReading ReadConfigFile(const std::string& folder) {
    const std::string path = ConfigHostPath(folder);
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) FatalStop(platform::DosErrorFromErrno(errno));
    struct stat st {};
    if (::fstat(fd, &st) == 0 && S_ISDIR(st.st_mode)) {
        ::close(fd);
        FatalStop(platform::kDosAccessDenied);
    }
    NumberReader reader([fd](std::string& piece) {
        char buffer[512];
        for (;;) {
            const ssize_t n = ::read(fd, buffer, sizeof buffer);
            if (n > 0) {
                piece.append(buffer, static_cast<std::size_t>(n));
                return true;
            }
            if (n == 0) return false;
            if (errno == EINTR) continue;
            const int error = errno;
            ::close(fd);
            FatalStop(platform::DosErrorFromErrno(error, false, true));
        }
    });
    const ConfigReading reading = ReadConfig(reader);
    if (::close(fd) != 0) FatalStop(platform::DosErrorFromErrno(errno));
    return reading;
}

// DOS refuses to replace or delete a read-only file. A file that nobody may
// write to is read-only here, also for root, who could otherwise write it.
void RefuseReadOnly(const std::string& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && (st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0)
        FatalStop(platform::kDosAccessDenied);
}

// Creates (or empties) the configuration file and writes `bytes` into it.
void WriteConfigFile(const std::string& folder, std::string_view bytes) {
    const std::string path = ConfigHostPath(folder);
    RefuseReadOnly(path);
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd < 0) FatalStop(platform::DosErrorFromErrno(errno));
    while (!bytes.empty()) {
        const ssize_t n = ::write(fd, bytes.data(), bytes.size());
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            const int error = n < 0 ? platform::DosErrorFromErrno(errno) : platform::kDosDiskFull;
            ::close(fd);
            FatalStop(error);
        }
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
    if (::close(fd) != 0) FatalStop(platform::DosErrorFromErrno(errno));
}

void DeleteConfigFile(const std::string& folder) {
    const std::string path = ConfigHostPath(folder);
    RefuseReadOnly(path);
    if (::unlink(path.c_str()) != 0) FatalStop(platform::DosErrorFromErrno(errno));
}

// Writes the default file, then shows the default settings and waits for a key.
void MakeDefaultFile(const std::string& folder) {
    WriteDefaultFile(folder);
    platform::WriteLine("Done");
    platform::WriteLine();
    platform::WriteLine();
    platform::WriteLine("Default Settings are:");
    platform::WriteLine();
    platform::WriteLine("Com Port: 2");
    platform::WriteLine();
    platform::WriteLine("Baud Rate: 19200 BPS");
    platform::WriteLine();
    platform::WriteLine("Type of Incoming File: ADF");
    platform::WriteLine();
    platform::WriteLine("ADFSize: 901120 Bytes (Normal Amiga disk)");
    platform::WriteLine();
    platform::WriteLine();
    platform::WriteLine("Press any key to continue..");
    platform::SetCursor(1, 25);
    platform::ReadKey();
}

}  // namespace

std::string ConfigHostPath(const std::string& folder) {
    const platform::ResolvedPath resolved = platform::ResolveDosPath(platform::JoinHostPath(folder, kConfigName));
    if (resolved.dosError != 0) FatalStop(resolved.dosError);
    return resolved.hostPath;
}

void WriteDefaultFile(const std::string& folder) { WriteConfigFile(folder, kDefaultConfigFile); }

void SaveSettings(const PelkState& state) { WriteConfigFile(state.configFolder, ConfigFileText(state.settings)); }

void LoadSettings(PelkState& state) {
    const std::string& folder = state.configFolder;
    platform::ClearScreen();
    platform::WriteLine();
    platform::WriteLine();
    platform::WriteText("Loading configuration....");
    if (!ConfigPresent(folder)) {
        platform::WriteLine("Not found!");
        platform::WriteLine();
        platform::WriteText("Configuration file not found, creating new file with default settings....");
        MakeDefaultFile(folder);
    }
    for (;;) {
        const ConfigReading reading = ReadConfigFile(folder);
        if (reading.verdict == ConfigVerdict::Valid) {
            state.settings = reading.settings;
            return;
        }
        // A value that is not a number leaves the file as it is.
        if (reading.verdict == ConfigVerdict::NotANumber) FatalStop(kErrorNotANumber);
        platform::WriteLine("Error!");
        platform::WriteLine();
        platform::WriteText("Configuration file contains invalid data or is empty, creating new file....");
        DeleteConfigFile(folder);
        MakeDefaultFile(folder);
    }
}

}  // namespace pelk

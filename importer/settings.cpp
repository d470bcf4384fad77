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

Settings settings;
std::string actionStatus = "OK";
std::string outputFileName;

void DeriveTypeFields(Settings& s) {
    s.fileTypeName = s.typeCode / 100 == 9 ? "ROM" : "ADF";
    s.romSize = s.typeCode % 100 == 13 ? 262144 : 524288;
}

// ---- Reading numbers ------------------------------------------------------------

namespace {

constexpr unsigned char kCtrlZ = 26;
constexpr std::size_t kLongestNumberText = 32;

int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

}  // namespace

std::optional<std::int32_t> ParseNumberText(std::string_view text) {
    if (text.empty()) return 0;
    bool negative = false;
    if (text.front() == '+' || text.front() == '-') {
        negative = text.front() == '-';
        text.remove_prefix(1);
    }
    int base = 10;
    if (!text.empty() && text.front() == '$') {
        base = 16;
        text.remove_prefix(1);
    }
    if (text.empty()) return std::nullopt;
    // The magnitude may reach 2^31 for a negative value.
    constexpr std::int64_t kLimit = std::int64_t{1} << 31;
    std::int64_t magnitude = 0;
    for (const char c : text) {
        const int digit = base == 16 ? HexDigit(c) : (c >= '0' && c <= '9' ? c - '0' : -1);
        if (digit < 0) return std::nullopt;
        magnitude = magnitude * base + digit;
        if (magnitude > kLimit) return std::nullopt;
    }
    const std::int64_t value = negative ? -magnitude : magnitude;
    if (value > INT32_MAX) return std::nullopt;
    return static_cast<std::int32_t>(value);
}

NumberReader::NumberReader(std::string_view data) : buffer_(data) {}

NumberReader::NumberReader(MoreBytes more) : more_(std::move(more)) {}

int NumberReader::Peek() {
    if (pos_ >= buffer_.size()) {
        if (!more_ || atEnd_) return -1;
        buffer_.clear();  // only what is still to be read is kept
        pos_ = 0;
        while (buffer_.empty()) {
            if (!more_(buffer_)) {
                atEnd_ = true;
                if (buffer_.empty()) return -1;
            }
        }
    }
    return static_cast<unsigned char>(buffer_[pos_]);
}

std::optional<std::int32_t> NumberReader::Next() {
    // Blanks and control codes ahead of the value; a Ctrl-Z ends the data.
    int b;
    while ((b = Peek()) >= 0 && b != kCtrlZ && b <= 32) ++pos_;
    // The value's text: up to the next byte of code 32 or less, at most 32.
    std::string text;
    while (text.size() < kLongestNumberText && (b = Peek()) > 32) {
        text.push_back(static_cast<char>(b));
        ++pos_;
    }
    // The rest of the line, up to and including a CR and an LF right behind it.
    while ((b = Peek()) >= 0 && b != kCtrlZ) {
        ++pos_;
        if (b == '\r') {
            if (Peek() == '\n') ++pos_;
            break;
        }
    }
    return ParseNumberText(text);
}

ConfigReading ReadConfigData(std::string_view data) {
    NumberReader reader(data);
    return ReadConfig(reader);
}

ConfigReading ReadConfig(NumberReader& reader) {
    ConfigReading reading;
    Settings& s = reading.settings;
    const auto fail = [&](ConfigVerdict verdict) {
        reading.verdict = verdict;
        return reading;
    };

    const auto port = reader.Next();
    if (!port) return fail(ConfigVerdict::NotANumber);
    s.comPort = static_cast<std::int16_t>(static_cast<std::uint16_t>(static_cast<std::uint32_t>(*port) & 0xFFFF));
    if (s.comPort == 0) return fail(ConfigVerdict::Invalid);

    const auto speed = reader.Next();
    if (!speed) return fail(ConfigVerdict::NotANumber);
    switch (*speed) {
        case 300: case 1200: case 2400: case 4800: case 9600: case 19200: case 38400: break;
        default: return fail(ConfigVerdict::Invalid);
    }
    s.baudRate = *speed;

    const auto size = reader.Next();
    if (!size) return fail(ConfigVerdict::NotANumber);
    if (*size < 1 || *size > 999999999) return fail(ConfigVerdict::Invalid);
    s.imageSize = *size;

    const auto type = reader.Next();
    if (!type) return fail(ConfigVerdict::NotANumber);
    if (*type != 113 && *type != 120 && *type != 913 && *type != 920) return fail(ConfigVerdict::Invalid);
    s.typeCode = static_cast<std::int16_t>(*type);
    DeriveTypeFields(s);
    reading.verdict = ConfigVerdict::Valid;
    return reading;
}

std::string ConfigFileText(const Settings& s) {
    return platform::NumberText(static_cast<std::int32_t>(s.comPort)) + "\r\n" + platform::NumberText(s.baudRate) +
           "\r\n" + platform::NumberText(s.imageSize) + "\r\n" + platform::NumberText(s.typeCode);
}

// ---- The configuration file ------------------------------------------------------

namespace {

// The host path of ".\PELK.CFG"; a failed lookup is a fatal error.
std::string ConfigHostPath() {
    const platform::ResolvedPath resolved = platform::ResolveDosPath(kConfigFileName);
    if (resolved.dosError != 0) FatalStop(resolved.dosError);
    return resolved.hostPath;
}

// A file of the name is there: a folder does not count.
bool ConfigPresent() {
    const platform::ResolvedPath resolved = platform::ResolveDosPath(kConfigFileName);
    return resolved.dosError == 0 && resolved.exists && !resolved.isFolder;
}

// Reads the configuration file as far as its four values need, in pieces:
// whatever else the file holds is never read.
ConfigReading ReadConfigFile() {
    const std::string path = ConfigHostPath();
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) FatalStop(platform::DosErrorFromErrno(errno));
    struct stat st {};
    if (::fstat(fd, &st) == 0 && S_ISDIR(st.st_mode)) {
        ::close(fd);
        FatalStop(kErrorAccessDenied);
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
        FatalStop(kErrorAccessDenied);
}

// Creates (or empties) the configuration file and writes `bytes` into it.
void WriteConfigFile(std::string_view bytes) {
    const std::string path = ConfigHostPath();
    RefuseReadOnly(path);
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd < 0) FatalStop(platform::DosErrorFromErrno(errno));
    while (!bytes.empty()) {
        const ssize_t n = ::write(fd, bytes.data(), bytes.size());
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            const int error = n < 0 ? platform::DosErrorFromErrno(errno) : kErrorDiskFull;
            ::close(fd);
            FatalStop(error);
        }
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
    if (::close(fd) != 0) FatalStop(platform::DosErrorFromErrno(errno));
}

void DeleteConfigFile() {
    const std::string path = ConfigHostPath();
    RefuseReadOnly(path);
    if (::unlink(path.c_str()) != 0) FatalStop(platform::DosErrorFromErrno(errno));
}

// Writes the default file, then shows the default settings and waits for a key.
void MakeDefaultFile() {
    WriteDefaultFile();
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

void WriteDefaultFile() { WriteConfigFile(kDefaultConfigFile); }

void SaveSettings() { WriteConfigFile(ConfigFileText(settings)); }

void LoadSettings() {
    platform::ClearScreen();
    platform::WriteLine();
    platform::WriteLine();
    platform::WriteText("Loading configuration....");
    if (!ConfigPresent()) {
        platform::WriteLine("Not found!");
        platform::WriteLine();
        platform::WriteText("Configuration file not found, creating new file with default settings....");
        MakeDefaultFile();
    }
    for (;;) {
        const ConfigReading reading = ReadConfigFile();
        if (reading.verdict == ConfigVerdict::Valid) {
            settings = reading.settings;
            return;
        }
        // A value that is not a number leaves the file as it is.
        if (reading.verdict == ConfigVerdict::NotANumber) FatalStop(kErrorNotANumber);
        platform::WriteLine("Error!");
        platform::WriteLine();
        platform::WriteText("Configuration file contains invalid data or is empty, creating new file....");
        DeleteConfigFile();
        MakeDefaultFile();
    }
}

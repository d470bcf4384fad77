// pelk --check: reads each file in batches through the image checker.
// With --list, a DOS disk's files follow its line.
#include "importer/check_command.h"

#include <cerrno>
#include <cstring>
#include <vector>

#include "importer/disk_listing.h"
#include "importer/image_check.h"
#include "platform/dos_file.h"
#include "platform/page_buffer.h"
#include "platform/shown_name.h"
#include "platform/whole_io.h"

namespace pelk {

namespace {

constexpr std::size_t kBatchBytes = 65536;

// An open file descriptor, closed on every way out.
struct FileHandle {
    platform::HostHandle fd = platform::kNoHandle;
    ~FileHandle() { platform::CloseHandle(fd); }
};

// Reads `count` bytes or up to the end; false with errno set on a failure.
bool ReadBatch(platform::HostHandle fd, unsigned char* to, std::size_t count, std::size_t& got) {
    const std::ptrdiff_t n = platform::ReadAll(fd, to, count);
    got = n > 0 ? static_cast<std::size_t>(n) : 0;
    return n >= 0;
}

// Room for a whole file, its pages given by the system in one go: a fault
// for each of a floppy's 440 pages on first touch would cost about as much
// as the whole check.
using WholeBuffer = platform::PageBuffer;

// Feeds the rest of the file to `checker` in batches; false with `reason`
// filled when it cannot be read.
bool ReadOn(platform::HostHandle fd, ImageChecker& checker, ImageReport& report, std::string& reason) {
    std::vector<unsigned char> batch(kBatchBytes);
    for (;;) {
        std::size_t got = 0;
        if (!ReadBatch(fd, batch.data(), batch.size(), got)) {
            reason = std::strerror(errno);
            return false;
        }
        if (got == 0) break;
        checker.Add({batch.data(), got});
    }
    report = checker.Finish();
    return true;
}

// Checks one file; false with `reason` filled when it cannot be read.
bool CheckFile(const std::string& path, ImageReport& report, std::string& reason) {
    FileHandle file;
    // Not blocking: a FIFO or a device must not hold the check.
    const platform::RegularFileOpen opened = platform::OpenRegularFile(path, platform::OpenMode::Read);
    file.fd = opened.fd;
    if (opened.isFolder) {
        reason = std::strerror(EISDIR);
        return false;
    }
    if (opened.notRegular) {
        reason = "not a regular file";
        return false;
    }
    if (file.fd < 0) {
        reason = std::strerror(opened.error.reason);
        return false;
    }
    const std::uint64_t size = opened.size;
    if (size <= kAdfSizeHD) {
        // A file no larger than a floppy is read whole into one buffer and
        // checked where it lies. One byte more than its size is asked for,
        // which shows whether it has grown since.
        const WholeBuffer whole(static_cast<std::size_t>(size + 1));
        std::size_t got = 0;
        if (whole.Data() == nullptr || !ReadBatch(file.fd, whole.Data(), static_cast<std::size_t>(size + 1), got)) {
            reason = std::strerror(errno);
            return false;
        }
        const std::span<const unsigned char> bytes(whole.Data(), got);
        if (got <= size) {
            report = CheckImage(GuessKind(bytes, size), bytes);
            return true;
        }
        ImageChecker checker(GuessKind(bytes, size), size);
        checker.Add(bytes);
        return ReadOn(file.fd, checker, report, reason);
    }
    std::vector<unsigned char> batch(kBatchBytes);
    std::size_t got = 0;
    if (!ReadBatch(file.fd, batch.data(), batch.size(), got)) {
        reason = std::strerror(errno);
        return false;
    }
    // The size the file has now decides the kind; the checks then see
    // every byte that is actually read.
    ImageChecker checker(GuessKind({batch.data(), got}, size), size);
    checker.Add({batch.data(), got});
    return ReadOn(file.fd, checker, report, reason);
}

}  // namespace

int RunCheckCommand(std::span<const std::string> arguments, std::ostream& out, std::ostream& err) {
    bool list = false;
    std::size_t first = 0;
    while (first < arguments.size() && (arguments[first] == "--list" || arguments[first] == "-l")) {
        list = true;
        ++first;
    }
    const std::span<const std::string> files = arguments.subspan(first);
    if (files.empty()) {
        err << "pelk: --check needs one or more image files: pelk --check FILE...\n";
        return 2;
    }
    int exitCode = 0;
    for (const std::string& path : files) {
        ImageReport report;
        std::string reason;
        if (!CheckFile(path, report, reason)) {
            out.flush();
            err << "pelk: " << platform::ShownName(path) << ": " << reason << '\n';
            exitCode = 2;
            continue;
        }
        out << CheckLine(path, report) << '\n';
        if (list && report.kind == ImageKind::Adf && report.adf.walked)
            for (const std::string& line : DiskListingLines(report.adf.disk)) out << line << '\n';
        if (!VerdictGood(report.verdict) && exitCode == 0) exitCode = 1;
    }
    out.flush();
    return exitCode;
}

}  // namespace pelk

#include "imagemaker/image_file.h"

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/dos_file.h"
#include "platform/dos_folder.h"
#include "platform/exit_hooks.h"
#include "platform/signals.h"
#include "platform/whole_io.h"

namespace imagemaker {

namespace {

// The new image while it is being made, under its temporary name; empty
// when there is none. Removed on every way out that does not rename it.
std::string pendingImage;

void RemovePendingImage() {
    if (!pendingImage.empty()) ::unlink(pendingImage.c_str());
    pendingImage.clear();
}

// The file a write to `path` would change: the file a link leads to, so
// that a linked image is replaced where it lies; otherwise the path itself.
std::string FileBehind(const std::string& path) {
    char* real = ::realpath(path.c_str(), nullptr);
    if (real == nullptr) return path;
    std::string behind(real);
    std::free(real);
    return behind;
}

// The folder part of a path ("." for a bare name).
std::string FolderOf(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

std::string BaseNameOf(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Creates a new file beside `target` under a name no other file has
// (".<name>.<pid>.<n>.new"), for writing; -1 with errno when the folder
// refuses it.
int CreateBeside(const std::string& target, std::string& path) {
    static unsigned serial = 0;
    const std::string folder = FolderOf(target);
    const std::string prefix = "." + BaseNameOf(target) + "." + std::to_string(::getpid()) + ".";
    for (int attempt = 0;; ++attempt) {
        path = platform::JoinHostPath(folder, prefix + std::to_string(++serial) + ".new");
        const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOCTTY | O_NOFOLLOW, 0666);
        if (fd >= 0 || errno != EEXIST || attempt >= 1000) return fd;
    }
}

// Gives `fd` the length `size` with one byte of 0 at its end, the only byte
// written: the file stays sparse where the file system allows.
bool WriteLastByte(int fd, std::int32_t size) {
    const off_t lastByte = off_t{size} - 1;
    return ::lseek(fd, lastByte, SEEK_SET) == lastByte && platform::WriteAll(fd, std::string_view("\0", 1));
}

// The image made where the old file lies, as the only way left when its
// folder takes no new file: the old file is truncated and written anew.
ImageResult MakeInPlace(int fd, std::int32_t size) {
    bool written = ::ftruncate(fd, 0) == 0 && WriteLastByte(fd, size);
    if (::close(fd) != 0) written = false;
    return {written ? ImageOutcome::Made : ImageOutcome::WriteFailed, 0};
}

}  // namespace

std::string ImageFileName(const char* name) {
    platform::DosFolder folder(".");
    return folder.Find(name).value_or(name);
}

ImageResult MakeImage(const std::string& fileName, std::int32_t size) {
    const std::string target = FileBehind(fileName);
    // Only a regular file (or a new one) may become an image. Anything else
    // is refused before it is opened, as opening a device can act on it (a
    // serial line raises its modem lines); the open itself never waits (a
    // FIFO without a reader) and checks again what it opened.
    struct stat existing {};
    const bool present = ::stat(target.c_str(), &existing) == 0;
    if (present && !S_ISREG(existing.st_mode) && !S_ISDIR(existing.st_mode)) return {ImageOutcome::NotRegular, 0};
    // An existing file is replaced only when it could be written: a
    // read-only image, or a folder of that name, is refused as it stands.
    int oldFd = -1;
    if (present) {
        const platform::RegularFileOpen opened = platform::OpenRegularFile(target, platform::OpenMode::Write);
        // ENXIO: a FIFO without a reader, a socket or a device without a driver.
        if (opened.notRegular || opened.hostError == ENXIO) return {ImageOutcome::NotRegular, 0};
        if (opened.fd < 0) return {ImageOutcome::CannotCreate, opened.hostError};
        if (::fstat(opened.fd, &existing) != 0) {
            const int error = errno;
            ::close(opened.fd);
            return {ImageOutcome::CannotCreate, error};
        }
        oldFd = opened.fd;
    }

    // The new image is made under a name of its own beside the old one and
    // takes the old one's name only once it is whole, so that a failure
    // leaves the old image as it was.
    static const bool hookRegistered = (platform::RegisterExitHook(RemovePendingImage), true);
    (void)hookRegistered;
    const int fd = CreateBeside(target, pendingImage);
    if (fd < 0) {
        const int error = errno;
        pendingImage.clear();
        if (oldFd >= 0) return MakeInPlace(oldFd, size);
        return {ImageOutcome::CannotCreate, error};
    }
    if (oldFd >= 0) {
        ::close(oldFd);
        // The new image is what the old one was: its permissions and, where
        // the host allows, its owner (only root may give a file away).
        if (::fchown(fd, existing.st_uid, existing.st_gid) != 0) {
            // The file stays the user's.
        }
        if (::fchmod(fd, existing.st_mode & 07777) != 0) {
            // The new image keeps the permissions a new file gets.
        }
    }
    platform::ActOnSignals();
    // No flush to the disk: the new image holds nothing but its length, and
    // waiting for the disk would make grenlo several times slower than
    // making the file. What the rename guards against is a failure that
    // grenlo sees (a full disk, a file-size limit, a signal).
    bool written = WriteLastByte(fd, size);
    if (::close(fd) != 0) written = false;
    // A signal that came meanwhile ends the program here, and the clean-up
    // removes the new image; the old one is untouched.
    platform::ActOnSignals();
    if (!written) {
        RemovePendingImage();
        return {ImageOutcome::WriteFailed, 0};
    }
    if (::rename(pendingImage.c_str(), target.c_str()) != 0) {
        const int error = errno;
        RemovePendingImage();
        return {ImageOutcome::CannotCreate, error};
    }
    pendingImage.clear();
    return {ImageOutcome::Made, 0};
}

}  // namespace imagemaker

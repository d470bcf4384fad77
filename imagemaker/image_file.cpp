#include "imagemaker/image_file.h"

#include <cerrno>

#include "platform/child_process.h"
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
    if (!pendingImage.empty()) platform::DeleteHostFile(pendingImage);
    pendingImage.clear();
}

// The file a write to `path` would change: the file a link leads to, so
// that a linked image is replaced where it lies; otherwise the path itself.
std::string FileBehind(const std::string& path) {
    std::string behind = platform::FileBehind(path);
    return behind.empty() ? path : behind;
}

// Creates a new file beside `target` under a name no other file has
// (".<name>.<pid>.<n>.new"), for writing (an existing entry of that name, a
// link too, is never followed); no handle and the host's reason when the
// folder refuses it.
platform::RegularFileOpen CreateBeside(const std::string& target, std::string& path) {
    static unsigned serial = 0;
    const std::string folder = platform::HostFolderOf(target);
    const std::string prefix = "." + platform::HostBaseNameOf(target) + "." + std::to_string(platform::OwnProcessId()) + ".";
    for (int attempt = 0;; ++attempt) {
        path = platform::JoinHostPath(folder, prefix + std::to_string(++serial) + ".new");
        const platform::RegularFileOpen created = platform::OpenRegularFile(path, platform::OpenMode::CreateNew);
        if (created.fd >= 0 || created.error.reason != EEXIST || attempt >= 1000) return created;
    }
}

// Gives `fd` the length `size` with one byte of 0 at its end, the only byte
// written: the file stays sparse where the file system allows.
bool WriteLastByte(platform::HostHandle fd, std::int32_t size) {
    const auto lastByte = static_cast<std::uint64_t>(size) - 1;
    return !platform::SeekTo(fd, lastByte) && !platform::WriteAll(fd, std::string_view("\0", 1));
}

// The image made where the old file lies, as the only way left when its
// folder takes no new file: the old file is truncated and written anew.
ImageResult MakeInPlace(platform::HostHandle fd, std::int32_t size) {
    bool written = !platform::CutToLength(fd, 0) && WriteLastByte(fd, size);
    if (platform::CloseWritten(fd)) written = false;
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
    const platform::HostPathFacts existing = platform::LookUpHostPath(target);
    const bool present = existing.exists;
    if (present && !existing.isFile && !existing.isFolder) return {ImageOutcome::NotRegular, 0};
    // An existing file is replaced only when it could be written: a
    // read-only image, or a folder of that name, is refused as it stands.
    platform::HostHandle oldFd = platform::kNoHandle;
    platform::FileRights oldRights;
    if (present) {
        const platform::RegularFileOpen opened = platform::OpenRegularFile(target, platform::OpenMode::Write);
        // ENXIO: a FIFO without a reader, a socket or a device without a driver.
        if (opened.notRegular || opened.error.reason == ENXIO) return {ImageOutcome::NotRegular, 0};
        if (opened.fd < 0) return {ImageOutcome::CannotCreate, opened.error.reason};
        oldFd = opened.fd;
        oldRights = opened.rights;
    }

    // The new image is made under a name of its own beside the old one and
    // takes the old one's name only once it is whole, so that a failure
    // leaves the old image as it was.
    static const bool hookRegistered = (platform::RegisterExitHook(RemovePendingImage), true);
    (void)hookRegistered;
    const platform::RegularFileOpen created = CreateBeside(target, pendingImage);
    const platform::HostHandle fd = created.fd;
    if (fd < 0) {
        const int error = created.error.reason;
        pendingImage.clear();
        if (oldFd >= 0) return MakeInPlace(oldFd, size);
        return {ImageOutcome::CannotCreate, error};
    }
    if (oldFd >= 0) {
        platform::CloseHandle(oldFd);
        // The new image is what the old one was: its permissions and, where
        // the host allows, its owner (only root may give a file away).
        if (platform::GiveRights(fd, oldRights)) {
            // The new image keeps the permissions a new file gets.
        }
    }
    platform::ActOnSignals();
    // No flush to the disk: the new image holds nothing but its length, and
    // waiting for the disk would make grenlo several times slower than
    // making the file. What the rename guards against is a failure that
    // grenlo sees (a full disk, a file-size limit, a signal).
    bool written = WriteLastByte(fd, size);
    if (platform::CloseWritten(fd)) written = false;
    // A signal that came meanwhile ends the program here, and the clean-up
    // removes the new image; the old one is untouched.
    platform::ActOnSignals();
    if (!written) {
        RemovePendingImage();
        return {ImageOutcome::WriteFailed, 0};
    }
    if (const platform::HostError error = platform::RenameHostFile(pendingImage, target)) {
        RemovePendingImage();
        return {ImageOutcome::CannotCreate, error.reason};
    }
    pendingImage.clear();
    return {ImageOutcome::Made, 0};
}

}  // namespace imagemaker

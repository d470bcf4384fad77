#include "imagemaker/image_file.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/dos_file.h"
#include "platform/dos_folder.h"
#include "platform/whole_io.h"

namespace imagemaker {

std::string ImageFileName(const char* name) {
    platform::DosFolder folder(".");
    return folder.Find(name).value_or(name);
}

ImageResult MakeImage(const std::string& fileName, std::int32_t size) {
    // Only a regular file (or a new one) may become an image. Anything else
    // is refused before it is opened, as opening a device can act on it (a
    // serial line raises its modem lines); the open itself never waits (a
    // FIFO without a reader) and checks again what it opened.
    struct stat existing {};
    if (::stat(fileName.c_str(), &existing) == 0 && !S_ISREG(existing.st_mode) && !S_ISDIR(existing.st_mode)) {
        return {ImageOutcome::NotRegular, 0};
    }
    const platform::RegularFileOpen opened = platform::OpenRegularFile(fileName, O_WRONLY | O_CREAT | O_TRUNC);
    // ENXIO: a FIFO without a reader, a socket or a device without a driver.
    if (opened.notRegular || opened.hostError == ENXIO) return {ImageOutcome::NotRegular, 0};
    if (opened.fd < 0) return {ImageOutcome::CannotCreate, opened.hostError};
    // Only the last byte is written: the file gets its length from the move
    // of the write position and stays sparse where the file system allows.
    const off_t lastByte = off_t{size} - 1;
    bool written = ::lseek(opened.fd, lastByte, SEEK_SET) == lastByte &&
                   platform::WriteAll(opened.fd, std::string_view("\0", 1));
    if (::close(opened.fd) != 0) written = false;
    return {written ? ImageOutcome::Made : ImageOutcome::WriteFailed, 0};
}

}  // namespace imagemaker

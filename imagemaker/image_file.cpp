#include "imagemaker/image_file.h"

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

#include "platform/dos_folder.h"
#include "platform/text_writer.h"

namespace imagemaker {

std::string ImageFileName(const char* name) {
    return platform::DosFolder(".").Find(name).value_or(name);
}

ImageResult MakeImage(const std::string& fileName, std::int32_t size) {
    const int fd = ::open(fileName.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOCTTY, 0666);
    if (fd < 0) return {ImageOutcome::CannotCreate, errno};
    // Only the last byte is written: the file gets its length from the move
    // of the write position and stays sparse where the file system allows.
    const off_t lastByte = off_t{size} - 1;
    bool written = ::lseek(fd, lastByte, SEEK_SET) == lastByte && platform::WriteAll(fd, std::string_view("\0", 1));
    if (::close(fd) != 0) written = false;
    return {written ? ImageOutcome::Made : ImageOutcome::WriteFailed, 0};
}

}  // namespace imagemaker

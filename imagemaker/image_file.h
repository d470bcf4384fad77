// Making an image file: a file of the requested length whose only written
// byte is the last one, 0.
#pragma once

#include <cstdint>
#include <string>

namespace imagemaker {

enum class ImageOutcome {
    Made,           // the file was made and closed
    CannotCreate,   // the file could not be created, opened or renamed; `error` says why
    NotRegular,     // the name is a FIFO, device or socket: refused, left alone
    WriteFailed,    // the last byte could not be written, or the flush or the close failed
};

struct ImageResult {
    ImageOutcome outcome = ImageOutcome::Made;
    int error = 0;  // errno of the failed creation
};

// The name under which `name` is found in the current folder, DOS fashion:
// the exact name when it exists; otherwise the first name in byte order that
// matches it without regard to the case of the letters A to Z; otherwise
// `name` itself, the name a new file gets.
std::string ImageFileName(const char* name);

// Makes `fileName` a file of `size` bytes (at least 1) whose only written
// byte, the last, is 0. The new file is made beside the old one under a
// unique name of its own and renamed over it once it is whole, with the old
// one's permissions; a link is followed to the file it leads to. Any
// failure, or a signal that ends the program on the way, removes the new
// file and leaves the old one as it was. A read-only file is refused; in a
// folder that takes no new file, a file the user may write is made in
// place. A FIFO, device or socket of that name is refused without waiting.
ImageResult MakeImage(const std::string& fileName, std::int32_t size);

}  // namespace imagemaker

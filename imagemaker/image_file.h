// Making an image file: a file of the requested length whose only written
// byte is the last one, 0.
#pragma once

#include <cstdint>
#include <string>

namespace imagemaker {

enum class ImageOutcome {
    Made,           // the file was made and closed
    CannotCreate,   // the file could not be created or truncated; `error` says why
    NotRegular,     // the name is a FIFO, device or socket: refused, left alone
    WriteFailed,    // the last byte could not be written, or the close failed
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

// Creates `fileName` (truncating any regular file of that name), moves the
// write position to `size` - 1 and writes one byte of 0. `size` is at least
// 1. A FIFO, device or socket of that name is refused without waiting.
ImageResult MakeImage(const std::string& fileName, std::int32_t size);

}  // namespace imagemaker

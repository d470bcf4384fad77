/*
 * Turns the arguments into one image request and carries it out. With no file name or a size of 0
 * it writes the usage text to outFd. A size that rounded to a negative number gets one error line
 * on errFd. Otherwise it makes the image under the name ImageFileName finds in the current folder,
 * and maps each outcome to an exit code, with an error line only for a refused creation or a
 * non-regular file.
 */
#include "imagemaker/grenlo.h"

#include <cstring>
#include <string>

#include "imagemaker/arguments.h"
#include "imagemaker/image_file.h"
#include "imagemaker/usage.h"
#include "platform/text_writer.h"

namespace imagemaker {

namespace {

// Each call builds its own writer and flushes it, so the line is out before the exit code is
// returned.
void WriteErrorLine(int errFd, const std::string& text) {
    platform::TextWriter err(errFd);
    err.Write("grenlo: " + text);
    err.EndLine();
    err.Flush();
}

}  // namespace

int RunGrenlo(std::span<const std::string_view> arguments, int outFd, int errFd) {
    const ImageRequest request = ReadArguments(arguments);
    // Also reached by "hf" with no size or a size that rounds to 0: "-5" gives (-5 + 16383) /
    // 16384 = 0.
    if (request.fileName == nullptr || request.size == 0) {
        platform::TextWriter out(outFd);
        WriteUsage(out);
        return kExitDone;
    }
    if (request.size < 0) {
        WriteErrorLine(errFd, "the size must be from 1 to " + std::to_string(kLargestHardFileSize) + " bytes");
        return kExitSizeRefused;
    }
    const std::string fileName = ImageFileName(request.fileName);
    const ImageResult result = MakeImage(fileName, request.size);
    switch (result.outcome) {
        case ImageOutcome::Made:
            return kExitDone;
        case ImageOutcome::CannotCreate:
            WriteErrorLine(errFd, "cannot create " + fileName + ": " + std::strerror(result.error));
            return kExitImageFailed;
        case ImageOutcome::NotRegular:
            WriteErrorLine(errFd, "cannot create " + fileName + ": Not a regular file");
            return kExitImageFailed;
        case ImageOutcome::WriteFailed:
            break;
    }
    // A failed write of the last byte or a failed close: no message.
    return kExitImageFailed;
}

}  // namespace imagemaker

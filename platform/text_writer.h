// The writer that every program's text output goes through: screen text is
// code page 437 and leaves the program as UTF-8, line ends as '\n', and
// terminal control sequences only through WriteControl.
#pragma once

#include <string>
#include <string_view>

#include "platform/host_handle.h"
#include "platform/whole_io.h"

namespace platform {

class TextWriter {
public:
    // Writes to the file descriptor `fd`; the descriptor stays open.
    explicit TextWriter(HostHandle fd);
    ~TextWriter();
    TextWriter(const TextWriter&) = delete;
    TextWriter& operator=(const TextWriter&) = delete;

    // CP437 text: every byte, control codes included, as its glyph.
    void Write(std::string_view cp437);
    // One line break.
    void EndLine();
    // The program's own text, where '\n' is a line break and every other byte
    // is CP437 text.
    void WriteLines(std::string_view cp437);
    // Bytes that go out unchanged: terminal control sequences, never data.
    void WriteControl(std::string_view raw);

    // Sends what is buffered. Returns false when a write failed (the output
    // is then dropped, as nobody can read it any more).
    bool Flush();
    bool Failed() const { return failed_; }
    // The host error (errno) of the first failed write; 0 when none failed.
    int Error() const { return error_; }
    HostHandle Descriptor() const { return fd_; }

private:
    void FlushIfFull();

    HostHandle fd_;
    bool failed_ = false;
    int error_ = 0;
    std::string buffer_;
};

}  // namespace platform

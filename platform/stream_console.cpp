#include "platform/stream_console.h"

#include "platform/cp437.h"
#include "platform/host_handle.h"

namespace platform {

namespace {
constexpr const char* kDefaultColours = "\x1b[0m";
// Back to column 1 and clear the row.
constexpr std::string_view kEraseRow = "\r\x1b[K";
}  // namespace

StreamConsole::StreamConsole(int fd)
    : out_(fd), colourWanted_(ColourWanted(fd)), outputIsTerminal_(IsTerminal(fd)) {
    if (colourWanted_) pause_.RestoreTerminalOnSignals(fd, kDefaultColours);
}

StreamConsole::~StreamConsole() {
    Finish();
    CloseHandle(tty_);
}

void StreamConsole::SetColour(const TextAttribute& attribute) {
    if (colourWanted_ && !(attribute == colour_)) {
        out_.WriteControl(SgrForAttribute(attribute));
        colourChanged_ = true;
    }
    colour_ = attribute;
}

void StreamConsole::Write(std::string_view cp437) { out_.Write(cp437); }

void StreamConsole::EndLine() { out_.EndLine(); }

void StreamConsole::Pause(std::string_view prompt) {
    if (tty_ == -2) tty_ = OpenControllingTerminal();
    if (tty_ < 0) return;  // nobody to press a key: no pause
    if (outputIsTerminal_) {
        pause_.WaitForKey(tty_, [&] {
            out_.Write(prompt);
            out_.Flush();
        });
        out_.WriteControl(kEraseRow);
        return;
    }
    // The output goes elsewhere (a pipe, a file): the prompt is shown on the
    // terminal only and never becomes part of the listing.
    out_.Flush();
    pause_.WaitForKey(tty_, [&] { WriteAll(tty_, Cp437StringToUtf8(prompt)); });
    WriteAll(tty_, kEraseRow);
}

void StreamConsole::Finish() {
    if (colourChanged_ && !(colour_ == TextAttribute{})) {
        out_.WriteControl(kDefaultColours);
        colour_ = TextAttribute{};
    }
    out_.Flush();
}

}  // namespace platform

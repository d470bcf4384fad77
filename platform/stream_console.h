// A text console that is a stream: lines go to an output descriptor in
// order, so that they can be scrolled back, piped and searched. Text is code
// page 437, shown through the CP437 table; colours are drawn only on a
// terminal and when NO_COLOR is not set.
#pragma once

#include <string_view>

#include "platform/colours.h"
#include "platform/host_handle.h"
#include "platform/key_pause.h"
#include "platform/text_writer.h"

namespace platform {

// What a line-by-line listing writes to.
class LineConsole {
public:
    virtual ~LineConsole() = default;
    // The colour of the text written from now on.
    virtual void SetColour(const TextAttribute& attribute) = 0;
    // Text at the cursor, no line end.
    virtual void Write(std::string_view cp437) = 0;
    virtual void EndLine() = 0;
    // Shows `prompt` (in the colour in force), waits for one key and takes
    // the prompt away again, so that the next line stands where it stood.
    virtual void Pause(std::string_view prompt) = 0;
    // The colour in force.
    virtual TextAttribute Colour() const = 0;
};

class StreamConsole : public LineConsole {
public:
    // Writes to `fd` (standard output), which stays open.
    explicit StreamConsole(HostHandle fd);
    ~StreamConsole() override;

    void SetColour(const TextAttribute& attribute) override;
    void Write(std::string_view cp437) override;
    void EndLine() override;
    void Pause(std::string_view prompt) override;
    TextAttribute Colour() const override { return colour_; }

    // Puts the terminal back into its default colours and sends what is
    // buffered. Called on every way out; safe to call more than once.
    void Finish();

    // The host error (errno) of the first output that could not be written,
    // 0 when everything went out.
    int OutputError() const { return out_.Error(); }

private:
    TextWriter out_;
    KeyPause pause_;
    bool colourWanted_;
    bool outputIsTerminal_;
    bool colourChanged_ = false;
    TextAttribute colour_;
    HostHandle tty_ = -2;  // -2: not opened yet; -1: no terminal
};

}  // namespace platform

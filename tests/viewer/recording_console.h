// A console for the viewer's tests that keeps everything written to it:
// text pieces with their colours, line ends and pauses.
#pragma once

#include <string>
#include <vector>

#include "platform/stream_console.h"

namespace zoltest {

struct Piece {
    std::string text;
    platform::TextAttribute colour;
};

struct RecordedLine {
    std::vector<Piece> pieces;
    bool pauseAfter = false;          // a pause came right after this line's end
    platform::TextAttribute pauseColour;
    std::string Text() const;         // the pieces joined
};

class RecordingConsole : public platform::LineConsole {
public:
    void SetColour(const platform::TextAttribute& attribute) override { colour_ = attribute; }
    void Write(std::string_view cp437) override;
    void EndLine() override;
    void Pause(std::string_view prompt) override;
    platform::TextAttribute Colour() const override { return colour_; }

    // Every ended line; text after the last line end is in `open`.
    std::vector<RecordedLine> lines;
    RecordedLine open;
    std::vector<std::string> prompts;
    // The lines as plain text.
    std::vector<std::string> Texts() const;
    // The 1-based numbers of the lines after which a pause came.
    std::vector<int> PauseAfterLines() const;

private:
    platform::TextAttribute colour_;
};

}  // namespace zoltest

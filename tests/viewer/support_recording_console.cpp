/*
 * Captures console output for tests as filed lines of coloured pieces, plus every pause prompt.
 * Write adds to the open line, EndLine files it and starts a fresh one, and Pause records its
 * prompt and flags the last filed line. Text still open at a pause, or a pause before any line was
 * filed, flags nothing.
 */
#include "tests/viewer/recording_console.h"

namespace zoltest {

std::string RecordedLine::Text() const {
    std::string text;
    for (const auto& piece : pieces) text += piece.text;
    return text;
}

void RecordingConsole::Write(std::string_view cp437) {
    // An empty write adds no piece, so a blank line has zero pieces.
    if (cp437.empty()) return;
    // Same-coloured text joins the last piece, so the piece count equals the number of colour
    // runs.
    if (!open.pieces.empty() && open.pieces.back().colour == colour_) {
        open.pieces.back().text += cp437;
    } else {
        open.pieces.push_back({std::string(cp437), colour_});
    }
}

void RecordingConsole::EndLine() {
    lines.push_back(open);
    open = RecordedLine{};
}

void RecordingConsole::Pause(std::string_view prompt) {
    // The prompt is taken away again after the key: it never stays in the listing.
    prompts.emplace_back(prompt);
    if (!lines.empty()) {
        lines.back().pauseAfter = true;
        lines.back().pauseColour = colour_;
    }
}

std::vector<std::string> RecordingConsole::Texts() const {
    std::vector<std::string> texts;
    for (const auto& line : lines) texts.push_back(line.Text());
    return texts;
}

std::vector<int> RecordingConsole::PauseAfterLines() const {
    std::vector<int> numbers;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        // Reported numbers are 1-based: a pause after the first line gives 1.
        if (lines[i].pauseAfter) numbers.push_back(static_cast<int>(i) + 1);
    }
    return numbers;
}

}  // namespace zoltest

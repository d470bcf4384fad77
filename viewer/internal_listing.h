// The viewer's own listing of the entry table (suffix "#" or "."), and the
// line end with the page pause that every listing uses.
#pragma once

#include <string_view>

#include "platform/stream_console.h"
#include "viewer/zol_state.h"

namespace zol {

inline constexpr const char* kPausePrompt = "Press the any key to continue...";
inline constexpr int kLinesBeforePause = 23;

// The colours of both listings: the normal text, and an Amiga name of a
// directory (white on cyan) or of anything else (cyan on black).
inline constexpr platform::TextAttribute kNormalText{7, 0};
inline constexpr platform::TextAttribute kDirectoryName{15, 3};
inline constexpr platform::TextAttribute kOtherName{3, 0};

// The lines written since the start or the last pause.
struct LineCounter {
    int lineCount = 0;
    bool pauseEnabled = false;
};

// Ends the line just written; with the pause switch, pauses once 23 lines
// have been counted and starts the count again.
void EndListedLine(LineCounter& lines, platform::LineConsole& console);

// True when row `a` sorts after row `b`: bytes compared as unsigned values
// after a-z became A-Z; a row that begins the other is the smaller.
bool RowIsGreater(std::string_view a, std::string_view b);

// Rows 1 to entryCount in order: directories, files, missing entries, each
// by Amiga name regardless of the case of ASCII letters. Equal rows keep
// their order.
void SortEntries(EntryTable& table);

void ListInternal(const StartupState& state, const EntryTable& table, platform::LineConsole& console);

}  // namespace zol

// The screen model as the cells of a Windows console screen buffer, and the
// 80 x 25 buffer itself.
#pragma once

#include <windows.h>

#include <array>

#include "platform/screen_model.h"

namespace platform::windows {

// How attributes become console colours. Light grey on black (the DOS
// default) is drawn in the console's own colours, as a terminal draws it in
// its default colours; without colour (NO_COLOR) every cell is.
struct CellColours {
    bool colour = true;
    WORD defaultAttributes = 0x07;  // the console's own, as found
};

// The console attribute of a DOS attribute: the DOS byte as it is
// (foreground bits 0-3, background 4-6, blink bit 7, which a console shows
// as a bright background, as the PC does with blinking switched off).
WORD ConsoleAttributeOf(const TextAttribute& attribute, const CellColours& colours);

// One cell: its code page 437 code as its Unicode character.
CHAR_INFO CellOf(const ScreenCell& cell, const CellColours& colours);

// The whole screen, row by row.
using ScreenCells = std::array<CHAR_INFO, kScreenColumns * kScreenRows>;
void CellsOfModel(const ScreenModel& model, const CellColours& colours, ScreenCells& cells);

// A rectangle of cells, columns and rows from 0, both ends included.
struct CellRegion {
    int left = 0, top = 0, right = -1, bottom = -1;
    bool Empty() const { return right < left || bottom < top; }
};

// The smallest rectangle that holds every cell in which `next` differs from
// `shown`; the whole screen when `shownValid` is false.
CellRegion ChangedRegion(const ScreenCells& shown, const ScreenCells& next, bool shownValid);

// Whether the buffer is 80 x 25 and its window shows all of it.
bool ScreenBufferIs80x25(HANDLE buffer);

// Makes the buffer 80 x 25 with a window that shows all of it (as far as
// the console's largest window allows).
void FitTo80x25(HANDLE buffer);

// The last screen into the buffer that is shown again when the program ends:
// its rows down to the last one that shows anything (or the cursor's row),
// on the lines below the buffer's cursor, scrolling the buffer where it is
// full, the cursor where the model has it; as a program's output would stand.
void CarryLastScreen(HANDLE buffer, const ScreenModel& model, const CellColours& colours);

}  // namespace platform::windows

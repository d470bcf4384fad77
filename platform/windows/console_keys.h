// The keys of a Windows console's input records as the bytes a terminal
// sends for them, so that one decoder (keyboard.h) turns the keys of every
// host into the same DOS key codes.
#pragma once

#include <windows.h>

#include <string>

namespace platform::windows {

// What one input record gives.
struct ConsoleKey {
    std::string bytes;    // what a terminal sends for the key, "" for none
    bool loneEsc = false; // the Esc key itself: no sequence follows
};

// A key press (or an Alt-and-number-pad character, which comes with the Alt
// key's release) as terminal bytes: a character as UTF-8, a cursor or
// function key as the escape sequence a VT terminal sends for it, repeated
// as often as the key repeated. Releases of other keys, and keys that give
// nothing (Shift alone), give "".
ConsoleKey KeyOfRecord(const KEY_EVENT_RECORD& key);

}  // namespace platform::windows

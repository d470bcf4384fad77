#include "platform/windows/console_keys.h"

#include <string_view>

namespace platform::windows {

namespace {

// The sequence a VT terminal sends for a cursor or function key, by its
// virtual-key code; "" for any other key.
std::string_view SequenceOfKey(WORD virtualKey, bool shift) {
    switch (virtualKey) {
    case VK_UP: return "\x1b[A";
    case VK_DOWN: return "\x1b[B";
    case VK_RIGHT: return "\x1b[C";
    case VK_LEFT: return "\x1b[D";
    case VK_HOME: return "\x1b[H";
    case VK_END: return "\x1b[F";
    case VK_INSERT: return "\x1b[2~";
    case VK_DELETE: return "\x1b[3~";
    case VK_PRIOR: return "\x1b[5~";
    case VK_NEXT: return "\x1b[6~";
    case VK_F1: return "\x1bOP";
    case VK_F2: return "\x1bOQ";
    case VK_F3: return "\x1bOR";
    case VK_F4: return "\x1bOS";
    case VK_F5: return "\x1b[15~";
    case VK_F6: return "\x1b[17~";
    case VK_F7: return "\x1b[18~";
    case VK_F8: return "\x1b[19~";
    case VK_F9: return "\x1b[20~";
    case VK_F10: return "\x1b[21~";
    case VK_F11: return "\x1b[23~";
    case VK_F12: return "\x1b[24~";
    case VK_TAB: return shift ? "\x1b[Z" : "";
    default: return "";
    }
}

void AppendUtf8(std::string& out, char32_t c) {
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

}  // namespace

ConsoleKey KeyOfRecord(const KEY_EVENT_RECORD& key) {
    ConsoleKey result;
    const wchar_t c = key.uChar.UnicodeChar;
    // A character typed as Alt and its number on the number pad arrives
    // with the release of Alt; every other release gives nothing.
    if (!key.bKeyDown && !(key.wVirtualKeyCode == VK_MENU && c != 0)) return result;
    const bool shift = (key.dwControlKeyState & SHIFT_PRESSED) != 0;
    std::string once;
    const std::string_view sequence = SequenceOfKey(key.wVirtualKeyCode, shift);
    if (!sequence.empty()) {
        once = sequence;
    } else if (key.wVirtualKeyCode == VK_ESCAPE || c == 0x1B) {  // (Wine's console gives Esc no character)
        result.loneEsc = true;
        once = "\x1b";
    } else if (c != 0 && (c < 0xD800 || c > 0xDFFF)) {
        // (Half of a surrogate pair is no character of code page 437.)
        AppendUtf8(once, static_cast<char32_t>(c));
    }
    const int times = key.bKeyDown && key.wRepeatCount > 1 ? key.wRepeatCount : 1;
    for (int i = 0; i < times; ++i) result.bytes += once;
    return result;
}

}  // namespace platform::windows

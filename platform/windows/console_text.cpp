/*
 * Writes text to a console, removing escape sequences and carrying out the colour and
 * erase-to-end-of-row ones through console calls. WriteConsoleWithControls splits the text at each
 * ESC and passes complete CSI sequences to CarryOut, which uses AttributeAfterSgr and each
 * buffer's remembered original colours.
 */
#include "platform/windows/console_text.h"

#include <algorithm>
#include <map>
#include <string>

#include "platform/colours.h"
#include "platform/windows/native.h"

namespace platform::windows {

namespace {

constexpr wchar_t kEsc = 0x1B;
constexpr WORD kForeground = 0x0F;
constexpr WORD kBackground = 0x70;
constexpr WORD kBlink = 0x80;  // a console's bright background

HostError WritePlain(HANDLE console, std::wstring_view text) {
    while (!text.empty()) {
        DWORD wrote = 0;
        // Each call writes at most 16384 units and advances by the count the console reports, so a
        // partial write is retried with the rest.
        const auto part = static_cast<DWORD>(std::min<std::size_t>(text.size(), 16384));
        if (!::WriteConsoleW(console, text.data(), part, &wrote, nullptr)) return HostErrorOf(ErrnoFromLastError());
        text.remove_prefix(wrote);
    }
    return {};
}

// The colours of "ESC [ 0 m": those the buffer had before the program first
// changed them, taken again each time the program has gone back to them.
struct ColourState {
    WORD before = 0x07;
    bool changed = false;
};

ColourState& ColoursOf(HANDLE console) {
    static std::map<HANDLE, ColourState> states;
    return states[console];
}

void EraseToEndOfRow(HANDLE console) {
    CONSOLE_SCREEN_BUFFER_INFO info{};
    if (!::GetConsoleScreenBufferInfo(console, &info)) return;
    // Counts from the cursor to the row's end, so a cursor at or past the edge erases nothing.
    const auto count = static_cast<DWORD>(std::max(0, info.dwSize.X - info.dwCursorPosition.X));
    DWORD done = 0;
    ::FillConsoleOutputCharacterW(console, L' ', count, info.dwCursorPosition, &done);
    ::FillConsoleOutputAttribute(console, info.wAttributes, count, info.dwCursorPosition, &done);
}

void CarryOut(HANDLE console, wchar_t final, std::wstring_view parameters) {
    if (final == L'K' && (parameters.empty() || parameters == L"0")) {
        EraseToEndOfRow(console);
    } else if (final == L'm') {
        CONSOLE_SCREEN_BUFFER_INFO info{};
        if (!::GetConsoleScreenBufferInfo(console, &info)) return;
        ColourState& state = ColoursOf(console);
        // The buffer's colours are read again as its own only while the program's colours equal
        // them, so a program that has returned to the original colours picks up a later change
        // made outside it.
        if (!state.changed) state.before = info.wAttributes;
        const WORD after = AttributeAfterSgr(parameters, info.wAttributes, state.before);
        state.changed = after != state.before;
        ::SetConsoleTextAttribute(console, after);
    }
}

}  // namespace

WORD AttributeAfterSgr(std::wstring_view parameters, WORD current, WORD own) {
    WORD attribute = current;
    std::size_t at = 0;
    for (;;) {
        const std::size_t end = std::min(parameters.find(L';', at), parameters.size());
        int n = 0;
        // Stops at the first non-digit and adds no digits once n passes 1000, so a long number
        // cannot overflow and matches no code.
        for (std::size_t i = at; i < end && n <= 1000; ++i) {
            if (parameters[i] < L'0' || parameters[i] > L'9') break;
            n = n * 10 + (parameters[i] - L'0');
        }
        const auto colour = [](int ansi) { return static_cast<WORD>(AnsiColourOfDos(ansi)); };  // its own inverse
        // An empty parameter counts as 0 and resets: for "0;93;44" the attribute becomes own, then
        // bright colour(3) in front, then colour(4) behind.
        if (n == 0) attribute = own;
        else if (n == 5) attribute = static_cast<WORD>(attribute | kBlink);
        else if (n == 25) attribute = static_cast<WORD>(attribute & ~kBlink);
        else if (n >= 30 && n <= 37) attribute = static_cast<WORD>((attribute & ~kForeground) | colour(n - 30));
        else if (n >= 90 && n <= 97) attribute = static_cast<WORD>((attribute & ~kForeground) | colour(n - 90) | 8);
        else if (n == 39) attribute = static_cast<WORD>((attribute & ~kForeground) | (own & kForeground));
        else if (n >= 40 && n <= 47) attribute = static_cast<WORD>((attribute & ~kBackground) | (colour(n - 40) << 4));
        else if (n == 49) attribute = static_cast<WORD>((attribute & ~(kBackground | kBlink)) | (own & (kBackground | kBlink)));
        if (end >= parameters.size()) break;
        at = end + 1;
    }
    return attribute;
}

HostError WriteConsoleWithControls(HANDLE console, std::wstring_view text) {
    // Per thread, so a sequence split across two writes from the same thread is joined before
    // parsing.
    static thread_local std::wstring held;  // a sequence cut at the end of the last text
    std::wstring joined;
    if (!held.empty()) {
        joined = held + std::wstring(text);
        held.clear();
        text = joined;
    }
    while (!text.empty()) {
        const std::size_t esc = text.find(kEsc);
        if (esc == std::wstring_view::npos) return WritePlain(console, text);
        if (const HostError error = WritePlain(console, text.substr(0, esc)); error) return error;
        text.remove_prefix(esc);
        // ESC [ parameters (0x30-0x3F) intermediates (0x20-0x2F) final (0x40-0x7E)
        std::size_t i = 1;
        if (i < text.size() && text[i] == L'[') {
            ++i;
            while (i < text.size() && text[i] >= 0x20 && text[i] <= 0x3F) ++i;
        }
        // No final character has arrived yet, or ESC is the last unit: the rest waits for the next
        // call instead of showing as text.
        if (i >= text.size()) {
            held = std::wstring(text);
            return {};
        }
        // A character outside 0x40-0x7E after the parameters ends the sequence and is dropped
        // along with it.
        if (text[1] == L'[' && text[i] >= 0x40 && text[i] <= 0x7E) CarryOut(console, text[i], text.substr(2, i - 2));
        text.remove_prefix(text[1] == L'[' ? i + 1 : 1);  // a lone ESC is dropped
    }
    return {};
}

}  // namespace platform::windows

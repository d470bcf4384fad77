#include "platform/whole_io.h"

#include <algorithm>
#include <cerrno>
#include <climits>

#include "platform/signals.h"
#include "platform/windows/native.h"

namespace platform {

namespace {

// The console's attributes when the program first wrote to it: what
// "\x1b[0m" (the default colours) puts back.
WORD DefaultAttributes(HANDLE console) {
    static const WORD found = [console] {
        CONSOLE_SCREEN_BUFFER_INFO info{};
        return ::GetConsoleScreenBufferInfo(console, &info) ? info.wAttributes
                                                            : static_cast<WORD>(FOREGROUND_RED | FOREGROUND_GREEN | FOREGROUND_BLUE);
    }();
    return found;
}

// An ANSI colour number (red 1, green 2, blue 4) as the console's bits
// (blue 1, green 2, red 4).
WORD ConsoleColour(int ansi) {
    return static_cast<WORD>(((ansi & 1) << 2) | (ansi & 2) | ((ansi & 4) >> 2));
}

// Carries out an SGR sequence's parameters on the console's attributes.
void SetGraphics(HANDLE console, std::string_view parameters) {
    CONSOLE_SCREEN_BUFFER_INFO info{};
    if (!::GetConsoleScreenBufferInfo(console, &info)) return;
    const WORD defaults = DefaultAttributes(console);
    WORD attributes = info.wAttributes;
    if (parameters.empty()) parameters = "0";
    std::size_t start = 0;
    while (start <= parameters.size()) {
        std::size_t end = parameters.find(';', start);
        if (end == std::string_view::npos) end = parameters.size();
        int value = 0;
        for (std::size_t i = start; i < end; ++i) {
            if (parameters[i] >= '0' && parameters[i] <= '9') value = value * 10 + (parameters[i] - '0');
        }
        constexpr WORD kForeground = FOREGROUND_RED | FOREGROUND_GREEN | FOREGROUND_BLUE | FOREGROUND_INTENSITY;
        constexpr WORD kBackground = BACKGROUND_RED | BACKGROUND_GREEN | BACKGROUND_BLUE | BACKGROUND_INTENSITY;
        if (value == 0) {
            attributes = defaults;
        } else if (value >= 30 && value <= 37) {
            attributes = static_cast<WORD>((attributes & ~kForeground) | ConsoleColour(value - 30));
        } else if (value >= 90 && value <= 97) {
            attributes = static_cast<WORD>((attributes & ~kForeground) | ConsoleColour(value - 90) | FOREGROUND_INTENSITY);
        } else if (value == 39) {
            attributes = static_cast<WORD>((attributes & ~kForeground) | (defaults & kForeground));
        } else if (value >= 40 && value <= 47) {
            attributes = static_cast<WORD>((attributes & ~kBackground) | (ConsoleColour(value - 40) << 4));
        } else if (value == 49) {
            attributes = static_cast<WORD>((attributes & ~kBackground) | (defaults & kBackground));
        } else if (value == 5) {
            // A console has no blink: a bright background stands for it, as on a DOS screen without blink.
            attributes = static_cast<WORD>(attributes | BACKGROUND_INTENSITY);
        }
        start = end + 1;
    }
    ::SetConsoleTextAttribute(console, attributes);
}

// Blanks the rest of the cursor's row in the attributes in use.
void EraseToRowEnd(HANDLE console) {
    CONSOLE_SCREEN_BUFFER_INFO info{};
    if (!::GetConsoleScreenBufferInfo(console, &info)) return;
    const auto count = static_cast<DWORD>(info.dwSize.X - info.dwCursorPosition.X);
    DWORD done = 0;
    ::FillConsoleOutputCharacterW(console, L' ', count, info.dwCursorPosition, &done);
    ::FillConsoleOutputAttribute(console, info.wAttributes, count, info.dwCursorPosition, &done);
}

HostError WriteWide(HANDLE console, std::string_view text) {
    const std::wstring wide = windows::Wide(text);
    std::wstring_view rest(wide);
    while (!rest.empty()) {
        DWORD wrote = 0;
        const auto part = static_cast<DWORD>(std::min<std::size_t>(rest.size(), 16384));
        if (!::WriteConsoleW(console, rest.data(), part, &wrote, nullptr)) return HostErrorOf(windows::ErrnoFromLastError());
        rest.remove_prefix(wrote);
    }
    return {};
}

// Where the text must be cut, so that a UTF-8 sequence or an escape
// sequence cut at its end waits for the next write.
std::size_t WholeUpTo(std::string_view text) {
    std::size_t cut = text.size();
    for (std::size_t back = 1; back <= 3 && back <= text.size(); ++back) {
        const auto byte = static_cast<unsigned char>(text[text.size() - back]);
        if ((byte & 0xC0) == 0x80) continue;
        if (byte >= 0xC0) {
            const std::size_t length = byte >= 0xF0 ? 4 : byte >= 0xE0 ? 3 : 2;
            if (back < length) cut = text.size() - back;
        }
        break;
    }
    const std::size_t escape = text.rfind('\x1b');
    if (escape != std::string_view::npos && escape < cut) {
        std::size_t at = escape + 1;
        bool whole = false;
        if (at < text.size() && text[at] == '[') {
            for (++at; at < text.size(); ++at) {
                const auto c = static_cast<unsigned char>(text[at]);
                if (c >= 0x40 && c <= 0x7E) {
                    whole = true;
                    break;
                }
            }
        } else {
            whole = at < text.size();
        }
        if (!whole) cut = escape;
    }
    return cut;
}

// A console is written in UTF-16, so that the text shows as it is whatever
// the console's code page. The escape sequences that the portable code
// writes for a terminal are carried out on the console (colours, erasing
// the rest of a row), since not every console reads them; the others are
// dropped, never shown as text.
HostError WriteConsoleText(HANDLE console, std::string_view data) {
    static thread_local std::string held;
    const std::string text = held + std::string(data);
    const std::size_t cut = WholeUpTo(text);
    held = text.substr(cut);
    std::string_view rest = std::string_view(text).substr(0, cut);
    DefaultAttributes(console);
    while (!rest.empty()) {
        const std::size_t escape = rest.find('\x1b');
        if (const HostError error = WriteWide(console, rest.substr(0, escape))) return error;
        if (escape == std::string_view::npos) break;
        rest.remove_prefix(escape + 1);
        if (rest.empty() || rest.front() != '[') {
            if (!rest.empty()) rest.remove_prefix(1);
            continue;
        }
        std::size_t end = 1;
        while (end < rest.size() && !(rest[end] >= 0x40 && rest[end] <= 0x7E)) ++end;
        if (end >= rest.size()) break;
        const std::string_view parameters = rest.substr(1, end - 1);
        if (rest[end] == 'm') SetGraphics(console, parameters);
        if (rest[end] == 'K' && (parameters.empty() || parameters == "0")) EraseToRowEnd(console);
        rest.remove_prefix(end + 1);
    }
    return {};
}

}  // namespace

HostError WriteAll(HostHandle fd, std::string_view data) {
    const HANDLE native = windows::NativeOf(fd);
    if (native == INVALID_HANDLE_VALUE) return HostErrorOf(EBADF);
    if (windows::KindOf(fd) == windows::HandleKind::Console) {
        ActOnSignals();
        return WriteConsoleText(native, data);
    }
    while (!data.empty()) {
        ActOnSignals();
        DWORD wrote = 0;
        const auto part = static_cast<DWORD>(std::min<std::size_t>(data.size(), 1u << 30));
        if (!::WriteFile(native, data.data(), part, &wrote, nullptr)) return HostErrorOf(windows::ErrnoFromLastError());
        if (wrote == 0) return HostErrorOf(ENOSPC);
        data.remove_prefix(wrote);
    }
    return {};
}

std::ptrdiff_t ReadSome(HostHandle fd, void* data, std::size_t count) {
    ActOnSignals();
    const HANDLE native = windows::NativeOf(fd);
    if (native == INVALID_HANDLE_VALUE) {
        errno = EBADF;
        return -1;
    }
    DWORD got = 0;
    const auto part = static_cast<DWORD>(std::min<std::size_t>(count, 1u << 30));
    if (!::ReadFile(native, data, part, &got, nullptr)) {
        const DWORD code = ::GetLastError();
        if (code == ERROR_BROKEN_PIPE || code == ERROR_HANDLE_EOF) return 0;  // the writer has gone: the end
        errno = windows::ErrnoOf(code);
        return -1;
    }
    return static_cast<std::ptrdiff_t>(got);
}

}  // namespace platform

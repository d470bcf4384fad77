#include "platform/whole_io.h"

#include <cerrno>
#include <climits>

#include "platform/signals.h"
#include "platform/windows/console_text.h"
#include "platform/windows/native.h"

namespace platform {

namespace {

// A console is written in UTF-16, so that the text shows as it is whatever
// the console's code page, its colour sequences carried out by the console's
// own calls (console_text.h); a UTF-8 sequence cut at the end of `data` waits
// for the next call.
HostError WriteConsoleText(HANDLE console, std::string_view data) {
    static thread_local std::string held;
    std::string text = held + std::string(data);
    held.clear();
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
    held = text.substr(cut);
    return windows::WriteConsoleWithControls(console, windows::Wide(std::string_view(text).substr(0, cut)));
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

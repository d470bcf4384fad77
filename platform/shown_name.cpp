#include "platform/shown_name.h"

namespace platform {

namespace {

bool IsContinuation(unsigned char c) { return (c & 0xC0) == 0x80; }

// The length of the well-formed UTF-8 sequence that starts at `at`, or 0
// when the bytes there are no such sequence.
std::size_t Utf8SequenceLength(std::string_view text, std::size_t at) {
    const auto lead = static_cast<unsigned char>(text[at]);
    std::size_t length = 0;
    if (lead >= 0xC2 && lead <= 0xDF) length = 2;
    else if (lead >= 0xE0 && lead <= 0xEF) length = 3;
    else if (lead >= 0xF0 && lead <= 0xF4) length = 4;
    else return 0;
    if (at + length > text.size()) return 0;
    for (std::size_t i = 1; i < length; ++i) {
        if (!IsContinuation(static_cast<unsigned char>(text[at + i]))) return 0;
    }
    const auto second = static_cast<unsigned char>(text[at + 1]);
    if (lead == 0xE0 && second < 0xA0) return 0;  // overlong
    if (lead == 0xED && second > 0x9F) return 0;  // surrogate
    if (lead == 0xF0 && second < 0x90) return 0;  // overlong
    if (lead == 0xF4 && second > 0x8F) return 0;  // above U+10FFFF
    return length;
}

}  // namespace

std::string ShownName(std::string_view name) {
    std::string shown;
    shown.reserve(name.size());
    std::size_t at = 0;
    while (at < name.size()) {
        const auto c = static_cast<unsigned char>(name[at]);
        if (c < 0x20 || c == 0x7F) {
            shown += '?';
            ++at;
            continue;
        }
        if (c < 0x80) {
            shown += static_cast<char>(c);
            ++at;
            continue;
        }
        const std::size_t length = Utf8SequenceLength(name, at);
        if (length == 0) {
            // A byte outside any UTF-8 sequence: a raw C1 control is shown
            // as '?', anything else as it is (the terminal shows it as it
            // shows any stray byte).
            shown += c <= 0x9F ? '?' : static_cast<char>(c);
            ++at;
            continue;
        }
        if (c == 0xC2 && static_cast<unsigned char>(name[at + 1]) <= 0x9F) {
            shown += '?';  // U+0080 to U+009F, a C1 control in UTF-8
        } else {
            shown.append(name.substr(at, length));
        }
        at += length;
    }
    return shown;
}

}  // namespace platform

#include "platform/keyboard.h"

#include <array>

#include "platform/ascii_case.h"
#include "platform/cp437.h"

namespace platform {

// ---- Decoding a terminal's key bytes ----------------------------------------

namespace {

constexpr char kEsc = '\x1b';

// Code page 437 code of a Unicode character beyond ASCII, or -1.
int Cp437CodeOf(char32_t codePoint) {
    static const auto table = [] {
        std::array<std::pair<char32_t, int>, 128> t{};
        for (int code = 128; code < 256; ++code) t[static_cast<std::size_t>(code - 128)] = {Cp437CodePoint(static_cast<unsigned char>(code)), code};
        return t;
    }();
    for (const auto& [cp, code] : table) {
        if (cp == codePoint) return code;
    }
    return -1;
}

// Scan code of a "CSI n ~" key.
int ScanOfTilde(int n) {
    switch (n) {
        case 1: case 7: return kScanHome;
        case 2: return kScanIns;
        case 3: return kScanDel;
        case 4: case 8: return kScanEnd;
        case 5: return kScanPgUp;
        case 6: return kScanPgDn;
        case 11: case 12: case 13: case 14: case 15: return kScanF1 + (n - 11);
        case 17: case 18: case 19: case 20: case 21: return kScanF1 + 5 + (n - 17);
        case 23: return kScanF11;
        case 24: return kScanF12;
        default: return -1;
    }
}

// Scan code of a final letter (CSI or SS3).
int ScanOfLetter(char c) {
    switch (c) {
        case 'A': return kScanUp;
        case 'B': return kScanDown;
        case 'C': return kScanRight;
        case 'D': return kScanLeft;
        case 'H': return kScanHome;
        case 'F': return kScanEnd;
        case 'P': return kScanF1;
        case 'Q': return kScanF1 + 1;
        case 'R': return kScanF1 + 2;
        case 'S': return kScanF1 + 3;
        case 'Z': return 15;  // Shift-Tab
        default: return -1;
    }
}

constexpr std::size_t kLongestSequence = 32;

}  // namespace

void KeyDecoder::Feed(std::string_view bytes) {
    held_.append(bytes);
    Decode();
}

void KeyDecoder::Timeout() {
    if (held_.empty()) return;
    if (held_[0] == kEsc) {
        // A lone Esc, or Esc and the start of something cut short: Esc, and
        // the rest as typed.
        codes_.push_back(27);
        held_.erase(0, 1);
    } else {
        held_.erase(0, 1);  // an unfinished UTF-8 character
    }
    Decode();
}

int KeyDecoder::TakeCode() {
    const int code = codes_.front();
    codes_.pop_front();
    return code;
}

void KeyDecoder::Clear() {
    held_.clear();
    codes_.clear();
}

bool KeyDecoder::DecodeEscape() {
    // held_[0] is Esc.
    if (held_.size() < 2) return false;
    const char second = held_[1];
    if (second == 'O') {
        if (held_.size() < 3) return false;
        const int scan = ScanOfLetter(held_[2]);
        if (scan >= 0) {
            codes_.push_back(0);
            codes_.push_back(scan);
        }
        held_.erase(0, 3);
        return true;
    }
    if (second != '[') {
        // Esc with a key behind it (Alt and a key): Esc, then the key.
        codes_.push_back(27);
        held_.erase(0, 1);
        return true;
    }
    // CSI: parameters 0x30-0x3F, intermediates 0x20-0x2F, a final 0x40-0x7E.
    // The Linux console sends F1-F5 as "CSI [ A" to "CSI [ E".
    if (held_.size() >= 3 && held_[2] == '[') {
        if (held_.size() < 4) return false;
        const char c = held_[3];
        if (c >= 'A' && c <= 'E') {
            codes_.push_back(0);
            codes_.push_back(kScanF1 + (c - 'A'));
        }
        held_.erase(0, 4);
        return true;
    }
    std::size_t i = 2;
    while (i < held_.size()) {
        const auto b = static_cast<unsigned char>(held_[i]);
        if (b >= 0x40 && b <= 0x7E) break;
        if (b < 0x20 || b > 0x3F || i >= kLongestSequence) {
            held_.erase(0, i);  // not a sequence we know: dropped
            return true;
        }
        ++i;
    }
    if (i == held_.size()) return false;
    const char final = held_[i];
    const std::string params = held_.substr(2, i - 2);
    held_.erase(0, i + 1);
    int first = 0;
    for (const char c : params) {
        if (c < '0' || c > '9') break;
        first = first * 10 + (c - '0');
        if (first > 1000) break;
    }
    const int scan = final == '~' ? ScanOfTilde(first) : ScanOfLetter(final);
    if (scan >= 0) {
        codes_.push_back(0);
        codes_.push_back(scan);
    }
    return true;
}

bool KeyDecoder::DecodeUtf8() {
    const auto lead = static_cast<unsigned char>(held_[0]);
    std::size_t length = 0;
    char32_t cp = 0;
    if (lead >= 0xC2 && lead <= 0xDF) { length = 2; cp = lead & 0x1F; }
    else if (lead >= 0xE0 && lead <= 0xEF) { length = 3; cp = lead & 0x0F; }
    else if (lead >= 0xF0 && lead <= 0xF4) { length = 4; cp = lead & 0x07; }
    else {
        held_.erase(0, 1);  // not a lead byte
        return true;
    }
    for (std::size_t k = 1; k < length; ++k) {
        if (k >= held_.size()) return false;
        const auto b = static_cast<unsigned char>(held_[k]);
        if ((b & 0xC0) != 0x80) {
            held_.erase(0, k);  // broken character: dropped
            return true;
        }
        cp = (cp << 6) | (b & 0x3F);
    }
    held_.erase(0, length);
    const int code = Cp437CodeOf(cp);
    if (code >= 0) codes_.push_back(code);
    return true;
}

void KeyDecoder::Decode() {
    while (!held_.empty()) {
        const auto b = static_cast<unsigned char>(held_[0]);
        if (b == 0x1B) {
            if (!DecodeEscape()) return;
            continue;
        }
        if (b >= 0x80) {
            if (!DecodeUtf8()) return;
            continue;
        }
        held_.erase(0, 1);
        if (b == '\r' || b == '\n') codes_.push_back(kKeyEnter);
        else if (b == 0x7F || b == 0x08) codes_.push_back(kKeyBackspace);
        else if (b == 0) { codes_.push_back(0); codes_.push_back(3); }  // Ctrl-@
        else codes_.push_back(b);
    }
}

int UpperCaseKey(int code) {
    // A key code is a byte (0-255): its letter case is the one of ASCII.
    return (code >= 0 && code <= 255) ? static_cast<unsigned char>(UpperAscii(static_cast<char>(code))) : code;
}

}  // namespace platform

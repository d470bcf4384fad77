// Amiga names: conversion to UTF-8, the case fold, the hash.
#include "importer/amiga_name.h"

#include <algorithm>

#include "platform/shown_name.h"

namespace pelk {

std::string AmigaTextUtf8(std::string_view latin1) {
    std::string utf8;
    utf8.reserve(latin1.size() * 2);
    for (const char c : latin1) {
        const auto code = static_cast<unsigned char>(c);
        if (code < 0x80) {
            utf8 += c;
        } else {
            utf8 += static_cast<char>(0xC0 | (code >> 6));
            utf8 += static_cast<char>(0x80 | (code & 0x3F));
        }
    }
    // C1 characters now stand in their UTF-8 form, which is one of the forms
    // the shown name turns into '?'.
    return platform::ShownName(utf8);
}

unsigned char AmigaUpper(unsigned char c, bool international) {
    if (c >= 'a' && c <= 'z') return static_cast<unsigned char>(c - 32);
    if (international && c >= 224 && c <= 254 && c != 247) return static_cast<unsigned char>(c - 32);
    return c;
}

std::uint32_t AmigaNameHash(std::string_view name, bool international) {
    std::uint32_t hash = static_cast<std::uint32_t>(name.size());
    for (const char c : name) hash = (hash * 13 + AmigaUpper(static_cast<unsigned char>(c), international)) & 0x7FF;
    return hash % 72;
}

bool AmigaNameBefore(std::string_view a, std::string_view b, bool international) {
    const std::size_t common = std::min(a.size(), b.size());
    for (std::size_t i = 0; i < common; ++i) {
        const unsigned char x = AmigaUpper(static_cast<unsigned char>(a[i]), international);
        const unsigned char y = AmigaUpper(static_cast<unsigned char>(b[i]), international);
        if (x != y) return x < y;
    }
    if (a.size() != b.size()) return a.size() < b.size();
    return a < b;
}

}  // namespace pelk

// Amiga names: conversion to UTF-8, the case fold, the hash.
#include "importer/amiga_name.h"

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

std::string AmigaNameFolded(std::string_view name, bool international) {
    std::string folded(name);
    for (char& c : folded) c = static_cast<char>(AmigaUpper(static_cast<unsigned char>(c), international));
    return folded;
}

}  // namespace pelk

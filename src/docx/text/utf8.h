// UTF-8 for the whole converter and the command-line tool: one decoder with
// one rule for bad bytes, one encoder.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace docx {

constexpr char32_t replacement_character = 0xFFFD;

struct utf8_char {
    char32_t cp = replacement_character;  // U+FFFD when not valid
    std::size_t length = 1;               // bytes taken: 1 to 4; always 1 when not valid
    bool valid = false;
};

// Decodes the character starting at s[i] (i < s.size()). Only well-formed
// UTF-8 is valid: a truncated, overlong or surrogate sequence, one past
// U+10FFFF, a lone continuation byte and the bytes C0, C1, F5..FF are not.
// A bad sequence takes one byte, so the next call resynchronises on the byte
// after it; the caller chooses to drop, replace or escape that byte.
// Inline: the escaper calls it for every non-ASCII character.
inline utf8_char decode_utf8(std::string_view s, std::size_t i) {
    const unsigned char c = static_cast<unsigned char>(s[i]);
    if (c < 0x80) return {c, 1, true};
    std::size_t length;
    char32_t cp;
    // The second byte's range excludes overlong forms, surrogates and code
    // points past U+10FFFF (the Unicode table of well-formed sequences).
    unsigned char lo = 0x80, hi = 0xBF;
    if (c >= 0xC2 && c <= 0xDF) {
        length = 2;
        cp = c & 0x1F;
    } else if (c >= 0xE0 && c <= 0xEF) {
        length = 3;
        cp = c & 0x0F;
        if (c == 0xE0) lo = 0xA0;
        if (c == 0xED) hi = 0x9F;
    } else if (c >= 0xF0 && c <= 0xF4) {
        length = 4;
        cp = c & 0x07;
        if (c == 0xF0) lo = 0x90;
        if (c == 0xF4) hi = 0x8F;
    } else {
        return {};
    }
    if (s.size() - i < length) return {};
    const unsigned char second = static_cast<unsigned char>(s[i + 1]);
    if (second < lo || second > hi) return {};
    cp = (cp << 6) | (second & 0x3F);
    for (std::size_t k = 2; k < length; ++k) {
        const unsigned char b = static_cast<unsigned char>(s[i + k]);
        if ((b & 0xC0) != 0x80) return {};
        cp = (cp << 6) | (b & 0x3F);
    }
    return {cp, length, true};
}

// Appends cp as UTF-8; a surrogate or a value past U+10FFFF becomes U+FFFD.
void append_utf8(std::string& out, char32_t cp);

// s with every byte that decode_utf8 finds not valid replaced by U+FFFD.
std::string valid_utf8(std::string_view s);

}  // namespace docx

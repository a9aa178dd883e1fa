#include "read/bullet_text.h"

#include "text/utf8.h"

#include <algorithm>
#include <cctype>

namespace docx {
namespace {

// Symbol and Wingdings draw their glyphs at code points that mean something
// else in Unicode (often written as U+F000 + the font's code). The glyphs
// Word's bullet gallery uses, as the Unicode characters that look alike.
char32_t symbol_glyph(unsigned c) {
    switch (c) {
        case 0xB7: return U'•';
        case 0xA7: return U'♣';
        case 0xA8: return U'♦';
        case 0xA9: return U'♥';
        case 0xAA: return U'♠';
        case 0xAE: return U'→';
        case 0xDE: return U'⇒';
        case 0xB0: return U'°';
        case 0xD7: return U'⋅';
        case 0xE0: return U'◊';
        case 0x2D: return U'−';
        case 0x2A: return U'∗';
        default: return 0;
    }
}

char32_t wingdings_glyph(unsigned c) {
    switch (c) {
        case 0x46: return U'☞';
        case 0x4A: return U'☺';
        case 0x6C: return U'●';
        case 0x6E: return U'■';
        case 0x6F: return U'□';
        case 0x71: return U'❑';
        case 0x72: return U'❒';
        case 0x73: return U'⬧';
        case 0x74: return U'⧫';
        case 0x75: return U'◆';
        case 0x76: return U'❖';
        case 0x77: return U'⬥';
        case 0x9F: return U'•';
        case 0xA1: return U'○';
        case 0xA7: return U'▪';
        case 0xA8: return U'◻';
        case 0xAB: return U'★';
        case 0xD8: return U'➢';
        case 0xE8: return U'➔';
        case 0xF0: return U'⇨';
        case 0xFB: return U'✗';
        case 0xFC: return U'✓';
        case 0xFD: return U'☒';
        case 0xFE: return U'☑';
        default: return 0;
    }
}

}  // namespace

symbol_font font_kind(std::string_view font) {
    auto equals_ci = [](std::string_view a, std::string_view b) {
        return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
                   return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
               });
    };
    if (equals_ci(font, "Symbol")) return symbol_font::symbol;
    if (equals_ci(font, "Wingdings")) return symbol_font::wingdings;
    return symbol_font::none;
}

std::string bullet_text(std::string_view text, symbol_font font) {
    std::string out;
    for (std::size_t i = 0; i < text.size();) {
        const utf8_char ch = decode_utf8(text, i);
        i += ch.length;
        const char32_t cp = ch.cp;  // U+FFFD for a bad byte
        bool private_use = cp >= 0xE000 && cp <= 0xF8FF;
        bool font_code = (cp >= 0xF000 && cp <= 0xF0FF) || (font != symbol_font::none && cp < 0x100);
        if (font_code) {
            unsigned c = static_cast<unsigned>(cp & 0xFF);
            char32_t mapped = 0;
            if (font == symbol_font::symbol) {
                mapped = symbol_glyph(c);
            } else if (font == symbol_font::wingdings) {
                mapped = wingdings_glyph(c);
            } else {
                // Font unknown: Word's usual pairing is Symbol for U+F0B7, Wingdings for the rest.
                mapped = c == 0xB7 ? U'•' : wingdings_glyph(c);
            }
            if (mapped) {
                append_utf8(out, mapped);
            } else if (font == symbol_font::symbol && !private_use) {
                append_utf8(out, cp);  // Symbol keeps most ASCII punctuation where it is
            } else {
                append_utf8(out, U'•');
            }
        } else if (private_use) {
            append_utf8(out, U'•');  // a glyph of some other symbol font; no way to know it
        } else {
            append_utf8(out, cp);
        }
    }
    return out;
}

}  // namespace docx

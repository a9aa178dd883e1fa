// Equations: character classes and the forms Word shows characters in.
#include "read/omml_chars.h"

#include "text/utf8.h"

namespace docx {
namespace {

// Scripts that are words, not variables: kept as text.
bool is_text_script(char32_t c) {
    return (c >= 0x0530 && c < 0x1D00) ||    // Armenian, Hebrew, Arabic, Indic, Thai, Georgian, ...
           (c >= 0x2E80 && c <= 0x2FFF) ||   // CJK radicals
           (c >= 0x3000 && c <= 0x9FFF) ||   // CJK punctuation, kana, ideographs
           (c >= 0xA000 && c <= 0xD7FF) ||   // Yi, Hangul
           (c >= 0xF900 && c <= 0xFAFF) ||   // CJK compatibility ideographs
           (c >= 0xFB1D && c <= 0xFDFF) ||   // Hebrew and Arabic presentation forms
           (c >= 0xFE30 && c <= 0xFE4F) ||   // CJK compatibility forms
           (c >= 0xFE70 && c <= 0xFEFE) ||   // Arabic presentation forms
           (c >= 0xFF00 && c <= 0xFFEF) ||   // fullwidth forms
           (c >= 0x10000 && !(c >= 0x1D400 && c <= 0x1D7FF));
}

}  // namespace

// Decodes one UTF-8 character at s[i] and advances i. Invalid bytes are
// skipped (returns false); append_text would drop them anyway.
bool next_char(std::string_view s, std::size_t& i, char32_t& cp) {
    const utf8_char c = decode_utf8(s, i);
    i += c.length;
    cp = c.cp;
    return c.valid;
}

char_kind classify(char32_t c) {
    if (c >= '0' && c <= '9') return char_kind::digit;
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z')) return char_kind::letter;
    if (c == ' ' || c == '\t' || c == '\n' || c == '\r') return char_kind::space;
    if (c < 0x20 || (c >= 0x7F && c <= 0x9F)) return char_kind::invisible;  // controls: not allowed in HTML
    if (c < 0x80) return char_kind::symbol;
    if (c == 0xA0 || (c >= 0x2000 && c <= 0x200A) || c == 0x202F || c == 0x205F) return char_kind::space;
    if ((c >= 0x200B && c <= 0x200F) || (c >= 0x202A && c <= 0x202E) || c == 0x2060 || c == 0xFEFF ||
        (c & 0xFFFE) == 0xFFFE || (c >= 0xFDD0 && c <= 0xFDEF))
        return char_kind::invisible;
    if ((c >= 0x0300 && c <= 0x036F) || (c >= 0x1AB0 && c <= 0x1AFF) || (c >= 0x1DC0 && c <= 0x1DFF) ||
        (c >= 0x20D0 && c <= 0x20FF) || (c >= 0xFE20 && c <= 0xFE2F))
        return char_kind::mark;
    if (c == 0xD7 || c == 0xF7) return char_kind::symbol;  // × ÷
    if (c == 0xB5 || (c >= 0xC0 && c <= 0x24F)) return char_kind::letter;
    if (c >= 0x370 && c <= 0x3FF) return c == 0x37E || c == 0x387 ? char_kind::symbol : char_kind::letter;
    if (c >= 0x400 && c <= 0x52F) return char_kind::letter;    // Cyrillic
    if (c >= 0x1D00 && c <= 0x1FFF) return char_kind::letter;  // phonetic, Latin and Greek extended
    if (c >= 0x2100 && c <= 0x214F) return char_kind::letter;  // letterlike: ℝ ℏ ℓ ...
    // ∂ ∅ ∇ ∞ are ordinary symbols in formulas, not operators.
    if (c == 0x2202 || c == 0x2205 || c == 0x2207 || c == 0x221E) return char_kind::letter;
    if (c >= 0x1D400 && c <= 0x1D7FF) return c >= 0x1D7CE ? char_kind::digit : char_kind::letter;
    if (is_text_script(c)) return char_kind::text;
    return char_kind::symbol;
}

// Word shows these keyboard characters as their mathematical forms.
std::string_view operator_form(std::string_view unit) {
    if (unit == "-") return "\xE2\x88\x92";   // U+2212 minus
    if (unit == "'") return "\xE2\x80\xB2";   // U+2032 prime
    return unit;
}

// Names set upright even outside m:func. Short ones that read as products of
// variables (tr, lg, Re, ...) are left out.
bool is_function_name(std::string_view s) {
    static const char* const names[] = {
        "sin",    "cos",    "tan",    "cot",    "sec",    "csc", "sinh", "cosh", "tanh", "coth", "sech", "csch",
        "arcsin", "arccos", "arctan", "arccot", "arcsec", "arccsc", "log", "ln", "exp", "lim", "max", "min",
        "sup",    "inf",    "det",    "dim",    "ker",    "gcd", "lcm", "sgn",
    };
    for (const char* n : names)
        if (s == n) return true;
    return false;
}

// Combining accents (what Word stores in m:acc) and their spacing forms,
// which MathML renderers draw and stretch over the base.
std::string_view accent_form(std::string_view chr) {
    struct pair {
        const char* combining;
        const char* spacing;
    };
    static const pair pairs[] = {
        {"\xCC\x80", "`"},                 // U+0300 grave
        {"\xCC\x81", "\xC2\xB4"},          // U+0301 acute → U+00B4
        {"\xCC\x82", "\xCB\x86"},          // U+0302 circumflex → U+02C6
        {"\xCC\x83", "\xCB\x9C"},          // U+0303 tilde → U+02DC
        {"\xCC\x84", "\xC2\xAF"},          // U+0304 macron → U+00AF
        {"\xCC\x85", "\xC2\xAF"},          // U+0305 overline → U+00AF
        {"\xCC\x86", "\xCB\x98"},          // U+0306 breve → U+02D8
        {"\xCC\x87", "\xCB\x99"},          // U+0307 dot → U+02D9
        {"\xCC\x88", "\xC2\xA8"},          // U+0308 diaeresis → U+00A8
        {"\xCC\x8A", "\xCB\x9A"},          // U+030A ring → U+02DA
        {"\xCC\x8C", "\xCB\x87"},          // U+030C caron → U+02C7
        {"\xE2\x83\x90", "\xE2\x86\xBC"},  // U+20D0 left harpoon → U+21BC
        {"\xE2\x83\x91", "\xE2\x87\x80"},  // U+20D1 right harpoon → U+21C0
        {"\xE2\x83\x96", "\xE2\x86\x90"},  // U+20D6 left arrow → U+2190
        {"\xE2\x83\x97", "\xE2\x86\x92"},  // U+20D7 right arrow → U+2192
        {"\xE2\x83\x9B", "\xE2\x83\x9B"},  // U+20DB three dots: no spacing form
        {"\xE2\x83\xA1", "\xE2\x86\x94"},  // U+20E1 left right arrow → U+2194
    };
    for (const pair& p : pairs)
        if (chr == p.combining) return p.spacing;
    return chr;
}

bool is_integral(std::string_view chr) {
    static const char* const integrals[] = {
        "∫", "∬", "∭", "∮", "∯", "∰", "∱", "∲", "∳", "⨌",
    };
    for (const char* s : integrals)
        if (chr == s) return true;
    return false;
}

math_variant variant(std::string_view scr, bool bold, bool italic) {
    using v = math_variant;
    if (scr == "script") return bold ? v::bold_script : v::script;
    if (scr == "fraktur") return bold ? v::bold_fraktur : v::fraktur;
    if (scr == "double-struck") return v::double_struck;
    if (scr == "monospace") return v::monospace;
    if (scr == "sans-serif") {
        if (bold) return italic ? v::sans_serif_bold_italic : v::bold_sans_serif;
        return italic ? v::sans_serif_italic : v::sans_serif;
    }
    if (bold) return italic ? v::bold_italic : v::bold;
    return italic ? v::italic : v::normal;
}

}  // namespace docx

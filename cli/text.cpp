/*
 * Turns arbitrary bytes into text that can be shown, on a terminal line or in a page. Both
 * functions walk the input one decoded character at a time, copy what may stay, and move on by the
 * length the decoder reports. The terminal form spells a refused character out, while the page
 * form puts a replacement character in its place.
 */
#include "text.h"

#include "text/utf8.h"

namespace cli {

namespace {

bool control(char32_t cp) { return cp < 0x20 || (cp >= 0x7F && cp <= 0x9F); }

// Characters that make a terminal draw the rest of a line elsewhere.
bool reorders(char32_t cp) {
    return cp == 0x2028 || cp == 0x2029 || (cp >= 0x202A && cp <= 0x202E) || (cp >= 0x2066 && cp <= 0x2069);
}

// "\x1b" for a byte, "\u009b" for a character.
void append_escape(std::string& out, char kind, char32_t value, int digits) {
    static const char hex[] = "0123456789abcdef";
    out += '\\';
    out += kind;
    // Starts at the top nibble: four digits give shifts 12, 8, 4 and 0, so 0x9B is written 009b.
    for (int shift = 4 * (digits - 1); shift >= 0; shift -= 4) out += hex[(value >> shift) & 15];
}

}  // namespace

std::string escape_for_terminal(std::string_view s) {
    std::string out;
    out.reserve(s.size());
    for (std::size_t i = 0; i < s.size();) {
        const docx::utf8_char c = docx::decode_utf8(s, i);
        const char32_t cp = c.cp;
        if (cp == '\n' || cp == '\r' || cp == '\t') {
            out += '\\';
            out += cp == '\n' ? 'n' : cp == '\r' ? 'r' : 't';
        } else if (!c.valid || (cp < 0x80 && control(cp))) {
            append_escape(out, 'x', static_cast<unsigned char>(s[i]), 2);  // a bad byte or a C0 control
        } else if (control(cp) || reorders(cp)) {
            // Four digits suffice, as the highest character that gets here is 0x2069.
            append_escape(out, 'u', cp, 4);
        } else {
            out.append(s, i, c.length);
        }
        i += c.length;
    }
    return out;
}

std::string page_text(std::string_view s) {
    std::string out;
    out.reserve(s.size());
    for (std::size_t i = 0; i < s.size();) {
        const docx::utf8_char c = docx::decode_utf8(s, i);
        if (c.valid && (!control(c.cp) || c.cp == '\t' || c.cp == '\n' || c.cp == '\r'))
            out.append(s, i, c.length);
        else
            docx::append_utf8(out, docx::replacement_character);
        i += c.length;
    }
    return out;
}

}  // namespace cli

#include "text/escape.h"

#include "text/utf8.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace docx {
namespace {

// What a byte asks of the escaper: copy it, replace it by an entity, look
// at the whole UTF-8 sequence it starts, or check it as a control byte.
enum byte_class : unsigned char { copy, entity, multibyte, control };

constexpr byte_class classify(unsigned char c, bool attribute) {
    return c >= 0x80                                         ? multibyte
         : c == '&' || c == '<' || c == '>'                  ? entity
         : attribute && c == '"'                             ? entity
         : c < 0x20 || c == 0x7F                             ? control
                                                             : copy;
}

template <bool Attribute>
struct byte_table {
    byte_class at[256];
    constexpr byte_table() : at() {
        for (int c = 0; c < 256; ++c) at[c] = classify(static_cast<unsigned char>(c), Attribute);
    }
};

template <bool Attribute>
void append_escaped(std::string& out, std::string_view text) {
    static constexpr byte_table<Attribute> table;
    out.reserve(out.size() + text.size());
    // Bytes that stay as they are accumulate in [run, i) and are copied at once.
    std::size_t run = 0, i = 0;
    const std::size_t n = text.size();
    while (i < n) {
        unsigned char c = static_cast<unsigned char>(text[i]);
        switch (table.at[c]) {
            case copy:
                ++i;
#if defined(__SSE2__)
                // Sixteen printable ASCII bytes that need no entity at a step: most
                // Latin text goes through here and nowhere else.
                while (n - i >= 16) {
                    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text.data() + i));
                    __m128i odd = _mm_or_si128(_mm_cmplt_epi8(v, _mm_set1_epi8(0x20)), _mm_cmpeq_epi8(v, _mm_set1_epi8(0x7F)));
                    odd = _mm_or_si128(odd, _mm_cmpeq_epi8(v, _mm_set1_epi8('&')));
                    odd = _mm_or_si128(odd, _mm_cmpeq_epi8(v, _mm_set1_epi8('<')));
                    odd = _mm_or_si128(odd, _mm_cmpeq_epi8(v, _mm_set1_epi8('>')));
                    if (Attribute) odd = _mm_or_si128(odd, _mm_cmpeq_epi8(v, _mm_set1_epi8('"')));
                    const unsigned m = static_cast<unsigned>(_mm_movemask_epi8(odd));
                    if (m) {
                        i += static_cast<std::size_t>(__builtin_ctz(m));
                        break;
                    }
                    i += 16;
                }
#endif
                continue;
            case multibyte: {
                // Three-byte characters (CJK text) first: valid, not a
                // surrogate and not among the noncharacters U+FDD0..U+FDEF,
                // U+FFFE, U+FFFF.
                if ((c & 0xF0) == 0xE0 && i + 2 < n) {
                    unsigned char c1 = static_cast<unsigned char>(text[i + 1]);
                    unsigned char c2 = static_cast<unsigned char>(text[i + 2]);
                    if ((c1 & 0xC0) == 0x80 && (c2 & 0xC0) == 0x80 && (c != 0xE0 || c1 >= 0xA0) &&
                        (c != 0xED || c1 < 0xA0) && c != 0xEF) {
                        i += 3;
                        continue;
                    }
                }
                const utf8_char ch = decode_utf8(text, i);
                if (ch.valid && allowed_in_html(ch.cp)) {
                    i += ch.length;
                    continue;
                }
                out.append(text.data() + run, i - run);
                i += ch.length;  // invalid byte or disallowed character: dropped
                run = i;
                continue;
            }
            case control:
                if (c == '\t' || c == '\n') {
                    ++i;
                    continue;
                }
                out.append(text.data() + run, i - run);
                run = ++i;
                continue;
            case entity:
                out.append(text.data() + run, i - run);
                out += c == '&' ? "&amp;" : c == '<' ? "&lt;" : c == '>' ? "&gt;" : "&quot;";
                run = ++i;
                continue;
        }
    }
    out.append(text.data() + run, i - run);
}

bool starts_with_scheme(std::string_view url, std::string_view scheme) {
    if (url.size() <= scheme.size() || url[scheme.size()] != ':') return false;
    for (std::size_t i = 0; i < scheme.size(); ++i) {
        char c = url[i];
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        if (c != scheme[i]) return false;
    }
    return true;
}

}  // namespace

void append_text(std::string& out, std::string_view text) { append_escaped<false>(out, text); }
void append_attr(std::string& out, std::string_view value) { append_escaped<true>(out, value); }

// A reference without a scheme ("other.docx", "../a.html#x"), strictly:
// browsers drop tabs and line feeds anywhere in a URL and spaces at its
// ends, and read a backslash as '/', so "java\tscript:" and "\\host" would
// turn into something else. Only printable ASCII and valid, visible
// non-ASCII pass; no ':' or '&' before the path's first '/', '?' or '#'
// (a scheme, also as %3A or an entity), no "//host", and every
// '%' starts a two-digit escape.
bool is_safe_relative(std::string_view url) {
    if (url.empty() || url.substr(0, 2) == "//") return false;
    bool in_first_segment = true;
    std::size_t i = 0;
    while (i < url.size()) {
        unsigned char c = static_cast<unsigned char>(url[i]);
        if (c >= 0x80) {
            const utf8_char ch = decode_utf8(url, i);
            // No C1 controls, no-break or other Unicode spaces, no invisible
            // format characters.
            if (!ch.valid || !allowed_in_html(ch.cp) || ch.cp <= 0xA0 || ch.cp == 0x1680 ||
                (ch.cp >= 0x2000 && ch.cp <= 0x200F) || (ch.cp >= 0x2028 && ch.cp <= 0x202F) ||
                (ch.cp >= 0x205F && ch.cp <= 0x206F) || ch.cp == 0x3000 || ch.cp == 0xFEFF)
                return false;
            i += ch.length;
            continue;
        }
        if (c <= 0x20 || c == 0x7F || c == '\\' || c == '"' || c == '<' || c == '>' || c == '`') return false;
        if (c == '/' || c == '?' || c == '#') in_first_segment = false;
        // "jav&#x61;script:" is a scheme to whoever unescapes it once more.
        if ((c == ':' || c == '&') && in_first_segment) return false;
        if (c == '%') {
            auto hex = [](char h) { return (h >= '0' && h <= '9') || (h >= 'a' && h <= 'f') || (h >= 'A' && h <= 'F'); };
            if (i + 2 >= url.size() || !hex(url[i + 1]) || !hex(url[i + 2])) return false;
            if (in_first_segment && url[i + 1] == '3' && (url[i + 2] == 'a' || url[i + 2] == 'A')) return false;
        }
        ++i;
    }
    return true;
}

bool is_safe_link(std::string_view url) {
    if (url.empty()) return false;
    if (url[0] == '#') return url.size() > 1;
    // Browsers ignore leading spaces and control characters in a scheme, so
    // anything but a clean scheme at position 0 is refused.
    for (std::string_view scheme : {"http", "https", "mailto", "ftp", "tel"})
        if (starts_with_scheme(url, scheme)) return true;
    return is_safe_relative(url);
}

bool is_safe_image_url(std::string_view url) {
    return starts_with_scheme(url, "http") || starts_with_scheme(url, "https");
}

std::string make_id(std::string_view name) {
    std::string id;
    for (char c : name) {
        unsigned char u = static_cast<unsigned char>(c);
        bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_' ||
                  c == '.';
        if (ok)
            id += c;
        else if (u >= 0x80)
            id += c;  // non-ASCII letters are valid in ids; bytes are checked below
        else
            id += '_';
    }
    id = clean_utf8(id);
    if (id.empty() || (id[0] >= '0' && id[0] <= '9') || id[0] == '-' || id[0] == '.') id.insert(0, "b-");
    return id;
}

std::string clean_utf8(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    std::size_t i = 0;
    while (i < text.size()) {
        const utf8_char ch = decode_utf8(text, i);
        if (ch.valid && allowed_in_html(ch.cp)) out.append(text.data() + i, ch.length);
        i += ch.length;
    }
    return out;
}

}  // namespace docx

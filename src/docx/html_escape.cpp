/*
 * Escapes text for HTML content and attribute values, checks link and image URLs against fixed
 * scheme lists, and builds element ids. The escapers and clean_utf8 share one filter: utf8_length
 * decodes a sequence, allowed_in_html judges its code point, and what fails either test is
 * dropped, not replaced. make_id leans on clean_utf8 to filter the high bytes it copies unchecked.
 * No state is kept between calls, and the append functions add to the caller's string without
 * clearing it.
 */
#include "html_escape.h"

#include <cstdint>

namespace docx {
namespace {

// Decodes one UTF-8 sequence at s[i]; returns its length, 0 when invalid.
std::size_t utf8_length(std::string_view s, std::size_t i, std::uint32_t& cp) {
    unsigned char c = static_cast<unsigned char>(s[i]);
    std::size_t n;
    if (c < 0x80) {
        cp = c;
        return 1;
    } else if ((c & 0xE0) == 0xC0) {
        n = 2;
        cp = c & 0x1F;
    } else if ((c & 0xF0) == 0xE0) {
        n = 3;
        cp = c & 0x0F;
    } else if ((c & 0xF8) == 0xF0) {
        n = 4;
        cp = c & 0x07;
    } else {
        return 0;
    }
    if (i + n > s.size()) return 0;
    for (std::size_t k = 1; k < n; ++k) {
        unsigned char d = static_cast<unsigned char>(s[i + k]);
        if ((d & 0xC0) != 0x80) return 0;
        // Each continuation byte adds six bits: E2 82 AC starts as 2, becomes 0x82, then 0x20AC.
        cp = (cp << 6) | (d & 0x3F);
    }
    // Smallest code point that needs n bytes, indexed by n. It rejects overlong forms: C0 AF
    // decodes to 0x2F, below 0x80, so a '/' cannot arrive disguised as two bytes.
    static const std::uint32_t min_for_length[5] = {0, 0, 0x80, 0x800, 0x10000};
    if (cp < min_for_length[n] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return 0;
    return n;
}

bool allowed_in_html(std::uint32_t cp) {
    // Carriage return is refused too, so CR LF comes out as a lone LF.
    if (cp < 0x20) return cp == '\t' || cp == '\n';
    if (cp >= 0x7F && cp <= 0x9F) return false;
    if (cp >= 0xFDD0 && cp <= 0xFDEF) return false;
    // Matches the last two code points of every plane, such as U+FFFE and U+1FFFF.
    if ((cp & 0xFFFE) == 0xFFFE) return false;
    return true;
}

template <bool Attribute>
void append_escaped(std::string& out, std::string_view text) {
    out.reserve(out.size() + text.size());
    std::size_t i = 0;
    while (i < text.size()) {
        // Fast path: plain ASCII that needs no escaping.
        std::size_t start = i;
        while (i < text.size()) {
            unsigned char c = static_cast<unsigned char>(text[i]);
            // A quote stops the run only for attributes; in element text it is copied as it is, so
            // the quote case below is reached only when Attribute is true.
            if (c < 0x20 || c >= 0x7F || c == '&' || c == '<' || c == '>' || (Attribute && c == '"')) break;
            ++i;
        }
        out.append(text.data() + start, i - start);
        if (i >= text.size()) break;
        char c = text[i];
        switch (c) {
            case '&': out += "&amp;"; ++i; continue;
            case '<': out += "&lt;"; ++i; continue;
            case '>': out += "&gt;"; ++i; continue;
            case '"': out += "&quot;"; ++i; continue;
            default: break;
        }
        std::uint32_t cp = 0;
        std::size_t n = utf8_length(text, i, cp);
        // Skipping one byte, not the claimed length, keeps what follows: C3 41 loses C3 but still
        // yields 'A'.
        if (n == 0) {
            ++i;  // invalid byte: dropped
            continue;
        }
        if (allowed_in_html(cp)) out.append(text.data() + i, n);
        i += n;
    }
}

bool starts_with_scheme(std::string_view url, std::string_view scheme) {
    // The size test must come first, as it guards the index of the colon. The scheme must be given
    // in lower case, since only the URL's letters are folded.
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

bool is_safe_link(std::string_view url) {
    if (url.empty()) return false;
    if (url[0] == '#') return url.size() > 1;
    // Browsers ignore leading spaces and control characters in a scheme, so
    // anything but a clean scheme at position 0 is refused.
    for (std::string_view scheme : {"http", "https", "mailto", "ftp", "tel"})
        if (starts_with_scheme(url, scheme)) return true;
    return false;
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
    // Must run before the empty test: a name made only of invalid bytes becomes empty here and
    // then gets the id "b-". A name "1 a" ends as "b-1_a".
    id = clean_utf8(id);
    if (id.empty() || (id[0] >= '0' && id[0] <= '9') || id[0] == '-' || id[0] == '.') id.insert(0, "b-");
    return id;
}

// Filters but does not escape, so the result still has to go through append_text or append_attr
// before it enters markup.
std::string clean_utf8(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    std::size_t i = 0;
    while (i < text.size()) {
        std::uint32_t cp = 0;
        std::size_t n = utf8_length(text, i, cp);
        if (n == 0) {
            ++i;
            continue;
        }
        if (allowed_in_html(cp)) out.append(text.data() + i, n);
        i += n;
    }
    return out;
}

}  // namespace docx

// The one place where text becomes markup-safe: text and attribute
// escaping, URL scheme allow-listing and identifier sanitising.
#pragma once

#include <string>
#include <string_view>

namespace docx {

// True for the characters append_text keeps: not C0 controls other than tab
// and line feed, C1 controls, noncharacters, surrogates or values past
// U+10FFFF.
inline bool allowed_in_html(char32_t cp) {
    if (cp < 0x20) return cp == '\t' || cp == '\n';
    if (cp >= 0x7F && cp <= 0x9F) return false;
    if (cp >= 0xD800 && cp <= 0xDFFF) return false;
    if (cp >= 0xFDD0 && cp <= 0xFDEF) return false;
    if ((cp & 0xFFFE) == 0xFFFE) return false;
    return cp <= 0x10FFFF;
}

// Escapes & < > and drops characters not allowed in HTML (C0 controls other
// than tab and line feed, C1 controls, U+FFFE/U+FFFF, invalid UTF-8).
void append_text(std::string& out, std::string_view text);
// As append_text, and also escapes the double quote.
void append_attr(std::string& out, std::string_view value);

// True for the link schemes we let through: http, https, mailto, ftp, tel,
// a "#fragment", and relative references without any scheme ("other.docx",
// "../a.html#x") that pass a strict check. Everything else (javascript:,
// data:, file:, vbscript:, "//host", backslashes, spaces) is refused.
bool is_safe_link(std::string_view url);
// True for image sources taken from outside the package: http and https.
bool is_safe_image_url(std::string_view url);

// Turns a bookmark name into a valid, readable HTML id (letters, digits,
// '-', '_' and '.'; never empty, never starting with a digit).
std::string make_id(std::string_view name);

// Keeps only the valid UTF-8 characters that HTML allows.
std::string clean_utf8(std::string_view text);

}  // namespace docx

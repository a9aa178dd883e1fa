// Embedded HTML or plain-text chunks (w:altChunk). Their markup is never
// passed through: only the text is kept, as plain paragraphs.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace docx {

// The visible text of an HTML document, one entry per block (p, div, li,
// h1-h6, tr, br ...). Scripts, styles and comments are dropped; the common
// character references are decoded.
std::vector<std::string> html_text_blocks(std::string_view html);

// Plain text split into paragraphs at line ends.
std::vector<std::string> plain_text_blocks(std::string_view text);

}  // namespace docx

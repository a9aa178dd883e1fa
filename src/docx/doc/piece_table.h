// The piece table: where each run of the document's characters is stored
// in the WordDocument stream, as 8-bit cp1252 or UTF-16, in whatever order
// fast saves left them.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

namespace docx::doc {

struct piece {
    std::uint32_t cp_start = 0, cp_end = 0;  // characters [cp_start, cp_end)
    std::uint32_t fc = 0;                    // byte offset of the first character
    bool compressed = false;                 // one byte a character
    std::uint16_t prm = 0;                   // properties the piece adds
};

struct piece_table {
    std::vector<piece> pieces;
    // Property lists (grpprl) the pieces' prm may name, in file order.
    std::vector<std::string_view> grpprls;
};

// Reads the Clx at `clx` of the table stream (views into it).
piece_table read_piece_table(std::string_view table, std::uint32_t fc_clx, std::uint32_t lcb_clx);

// The text [cp_start, cp_end) as UTF-16 code units, with each one's byte
// offset in the WordDocument stream (what the formatting tables index).
// Characters no piece covers, or outside the stream, are left out.
struct text_span {
    std::vector<char16_t> chars;
    std::vector<std::uint32_t> fcs;
    std::vector<std::uint32_t> cps;
    std::vector<std::uint16_t> prms;  // the piece's prm of each character
};
text_span read_text(const piece_table& pt, std::string_view word_document, std::uint32_t cp_start, std::uint32_t cp_end);

// An 8-bit character of a compressed piece as Unicode.
char16_t compressed_char(std::uint8_t byte);

}  // namespace docx::doc

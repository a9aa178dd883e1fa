/*
 * Finds where the document's characters are stored and reads them out in text order.
 * read_piece_table turns the Clx into pieces and property lists, which stay views into the table
 * stream; read_text then walks the pieces for a character range and uses compressed_char for the
 * 8-bit ones. Each character keeps its byte offset, position and prm, so formatting can be matched
 * to it later.
 */
#include "doc/piece_table.h"

#include "doc/doc_error.h"

#include <algorithm>

namespace docx::doc {

namespace {
constexpr const char* where = "the piece table";
}

piece_table read_piece_table(std::string_view table, std::uint32_t fc_clx, std::uint32_t lcb_clx) {
    piece_table pt;
    std::string_view clx = slice(table, fc_clx, lcb_clx, where);
    std::uint64_t at = 0;
    // Property lists first (Prc, tag 1), then the piece table itself (tag 2).
    while (at < clx.size() && clx[at] == 0x01) {
        // Each list is a tag byte, a 2-byte length and the data. The length is signed, and a
        // negative one must be refused before it is cast to a huge unsigned size.
        const std::int16_t cb = i16(clx, at + 1, where);
        if (cb < 0) throw doc_error("a property list in the piece table has a negative size");
        pt.grpprls.push_back(slice(clx, at + 3, static_cast<std::uint64_t>(cb), where));
        at += 3 + static_cast<std::uint64_t>(cb);
    }
    if (u8(clx, at, where) != 0x02) throw doc_error("the piece table is missing");
    const std::uint32_t lcb = u32(clx, at + 1, where);
    std::string_view plc = slice(clx, at + 5, lcb, where);
    // n + 1 character positions, then n 8-byte piece descriptors.
    if (plc.size() < 4 || (plc.size() - 4) % 12 != 0) throw doc_error("the piece table has a size that fits no number of pieces");
    // 28 bytes make (28 - 4) / 12 = 2 pieces: three positions in bytes 0 to 11, then descriptors
    // at 12 and 20.
    const std::size_t n = (plc.size() - 4) / 12;
    pt.pieces.reserve(n);
    for (std::size_t i = 0; i < n; ++i) {
        piece p;
        p.cp_start = u32(plc, 4 * i, where);
        // Neighbouring pieces share a boundary, so the end of one is the start of the next and the
        // pieces leave no gaps between them.
        p.cp_end = u32(plc, 4 * i + 4, where);
        if (p.cp_end < p.cp_start) throw doc_error("the piece table's character positions go backwards");
        const std::uint64_t pcd = 4 * (n + 1) + 8 * i;
        const std::uint32_t fc = u32(plc, pcd + 2, where);
        p.compressed = fc & 0x40000000u;
        p.fc = fc & 0x3FFFFFFFu;
        // For 8-bit text the stored offset is twice the real one: 0x40000800 has the flag bit set
        // and means byte 0x400.
        if (p.compressed) p.fc /= 2;
        p.prm = u16(plc, pcd + 6, where);
        pt.pieces.push_back(p);
    }
    return pt;
}

char16_t compressed_char(std::uint8_t b) {
    // Bytes 0x82..0x9F are cp1252's own characters, not Latin-1 controls.
    static const char16_t high[30] = {0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160, 0x2039,
                                      0x0152, 0x008D, 0x008E, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
                                      0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x009E, 0x0178};
    // The table starts at 0x82, so 0x93 takes entry 17, the left double quotation mark 0x201C.
    // Other bytes keep their value.
    if (b >= 0x82 && b <= 0x9F) return high[b - 0x82];
    return b;
}

text_span read_text(const piece_table& pt, std::string_view wd, std::uint32_t cp_start, std::uint32_t cp_end) {
    text_span out;
    if (cp_end <= cp_start) return out;
    // Only a bound for the reservations: a damaged range could ask for billions of characters,
    // while the result can't outgrow the stream's byte count.
    const std::size_t want = std::min<std::size_t>(cp_end - cp_start, wd.size());
    out.chars.reserve(want);
    out.fcs.reserve(want);
    out.cps.reserve(want);
    out.prms.reserve(want);
    for (const piece& p : pt.pieces) {
        const std::uint32_t from = std::max(p.cp_start, cp_start), to = std::min(p.cp_end, cp_end);
        if (from >= to) continue;
        const std::uint32_t width = p.compressed ? 1 : 2;
        for (std::uint32_t cp = from; cp < to; ++cp) {
            // Offsets count from the piece's own start, even when the range begins inside it: for
            // a 16-bit piece at fc 0x400, its fourth character is at 0x406.
            const std::uint64_t fc = p.fc + std::uint64_t{cp - p.cp_start} * width;
            // Later characters of this piece lie even further out, so the piece is given up, but
            // the next one may still point inside the stream.
            if (fc + width > wd.size()) break;
            // Pieces sharing their bytes could multiply the text; real
            // text has no more characters than its stream has bytes.
            if (out.chars.size() >= wd.size()) return out;
            char16_t c = p.compressed ? compressed_char(static_cast<std::uint8_t>(wd[fc]))
                                      : static_cast<char16_t>(static_cast<unsigned char>(wd[fc]) |
                                                              static_cast<unsigned char>(wd[fc + 1]) << 8);
            // The four vectors grow together, so one index gives a character with its offset,
            // position and prm.
            out.chars.push_back(c);
            out.fcs.push_back(static_cast<std::uint32_t>(fc));
            out.cps.push_back(cp);
            out.prms.push_back(p.prm);
        }
    }
    return out;
}

}  // namespace docx::doc

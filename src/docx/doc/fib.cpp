/*
 * Reads the block in one forward pass, in which the length of each counted array gives the place
 * of the next, and later looks up offsets and sizes in the pairs. All reads are bounds-checked, so
 * a stream cut short throws doc_error.
 */
#include "doc/fib.h"

#include "doc/doc_error.h"

namespace docx::doc {

namespace {
constexpr std::uint16_t word_ident = 0xA5EC;
constexpr const char* where = "the file information block";
}  // namespace

// Each pair is an offset and then a size: for clx, number 33, they lie at bytes 264 and 268. A
// pair the file lacks gives 0, which the table readers take as an empty table.
std::uint32_t fib::fc(fc_lcb which) const {
    const auto i = static_cast<std::uint32_t>(which);
    return i < pair_count ? u32(pairs, 8 * i, where) : 0;
}

std::uint32_t fib::lcb(fc_lcb which) const {
    const auto i = static_cast<std::uint32_t>(which);
    return i < pair_count ? u32(pairs, 8 * i + 4, where) : 0;
}

fib read_fib(std::string_view s) {
    fib f;
    if (u16(s, 0, where) != word_ident) throw doc_error("the WordDocument stream does not start with a Word file information block");
    f.nfib = u16(s, 2, where);
    const std::uint16_t flags = u16(s, 10, where);
    f.complex = flags & 0x0004;
    f.encrypted = flags & 0x0100;
    f.table_stream = flags & 0x0200 ? "1Table" : "0Table";
    f.obfuscated = flags & 0x8000;
    // FibBase (32 bytes), then a counted array of 16-bit values, one of
    // 32-bit values (the character counts) and one of fc/lcb pairs.
    std::uint64_t at = 32;
    const std::uint16_t csw = u16(s, at, where);
    // With csw 14, the next count lies at 32 + 2 + 28 = 62 and its values start at 64.
    at += 2 + 2ull * csw;
    const std::uint16_t cslw = u16(s, at, where);
    const std::uint64_t lw = at + 2;
    need(s, lw, 4ull * cslw, where);
    // The last count read below, at byte 40, is the eleventh value.
    if (cslw < 11) throw doc_error("the file information block has too few character counts");
    f.ccp_text = u32(s, lw + 12, where);
    f.ccp_ftn = u32(s, lw + 16, where);
    f.ccp_hdd = u32(s, lw + 20, where);
    f.ccp_atn = u32(s, lw + 28, where);
    f.ccp_edn = u32(s, lw + 32, where);
    f.ccp_txbx = u32(s, lw + 36, where);
    f.ccp_hdr_txbx = u32(s, lw + 40, where);
    at = lw + 4ull * cslw;
    f.pair_count = u16(s, at, where);
    f.pairs = slice(s, at + 2, 8ull * f.pair_count, where);
    return f;
}

}  // namespace docx::doc

#include "doc/bookmarks.h"

#include "doc/doc_error.h"
#include "text/utf8.h"

namespace docx::doc {

namespace {
constexpr const char* where = "the bookmarks";
constexpr fc_lcb names_at = static_cast<fc_lcb>(21), starts_at = static_cast<fc_lcb>(22);
}  // namespace

bookmark_starts read_bookmarks(const doc_context& ctx) {
    bookmark_starts out;
    const fib& h = ctx.header;
    if (h.lcb(names_at) < 6 || h.lcb(starts_at) < 4) return out;
    // The names: a string table of UTF-16 strings with 16-bit lengths.
    std::string_view names = slice(ctx.table, h.fc(names_at), h.lcb(names_at), where);
    if (u16(names, 0, where) != 0xFFFF) return out;
    const std::uint16_t count = u16(names, 2, where);
    const std::uint16_t extra = u16(names, 4, where);
    std::vector<std::string> list;
    std::uint64_t at = 6;
    for (std::uint16_t i = 0; i < count; ++i) {
        const std::uint16_t cch = u16(names, at, where);
        std::string name;
        for (std::uint16_t k = 0; k < cch; ++k) {
            char32_t c = u16(names, at + 2 + 2ull * k, where);
            if (c >= 0xD800 && c <= 0xDFFF) c = replacement_character;
            append_utf8(name, c);
        }
        at += 2 + 2ull * cch + extra;
        list.push_back(std::move(name));
    }
    // The starts: n + 1 positions and a 4-byte entry each, in name order.
    std::string_view starts = slice(ctx.table, h.fc(starts_at), h.lcb(starts_at), where);
    const std::size_t n = (starts.size() - 4) / 8;
    for (std::size_t i = 0; i < n && i < list.size(); ++i) {
        if (list[i].empty() || list[i] == "_GoBack") continue;
        out[u32(starts, 4 * i, where)].push_back(std::move(list[i]));
    }
    return out;
}

std::map<std::uint32_t, int> read_field_types(const doc_context& ctx) {
    std::map<std::uint32_t, int> out;
    const fib& h = ctx.header;
    if (h.lcb(fc_lcb::plcf_fld_mom) < 4) return out;
    std::string_view plc = slice(ctx.table, h.fc(fc_lcb::plcf_fld_mom), h.lcb(fc_lcb::plcf_fld_mom), "the field table");
    // n + 1 positions, then two bytes a field character: its kind of mark
    // (begin, separator, end) and, for a begin, the field's kind.
    const std::size_t n = (plc.size() - 4) / 6;
    for (std::size_t i = 0; i < n; ++i) {
        const std::uint64_t fld = 4 * (n + 1) + 2 * i;
        if ((u8(plc, fld, where) & 0x1F) == 0x13) out[u32(plc, 4 * i, where)] = u8(plc, fld + 1, where);
    }
    return out;
}

}  // namespace docx::doc

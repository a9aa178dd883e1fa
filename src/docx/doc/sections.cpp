/*
 * Builds the list of sections from two streams: the table stream gives each section's end and an
 * offset, and at that offset the WordDocument stream holds a size and a property list. Each
 * section starts from default page values, and its list then overrides them. Measures are clamped
 * to the converter's limits as they are read.
 */
#include "doc/sections.h"

#include "doc/doc_context.h"
#include "doc/doc_error.h"
#include "doc/sprm.h"
#include "input_limits.h"

#include <algorithm>
#include <cstdlib>

namespace docx::doc {

namespace {

constexpr const char* where = "the section table";
constexpr fc_lcb sections_at = static_cast<fc_lcb>(6);
constexpr std::size_t entry_size = 12;

int twips(std::string_view op, long long low, long long high) {
    return static_cast<int>(std::clamp<long long>(operand_u(op), low, high));
}

void apply_section_sprms(std::string_view grpprl, section_bound& s) {
    const long long max_gap = limits::max_column_twips;
    for_each_sprm(grpprl, [&s, max_gap](std::uint16_t code, std::string_view op) {
        switch (code) {
            // The operand is one less than the number of columns: 0 gives 1, 2 gives 3. Clamping
            // before the addition keeps the result within max_text_columns.
            case 0x500B: s.columns.columns = twips(op, 0, limits::max_text_columns - 1) + 1; break;
            case 0x900C: s.columns.gap_twips = twips(op, 0, max_gap); break;
            case 0x3019: s.columns.rule = operand_u(op) != 0; break;
            case 0xB01F: s.page.width = twips(op, 0, limits::max_column_twips); break;
            case 0xB020: s.page.height = twips(op, 0, limits::max_column_twips); break;
            case 0xB021: s.page.left = twips(op, 0, limits::max_column_twips); break;
            case 0xB022: s.page.right = twips(op, 0, limits::max_column_twips); break;
            // These two margins are signed and only their size is kept: 0xFA60 is -1440 and gives
            // 1440.
            case 0x9023: s.page.top = std::abs(operand_i16(op)); break;
            case 0x9024: s.page.bottom = std::abs(operand_i16(op)); break;
            default: break;
        }
    });
}

}  // namespace

std::vector<section_bound> read_sections(const doc_context& ctx) {
    std::vector<section_bound> out;
    const fib& h = ctx.header;
    // The smallest table with a section in it is 20 bytes: two positions and one entry.
    if (h.lcb(sections_at) < 4 + 4 + entry_size) return out;
    // n + 1 positions, then 12 bytes a section: where its properties lie
    // in the WordDocument stream (-1: none) at 2.
    std::string_view table = slice(ctx.table, h.fc(sections_at), h.lcb(sections_at), where);
    // Each section adds a position and an entry, 16 bytes, to the one extra position: 36 bytes
    // make 2 sections.
    const std::size_t n = (table.size() - 4) / (4 + entry_size);
    out.reserve(n);
    for (std::size_t i = 0; i < n; ++i) {
        section_bound s;
        // Word 97's page unless the section says otherwise: Letter, with its margins.
        s.page = {12240, 15840, 1440, 1440, 1800, 1800};
        s.end = u32(table, 4 * (i + 1), where);
        const std::uint32_t props = u32(table, 4 * (n + 1) + entry_size * i + 2, where);
        if (props != 0xFFFFFFFFu && props < ctx.word_document.size()) {
            const std::uint16_t size = u16(ctx.word_document, props, where);
            // The sum is done in 64 bits, so an offset near the 32-bit limit can't wrap round and
            // pass.
            if (props + 2ull + size <= ctx.word_document.size())
                apply_section_sprms(ctx.word_document.substr(props + 2, size), s);
        }
        // Keeps the ends strictly rising; a section that ends no later than the last one kept is
        // dropped.
        if (!out.empty() && s.end <= out.back().end) continue;  // sections follow one another
        out.push_back(s);
    }
    return out;
}

}  // namespace docx::doc

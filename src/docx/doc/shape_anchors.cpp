/*
 * Reads the table of anchored shapes as two parallel arrays, character positions and 26-byte
 * records, and joins them by index into one shape_anchor each.
 */
#include "doc/shape_anchors.h"

#include "doc/doc_error.h"

namespace docx::doc {

namespace {
constexpr const char* where = "the table of anchored shapes";
constexpr std::size_t shape_size = 26;
}  // namespace

std::vector<shape_anchor> read_shape_anchors(const doc_context& ctx) {
    std::vector<shape_anchor> out;
    const fib& h = ctx.header;
    // Also keeps the subtraction of 4 below from wrapping round.
    if (h.lcb(fc_lcb::plcspa_mom) < 4) return out;
    // n + 1 positions, then 26 bytes a shape: its id, its rectangle, then
    // what the rectangle is measured from and how text wraps round it.
    std::string_view shapes = slice(ctx.table, h.fc(fc_lcb::plcspa_mom), h.lcb(fc_lcb::plcspa_mom), where);
    // Each shape takes 30 bytes besides the one extra position, so 64 bytes hold 2; a partial
    // shape at the end is left out.
    const std::size_t n = (shapes.size() - 4) / (4 + shape_size);
    out.reserve(n);
    for (std::size_t i = 0; i < n; ++i) {
        const std::uint64_t at = 4 * (n + 1) + shape_size * i;
        shape_anchor a;
        a.cp = u32(shapes, 4 * i, where);
        a.shape_id = u32(shapes, at, where);
        a.left = static_cast<std::int32_t>(u32(shapes, at + 4, where));
        a.top = static_cast<std::int32_t>(u32(shapes, at + 8, where));
        a.right = static_cast<std::int32_t>(u32(shapes, at + 12, where));
        a.bottom = static_cast<std::int32_t>(u32(shapes, at + 16, where));
        const std::uint32_t bits = u16(shapes, at + 20, where);
        // The fields are packed into one 16-bit value: 0x0042 gives frame 1 (the page) and wrap 2
        // (square).
        a.frame = static_cast<std::uint8_t>((bits >> 1) & 3);
        a.wrap = static_cast<std::uint8_t>((bits >> 5) & 0xF);
        a.wrap_side = static_cast<std::uint8_t>((bits >> 9) & 0xF);
        out.push_back(a);
    }
    return out;
}

}  // namespace docx::doc

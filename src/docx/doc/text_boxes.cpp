#include "doc/text_boxes.h"

#include "doc/doc_error.h"
#include "doc/shape_anchors.h"

namespace docx::doc {

namespace {
constexpr const char* where = "the text boxes' tables";
constexpr fc_lcb box_texts_at = static_cast<fc_lcb>(56);
constexpr std::size_t box_size = 22;
}  // namespace

text_box_map read_text_boxes(const doc_context& ctx) {
    text_box_map out;
    const fib& h = ctx.header;
    if (h.ccp_txbx == 0 || h.lcb(fc_lcb::plcspa_mom) < 4 || h.lcb(box_texts_at) < 4) return out;
    // Each box's text by the id of the shape that shows it: n + 1
    // positions, then 22 bytes a box whose last 8 hold the shape id.
    std::string_view boxes = slice(ctx.table, h.fc(box_texts_at), h.lcb(box_texts_at), where);
    const std::size_t nb = (boxes.size() - 4) / (4 + box_size);
    const std::uint64_t base = std::uint64_t{h.ccp_text} + h.ccp_ftn + h.ccp_hdd + h.ccp_atn + h.ccp_edn;
    std::map<std::uint32_t, std::pair<std::uint32_t, std::uint32_t>> by_shape;
    std::uint32_t read_up_to = 0;
    for (std::size_t i = 0; i < nb; ++i) {
        const std::uint32_t start = u32(boxes, 4 * i, where), end = u32(boxes, 4 * i + 4, where);
        const std::uint32_t shape = u32(boxes, 4 * (nb + 1) + box_size * i + 14, where);
        // Boxes follow one another; overlapping ones would repeat text.
        if (end <= start || end > h.ccp_txbx || base + end > 0xFFFFFFFFull || start < read_up_to) continue;
        read_up_to = end;
        by_shape.emplace(shape, std::make_pair(static_cast<std::uint32_t>(base + start), static_cast<std::uint32_t>(base + end)));
    }
    std::map<std::uint32_t, std::uint32_t> anchor_of_shape;
    for (const shape_anchor& a : read_shape_anchors(ctx)) {
        anchor_of_shape.emplace(a.shape_id, a.cp);
        auto box = by_shape.find(a.shape_id);
        if (box == by_shape.end()) continue;
        out[a.cp].push_back(box->second);
        // One anchor a box: shapes naming the same box can't repeat its text.
        by_shape.erase(box);
    }
    // Boxes inside a group: the group is anchored, its shapes are numbered
    // after it, so a box goes with the nearest anchored shape before it.
    for (const auto& [shape, range] : by_shape) {
        auto group = anchor_of_shape.lower_bound(shape);
        if (group == anchor_of_shape.begin() || shape == 0) continue;
        --group;
        out[group->second].push_back(range);
    }
    return out;
}

}  // namespace docx::doc

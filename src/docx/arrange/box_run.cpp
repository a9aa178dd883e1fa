// Floating boxes in reading order. The boxes one paragraph anchors are
// read top to bottom, then left to right, as the page shows them, not in
// the order Word happened to save them. A page built of boxes often
// anchors each box in an empty paragraph of its own: the boxes of a run of
// such paragraphs are put in order together. The run spans slices of the
// body as it spans paragraphs.
#include "arrange/page_arranger.h"

#include <algorithm>

namespace docx {

void page_arranger::order_boxes(anchored_boxes& boxes) {
    std::vector<std::pair<std::size_t, float_place>>& starts = boxes.starts;
    if (starts.size() < 2 || starts.front().first != 0) return;
    for (const auto& s : starts)
        if (!s.second.known || s.second.on_page != starts.front().second.on_page) return;
    std::vector<std::size_t> order(starts.size());
    for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
    std::stable_sort(order.begin(), order.end(),
                     [&](std::size_t a, std::size_t b) { return starts[a].second.top < starts[b].second.top; });
    // Boxes side by side differ by a little in height: those within a
    // line's height of a row's first one are that row, read left to right.
    constexpr double same_row = 240;
    for (std::size_t row = 0; row < order.size();) {
        std::size_t end = row + 1;
        while (end < order.size() && starts[order[end]].second.top - starts[order[row]].second.top < same_row) ++end;
        std::stable_sort(order.begin() + static_cast<std::ptrdiff_t>(row), order.begin() + static_cast<std::ptrdiff_t>(end),
                         [&](std::size_t a, std::size_t b) { return starts[a].second.left < starts[b].second.left; });
        row = end;
    }
    if (std::is_sorted(order.begin(), order.end())) return;
    anchored_boxes sorted;
    sorted.blocks.reserve(boxes.blocks.size());
    sorted.starts.reserve(starts.size());
    for (std::size_t i : order) {
        std::size_t end = i + 1 < starts.size() ? starts[i + 1].first : boxes.blocks.size();
        sorted.starts.emplace_back(sorted.blocks.size(), starts[i].second);
        for (std::size_t k = starts[i].first; k < end; ++k) sorted.blocks.push_back(std::move(boxes.blocks[k]));
    }
    boxes = std::move(sorted);
}

// A body paragraph that shows nothing, breaks no page, ends no section and
// anchors only boxes placed from the page.
bool page_arranger::joins_box_run(const paragraph_facts& facts, const anchored_boxes& boxes) const {
    if (boxes.blocks.empty() || boxes.starts.empty() || boxes.starts.front().first != 0) return false;
    for (const auto& place : boxes.starts)
        if (!place.second.known || !place.second.on_page) return false;
    return facts.shows_nothing && !facts.ends_section && !facts.page_break_before &&
           !facts.breaks_page;
}

void page_arranger::add_to_box_run(anchored_boxes& boxes) {
    const std::size_t base = box_run_.blocks.size();
    for (auto& place : boxes.starts) box_run_.starts.emplace_back(base + place.first, place.second);
    for (block& b : boxes.blocks) box_run_.blocks.push_back(std::move(b));
}

void page_arranger::flush_box_run(std::vector<block>& out) {
    if (box_run_.blocks.empty()) return;
    order_boxes(box_run_);
    for (block& b : box_run_.blocks) out.push_back(std::move(b));
    box_run_.blocks.clear();
    box_run_.starts.clear();
}

// Boxes the page shows above the paragraph anchoring them (a sidebar from
// the top of the page anchored in a heading further down) come before it.
void page_arranger::place_boxes_above(anchored_boxes& boxes, std::vector<block>& out) {
    std::vector<std::pair<std::size_t, float_place>>& starts = boxes.starts;
    if (starts.empty() || starts.front().first != 0) return;
    const double top = static_cast<double>(flow_.y());
    std::size_t units = 0;
    while (units < starts.size()) {
        const float_place& place = starts[units].second;
        if (!place.known || !place.on_page || place.top > top) break;
        ++units;
    }
    if (!units) return;
    const std::size_t end = units < starts.size() ? starts[units].first : boxes.blocks.size();
    for (std::size_t i = 0; i < end; ++i) out.push_back(std::move(boxes.blocks[i]));
    boxes.blocks.erase(boxes.blocks.begin(), boxes.blocks.begin() + static_cast<std::ptrdiff_t>(end));
    starts.erase(starts.begin(), starts.begin() + static_cast<std::ptrdiff_t>(units));
    for (auto& place : starts) place.first -= end;
}

}  // namespace docx

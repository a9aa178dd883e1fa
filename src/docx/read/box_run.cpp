// A page built of boxes often anchors each box in an empty paragraph of
// its own, in whatever order they were drawn: the boxes of a run of such
// paragraphs are put in reading order together. The run is reader state,
// so it spans slices of the body as it spans paragraphs.
#include "read/reader.h"

namespace docx {
namespace {

bool shows_nothing_but_breaks(const paragraph& p) {
    for (const inline_item& it : p.content) {
        if (it.is<anchor_inline>() || it.is<line_break_inline>()) continue;
        const text_inline* t = it.as<text_inline>();
        if (!t) return false;
        for (char c : t->text)
            if (c != ' ' && c != '\t') return false;
    }
    return true;
}

}  // namespace

// A body paragraph that shows nothing, is not numbered, joins nothing,
// breaks no page and anchors only boxes placed from the page.
bool reader::joins_box_run(const paragraph_reading& pr) const {
    const paragraph& p = pr.para;
    if (pr.boxes.empty() || pr.box_places.empty() || pr.box_places.front().first != 0) return false;
    for (const auto& place : pr.box_places)
        if (!place.second.known || !place.second.on_page) return false;
    if (pr.handed_on || pr.joins_next || pr.ends_section || pr.page_break_before || page_breaks_ > pr.page_breaks)
        return false;
    if (joined_ || ctx_.opts.keep_empty_paragraphs || p.list.list >= 0 || !p.number_label.empty()) return false;
    if (p.top.kind != border_kind::none || p.bottom.kind != border_kind::none) return false;
    return shows_nothing_but_breaks(p);
}

void reader::add_to_box_run(paragraph_reading& pr) {
    const std::size_t base = box_run_.size();
    for (auto& place : pr.box_places) box_run_places_.emplace_back(base + place.first, place.second);
    for (block& b : pr.boxes) box_run_.push_back(std::move(b));
    // Its bookmarks go on to the next paragraph, as any empty one's.
    for (inline_item& it : pr.para.content)
        if (anchor_inline* a = it.as<anchor_inline>()) pending_anchors_.push_back(std::move(a->name));
}

void reader::flush_box_run(std::vector<block>& out) {
    if (box_run_.empty()) return;
    order_floats(box_run_, box_run_places_);
    for (block& b : box_run_) out.push_back(std::move(b));
    box_run_.clear();
    box_run_places_.clear();
}

// Boxes the page shows above the paragraph anchoring them (a sidebar from
// the top of the page anchored in a heading further down) come before it.
void reader::place_boxes_above(paragraph_reading& pr, std::vector<block>& out) {
    if (pr.box_places.empty() || pr.box_places.front().first != 0) return;
    const double top = static_cast<double>(flow_.y());
    std::size_t units = 0;
    while (units < pr.box_places.size()) {
        const float_place& place = pr.box_places[units].second;
        if (!place.known || !place.on_page || place.top > top) break;
        ++units;
    }
    if (!units) return;
    const std::size_t end = units < pr.box_places.size() ? pr.box_places[units].first : pr.boxes.size();
    for (std::size_t i = 0; i < end; ++i) out.push_back(std::move(pr.boxes[i]));
    pr.boxes.erase(pr.boxes.begin(), pr.boxes.begin() + static_cast<std::ptrdiff_t>(end));
    pr.box_places.erase(pr.box_places.begin(), pr.box_places.begin() + static_cast<std::ptrdiff_t>(units));
    for (auto& place : pr.box_places) place.first -= end;
}

}  // namespace docx

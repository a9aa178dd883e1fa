// A table Word places at a height of the page (w:tblpPr) stands in the
// XML before the paragraph it is anchored to, which may be well above it
// on the page: read in XML order, it would come before text that the page
// shows above it. It is held until the body's text (its height guessed,
// see read/page_flow.h) reaches the table's place, or the page ends.
#include "input_limits.h"
#include "read/reader.h"

namespace docx {

// -1 for a table in the text, or placed from its paragraph.
long long reader::floating_table_top(const pugi::xml_node& tbl_pr) const {
    pugi::xml_node pos = tbl_pr.child("w:tblpPr");
    if (!pos) return -1;
    std::string_view anchor = attr(pos, "w:vertAnchor");
    if (anchor != "page" && anchor != "margin") return -1;
    const page_geometry& page = flow_.page;
    long long base = anchor == "margin" ? page.top : 0;
    long long length = anchor == "margin" ? page.text_height() : page.height;
    std::string_view spec = attr(pos, "w:tblpYSpec");
    if (spec == "center") return base + length / 2;
    if (spec == "bottom") return base + length;
    if (!spec.empty()) return base;
    const long long most = limits::max_column_twips;
    long long y = base + parse_int(attr(pos, "w:tblpY"), 0, -most, most);
    return y < 0 ? 0 : y;
}

void reader::place_table(table&& t, long long page_top, std::vector<block>& out) {
    flush_box_run(out);
    release_held_table(out);
    long long height = estimated_height(t, body_size_, flow_.page.text_width(), doc_->images);
    if (page_top > flow_.y()) {
        held_table_ = std::make_unique<table>(std::move(t));
        held_top_ = page_top;
        held_height_ = height;
        return;
    }
    out.emplace_back(std::move(t));
    section_height_ += height;
    if (page_top >= 0) flow_.below(page_top + height);
    else flow_.pass(height);
}

// Before a paragraph of the body: the held table goes first when the text
// has reached its place, or the paragraph starts another page.
void reader::place_held_table(const paragraph_reading& pr, std::vector<block>& out) {
    if (!held_table_) return;
    if (pr.page_break_before) release_held_table(out, false);
    else if (flow_.y() >= held_top_) release_held_table(out);
}

void reader::release_held_table(std::vector<block>& out, bool pushes_text) {
    if (!held_table_) return;
    out.emplace_back(std::move(*held_table_));
    held_table_.reset();
    section_height_ += held_height_;
    if (pushes_text) flow_.below(held_top_ + held_height_);
}

}  // namespace docx

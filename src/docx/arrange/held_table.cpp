// A table Word places at a height of the page (w:tblpPr) stands in the
// XML before the paragraph it is anchored to, which may be well above it
// on the page: read in XML order, it would come before text that the page
// shows above it. It is held until the body's text (its height guessed,
// see arrange/page_flow.h) reaches the table's place, or the page ends.
#include "arrange/page_arranger.h"

namespace docx {

void page_arranger::table_ends(table&& t, long long page_top, std::vector<block>& out) {
    flush_box_run(out);
    release_held_table(out, true);
    long long height = estimated_height(t, doc_.body_size, flow_.page.text_width(), doc_.images);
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
void page_arranger::place_held_table(const paragraph_facts& facts, std::vector<block>& out) {
    if (!held_table_) return;
    if (facts.page_break_before) release_held_table(out, false);
    else if (flow_.y() >= held_top_) release_held_table(out, true);
}

void page_arranger::release_held_table(std::vector<block>& out, bool pushes_text) {
    if (!held_table_) return;
    out.emplace_back(std::move(*held_table_));
    held_table_.reset();
    section_height_ += held_height_;
    if (pushes_text) flow_.below(held_top_ + held_height_);
}

}  // namespace docx

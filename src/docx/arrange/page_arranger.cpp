#include "arrange/page_arranger.h"

namespace docx {

long long page_arranger::height_of(const paragraph& p) const {
    return estimated_height(p, doc_.body_size, flow_.page.text_width(), doc_.images);
}

bool page_arranger::paragraph_ends(const paragraph& p, const paragraph_facts& facts, anchored_boxes& boxes,
                                   std::vector<block>& out) {
    if (joins_box_run(facts, boxes)) {
        add_to_box_run(boxes);
        pass(height_of(p), false, out);
        return true;
    }
    flush_box_run(out);
    if (!facts.whole) {
        // One too large to be held whole is at least a page, however it is sliced.
        release_held_table(out, false);
        paragraph_height_ = flow_.page.text_height();
    } else {
        place_held_table(facts, out);
        paragraph_height_ = height_of(p);
        place_boxes_above(boxes, out);
    }
    return false;
}

void page_arranger::paragraph_passed(const paragraph_facts& facts, std::vector<block>& out) {
    pass(paragraph_height_, facts.breaks_page, out);
    paragraph_height_ = 0;
}

// The body's text moves down past a paragraph; a page ended in it ends
// the wait of a table held for that page.
void page_arranger::pass(long long height, bool breaks_page, std::vector<block>& out) {
    section_height_ += height;
    if (flow_.pass(height) || breaks_page) release_held_table(out, false);
    if (breaks_page) flow_.new_page();
}

void page_arranger::section_ends(const section_end& s, const page_geometry& next, bool next_page,
                                 std::vector<block>& out) {
    release(out);
    out.emplace_back(s);
    section_height_ = 0;
    flow_.page = next;
    if (next_page) flow_.new_page();
}

// Word balances no columns at the document's end: it fills the first one
// first, and text shorter than a column is one column.
section_end page_arranger::last_section(section_end s) const {
    if (s.columns > 1 && section_height_ * s.columns < flow_.page.text_height()) s.columns = 1;
    return s;
}

section_end page_arranger::last_section(section_end s, const page_geometry& page, const std::vector<block>& blocks,
                                        std::size_t first) const {
    if (s.columns < 2) return s;
    long long height = 0;
    const int width = page.text_width();
    for (std::size_t i = first; i < blocks.size(); ++i) {
        const block& b = blocks[i];
        if (const paragraph* p = b.as<paragraph>()) height += estimated_height(*p, doc_.body_size, width, doc_.images);
        else if (const table* t = b.as<table>()) height += estimated_height(*t, doc_.body_size, width, doc_.images);
    }
    if (height * s.columns < page.text_height()) s.columns = 1;
    return s;
}

void page_arranger::release(std::vector<block>& out) {
    flush_box_run(out);
    release_held_table(out, false);
}

}  // namespace docx

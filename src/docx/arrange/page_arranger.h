// The body's blocks in the order the page is read: floating boxes top to
// bottom and left to right, a run of boxes anchored in empty paragraphs
// read together, and a table Word places at a height of the page held
// until the text (its height guessed, see arrange/page_flow.h) reaches
// it. It streams with the body's slices: what it holds back is its own
// small state, handed on as soon as the page allows.
#pragma once

#include "arrange/page_flow.h"
#include "model/model.h"
#include "model/page.h"
#include "read/page_arrangement.h"

#include <memory>
#include <vector>

namespace docx {

class page_arranger final : public page_arrangement {
public:
    // Heights are guessed against the document's body size and pictures.
    explicit page_arranger(const document& doc) : doc_(doc) {}

    void order_boxes(anchored_boxes& boxes) override;
    bool paragraph_ends(const paragraph& p, const paragraph_facts& facts, anchored_boxes& boxes,
                        std::vector<block>& out) override;
    void paragraph_passed(const paragraph_facts& facts, std::vector<block>& out) override;
    void table_ends(table&& t, long long page_top, std::vector<block>& out) override;
    void section_ends(const section_end& s, const page_geometry& next, bool next_page,
                      std::vector<block>& out) override;
    section_end last_section(section_end s) const override;
    section_end last_section(section_end s, const page_geometry& page, const std::vector<block>& blocks,
                             std::size_t first) const override;
    void release(std::vector<block>& out) override;

private:
    const document& doc_;
    // How far down its page the body's text has come.
    page_flow flow_;
    long long section_height_ = 0;    // of the section's text so far, guessed as flow_'s
    long long paragraph_height_ = 0;  // of the paragraph that ended, until it has passed
    // A table placed lower on the page than the text has reached.
    std::unique_ptr<table> held_table_;
    long long held_top_ = 0, held_height_ = 0;
    // Boxes placed on the page by paragraphs that show nothing else (a
    // cover built of boxes, each anchored in an empty paragraph): held
    // while such paragraphs go on, then read top to bottom together.
    anchored_boxes box_run_;

    long long height_of(const paragraph& p) const;
    void pass(long long height, bool breaks_page, std::vector<block>& out);

    // box_run.cpp
    bool joins_box_run(const paragraph_facts& facts, const anchored_boxes& boxes) const;
    void add_to_box_run(anchored_boxes& boxes);
    void flush_box_run(std::vector<block>& out);
    void place_boxes_above(anchored_boxes& boxes, std::vector<block>& out);

    // held_table.cpp
    void place_held_table(const paragraph_facts& facts, std::vector<block>& out);
    void release_held_table(std::vector<block>& out, bool pushes_text);
};

}  // namespace docx

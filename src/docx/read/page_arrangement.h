// What the reader tells of the body's page as it reads it, and the stage
// after it answers: the reader reports each paragraph, table and section
// end of the body with the facts the page needs; the arrangement decides
// where floating boxes and tables placed on the page go among them, and
// pushes the body's blocks in the order the page is read. The reader only
// reads; it never guesses heights or holds blocks back.
#pragma once

#include "model/model.h"
#include "model/page.h"

#include <cstddef>
#include <utility>
#include <vector>

namespace docx {

// The boxes one paragraph anchors, in the order it holds them: box i is
// blocks [starts[i].first, starts[i + 1].first), at starts[i].second.
struct anchored_boxes {
    std::vector<block> blocks;
    std::vector<std::pair<std::size_t, float_place>> starts;
};

// What reading a body paragraph found about its place on the page.
struct paragraph_facts {
    bool whole = true;  // false: handed on in parts, or too long to be held whole
    bool page_break_before = false;
    bool breaks_page = false;  // its text (or a box it anchors) holds a page break
    bool ends_section = false;
    // It shows nothing but spaces and line breaks: no number, no line
    // above or below, and it joins no other paragraph.
    bool shows_nothing = false;
};

class page_arrangement {
public:
    virtual ~page_arrangement() = default;

    // Puts the boxes a paragraph anchors (any paragraph, nested too) in the
    // order the page shows them.
    virtual void order_boxes(anchored_boxes& boxes) = 0;
    // A body paragraph ended, `p` read whole but not yet among the blocks.
    // True when the arrangement took its boxes to read with its
    // neighbours' (the paragraph itself shows nothing and goes). Otherwise
    // what the page shows before it is in `out`, and `boxes` holds the
    // boxes that follow it.
    virtual bool paragraph_ends(const paragraph& p, const paragraph_facts& facts, anchored_boxes& boxes,
                                std::vector<block>& out) = 0;
    // The paragraph and its boxes are in `out` (or it showed nothing).
    virtual void paragraph_passed(const paragraph_facts& facts, std::vector<block>& out) = 0;
    // A body table ended. page_top: twips from the page's top where Word
    // places it, or -1 for a table in the text.
    virtual void table_ends(table&& t, long long page_top, std::vector<block>& out) = 0;
    // A section of the body ended; the next one is set on `next`, on a new
    // page or not.
    virtual void section_ends(const section_end& s, const page_geometry& next, bool next_page,
                              std::vector<block>& out) = 0;
    // The body's last section, as many columns as Word shows.
    virtual section_end last_section(section_end s) const = 0;
    // The same for a body read whole (a Word 97 file): the last section
    // is blocks[first...], set on `page`.
    virtual section_end last_section(section_end s, const page_geometry& page, const std::vector<block>& blocks,
                                     std::size_t first) const = 0;
    // What comes next has no place on the page (an imported chunk, the
    // first part of a paragraph too long to hold, the body's end): what
    // is held back goes first.
    virtual void release(std::vector<block>& out) = 0;
};

}  // namespace docx

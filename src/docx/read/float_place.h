// Where a floating box sits, as far as reading order needs it: the boxes
// one paragraph anchors are read top to bottom, then left to right, as
// the page shows them, not in the order Word happened to save them.
#pragma once

#include "model/model.h"
#include "read/sections.h"
#include "xml/xml.h"

#include <cstddef>
#include <string_view>
#include <vector>

namespace docx {

struct float_place {
    bool known = false;    // a floating box with a place this reads
    bool on_page = false;  // measured down from the page, not from its paragraph
    double top = 0, left = 0;  // twips
};

// The place of the floating box holding `element` (a text box's content,
// a picture): from its wp:anchor, or from the style of the VML shape under
// w:pict. Unknown for boxes in the line of text.
float_place place_of_float(const pugi::xml_node& element, const page_geometry& page);

// How text flows round a DrawingML drawing anchored with wp:anchor.
struct float_wrap {
    float_side side = float_side::none;
    double text_gap_px = 0, below_gap_px = 0;
};

// The side a wp:anchor stands on when text runs beside it (square, tight
// or through wrapping): the one its wrapText leaves free of text, else
// the half of the column its middle is in. None for wrapping above and
// below or none, for a drawing centred in its column, and for one so wide
// that the text beside it would be a sliver.
float_wrap wrap_of_anchor(const pugi::xml_node& anchor, const page_geometry& page);
// The same for a frame (w:framePr): its width (w:w) and its place (w:xAlign,
// or w:x from w:hAnchor); none for drop caps and frames text does not
// flow round.
float_wrap wrap_of_frame(const pugi::xml_node& frame, const page_geometry& page, double& width_twips);
// The same from a box's own place: its left edge `left` twips from the
// column's start, text beside it only on `text_side` ("left", "right") or
// on both.
float_side wrap_side(std::string_view text_side, double left, double width, const page_geometry& page);
// The same for a VML shape placed on its own (position:absolute) with a
// w10:wrap.
float_wrap wrap_of_vml(const pugi::xml_node& shape, const page_geometry& page);

// The boxes a paragraph anchors, box i being blocks [starts[i].first,
// starts[i + 1].first): put in reading order when every one has a place
// measured from the same thing; left as they are otherwise. The starts
// follow the boxes.
void order_floats(std::vector<block>& boxes, std::vector<std::pair<std::size_t, float_place>>& starts);

}  // namespace docx

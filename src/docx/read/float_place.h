// Where a floating box sits and how text flows round it, read from its
// anchor, frame or VML style against the section's page.
#pragma once

#include "model/model.h"
#include "model/page.h"
#include "read/sections.h"
#include "xml/xml.h"

#include <cstddef>
#include <string_view>
#include <vector>

namespace docx {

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

// Where a table Word places at a height of the page (w:tblpPr under
// `tbl_pr`) stands, in twips from the page's top; -1 for a table in the
// text, or one placed from its paragraph.
long long table_page_top(const pugi::xml_node& tbl_pr, const page_geometry& page);

}  // namespace docx

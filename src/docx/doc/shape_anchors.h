// The shapes anchored in the main text (pictures, text boxes, drawings
// that float on the page): for each, the position of its anchor character,
// the id of the shape in the drawing, and the rectangle it takes.
#pragma once

#include "doc/doc_context.h"

#include <cstdint>
#include <vector>

namespace docx::doc {

struct shape_anchor {
    std::uint32_t cp = 0;  // the anchor character
    std::uint32_t shape_id = 0;
    std::int32_t left = 0, top = 0, right = 0, bottom = 0;  // twips, from the anchor's frame
    std::uint8_t frame = 0;  // what left and right are from: 0 the margin, 1 the page, 2 the column
    std::uint8_t wrap = 0;   // 0 around, 1 above and below, 2 square, 3 none, 4 tight, 5 through
    std::uint8_t wrap_side = 0;  // text on 0 both sides, 1 the left, 2 the right, 3 the larger
};

// In the order of their anchors; empty when the document has none. Throws
// doc_error for a table outside the table stream.
std::vector<shape_anchor> read_shape_anchors(const doc_context& ctx);

}  // namespace docx::doc

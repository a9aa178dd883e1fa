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
};

// In the order of their anchors; empty when the document has none. Throws
// doc_error for a table outside the table stream.
std::vector<shape_anchor> read_shape_anchors(const doc_context& ctx);

}  // namespace docx::doc

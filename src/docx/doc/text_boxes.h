// Text boxes of the main text: the stretch of the text boxes' text each
// drawn shape holds, by the position of the shape's anchor character.
#pragma once

#include "doc/doc_context.h"

#include <cstdint>
#include <map>
#include <utility>
#include <vector>

namespace docx::doc {

// Anchor position → [start, end) of each of its boxes' text, as positions
// of the whole text. Throws doc_error for tables outside the table stream.
text_box_map read_text_boxes(const doc_context& ctx);

}  // namespace docx::doc

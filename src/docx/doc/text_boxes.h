// Text boxes of the main text: the stretch of the text boxes' text each
// drawn shape holds, by the position of the shape's anchor character.
#pragma once

#include "doc/doc_context.h"

#include <cstdint>
#include <map>
#include <utility>

namespace docx::doc {

// Anchor position → [start, end) of its text, as positions of the whole
// text. Throws doc_error for tables outside the table stream.
std::map<std::uint32_t, std::pair<std::uint32_t, std::uint32_t>> read_text_boxes(const doc_context& ctx);

}  // namespace docx::doc

// Turns a stretch of the document's text into the model's blocks:
// paragraphs at their marks, table cells and rows at theirs, runs split
// where the formatting changes, fields reduced to their results.
#pragma once

#include "doc/doc_context.h"

#include <cstdint>
#include <functional>
#include <vector>

namespace docx::doc {

// The note a note mark at this character position refers to (an index into
// document::notes), or -1 when there is none.
using note_lookup = std::function<int(std::uint32_t cp)>;

// The blocks of the characters [cp_start, cp_end).
std::vector<block> build_blocks(doc_context& ctx, std::uint32_t cp_start, std::uint32_t cp_end, const note_lookup& note_at);

}  // namespace docx::doc

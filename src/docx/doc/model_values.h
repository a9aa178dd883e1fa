// What Word's own codes and units become in the document model: kinds
// of underline, indents in tenths of an em, lines.
#pragma once

#include "doc/properties.h"
#include "model/model.h"

#include <cstdint>

namespace docx::doc {

underline_kind underline_of(std::uint8_t code);
// Twips as tenths of an em of text `half_points` high (Word's 10.5 pt
// when not known), bounded as .docx indents are.
int em10(std::int32_t twips, int half_points);
// A line of the model from one of Word's; kind 0 or 0xFF: none.
border border_of(const line_def& l);

}  // namespace docx::doc

// Lists: the list definitions (LSTF with their levels, LVL) and the list
// overrides paragraphs name (LFO, by the 1-based ilfo), given to the same
// numbering engine .docx lists go through, so labels come out alike
// (一、（一）1.1 ① …).
#pragma once

#include "doc/doc_context.h"

#include <string>

namespace docx::doc {

// The lists as a w:numbering part: w:abstractNum per list definition,
// w:num per override (numId = ilfo). Throws doc_error for tables outside
// their stream.
std::string numbering_xml(const doc_context& ctx);

// Loads ctx.lists from the document's list tables; tables that can't be
// read leave the lists out with a message.
void load_lists(doc_context& ctx);

}  // namespace docx::doc

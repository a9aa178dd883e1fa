// Sections of the main text: where each ends, and the text columns and
// page its properties set, as the .docx reader takes them from w:sectPr.
#pragma once

#include "model/model.h"
#include "read/sections.h"

#include <cstdint>
#include <vector>

namespace docx::doc {

struct doc_context;

struct section_bound {
    std::uint32_t end = 0;  // the position after its last character
    section_end columns;
    page_geometry page;
};

// In order; empty when the file has no section table. Throws doc_error
// for a table outside its stream; a section's properties that can't be
// read leave it Word's defaults.
std::vector<section_bound> read_sections(const doc_context& ctx);

// Word balances no columns at the document's end: it fills the first one
// first, and text shorter than a column is one column. The last section's
// blocks are body[first...], whose height the page flow guesses.
section_end last_section_columns(const section_bound& last, const std::vector<block>& body, std::size_t first,
                                 const document& doc);

}  // namespace docx::doc

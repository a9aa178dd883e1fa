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

}  // namespace docx::doc

// A section's properties (w:sectPr) as the body's layout sees them.
#pragma once

#include "model/model.h"
#include "model/page.h"

#include <pugixml.hpp>

namespace docx {

// The text columns a w:sectPr sets: w:cols with w:num, w:space and w:sep,
// or one w:col per column when they are not of equal width.
section_end section_columns(const pugi::xml_node& sect_pr);

// The page a w:sectPr sets; what it leaves unsaid stays as in `before`.
page_geometry section_page(const pugi::xml_node& sect_pr, page_geometry before);

}  // namespace docx

// A section's properties (w:sectPr) as the body's layout sees them.
#pragma once

#include "model/model.h"

#include <pugixml.hpp>

namespace docx {

// The text columns a w:sectPr sets: w:cols with w:num, w:space and w:sep,
// or one w:col per column when they are not of equal width.
section_end section_columns(const pugi::xml_node& sect_pr);

}  // namespace docx

namespace docx {

// A page's size and margins in twips: from the last section break read,
// Word's A4 page before one.
struct page_geometry {
    int width = 11906, height = 16838;
    int top = 1440, bottom = 1440, left = 1800, right = 1800;
    int text_width() const { return width - left - right > 1440 ? width - left - right : 1440; }
    int text_height() const { return height - top - bottom > 1440 ? height - top - bottom : 1440; }
};

// The page a w:sectPr sets; what it leaves unsaid stays as in `before`.
page_geometry section_page(const pugi::xml_node& sect_pr, page_geometry before);

}  // namespace docx

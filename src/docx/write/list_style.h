// Which list markup shows a list item's label exactly as Word does.
#pragma once

#include "model/model.h"

namespace docx {

// For a bullet: "disc", "circle" or "square" (a CSS list-style-type);
// nullptr for any other glyph.
const char* bullet_style_type(const list_info& li);

// For a number: the <ol type> that draws the label, "1", "a", "A", "i" or
// "I"; nullptr when HTML cannot say it (the label is then written as
// text, outside any list, so that no editor adds a number of its own).
const char* ordered_list_type(const list_info& li);

}  // namespace docx

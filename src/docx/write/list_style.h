// Which CSS list-style-type shows a list item's label exactly as Word does.
#pragma once

#include "model/model.h"

namespace docx {

// "decimal", "lower-roman", "disc", ...; nullptr when no CSS marker draws the
// label (it is then written as text).
const char* list_style_type(const list_info& li);

}  // namespace docx

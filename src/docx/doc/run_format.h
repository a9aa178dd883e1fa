// A run's look in the model from the properties its property lists set.
#pragma once

#include "doc/font_table.h"
#include "doc/properties.h"
#include "model/model.h"

#include <vector>

namespace docx::doc {

// The family is named only where it differs from the body text's.
run_format format_of(const char_props& c, const std::vector<font>& fonts, font_family body_family);

}  // namespace docx::doc

// The font table (SttbfFfn): each font's generic family, which is all the
// HTML names of a font.
#pragma once

#include "model/model.h"

#include <cstdint>
#include <string_view>
#include <vector>

namespace docx::doc {

// Family of each font by its index; a table that can't be read gives none.
std::vector<font_family> read_font_families(std::string_view table, std::uint32_t fc, std::uint32_t lcb);

}  // namespace docx::doc

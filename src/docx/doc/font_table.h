// The font table (SttbfFfn): each font's name and generic family (all the
// HTML names of a font; the name tells symbol fonts' bullets apart).
#pragma once

#include "model/model.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace docx::doc {

struct font {
    std::string name;  // UTF-8
    font_family family = font_family::none;
};

// The fonts by their index. Throws doc_error for a table outside its stream.
std::vector<font> read_fonts(std::string_view table, std::uint32_t fc, std::uint32_t lcb);

}  // namespace docx::doc

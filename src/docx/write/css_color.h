// "#RRGGBB" for CSS.
#pragma once

#include <cstdint>
#include <string>

namespace docx {

void append_hex_color(std::string& out, std::uint32_t rgb);

}  // namespace docx

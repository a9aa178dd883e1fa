// DrawingML colours: the theme's colour scheme (word/theme/theme1.xml) and
// the colour elements that name or adjust its colours (srgbClr, schemeClr,
// sysClr, prstClr with lumMod, lumOff, shade, tint).
#pragma once

#include "xml/xml.h"

#include <array>
#include <cstdint>

namespace docx {

struct theme_colors {
    // dk1, lt1, dk2, lt2, accent1..6, hlink, folHlink: Office's defaults
    // until a theme part says otherwise.
    std::array<std::uint32_t, 12> scheme{0x000000, 0xFFFFFF, 0x44546A, 0xE7E6E6, 0x4472C4, 0xED7D31,
                                         0xA5A5A5, 0xFFC000, 0x5B9BD5, 0x70AD47, 0x0563C1, 0x954F72};
    std::uint32_t accent(int i) const { return scheme[4 + static_cast<std::size_t>(i % 6)]; }
};

// Reads a:clrScheme under a:theme; colours it lacks keep their defaults.
theme_colors read_theme_colors(const pugi::xml_node& theme);

// The colour of the first colour element among `holder`'s children (as in
// a:solidFill), or false when there is none this understands.
bool read_color(const pugi::xml_node& holder, const theme_colors& theme, std::uint32_t& out);

// Luminance scaled and shifted (lumMod, lumOff as fractions), as the
// colour elements' children do it, in HSL.
std::uint32_t adjust_luminance(std::uint32_t rgb, double mod, double off);

}  // namespace docx

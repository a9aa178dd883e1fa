/*
 * Maps a run's char_props to the model's run_format, translating the codes for which the model has
 * its own values.
 */
#include "doc/run_format.h"

#include "doc/model_values.h"

namespace docx::doc {

run_format format_of(const char_props& c, const std::vector<font>& fonts, font_family body_family) {
    run_format f;
    f.bold = c.bold;
    f.italic = c.italic;
    f.strike = c.strike;
    f.double_strike = c.double_strike;
    f.small_caps = c.small_caps;
    f.all_caps = c.all_caps;
    f.underline = underline_of(c.underline);
    f.vertical = c.position == 1 ? vertical_kind::superscript : c.position == 2 ? vertical_kind::subscript : vertical_kind::baseline;
    // Explicit black is passed on as no_color, not as 0x000000.
    f.color = c.color == 0 ? no_color : c.color;
    f.highlight = c.highlight;
    f.size = c.half_points;
    // An index outside the font table, as when no font was set, names no family.
    if (c.font < fonts.size() && fonts[c.font].family != body_family) f.family = fonts[c.font].family;
    return f;
}

}  // namespace docx::doc

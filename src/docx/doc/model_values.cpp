/*
 * Maps Word's underline codes, indents and line definitions to the document model's values. The
 * three functions are independent and keep no state; codes without a case of their own fall back
 * to a single underline or a solid line.
 */
#include "doc/model_values.h"

#include "input_limits.h"

#include <algorithm>

namespace docx::doc {

underline_kind underline_of(std::uint8_t code) {
    switch (code) {
        case 0: return underline_kind::none;
        case 3: return underline_kind::double_line;
        case 4:
        case 20: return underline_kind::dotted;
        case 7:
        case 9:
        case 10:
        case 23:
        case 25:
        case 26:
        case 39:
        case 55: return underline_kind::dashed;
        case 11:
        case 27:
        case 43: return underline_kind::wavy;
        default: return underline_kind::single;
    }
}

int em10(std::int32_t twips, int half_points) {
    // Clamping comes before the multiplication and the narrowing to int, so extreme input stays
    // bounded.
    const long long t = std::clamp<long long>(twips, -limits::max_indent_twips, limits::max_indent_twips) * 10;
    const int size = half_points > 0 ? half_points : 21;
    // An em is half_points * 10 twips: 420 twips at 21 half-points give (4200 + 105) / 210 = 20,
    // or two ems. Adding half the divisor with the sign of t rounds negative indents like positive
    // ones, since integer division truncates towards zero.
    const long long half = size * 5;
    return static_cast<int>((t + (t < 0 ? -half : half)) / (size * 10));
}

border border_of(const line_def& l) {
    border b;
    if (l.nil || l.kind == 0 || l.kind == 0xFF) return b;
    b.kind = l.kind == 3 ? border_kind::double_line
           : l.kind == 6 ? border_kind::dotted
           : l.kind == 7 || l.kind == 8 || l.kind == 9 || l.kind == 22 || l.kind == 23 ? border_kind::dashed
                                                                                    : border_kind::solid;
    b.color = l.color;
    // Eighths of a point to pixels, as the .docx reader rounds them.
    b.width_px = static_cast<std::uint8_t>(std::clamp((l.eighths * 96 / 72 + 4) / 8, 1, 6));
    return b;
}

}  // namespace docx::doc

// The box a drawing of shapes takes: its frame, grown so that lines
// without height, arrow heads and callout pointers past it still show.
// The reader sizes the picture by it before anything is drawn; render/
// draws within it.
#pragma once

#include "model/shape.h"

namespace docx {

struct shape_box {
    double left = 0, top = 0, width = 1, height = 1;  // px; at least 1 × 1
};

shape_box box_of(const shape_drawing& d);

// Coordinates kept within ±1e5 px (0 for NaN), as every drawn point is.
double clamp_coord(double v);

// An arrow head's length along its line, and whether a shape has any.
double arrow_length(const shape& s);
bool has_arrows(const shape& s);

}  // namespace docx

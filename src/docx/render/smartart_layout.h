// A SmartArt tree laid out as shapes, in the manner of Word's own layouts
// of its kind: boxes in rows, bars, boxes joined by arrows, chevrons,
// circles round a ring, an organisation tree, the bands of a pyramid or a
// grid. Every node's text is in a shape; shape_svg draws them.
#pragma once

#include "model/shape.h"
#include "model/smartart.h"

namespace docx {

// In a frame of width × height px (kept within 1 px and 1e5 px a side).
shape_drawing lay_out_smartart(const smartart& diagram, double width, double height);

}  // namespace docx

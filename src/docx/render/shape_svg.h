// Shapes drawn as SVG from the shape model: preset outlines, custom paths,
// arrow heads and centred text, played through the metafile players' SVG
// builder, so that every number is checked and every text escaped in one
// place.
#pragma once

#include "image/metafile.h"
#include "model/shape.h"

namespace docx {

struct drawn_shapes {
    converted_image image;  // mime empty: nothing to draw, or past limits::max_shape_svg_bytes
    // The picture's size: the drawing's, grown so that lines without
    // height and arrow heads past the frame still show.
    double width = 0, height = 0;
};

drawn_shapes draw_shapes(const shape_drawing& d);

}  // namespace docx

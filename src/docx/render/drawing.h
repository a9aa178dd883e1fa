// The render stage: a drawing of the model (a chart, drawn shapes, a
// SmartArt tree) made into a picture when the writer first shows it.
#pragma once

#include "image/metafile.h"
#include "model/drawing.h"

namespace docx {

// SVG; the mime is empty when the drawing would pass its size limit.
converted_image render(const drawing& d);

}  // namespace docx

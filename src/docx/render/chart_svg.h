// Charts drawn as SVG from the chart model: layout of title, legend, axes
// and plot, played through the metafile players' SVG builder, so that
// every number is checked and every label escaped in one place.
#pragma once

#include "image/metafile.h"
#include "model/chart.h"

namespace docx {

// The chart at width_px × height_px (a default size when these are not
// usable). The mime is empty when there is nothing to draw or the drawing
// would pass limits::max_chart_svg_bytes.
converted_image draw_chart(const chart& c, double width_px, double height_px);

}  // namespace docx

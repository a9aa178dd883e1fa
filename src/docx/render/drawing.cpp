/*
 * Turns a model drawing into a picture: charts and shape drawings go straight to their painters,
 * while SmartArt is first laid out as shapes.
 */
#include "render/drawing.h"

#include "render/chart_svg.h"
#include "render/shape_svg.h"
#include "render/smartart_layout.h"

namespace docx {

converted_image render(const drawing& d) {
    if (const chart* c = std::get_if<chart>(&d.content)) return draw_chart(*c, d.width_px, d.height_px);
    if (const smartart* s = std::get_if<smartart>(&d.content))
        return draw_shapes(lay_out_smartart(*s, d.width_px, d.height_px)).image;
    // Whatever is neither a chart nor SmartArt must hold a shape_drawing here; std::get throws on
    // anything else.
    return draw_shapes(std::get<shape_drawing>(d.content)).image;
}

}  // namespace docx

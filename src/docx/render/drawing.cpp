#include "render/drawing.h"

#include "render/chart_svg.h"
#include "render/shape_svg.h"

namespace docx {

converted_image render(const drawing& d) {
    if (const chart* c = std::get_if<chart>(&d.content)) return draw_chart(*c, d.width_px, d.height_px);
    return draw_shapes(std::get<shape_drawing>(d.content)).image;
}

}  // namespace docx

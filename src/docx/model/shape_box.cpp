/*
 * Works out the frame a drawing needs so that turned boxes, thick lines, arrow heads and callout
 * tips stay inside it. box_of starts from the drawing's own rectangle at the origin and lets
 * grow_bounds widen it shape by shape. The edges are clamped only after that, and a side under one
 * pixel is set to one.
 */
#include "model/shape_box.h"

#include <algorithm>
#include <cmath>

namespace docx {
namespace {

constexpr double pi = 3.14159265358979323846;
constexpr double max_coord = 1e5;

// The box a shape's drawing may take, rotation and line ends included.
void grow_bounds(const shape& s, double& l, double& t, double& r, double& b) {
    double cx = s.x + s.width / 2, cy = s.y + s.height / 2;
    double a = std::isfinite(s.rotation) ? s.rotation * pi / 180 : 0;
    double c = std::fabs(std::cos(a)), sn = std::fabs(std::sin(a));
    double w = s.width, h = s.height;
    // A callout's pointer may reach out of its box: the box grows about its
    // centre to take the tip in.
    if (s.geometry == shape_geometry::wedge_rect_callout || s.geometry == shape_geometry::wedge_round_rect_callout ||
        s.geometry == shape_geometry::wedge_ellipse_callout) {
        w *= std::max(1.0, 2 * std::fabs(s.tip_x));
        h *= std::max(1.0, 2 * std::fabs(s.tip_y));
    }
    // Half extents of the turned box: 100 × 40 at 90° has c = 0 and sn = 1, giving hw = 20 and hh
    // = 50.
    double hw = (w * c + h * sn) / 2, hh = (w * sn + h * c) / 2;
    double room = (s.line == shape_no_color ? 0 : s.line_px / 2) + (has_arrows(s) ? arrow_length(s) / 2 : 0);
    // The running bound comes first in each min and max, so a NaN compares false and leaves it
    // unchanged.
    l = std::min(l, cx - hw - room);
    t = std::min(t, cy - hh - room);
    r = std::max(r, cx + hw + room);
    b = std::max(b, cy + hh + room);
}

}  // namespace

// Infinities become 0 as well, not the nearest limit.
double clamp_coord(double v) { return std::isfinite(v) ? std::max(-max_coord, std::min(max_coord, v)) : 0; }

double arrow_length(const shape& s) { return std::max(6.0, s.line_px * 3.5); }

bool has_arrows(const shape& s) { return s.line != shape_no_color && (s.head_arrow || s.tail_arrow); }

shape_box box_of(const shape_drawing& d) {
    double l = 0, t = 0, r = clamp_coord(d.width), b = clamp_coord(d.height);
    for (const shape& s : d.shapes) grow_bounds(s, l, t, r, b);
    l = clamp_coord(l), t = clamp_coord(t), r = clamp_coord(r), b = clamp_coord(b);
    if (!(r - l >= 1)) r = l + 1;
    if (!(b - t >= 1)) b = t + 1;
    return {l, t, r - l, b - t};
}

}  // namespace docx

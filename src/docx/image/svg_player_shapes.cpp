// Lines, curves, polygons, rectangles, ellipses, arcs and gradients, drawn
// in logical units and written as SVG paths in device units.
#include "image/metafile_internal.h"
#include "image/svg_markup.h"

#include <algorithm>
#include <cmath>

namespace docx::metafile_detail {

// Builds SVG path text for shapes given in logical units, mapping points through to_device() with
// a path_writer. Most methods hand their text to add_to_path_or_draw, which serves both open path
// brackets and direct drawing, while line_to collects separate lines in pending_lines_ to be
// written together. The methods that draw on from the current position share dc_.cur, and
// figure_open_ tells them whether a bracket already has a figure to continue. Rectangle fills,
// pattern fills and gradients ignore calls made inside a bracket, and fills borrow the brush in
// dc_ for one shape.
void svg_player::move_to(point p) {
    dc_.cur = p;
    if (in_path_) figure_open_ = false;
}

void svg_player::line_to(point p) {
    if (failed_) return;
    point from = dc_.cur;
    // The position moves before the pen is checked, so a line with an invisible pen still sets
    // where the next one starts.
    dc_.cur = p;
    affine m = to_device();
    if (in_path_) {
        std::string d;
        path_writer w{m, d};
        if (!figure_open_) w.move(from);
        w.line(p);
        add_to_path_or_draw(d, false, false, true);
        figure_open_ = true;
        return;
    }
    if (!pen_visible()) return;
    std::string style = stroke_attrs();
    // Lines share one path only while style and clip both match; otherwise the collected ones are
    // flushed before the new style and clip are stored.
    bool joinable = !pending_lines_.empty() && style == pending_style_ && dc_.clip == pending_clip_;
    if (!joinable) {
        flush_lines();
        pending_style_ = style;
        pending_clip_ = dc_.clip;
    }
    std::string d;
    path_writer w{m, d};
    point dev_from = m.apply(from);
    // The comparison is in device units. After A to B, a line from B to C adds only the line to C,
    // while a line starting elsewhere adds a move first.
    if (!joinable || dev_from.x != pending_end_.x || dev_from.y != pending_end_.y) w.move(from);
    w.line(p);
    // The size is charged before the text is kept, and running out fails the whole drawing rather
    // than dropping one line.
    if (!budget(d.size())) {
        failed_ = true;
        return;
    }
    pending_lines_ += d;
    pending_end_ = m.apply(p);
}

// Writes each point set as its own figure, skipping sets of fewer than two points. Closed sets are
// also filled, open ones only stroked, and dc_.cur is left alone.
void svg_player::figures(const std::vector<point>* sets, std::size_t count, bool closed) {
    if (failed_) return;
    affine m = to_device();
    std::string d;
    path_writer w{m, d};
    for (std::size_t f = 0; f < count; ++f) {
        const std::vector<point>& pts = sets[f];
        if (pts.size() < 2) continue;
        w.move(pts[0]);
        for (std::size_t i = 1; i < pts.size(); ++i) w.line(pts[i]);
        if (closed) d += 'Z';
    }
    if (!d.empty()) add_to_path_or_draw(d, closed, closed, true);
}

void svg_player::polyline(const std::vector<point>& pts) { figures(&pts, 1, false); }

void svg_player::polyline_to(const std::vector<point>& pts) {
    if (pts.empty() || failed_) return;
    affine m = to_device();
    std::string d;
    path_writer w{m, d};
    // Continues the open figure of a bracket; otherwise the text needs a move first, as a path
    // cannot begin with a line.
    if (!in_path_ || !figure_open_) w.move(dc_.cur);
    for (const point& p : pts) w.line(p);
    dc_.cur = pts.back();
    add_to_path_or_draw(d, false, false, true);
}

void svg_player::polygon(const std::vector<point>& pts) { figures(&pts, 1, true); }

void svg_player::poly_polygon(const std::vector<std::vector<point>>& polys) {
    figures(polys.data(), polys.size(), true);
}

void svg_player::poly_polyline(const std::vector<std::vector<point>>& polys) {
    figures(polys.data(), polys.size(), false);
}

void svg_player::poly_bezier(const std::vector<point>& pts) {
    if (pts.size() < 4 || failed_) return;
    affine m = to_device();
    std::string d;
    path_writer w{m, d};
    w.move(pts[0]);
    // The first point starts the curve and each further three add a piece. Eight points give two
    // curves from points 0 to 6, and the last point is left out.
    for (std::size_t i = 1; i + 2 < pts.size(); i += 3) w.curve(pts[i], pts[i + 1], pts[i + 2]);
    add_to_path_or_draw(d, false, false, true);
}

void svg_player::poly_bezier_to(const std::vector<point>& pts) {
    if (pts.size() < 3 || failed_) return;
    affine m = to_device();
    std::string d;
    path_writer w{m, d};
    if (!in_path_ || !figure_open_) w.move(dc_.cur);
    std::size_t i = 0;
    for (; i + 2 < pts.size(); i += 3) w.curve(pts[i], pts[i + 1], pts[i + 2]);
    // The loop stops just past the last full triple, so this is its end point: with seven points i
    // ends at 6 and pts[5] becomes the position. The size check above guarantees at least one
    // triple.
    dc_.cur = pts[i - 1];
    add_to_path_or_draw(d, false, false, true);
}

void svg_player::poly_draw(const std::vector<point>& pts, const std::vector<std::uint8_t>& types) {
    if (failed_ || pts.empty() || types.size() != pts.size()) return;
    affine m = to_device();
    std::string d;
    path_writer w{m, d};
    bool open = in_path_ && figure_open_;
    point start = dc_.cur;
    for (std::size_t i = 0; i < pts.size(); ++i) {
        // The low bit is the close flag, so it is masked off before the kind is compared: type 3
        // is a line that also closes its figure.
        std::uint8_t t = types[i] & 0xFE;
        if (t == 6) {  // PT_MOVETO
            w.move(pts[i]);
            start = pts[i];
            open = true;
        } else if (t == 2) {  // PT_LINETO
            if (!open) w.move(dc_.cur);
            w.line(pts[i]);
            open = true;
        } else if (t == 4 && i + 2 < pts.size()) {  // PT_BEZIERTO
            if (!open) w.move(dc_.cur);
            w.curve(pts[i], pts[i + 1], pts[i + 2]);
            // Moves on to the curve's end point, so that both the new position and the close flag
            // below are read from the third point.
            i += 2;
            open = true;
        } else {
            // Unknown kinds and curves without three points left are skipped without moving the
            // position.
            continue;
        }
        dc_.cur = pts[i];
        if (types[i] & 1) {  // PT_CLOSEFIGURE
            d += 'Z';
            // Closing returns to the figure's start, and with open cleared a following line or
            // curve begins with a move from there.
            dc_.cur = start;
            open = false;
        }
    }
    add_to_path_or_draw(d, !open, false, true);
}

void svg_player::rectangle(double l, double t, double r, double b) {
    if (failed_) return;
    add_to_path_or_draw(rect_path_device(l, t, r, b), true, true, true);
}

// Tells place_bitmap whether the clips leave the whole view visible, within the tolerance. With a
// view of 0..100 and a tolerance of 2, a clip of 1..99 passes and one starting at 3 does not. A
// clip that isn't a plain rectangle counts as cutting, whatever its extent.
bool svg_player::clip_spares_view(double tol_x, double tol_y) const {
    for (int id : dc_.clip) {
        if (id < 0 || static_cast<std::size_t>(id) >= clips_.size()) continue;
        const clip_shape& c = clips_[static_cast<std::size_t>(id)];
        if (!c.is_rect || c.rect[0] > view_x_ + tol_x || c.rect[1] > view_y_ + tol_y ||
            c.rect[2] < view_x_ + view_w_ - tol_x || c.rect[3] < view_y_ + view_h_ - tol_y)
            return false;
    }
    return true;
}

// Approximates an arc with one to four cubic curves, computed in logical units and mapped by the
// writer, so rotation and shear carry over. Angles are in radians, and a negative sweep runs the
// other way. Callers keep the sweep within one full turn, which the cap of four pieces relies on.
void svg_player::ellipse_arc_path(std::string& d, point c, double rx, double ry, double t0, double sweep,
                                  bool move_first) const {
    affine m = to_device();
    path_writer w{m, d};
    // One piece per started quarter turn; the small subtraction stops rounding from turning an
    // exact half turn into three pieces.
    int n = std::max(1, static_cast<int>(std::ceil(std::fabs(sweep) / (pi / 2) - 1e-9)));
    n = std::min(n, 4);
    double delta = sweep / n;
    // Distance of the control points as a share of the radius: a quarter turn gives 4/3 *
    // tan(22.5°), about 0.5523. It takes the sign of the sweep, so the control points fall on the
    // right side in both directions.
    double k = 4.0 / 3.0 * std::tan(delta / 4);
    for (int i = 0; i < n; ++i) {
        double ta = t0 + i * delta, tb = ta + delta;
        point p0{c.x + rx * std::cos(ta), c.y + ry * std::sin(ta)};
        point p3{c.x + rx * std::cos(tb), c.y + ry * std::sin(tb)};
        point c1{p0.x - k * rx * std::sin(ta), p0.y + k * ry * std::cos(ta)};
        point c2{p3.x + k * rx * std::sin(tb), p3.y - k * ry * std::cos(tb)};
        if (i == 0) {
            // Without the move, a line joins the figure so far to the arc's start; round_rect gets
            // its straight edges and a pie its first radius this way.
            if (move_first)
                w.move(p0);
            else
                w.line(p0);
        }
        w.curve(c1, c2, p3);
    }
}

void svg_player::ellipse(double l, double t, double r, double b) {
    if (failed_) return;
    double rx = std::fabs(r - l) / 2, ry = std::fabs(b - t) / 2;
    // Written as a negated test so that NaN is turned away along with zero.
    if (!(rx > 0) || !(ry > 0)) return;
    std::string d;
    ellipse_arc_path(d, {(l + r) / 2, (t + b) / 2}, rx, ry, 0, 2 * pi, true);
    d += 'Z';
    add_to_path_or_draw(d, true, true, true);
}

void svg_player::round_rect(double l, double t, double r, double b, double cw, double ch) {
    if (failed_) return;
    if (l > r) std::swap(l, r);
    if (t > b) std::swap(t, b);
    // Radii stop at half a side, so corners never overlap: a box 10 wide with cw = 30 gets rx = 5.
    // This needs the corners ordered by the swaps above.
    double rx = std::min(std::fabs(cw) / 2, (r - l) / 2), ry = std::min(std::fabs(ch) / 2, (b - t) / 2);
    if (!(rx > 0) || !(ry > 0)) {
        rectangle(l, t, r, b);
        return;
    }
    affine m = to_device();
    std::string d;
    path_writer w{m, d};
    w.move({l + rx, t});
    // Corners run from top right through bottom right and bottom left to top left, each a quarter
    // turn, and the closing Z returns to the start on the top edge.
    ellipse_arc_path(d, {r - rx, t + ry}, rx, ry, -pi / 2, pi / 2, false);
    ellipse_arc_path(d, {r - rx, b - ry}, rx, ry, 0, pi / 2, false);
    ellipse_arc_path(d, {l + rx, b - ry}, rx, ry, pi / 2, pi / 2, false);
    ellipse_arc_path(d, {l + rx, t + ry}, rx, ry, pi, pi / 2, false);
    d += 'Z';
    add_to_path_or_draw(d, true, true, true);
}

void svg_player::arc(arc_kind kind, double l, double t, double r, double b, point start, point end) {
    if (failed_) return;
    double rx = std::fabs(r - l) / 2, ry = std::fabs(b - t) / 2;
    if (!(rx > 0) || !(ry > 0)) return;
    point c{(l + r) / 2, (t + b) / 2};
    // Dividing by the radii gives the angle on a unit circle, which is what ellipse_arc_path
    // expects. With rx = 20 and ry = 10, an offset of (20, 10) is 45 degrees, not about 27. The
    // given points need not lie on the ellipse, as only their direction counts.
    double t0 = std::atan2((start.y - c.y) / ry, (start.x - c.x) / rx);
    double t1 = std::atan2((end.y - c.y) / ry, (end.x - c.x) / rx);
    // Angles grow clockwise on a y-down device. GDI's counter-clockwise
    // default is as seen on the device, so a flipping mapping reverses it.
    bool ccw = dc_.arc_direction != 2;
    bool flipped = to_device().det() < 0;
    double sign = (ccw != flipped) ? -1 : 1;
    // Measures the turn in the chosen direction, then brings it into one positive turn before the
    // sign returns. From 0 to pi/2 counter-clockwise gives -pi/2, wrapped to 3pi/2 and finally
    // -3pi/2.
    double sweep = sign < 0 ? t0 - t1 : t1 - t0;
    sweep = std::fmod(sweep, 2 * pi);
    if (sweep < 0) sweep += 2 * pi;
    // Start and end in the same direction mean the whole ellipse, not nothing.
    if (sweep < 1e-9) sweep = 2 * pi;
    sweep *= sign;

    affine m = to_device();
    std::string d;
    path_writer w{m, d};
    point p1{c.x + rx * std::cos(t0 + sweep), c.y + ry * std::sin(t0 + sweep)};
    switch (kind) {
    case arc_open:
        ellipse_arc_path(d, c, rx, ry, t0, sweep, true);
        add_to_path_or_draw(d, false, false, true);
        break;
    case arc_to:
        if (!in_path_ || !figure_open_) w.move(dc_.cur);
        ellipse_arc_path(d, c, rx, ry, t0, sweep, false);
        // The position becomes the point reached on the ellipse, which can differ from the end
        // argument.
        dc_.cur = p1;
        add_to_path_or_draw(d, false, false, true);
        break;
    case arc_chord:
        ellipse_arc_path(d, c, rx, ry, t0, sweep, true);
        d += 'Z';
        add_to_path_or_draw(d, true, true, true);
        break;
    case arc_pie:
        // Starting at the centre makes the arc's joining line one radius and the closing Z the
        // other.
        w.move(c);
        ellipse_arc_path(d, c, rx, ry, t0, sweep, false);
        d += 'Z';
        add_to_path_or_draw(d, true, true, true);
        break;
    }
}

void svg_player::angle_arc(point center, double radius, double start_deg, double sweep_deg) {
    if (failed_ || !(radius > 0) || !std::isfinite(start_deg) || !std::isfinite(sweep_deg)) return;
    // More than a full turn is cut to one, keeping within what ellipse_arc_path can split.
    sweep_deg = std::max(-360.0, std::min(360.0, sweep_deg));
    // Counter-clockwise degrees on a y-down plane are negative angles here.
    double t0 = -start_deg * pi / 180, sweep = -sweep_deg * pi / 180;
    affine m = to_device();
    std::string d;
    path_writer w{m, d};
    if (!in_path_ || !figure_open_) w.move(dc_.cur);
    // A zero sweep still draws the line from the current position to the arc's start.
    if (sweep == 0) {
        w.line({center.x + radius * std::cos(t0), center.y + radius * std::sin(t0)});
    } else {
        ellipse_arc_path(d, center, radius, radius, t0, sweep, false);
    }
    dc_.cur = {center.x + radius * std::cos(t0 + sweep), center.y + radius * std::sin(t0 + sweep)};
    add_to_path_or_draw(d, false, false, true);
}

// Maps each corner by itself, so a rotated or sheared mapping gives a parallelogram. The result is
// in device units, ready for clip bodies as well as shapes.
std::string svg_player::rect_path_device(double l, double t, double r, double b) const {
    affine m = to_device();
    std::string d;
    path_writer w{m, d};
    w.move({l, t});
    w.line({r, t});
    w.line({r, b});
    w.line({l, b});
    d += 'Z';
    return d;
}

void svg_player::fill_rects(const std::vector<double>& ltrb, const brush_def& brush, bool device_units) {
    if (failed_ || ltrb.size() < 4 || in_path_) return;
    std::string d;
    affine m = device_units ? affine() : to_device();
    path_writer w{m, d};
    for (std::size_t i = 0; i + 3 < ltrb.size(); i += 4) {
        w.move({ltrb[i], ltrb[i + 1]});
        w.line({ltrb[i + 2], ltrb[i + 1]});
        w.line({ltrb[i + 2], ltrb[i + 3]});
        w.line({ltrb[i], ltrb[i + 3]});
        d += 'Z';
    }
    // emit_shape is given no brush, so the wanted one is put into dc_ for this call; brush and
    // fill mode must both be restored or later shapes would use them.
    brush_def saved = dc_.brush;
    int saved_mode = dc_.fill_mode;
    dc_.brush = brush;
    dc_.fill_mode = 2;  // overlapping region rectangles all count
    emit_shape(d, true, false);
    dc_.brush = saved;
    dc_.fill_mode = saved_mode;
}

void svg_player::pattern_blt(double x, double y, double w, double h, std::uint32_t rop) {
    if (failed_ || in_path_) return;
    brush_def b;
    switch (rop) {
    case 0x00F00021: b = dc_.brush; break;           // PATCOPY
    case 0x00000042: b.color = {0, 0, 0}; break;     // BLACKNESS
    case 0x00FF0062: b.color = {255, 255, 255}; break;  // WHITENESS
    default: return;  // inverting and mixing operations have no SVG counterpart
    }
    // Position and size become edges: x = 10 with w = 5 fills 10 to 15.
    fill_rects({x, y, x + w, y + h}, b, false);
}

void svg_player::gradient_rect(point a, point b, rgb from, rgb to, bool vertical) {
    if (failed_ || in_path_) return;
    // Lines collected earlier must be written first, or they would end up on top of the gradient.
    flush_lines();
    affine m = to_device();
    // The gradient runs between the midpoints of two opposite sides, and both ends are mapped to
    // device units to match the path it fills.
    point start = vertical ? point{(a.x + b.x) / 2, a.y} : point{a.x, (a.y + b.y) / 2};
    point end = vertical ? point{(a.x + b.x) / 2, b.y} : point{b.x, (a.y + b.y) / 2};
    point p0 = m.apply(start), p1 = m.apply(end);
    if (!finite_point(p0) || !finite_point(p1)) return;
    // Each gradient takes a fresh number, since the fill refers to it by id within the same
    // picture.
    int id = next_id_++;
    std::string g = "<linearGradient id=\"g" + std::to_string(id) + "\" gradientUnits=\"userSpaceOnUse\" x1=\"";
    append_number(g, p0.x);
    g += "\" y1=\"";
    append_number(g, p0.y);
    g += "\" x2=\"";
    append_number(g, p1.x);
    g += "\" y2=\"";
    append_number(g, p1.y);
    g += "\"><stop offset=\"0\"" + color_attr("stop-color", from) + "/><stop offset=\"1\"" +
         color_attr("stop-color", to) + "/></linearGradient>";
    std::string d = rect_path_device(a.x, a.y, b.x, b.y);
    sync_clip();
    append(g);
    append("<path d=\"" + d + "\" fill=\"url(#g" + std::to_string(id) + ")\"/>");
    note_drawn();
}

// Fills the first three points with one flat colour and no outline, starting from a default brush
// so that nothing of the current one carries over; further points are ignored.
void svg_player::gradient_triangle(const std::vector<point>& pts, rgb color) {
    if (failed_ || in_path_ || pts.size() < 3) return;
    brush_def saved = dc_.brush;
    dc_.brush = brush_def();
    dc_.brush.color = color;
    affine m = to_device();
    std::string d;
    path_writer w{m, d};
    w.move(pts[0]);
    w.line(pts[1]);
    w.line(pts[2]);
    d += 'Z';
    emit_shape(d, true, false);
    dc_.brush = saved;
}

}  // namespace docx::metafile_detail

// Shape drawing. Preset outlines follow Office's default adjustments (a
// sixth of the short side for rounded corners, half-height arrow shafts);
// text is wrapped by an estimate of glyph widths, as charts do.
#include "render/shape_svg.h"

#include "image/metafile_internal.h"
#include "input_limits.h"
#include "model/shape_box.h"
#include "text/utf8.h"

#include <algorithm>
#include <cmath>

namespace docx {
namespace {

using namespace metafile_detail;

constexpr double pi = 3.14159265358979323846;
// Used together in text(), so that a run's reference point is the middle of its baseline.
constexpr std::uint32_t ta_center = 6, ta_baseline = 24;
// Takes 0xRRGGBB and drops the bits above: 0xFF8000 gives 255, 128, 0.
rgb to_rgb(std::uint32_t c) {
    return {static_cast<std::uint8_t>((c >> 16) & 0xFF), static_cast<std::uint8_t>((c >> 8) & 0xFF),
            static_cast<std::uint8_t>(c & 0xFF)};
}

// Width of a character in a sans-serif font at px: full for CJK, about
// half for Latin.
double char_width(char32_t c, double px) { return c >= 0x2E80 ? px : c == ' ' ? px * 0.3 : px * 0.55; }

// Greedy wrapping at spaces, or anywhere between CJK characters.
std::vector<std::u32string> wrap(const std::string& text, double width, double px) {
    // Decoded first, so that the wrapping below works on whole characters. Invalid sequences and
    // control characters are dropped, so a newline inside the text does not force a break.
    std::u32string all;
    for (std::size_t i = 0; i < text.size();) {
        utf8_char ch = decode_utf8(text, i);
        i += ch.length;
        if (ch.valid && ch.cp >= 0x20) all += ch.cp;
    }
    std::vector<std::u32string> lines;
    std::u32string line;
    double used = 0;
    std::size_t last_break = std::u32string::npos;  // in line: where a break may go
    for (char32_t c : all) {
        double cw = char_width(c, px);
        // The width is tested before the character is added. An empty line takes its character
        // however wide it is, so every line makes progress, and a space never starts a new line
        // but hangs at the end and is trimmed. With px 10 and width 20, "ab cd" reaches 19.5 at c;
        // d would make 25, so "ab" is pushed and "c" carried over.
        if (used + cw > width && !line.empty() && c != ' ') {
            std::u32string rest;
            // A break at 0 would push an empty line, so it counts as none; the line is then cut
            // right before c, even inside a word.
            if (last_break != std::u32string::npos && last_break > 0) {
                rest = line.substr(last_break);
                line.erase(last_break);
            }
            while (!line.empty() && line.back() == ' ') line.pop_back();
            while (!rest.empty() && rest.front() == ' ') rest.erase(0, 1);
            lines.push_back(std::move(line));
            line = std::move(rest);
            used = 0;
            // The carried-over part is measured again, since its leading spaces may have gone. It
            // holds no break of its own, because the cut was made at the last one.
            for (char32_t r : line) used += char_width(r, px);
            last_break = std::u32string::npos;
        }
        // After a space, which is about to take index line.size(), or before a CJK character.
        if (c == ' ' || c >= 0x2E80) last_break = c == ' ' ? line.size() + 1 : line.size();
        line += c;
        used += cw;
    }
    while (!line.empty() && line.back() == ' ') line.pop_back();
    // Text that is empty or only spaces yields no line at all, so a blank paragraph takes up no
    // height in text().
    if (!line.empty()) lines.push_back(std::move(line));
    return lines;
}

// Paints shapes one after another into a single player and hands over the picture through
// finish(). Pen, brush, font and world transform live in the player's device context and outlast
// each call, so every drawing path has to set what it depends on rather than count on defaults.
class shape_painter {
public:
    shape_painter(double vx, double vy, double vw, double vh)
        : p_(vx, vy, vw, vh, vw, vh, limits::max_shape_svg_bytes) {
        p_.dc().font.face = "Calibri";
        p_.dc().font.pitch_family = 0x20;  // sans-serif
        p_.dc().bk_mode = 1;
    }

    void draw(const shape& s) {
        double l = s.x, t = s.y, r = s.x + s.width, b = s.y + s.height;
        double cx = (l + r) / 2, cy = (t + b) / 2;
        // Mirroring about the centre maps x to 2 * cx - x: in a shape from 10 to 30, 10 becomes
        // 30. The flip comes before the turn, so the shape is mirrored in its own upright box and
        // then rotated.
        affine flip{s.flip_h ? -1.0 : 1.0, 0, 0, s.flip_v ? -1.0 : 1.0, s.flip_h ? 2 * cx : 0, s.flip_v ? 2 * cy : 0};
        affine turn = rotation(s.rotation, cx, cy);
        p_.dc().world = flip.then(turn);
        if (s.fill != shape_no_color || s.line != shape_no_color) outline(s, l, t, r, b);
        if (!s.text.empty()) {
            p_.dc().world = turn;  // Word never mirrors a shape's text
            text(s);
        }
        p_.dc().world = affine{};
    }

    converted_image finish() { return p_.finish(); }

private:
    svg_player p_;

    static affine rotation(double deg, double cx, double cy) {
        // An angle that is zero or not finite leaves the shape upright, which keeps NaN out of the
        // matrix.
        if (!std::isfinite(deg) || deg == 0) return affine{};
        double a = deg * pi / 180, c = std::cos(a), s = std::sin(a);
        // The last two terms bring the centre back to its place after the turn. With y pointing
        // down, positive angles run clockwise: 90 degrees about (50, 20) takes (60, 20) to (50,
        // 30).
        return affine{c, s, -s, c, cx - c * cx + s * cy, cy - s * cx - c * cy};
    }

    void pen(const shape& s) {
        pen_def& pd = p_.dc().pen;
        if (s.line == shape_no_color) {
            pd.style = 5;  // PS_NULL
            return;
        }
        pd.style = 0x10000;  // geometric, solid
        pd.cosmetic = false;
        // Kept between 0.5 and 100. With the arguments in this order a NaN width also comes out as
        // 0.5, since both comparisons with it are false.
        pd.width = std::max(0.5, std::min(s.line_px, 100.0));
        pd.color = to_rgb(s.line);
        // Assigned for solid lines too, which clears the dashes left by an earlier shape.
        pd.dashes = dash_lengths(s.dash);
        if (!pd.dashes.empty()) {
            pd.style |= 0x200 | 7;  // flat ends, so that dots stay dots; the lengths below
            for (double& v : pd.dashes) v *= pd.width;
        }
    }

    // Dash and gap lengths in line widths, as Office draws them.
    static std::vector<double> dash_lengths(line_dash d) {
        switch (d) {
        case line_dash::solid: return {};
        case line_dash::dash: return {4, 3};
        case line_dash::dot: return {1, 3};
        case line_dash::dash_dot: return {4, 3, 1, 3};
        case line_dash::long_dash: return {8, 3};
        case line_dash::long_dash_dot: return {8, 3, 1, 3};
        case line_dash::long_dash_dot_dot: return {8, 3, 1, 3, 1, 3};
        case line_dash::sys_dash: return {3, 1};
        case line_dash::sys_dot: return {1, 1};
        case line_dash::sys_dash_dot: return {3, 1, 1, 1};
        case line_dash::sys_dash_dot_dot: return {3, 1, 1, 1, 1, 1};
        }
        return {};
    }

    // Points along the ellipse about (cx, cy) from angle a0 to a1 (degrees,
    // clockwise from three o'clock), the first one included.
    static void arc_points(std::vector<point>& out, double cx, double cy, double rx, double ry, double a0, double a1) {
        // One step for each 10 degrees begun, and at least two: a quarter circle takes 9 steps and
        // so 10 points, both ends included. When a1 is below a0 the points run anticlockwise,
        // which the brackets and the block arc use.
        int n = std::max(2, static_cast<int>(std::ceil(std::fabs(a1 - a0) / 10)));
        for (int i = 0; i <= n; ++i) {
            double a = (a0 + (a1 - a0) * i / n) * pi / 180;
            out.push_back({cx + rx * std::cos(a), cy + ry * std::sin(a)});
        }
    }

    // A star of n points in the box; `inner` is the inner radius as a share of the outer.
    static std::vector<point> star(int n, double inner, double cx, double cy, double rx, double ry) {
        std::vector<point> pts;
        for (int i = 0; i < 2 * n; ++i) {
            // Starts at the top and alternates outer and inner points, pi / n apart: five points
            // give ten corners, 36 degrees from one to the next.
            double a = -pi / 2 + pi * i / n, k = i % 2 ? inner : 1;
            pts.push_back({cx + rx * k * std::cos(a), cy + ry * k * std::sin(a)});
        }
        return pts;
    }

    // A rounded box's outline with corners of radius rr, clockwise from the top left.
    static std::vector<point> rounded_box(double l, double t, double r, double b, double rr) {
        // Each corner adds the same number of points, and the straight edges arise where one arc's
        // end meets the next one's start. The round callout in outline() relies on the bottom left
        // corner being the last quarter of the list. A radius of 0 collapses each arc onto its
        // corner and gives a plain box.
        std::vector<point> pts;
        arc_points(pts, l + rr, t + rr, rr, rr, 180, 270);
        arc_points(pts, r - rr, t + rr, rr, rr, 270, 360);
        arc_points(pts, r - rr, b - rr, rr, rr, 0, 90);
        arc_points(pts, l + rr, b - rr, rr, rr, 90, 180);
        return pts;
    }

    // A callout's pointer tip, placed from the box's centre.
    static point callout_tip(const shape& s, double l, double t, double r, double b) {
        // tip_x and tip_y are shares of the box's size: in a box from 0 to 100, a tip_x of -0.2
        // lands at 30, and anything beyond 0.5 either way lies outside the box.
        return {(l + r) / 2 + (r - l) * s.tip_x, (t + b) / 2 + (b - t) * s.tip_y};
    }
    void brush(std::uint32_t color) {
        brush_def& bd = p_.dc().brush;
        bd.style = color == shape_no_color ? 1 : 0;
        if (color != shape_no_color) bd.color = to_rgb(color);
    }

    // A filled triangle pointing from `from` to `tip`.
    void arrow_head(const shape& s, point from, point tip) {
        double dx = tip.x - from.x, dy = tip.y - from.y, len = std::hypot(dx, dy);
        // Two equal points give no direction, and dividing by their distance would spread NaN, so
        // no head is drawn. The negated test also catches a NaN length.
        if (!(len > 0) || !std::isfinite(len)) return;
        dx /= len, dy /= len;
        double a = arrow_length(s), half = a / 2;
        // The head is as wide as it is long: a tip at (100, 50) reached from the left with length
        // 10 has its back corners at (90, 55) and (90, 45).
        point base{tip.x - dx * a, tip.y - dy * a};
        // The head is filled without an edge, then the line's pen is put back for the caller. The
        // brush is not put back and keeps the line colour, so call brush() before filling anything
        // else.
        pen_def saved = p_.dc().pen;
        p_.dc().pen.style = 5;
        brush(s.line);
        p_.polygon({tip, {base.x - dy * half, base.y + dx * half}, {base.x + dy * half, base.y - dx * half}});
        p_.dc().pen = saved;
    }

    void open_line(const shape& s, const std::vector<point>& pts) {
        if (pts.size() < 2) return;
        pen(s);
        p_.polyline(pts);
        if (s.line == shape_no_color) return;
        // Each head takes its direction from the end point's neighbour, so on an elbow it follows
        // the last leg and on an arc the last short chord.
        if (s.head_arrow) arrow_head(s, pts[1], pts[0]);
        if (s.tail_arrow) arrow_head(s, pts[pts.size() - 2], pts.back());
    }

    void outline(const shape& s, double l, double t, double r, double b) {
        double w = r - l, h = b - t, ss = std::min(w, h), cx = (l + r) / 2, cy = (t + b) / 2;
        pen(s);
        brush(s.fill);
        std::vector<point> poly;
        // A preset's adjustment: an inset as a share of the short side, within what the box allows.
        auto inset = [&](double fallback, double most) {
            // A negative or non-finite adjustment means that none was given. In a box 40 wide and
            // 100 high the short side is 40, so a fallback of 0.25 gives 10, while an adjustment
            // of 3 would give 120 and is cut to `most`.
            double f = s.adjust >= 0 && std::isfinite(s.adjust) ? s.adjust : fallback;
            return std::min(f * ss, most);
        };
        switch (s.geometry) {
        case shape_geometry::rect: p_.rectangle(l, t, r, b); return;
        case shape_geometry::round_rect: {
            // round_rect() takes the corner's full width and height, hence twice the radius: a
            // short side of 60 gives a radius of 10 and d = 20.
            double d = 2 * inset(1.0 / 6, ss / 2);
            p_.round_rect(l, t, r, b, d, d);
            return;
        }
        case shape_geometry::ellipse: p_.ellipse(l, t, r, b); return;
        // Runs from the top left to the bottom right; the other diagonal comes from the flips in
        // draw().
        case shape_geometry::line: open_line(s, {{l, t}, {r, b}}); return;
        case shape_geometry::elbow: open_line(s, {{l, t}, {cx, t}, {cx, b}, {r, b}}); return;
        case shape_geometry::right_arrow:
        case shape_geometry::left_arrow: {
            // `shaft` is half the shaft's thickness, measured from the middle line. At 100 × 40
            // the head is 20 long, starting at x = 80, and the shaft runs from y = 10 to 30.
            double head = std::min(ss / 2, w), shaft = h / 4;
            poly = {{l, cy - shaft}, {r - head, cy - shaft}, {r - head, t}, {r, cy},
                    {r - head, b},   {r - head, cy + shaft}, {l, cy + shaft}};
            // The left arrow is the right one mirrored about the box's centre line; the up arrow
            // below is made from the down arrow in the same way.
            if (s.geometry == shape_geometry::left_arrow)
                for (point& p : poly) p.x = l + r - p.x;
            break;
        }
        case shape_geometry::down_arrow:
        case shape_geometry::up_arrow: {
            double head = std::min(ss / 2, h), shaft = w / 4;
            poly = {{cx - shaft, t}, {cx - shaft, b - head}, {l, b - head}, {cx, b},
                    {r, b - head},   {cx + shaft, b - head}, {cx + shaft, t}};
            if (s.geometry == shape_geometry::up_arrow)
                for (point& p : poly) p.y = t + b - p.y;
            break;
        }
        case shape_geometry::triangle: poly = {{cx, t}, {r, b}, {l, b}}; break;
        case shape_geometry::right_triangle: poly = {{l, t}, {r, b}, {l, b}}; break;
        case shape_geometry::diamond: poly = {{cx, t}, {r, cy}, {cx, b}, {l, cy}}; break;
        case shape_geometry::parallelogram: {
            double a = inset(0.25, w);
            poly = {{l + a, t}, {r, t}, {r - a, b}, {l, b}};
            break;
        }
        case shape_geometry::trapezoid: {
            // Stops at half the width, where the two top corners meet and the shape becomes a
            // triangle; beyond that the sides would cross.
            double a = inset(0.25, w / 2);
            poly = {{l, b}, {l + a, t}, {r - a, t}, {r, b}};
            break;
        }
        case shape_geometry::pentagon:
            poly = {{cx, t}, {r, t + h * 0.382}, {r - w * 0.191, b}, {l + w * 0.191, b}, {l, t + h * 0.382}};
            break;
        case shape_geometry::hexagon: {
            double a = inset(0.25, w / 2);
            poly = {{l + a, t}, {r - a, t}, {r, cy}, {r - a, b}, {l + a, b}, {l, cy}};
            break;
        }
        case shape_geometry::octagon: {
            // 0.29289 is 1 - 1/√2, which makes all eight sides equal in a square: at 100 the cut
            // is 29.29, and both the straight and the slanted sides come to about 41.42.
            double a = inset(0.29289, ss / 2);
            poly = {{l + a, t}, {r - a, t}, {r, t + a}, {r, b - a}, {r - a, b}, {l + a, b}, {l, b - a}, {l, t + a}};
            break;
        }
        case shape_geometry::star4: poly = star(4, inset(0.25, 1), cx, cy, w / 2, h / 2); break;
        case shape_geometry::star5: poly = star(5, 0.382, cx, cy, w / 2, h / 2); break;
        // 0.577 is about 1/√3, the ratio at which the edges line up as two overlapping triangles.
        case shape_geometry::star6: poly = star(6, 0.577, cx, cy, w / 2, h / 2); break;
        case shape_geometry::star8: poly = star(8, 0.765, cx, cy, w / 2, h / 2); break;
        case shape_geometry::chevron:
        case shape_geometry::home_plate: {
            double a = inset(0.5, w);
            poly = {{l, t}, {r - a, t}, {r, cy}, {r - a, b}, {l, b}};
            // The notch comes last, between the bottom left corner and the closing edge to the top
            // left; without it the left side stays straight, as on the home plate.
            if (s.geometry == shape_geometry::chevron) poly.push_back({l + a, cy});
            break;
        }
        case shape_geometry::plus: {
            double a = inset(0.25, ss / 2);
            poly = {{l + a, t}, {r - a, t}, {r - a, t + a}, {r, t + a}, {r, b - a}, {r - a, b - a},
                    {r - a, b}, {l + a, b}, {l + a, b - a}, {l, b - a}, {l, t + a}, {l + a, t + a}};
            break;
        }
        case shape_geometry::can: {
            // The inset is the lid's full height, so ry is half of it. The top and bottom arcs
            // join into one body whose sides are the straight links between them, and the lid has
            // to be drawn after the body or its front rim would be covered.
            double ry = inset(0.25, h) / 2;
            arc_points(poly, cx, t + ry, w / 2, ry, 180, 360);
            arc_points(poly, cx, b - ry, w / 2, ry, 0, 180);
            p_.polygon(poly);
            p_.ellipse(l, t, r, t + 2 * ry);  // the lid
            return;
        }
        case shape_geometry::cube: {
            // The front face shrinks by `a` on both axes, leaving room for the top and the right
            // side. Neighbouring faces use the same corner points, so no gap opens between them.
            double a = inset(0.25, ss);
            p_.polygon({{l, t + a}, {r - a, t + a}, {r - a, b}, {l, b}});
            p_.polygon({{l, t + a}, {l + a, t}, {r, t}, {r - a, t + a}});
            p_.polygon({{r - a, t + a}, {r, t}, {r, b - a}, {r - a, b}});
            return;
        }
        case shape_geometry::frame: {
            double a = inset(0.125, ss / 2);
            // Both rings go into one call; as two polygons the inner box would be painted over the
            // outer one. They run the same way round, so the hole depends on an even-odd fill, as
            // nonzero winding would fill it. The donut is built alike.
            p_.poly_polygon({{{l, t}, {r, t}, {r, b}, {l, b}}, {{l + a, t + a}, {r - a, t + a}, {r - a, b - a}, {l + a, b - a}}});
            return;
        }
        case shape_geometry::donut: {
            // At most half the short side, so the inner radii below cannot turn negative.
            double a = inset(0.25, ss / 2);
            std::vector<point> outer, inner;
            arc_points(outer, cx, cy, w / 2, h / 2, 0, 360);
            arc_points(inner, cx, cy, w / 2 - a, h / 2 - a, 0, 360);
            p_.poly_polygon({outer, inner});
            return;
        }
        case shape_geometry::heart: {
            // These are control points and lie outside the box on purpose: dx1 is slightly more
            // than the full width from the centre, yet the curve itself swings out only about half
            // the width to either side.
            double dx1 = w * 49 / 48, dx2 = w * 10 / 48, y1 = t - h / 3, top = t + h / 4;
            p_.begin_path();
            p_.move_to({cx, top});
            p_.poly_bezier_to({{cx + dx2, y1}, {cx + dx1, top}, {cx, b}});
            p_.poly_bezier_to({{cx - dx1, top}, {cx - dx2, y1}, {cx, top}});
            p_.close_figure();
            p_.end_path();
            p_.fill_path(s.fill != shape_no_color, s.line != shape_no_color);
            return;
        }
        case shape_geometry::left_right_arrow: {
            double head = std::min(ss / 2, w / 2), shaft = h / 4;
            poly = {{l, cy},        {l + head, t},         {l + head, cy - shaft}, {r - head, cy - shaft}, {r - head, t},
                    {r, cy},        {r - head, b},         {r - head, cy + shaft}, {l + head, cy + shaft}, {l + head, b}};
            break;
        }
        case shape_geometry::up_down_arrow: {
            double head = std::min(ss / 2, h / 2), shaft = w / 4;
            poly = {{cx, t},        {r, t + head},         {cx + shaft, t + head}, {cx + shaft, b - head}, {r, b - head},
                    {cx, b},        {l, b - head},         {cx - shaft, b - head}, {cx - shaft, t + head}, {l, t + head}};
            break;
        }
        case shape_geometry::wedge_rect_callout:
        case shape_geometry::wedge_round_rect_callout: {
            double rr = s.geometry == shape_geometry::wedge_rect_callout ? 0 : inset(1.0 / 6, ss / 2);
            poly = rr > 0 ? rounded_box(l, t, r, b, rr) : std::vector<point>{{l, t}, {r, t}, {r, b}, {l, b}};
            // The pointer leaves the bottom edge: before the bottom left corner's points.
            std::size_t at = rr > 0 ? poly.size() - (poly.size() / 4) : 3;
            // The pointer's foot is w / 6 wide and follows the tip sideways, but stays on the
            // straight part of the bottom edge. With square corners, a box from 0 to 120 and a tip
            // at x = 150, base is held at 100 and the foot spans 100 to 120.
            double base = std::max(l + rr, std::min(r - rr - w / 6, callout_tip(s, l, t, r, b).x));
            // The outline runs clockwise, so the bottom edge goes from right to left: the foot's
            // right end comes first, then the tip, then the left end. Another order would make the
            // edges cross.
            poly.insert(poly.begin() + static_cast<std::ptrdiff_t>(at),
                        {{base + w / 6, b}, callout_tip(s, l, t, r, b), {base, b}});
            break;
        }
        case shape_geometry::wedge_ellipse_callout: {
            point tip = callout_tip(s, l, t, r, b);
            // Dividing by the box's size turns the ellipse into a circle, so the angle suits
            // arc_points(), which scales by the radii again. The lower bound avoids dividing by
            // zero in a flat box.
            double a = std::atan2((tip.y - cy) / std::max(h, 1e-9), (tip.x - cx) / std::max(w, 1e-9)) * 180 / pi;
            // Leaves a gap of 24 degrees centred on the tip's direction; the tip, added as the
            // last point, closes it with two straight sides.
            arc_points(poly, cx, cy, w / 2, h / 2, a + 12, a + 348);
            poly.push_back(tip);
            break;
        }
        case shape_geometry::terminator: p_.round_rect(l, t, r, b, ss, ss); return;
        case shape_geometry::document: {
            p_.begin_path();
            p_.move_to({l, t});
            p_.line_to({r, t});
            p_.line_to({r, t + h * 17322 / 21600});
            // The wave's second control point lies below the box, but the curve stays inside: for
            // a height of 216 it is at 239.22, while the lowest part of the curve is near 213.
            p_.poly_bezier_to({{cx, t + h * 17322 / 21600}, {cx, t + h * 23922 / 21600}, {l, t + h * 20172 / 21600}});
            p_.close_figure();
            p_.end_path();
            p_.fill_path(s.fill != shape_no_color, s.line != shape_no_color);
            return;
        }
        case shape_geometry::predefined_process:
            p_.rectangle(l, t, r, b);
            p_.poly_polyline({{{l + w / 8, t}, {l + w / 8, b}}, {{r - w / 8, t}, {r - w / 8, b}}});
            return;
        case shape_geometry::manual_input: poly = {{l, t + h / 5}, {r, t}, {r, b}, {l, b}}; break;
        case shape_geometry::preparation: {
            double a = w / 5;
            poly = {{l, cy}, {l + a, t}, {r - a, t}, {r, cy}, {r - a, b}, {l + a, b}};
            break;
        }
        case shape_geometry::bracket_pair:
        case shape_geometry::brace_pair: {
            bool brace = s.geometry == shape_geometry::brace_pair;
            // A brace stacks four arcs of radius `a` down each side, a bracket only two, so the
            // caps of a quarter and a half of the short side keep them from overlapping.
            double a = brace ? inset(1.0 / 12, ss / 4) : inset(1.0 / 6, ss / 2);
            // Only the two sides are stroked, so the background is painted first and without a
            // pen; otherwise a full outline would show around it.
            if (s.fill != shape_no_color) {
                pen_def saved = p_.dc().pen;
                p_.dc().pen.style = 5;
                p_.polygon(rounded_box(l, t, r, b, brace ? 0 : a));
                p_.dc().pen = saved;
            }
            std::vector<point> left;
            if (brace) {
                // From the top: curve in to l + a, out to the point at (l, cy), back to l + a and
                // out to the bottom. Each arc starts at the x where the one before ended, and the
                // straight parts are the links between them.
                arc_points(left, l + 2 * a, t + a, a, a, 270, 180);
                arc_points(left, l, cy - a, a, a, 0, 90);
                arc_points(left, l, cy + a, a, a, 270, 360);
                arc_points(left, l + 2 * a, b - a, a, a, 180, 90);
            } else {
                arc_points(left, l + a, t + a, a, a, 270, 180);
                arc_points(left, l + a, b - a, a, a, 180, 90);
            }
            std::vector<point> right = left;
            for (point& p : right) p.x = l + r - p.x;
            p_.poly_polyline({left, right});
            return;
        }
        case shape_geometry::arc: {
            std::vector<point> pts;
            arc_points(pts, cx, cy, w / 2, h / 2, 270, 360);
            open_line(s, pts);
            return;
        }
        case shape_geometry::block_arc: {
            double a = inset(0.25, ss / 2);
            arc_points(poly, cx, cy, w / 2, h / 2, 180, 360);
            // Runs back along the inner edge, so both arcs form one closed band; in the same
            // direction as the outer arc the outline would cross itself.
            arc_points(poly, cx, cy, w / 2 - a, h / 2 - a, 360, 180);
            break;
        }
        case shape_geometry::bent_once: open_line(s, {{l, t}, {r, t}, {r, b}}); return;
        case shape_geometry::curved: {
            p_.begin_path();
            p_.move_to({l, t});
            p_.poly_bezier_to({{cx, t}, {cx, b}, {r, b}});
            p_.end_path();
            p_.fill_path(false, s.line != shape_no_color);
            if (s.line == shape_no_color) return;
            // The curve leaves and arrives horizontally, so its control points, not the opposite
            // ends, give the heads their direction.
            if (s.head_arrow) arrow_head(s, {cx, t}, {l, t});
            if (s.tail_arrow) arrow_head(s, {cx, b}, {r, b});
            return;
        }
        case shape_geometry::custom: paths(s, l, t, w, h); return;
        }
        // Reached only by the cases that fill `poly` and break; those that draw for themselves
        // return.
        p_.polygon(poly);
    }

    void paths(const shape& s, double l, double t, double w, double h) {
        for (const shape_path& path : s.paths) {
            // Each path has its own coordinate space, stretched to the shape's box: in a path 200
            // wide on a shape 100 wide, x = 50 lands 25 from the left. Without a positive size the
            // coordinates are used unscaled.
            double sx = path.width > 0 ? w / path.width : 1, sy = path.height > 0 ? h / path.height : 1;
            auto at = [&](double x, double y) { return point{clamp_coord(l + x * sx), clamp_coord(t + y * sy)}; };
            bool closed = false;
            std::vector<point> open;  // the last figure, for arrow heads
            p_.begin_path();
            for (const shape_path::op& o : path.ops) {
                switch (o.kind) {
                case shape_path::move:
                    p_.move_to(at(o.x[0], o.y[0]));
                    // A move starts a new figure, so the heads go on the path's last one. `closed`
                    // is not reset here: one closed figure anywhere in the path means no heads.
                    open = {at(o.x[0], o.y[0])};
                    break;
                case shape_path::line:
                    p_.line_to(at(o.x[0], o.y[0]));
                    open.push_back(at(o.x[0], o.y[0]));
                    break;
                case shape_path::cubic:
                    p_.poly_bezier_to({at(o.x[0], o.y[0]), at(o.x[1], o.y[1]), at(o.x[2], o.y[2])});
                    // The control point before the end is kept as well, since the tail's head must
                    // follow the curve's final direction.
                    open.push_back(at(o.x[1], o.y[1]));
                    open.push_back(at(o.x[2], o.y[2]));
                    break;
                case shape_path::close:
                    p_.close_figure();
                    closed = true;
                    break;
                }
            }
            p_.end_path();
            // Set anew for each path, because arrow heads drawn for the path before leave the
            // brush in the line colour.
            pen(s);
            brush(path.filled ? s.fill : shape_no_color);
            if (!path.stroked) p_.dc().pen.style = 5;
            p_.fill_path(path.filled && s.fill != shape_no_color, path.stroked && s.line != shape_no_color);
            if (!closed && path.stroked && open.size() >= 2 && s.line != shape_no_color) {
                if (s.head_arrow) arrow_head(s, open[1], open[0]);
                if (s.tail_arrow) arrow_head(s, open[open.size() - 2], open.back());
            }
        }
    }

    void text(const shape& s) {
        double pad = 4;
        double w = std::max(1.0, s.width - 2 * pad), h = std::max(1.0, s.height - 2 * pad);
        // A given size is capped at 200; otherwise it is 40% of the height, between 6 and 18, so a
        // shape 30 high gets 12.
        double px = s.text_px > 0 ? std::min(s.text_px, 200.0) : std::max(6.0, std::min(18.0, s.height * 0.4));
        if (s.fill_box && !s.text.empty()) {
            // Estimated widths grow in proportion to the size, so one measurement at 1 px gives
            // the size that fills the width. "abcd" measures 2.2, so a width of 110 allows 50; a
            // height of 40 allows only 30, and the smaller one wins.
            double at_1px = 0;
            for (const std::u32string& l : wrap(s.text[0], 1e9, 1))
                for (char32_t c : l) at_1px += char_width(c, 1);
            px = std::max(6.0, std::min({s.height * 0.75, at_1px > 0 ? w / at_1px : 200.0, 200.0}));
            w = 1e9;  // one line
        }
        std::vector<std::u32string> lines;
        // Smaller until it fits, as Word's autofit does; a few steps at most.
        for (int step = 0; step < 8; ++step) {
            lines.clear();
            for (const std::string& para : s.text)
                for (std::u32string& l : wrap(para, w, px)) lines.push_back(std::move(l));
            // A line takes 1.2 times the font size: three lines at 10 px need 36. At 6 px the
            // shrinking stops and the text is kept even if it overflows.
            if (static_cast<double>(lines.size()) * px * 1.2 <= h || px <= 6) break;
            px = std::max(6.0, px * 0.85);
        }
        if (lines.empty()) return;
        font_def& f = p_.dc().font;
        // Negative as in GDI, where it means the size of the characters themselves rather than of
        // the line cell.
        f.height = -px;
        f.weight = s.bold ? 700 : 400;
        p_.dc().text_align = ta_center | ta_baseline;
        p_.dc().text_color = to_rgb(s.text_color);
        double line_h = px * 1.2;
        // The block of lines is centred on the shape, so text that is too tall sticks out equally
        // above and below. For a shape at y = 0 and 100 high, two lines at 10 px start at 38, with
        // baselines at 47.5 and 59.5.
        double top = s.y + s.height / 2 - line_h * static_cast<double>(lines.size()) / 2;
        for (std::size_t i = 0; i < lines.size(); ++i) {
            text_run run;
            run.chars = std::move(lines[i]);
            run.ref = {s.x + s.width / 2, top + line_h * static_cast<double>(i) + px * 0.95};
            p_.text(run);
            // Once the player has failed, further runs are pointless; draw_shapes() judges the
            // outcome from what finish() returns.
            if (p_.failed()) return;
        }
    }
};

}  // namespace

// Shapes are painted in list order, so later ones cover earlier ones. An empty drawing returns a
// default result before any box is computed.
drawn_shapes draw_shapes(const shape_drawing& d) {
    drawn_shapes out;
    if (d.shapes.empty()) return out;
    const shape_box box = box_of(d);
    shape_painter painter(box.left, box.top, box.width, box.height);
    for (const shape& s : d.shapes) painter.draw(s);
    out.image = painter.finish();
    // Anything but a finished SVG is dropped whole, so callers need only check for an empty mime;
    // width and height are still filled in.
    if (out.image.mime != "image/svg+xml") out.image = {};
    out.width = box.width;
    out.height = box.height;
    return out;
}

}  // namespace docx

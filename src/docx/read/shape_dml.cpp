// DrawingML shapes (wps:wsp, in groups and canvases) and SmartArt's saved
// layout (dsp:drawing) and data text.
#include "read/shape.h"
#include "read/shape_parts.h"

#include "input_limits.h"
#include "text/escape.h"
#include "text/utf8.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <cstring>

namespace docx {

using namespace shape_detail;

namespace {

// px = scale * emu + offset, per axis: where a group puts its children.
struct placement {
    // The defaults turn EMU into px with no shift, which is what shapes outside a group get;
    // group_placement folds nested groups into the same four numbers.
    double sx = 1 / emu_per_px, sy = 1 / emu_per_px, dx = 0, dy = 0;
};
// A callout's tip from its named adjustments adj1 (across) and adj2 (down),
// fractions of the box from its centre in thousandths of a percent.
void preset_callout_tip(const pugi::xml_node& prst, shape& s) {
    constexpr long long reach = static_cast<long long>(limits::max_callout_reach * 100000);
    for (pugi::xml_node gd : prst.child("a:avLst").children("a:gd")) {
        std::string fmla = attr(gd, "fmla");
        if (fmla.compare(0, 4, "val ") != 0) continue;
        // Zero is the box's centre and 0.5 its edge: an adj2 of "val 62500" gives 0.625, a tip an
        // eighth of the height below the bottom edge.
        double v = static_cast<double>(parse_int(fmla.c_str() + 4, 0, -reach, reach)) / 100000;
        std::string_view name = attr(gd, "name");
        if (name == "adj1") s.tip_x = v;
        else if (name == "adj2") s.tip_y = v;
    }
}
// a:custGeom's a:pathLst; quadratic curves become cubic ones, arcs are
// left out with a note. Point counts are bounded per shape.
bool read_custom_paths(const pugi::xml_node& cust, shape& s, shape_reading& out) {
    std::size_t points = 0;
    bool cut = false;
    for (pugi::xml_node pn : cust.child("a:pathLst").children("a:path")) {
        shape_path path;
        // emu_attr gives px, so multiplying by emu_per_px brings the size back to path units, the
        // same units in which coord reads the points.
        path.width = emu_attr(pn, "w") * emu_per_px;
        path.height = emu_attr(pn, "h") * emu_per_px;
        path.filled = std::strcmp(attr(pn, "fill"), "none") != 0;
        path.stroked = pn.attribute("stroke").empty() || on_off_value(attr(pn, "stroke"));
        double last_x = 0, last_y = 0;
        // Path units (often EMU); the painter scales them to the shape's box.
        auto coord = [](const pugi::xml_node& n, const char* name) {
            return static_cast<double>(parse_int(attr(n, name), 0, -(1LL << 32), 1LL << 32));
        };
        auto pt = [&](const pugi::xml_node& p, double& x, double& y) {
            x = coord(p, "x");
            y = coord(p, "y");
        };
        for (pugi::xml_node c : pn.children()) {
            // Tested before each element, so a curve or arc once begun is kept whole. The count
            // runs on across the shape's paths, so many small paths use up the same allowance as
            // one long one.
            if (points >= limits::max_shape_path_points) {
                cut = true;
                break;
            }
            shape_path::op o;
            if (is(c, "a:moveTo") || is(c, "a:lnTo")) {
                o.kind = is(c, "a:moveTo") ? shape_path::move : shape_path::line;
                pt(c.child("a:pt"), o.x[0], o.y[0]);
                last_x = o.x[0], last_y = o.y[0];
                ++points;
            } else if (is(c, "a:cubicBezTo") || is(c, "a:quadBezTo")) {
                double x[3] = {0, 0, 0}, y[3] = {0, 0, 0};
                int n = 0;
                for (pugi::xml_node p : c.children("a:pt")) {
                    if (n == 3) break;
                    pt(p, x[n], y[n]);
                    ++n;
                }
                bool quad = is(c, "a:quadBezTo");
                // A quadratic needs two points and a cubic three. Otherwise the curve is skipped
                // and the current point stays where the last stored command left it.
                if (n != (quad ? 2 : 3)) continue;
                o.kind = shape_path::cubic;
                // From (0, 0) with control (30, 60) and end (60, 0), the cubic's controls come out
                // as (20, 40) and (40, 40). last_x and last_y must still hold the previous end
                // point here.
                if (quad) {
                    // The same curve as a cubic: controls two thirds of the way to the quadratic's.
                    o.x[0] = last_x + 2.0 / 3 * (x[0] - last_x), o.y[0] = last_y + 2.0 / 3 * (y[0] - last_y);
                    o.x[1] = x[1] + 2.0 / 3 * (x[0] - x[1]), o.y[1] = y[1] + 2.0 / 3 * (y[0] - y[1]);
                    o.x[2] = x[1], o.y[2] = y[1];
                } else {
                    for (int i = 0; i < 3; ++i) o.x[i] = x[i], o.y[i] = y[i];
                }
                last_x = o.x[2], last_y = o.y[2];
                points += 3;
            } else if (is(c, "a:close")) {
                o.kind = shape_path::close;
                ++points;
            } else if (is(c, "a:arcTo")) {
                // Along the ellipse of radii wR, hR from the current point, as short lines.
                double rx = coord(c, "wR"), ry = coord(c, "hR");
                // Angles come in 60000ths of a degree: a swAng of 5400000 is 90 degrees, half of
                // pi in radians.
                double start = coord(c, "stAng") / 60000 * pi / 180, sweep = coord(c, "swAng") / 60000 * pi / 180;
                sweep = std::max(-2 * pi, std::min(2 * pi, sweep));
                // The current point lies on the ellipse at the start angle, so stepping back from
                // it by the radii gives the centre.
                double cx = last_x - rx * std::cos(start), cy = last_y - ry * std::sin(start);
                // One line for each started 22.5 degrees, from 1 to 16: a sweep of 60 degrees
                // takes three lines of 20 degrees. The lower bound also keeps the division by n
                // valid when the sweep is zero.
                int n = std::max(1, std::min(16, static_cast<int>(std::ceil(std::fabs(sweep) / (pi / 8)))));
                for (int i = 1; i <= n; ++i) {
                    double a = start + sweep * i / n;
                    o.kind = shape_path::line;
                    o.x[0] = cx + rx * std::cos(a);
                    o.y[0] = cy + ry * std::sin(a);
                    path.ops.push_back(o);
                }
                last_x = o.x[0], last_y = o.y[0];
                points += static_cast<std::size_t>(n);
                // The loop has stored its lines already; going on to the shared push_back would
                // store the last one twice.
                continue;
            } else {
                continue;
            }
            path.ops.push_back(o);
        }
        if (!path.ops.empty()) s.paths.push_back(std::move(path));
        if (cut) break;
    }
    if (cut) out.notes.push_back(message(msg::shape_outline_cut, limits::max_shape_path_points));
    return !s.paths.empty();
}
bool arrow_end(const pugi::xml_node& end) {
    const char* t = attr(end, "type");
    return end && *t && std::strcmp(t, "none") != 0;
}
// One DrawingML shape: its box from a:xfrm placed by `at` (the frame when
// there is none), geometry, fill, line and arrow ends.
bool read_dml_shape(const pugi::xml_node& sp_pr, const pugi::xml_node& style, const theme_colors& theme,
                    const placement& at, double frame_w, double frame_h, shape& s, shape_reading& out) {
    pugi::xml_node xfrm = sp_pr.child("a:xfrm");
    if (xfrm) {
        pugi::xml_node off = xfrm.child("a:off"), ext = xfrm.child("a:ext");
        // Back from px to EMU, because the scales in a placement are px per EMU.
        double ox = emu_attr(off, "x") * emu_per_px, oy = emu_attr(off, "y") * emu_per_px;
        s.x = clamp_px(ox * at.sx + at.dx);
        s.y = clamp_px(oy * at.sy + at.dy);
        s.width = clamp_px(emu_attr(ext, "cx") * emu_per_px * at.sx);
        s.height = clamp_px(emu_attr(ext, "cy") * emu_per_px * at.sy);
        s.rotation = static_cast<double>(parse_int(attr(xfrm, "rot"), 0, -21600000 * 10LL, 21600000 * 10LL)) / 60000.0;
        s.flip_h = flag(xfrm, "flipH");
        s.flip_v = flag(xfrm, "flipV");
    } else {
        // Position and rotation keep the shape's defaults. read_diagram_drawing passes a frame of
        // 0 by 0, so there a shape without a:xfrm fails the size test below.
        s.width = clamp_px(frame_w);
        s.height = clamp_px(frame_h);
    }
    s.width = std::max(0.0, s.width);
    s.height = std::max(0.0, s.height);
    if (s.width == 0 && s.height == 0) return false;  // nothing to see
    if (pugi::xml_node prst = sp_pr.child("a:prstGeom")) {
        const char* name = attr(prst, "prst");
        // A preset without a geometry here makes the shape fail instead of turning it into a
        // rectangle; the note repeats the name only if is_preset_name accepts it.
        if (!preset_geometry(name, s.geometry)) {
            out.leave_out(message(msg::shape_kind_left_out, is_preset_name(name) ? name : "?"));
            return false;
        }
        s.adjust = preset_adjust(prst);
        if (is_callout(s.geometry)) preset_callout_tip(prst, s);
    } else if (pugi::xml_node cust = sp_pr.child("a:custGeom")) {
        s.geometry = shape_geometry::custom;
        if (!read_custom_paths(cust, s, out)) return false;
    } else {
        s.geometry = shape_geometry::rect;
    }
    read_look(sp_pr, style, theme, s.fill, s.line, s.line_px);
    pugi::xml_node ln = sp_pr.child("a:ln");
    s.dash = dash_named(attr(ln.child("a:prstDash"), "val"));
    s.head_arrow = arrow_end(ln.child("a:headEnd"));
    s.tail_arrow = arrow_end(ln.child("a:tailEnd"));
    // Nothing to see: no paint, or only a fill on a box without area.
    if (s.line == shape_no_color && (s.fill == shape_no_color || s.width == 0 || s.height == 0)) return false;
    return true;
}
// A group's a:xfrm maps its children's space (chOff, chExt) onto its box.
placement group_placement(const pugi::xml_node& xfrm, const placement& at) {
    if (!xfrm) return at;
    pugi::xml_node off = xfrm.child("a:off"), ext = xfrm.child("a:ext");
    pugi::xml_node ch_off = xfrm.child("a:chOff"), ch_ext = xfrm.child("a:chExt");
    double cx = emu_attr(ext, "cx"), cy = emu_attr(ext, "cy");
    double ccx = emu_attr(ch_ext, "cx"), ccy = emu_attr(ch_ext, "cy");
    // A child extent of zero cannot be divided by, so that axis is left unscaled. With ext 1905000
    // and chExt 3810000 the factor is 0.5.
    double kx = ccx > 0 ? cx / ccx : 1, ky = ccy > 0 ? cy / ccy : 1;
    placement p;
    // child emu → group emu → px through the outer placement
    p.sx = at.sx * kx;
    p.sy = at.sy * ky;
    // With the default outer placement, off at 100 px, chOff at 0 and a factor of 0.5, dx is 100,
    // and a child at 200 px lands at 100 + 0.5 * 200 = 200 px.
    double gx = emu_attr(off, "x") * emu_per_px, gy = emu_attr(off, "y") * emu_per_px;
    double chx = emu_attr(ch_off, "x") * emu_per_px, chy = emu_attr(ch_off, "y") * emu_per_px;
    p.dx = clamp_px(at.dx + at.sx * (gx - chx * kx));
    p.dy = clamp_px(at.dy + at.sy * (gy - chy * ky));
    // Nested factors multiply and could leave the range of a double; falling back to the outer
    // placement keeps an infinite scale away from the shapes.
    if (!std::isfinite(p.sx) || !std::isfinite(p.sy)) return at;
    return p;
}
// Walks the tree depth first and appends shapes in document order. The placement changes at
// groups, while w and h pass down unchanged as the size of a shape that has no a:xfrm.
void walk_wps(const pugi::xml_node& n, const placement& at, double w, double h, std::size_t depth,
              const theme_colors& theme, shape_reading& out) {
    for (pugi::xml_node c = n.first_child(); c; c = c.next_sibling()) {
        if (c.type() != pugi::node_element) continue;
        if (is(c, "wps:wsp")) {
            if (c.child("wps:txbx")) continue;  // a text box: its text is read as paragraphs
            if (!room_for_shape(out)) return;
            shape s;
            if (read_dml_shape(c.child("wps:spPr"), c.child("wps:style"), theme, at, w, h, s, out))
                out.drawing.shapes.push_back(std::move(s));
        } else if (is(c, "wpg:wgp") || is(c, "wpg:grpSp") || is(c, "wpc:wpc")) {
            // Wrappers such as a:graphic add to the depth too, but the limit is tested only here.
            // A group that lies too deep is noted and skipped with its contents, and its siblings
            // are still read.
            if (depth >= limits::max_shape_group_depth) {
                out.leave_out(msg::shape_groups_too_deep);
                continue;
            }
            pugi::xml_node gp = c.child("wpg:grpSpPr");
            walk_wps(c, group_placement(gp.child("a:xfrm"), at), w, h, depth + 1, theme, out);
        } else if (is(c, "a:graphic") || is(c, "a:graphicData") || is(c, "mc:AlternateContent") ||
                   is(c, "mc:Choice")) {
            // Below mc:AlternateContent just mc:Choice is entered. mc:Fallback matches none of the
            // names, so its version of the drawing is not added as a second copy.
            walk_wps(c, at, w, h, depth + 1, theme, out);
        }
    }
}
// Text of a:p paragraphs under txBody, bounded per shape.
std::vector<std::string> body_text(const pugi::xml_node& tx_body, shape_reading& out) {
    std::vector<std::string> paras;
    std::size_t chars = 0;
    for (pugi::xml_node p : tx_body.children("a:p")) {
        std::string t;
        for (pugi::xml_node r : p.children()) {
            if (is(r, "a:r") || is(r, "a:fld")) t += r.child("a:t").text().get();
            else if (is(r, "a:br")) t += ' ';
        }
        t = clean_utf8(t);
        std::size_t n = 0, cut = t.size();
        // Counts characters but records a byte offset, so the cut falls between characters. If the
        // limit were 10 with 7 used, a paragraph of five would keep three; n ends at 4, which
        // takes chars past the limit and ends the outer loop.
        for (std::size_t i = 0; i < t.size(); i += decode_utf8(t, i).length)
            if (chars + n++ >= limits::max_shape_text_chars) {
                cut = i;
                break;
            }
        if (cut < t.size()) {
            t.erase(cut);
            out.notes.push_back(message(msg::shape_text_cut, limits::max_shape_text_chars));
        }
        chars += n;
        if (!t.empty()) paras.push_back(std::move(t));
        if (chars >= limits::max_shape_text_chars) break;
    }
    return paras;
}

}  // namespace

void read_wps_shapes(const pugi::xml_node& graphic_data, double w, double h, const theme_colors& theme,
                     shape_reading& out) {
    out.drawing.width = clamp_px(w);
    out.drawing.height = clamp_px(h);
    walk_wps(graphic_data, placement{}, w, h, 0, theme, out);
}
// A dsp:sp can give two entries: the figure, then a separate rectangle carrying its text. Only
// direct children of the tree are read, so the default placement serves for them all.
void read_diagram_drawing(const pugi::xml_node& drawing, double w, double h, const theme_colors& theme,
                          shape_reading& out) {
    out.drawing.width = clamp_px(w);
    out.drawing.height = clamp_px(h);
    pugi::xml_node tree = drawing.child("dsp:spTree");
    for (pugi::xml_node sp : tree.children("dsp:sp")) {
        if (!room_for_shape(out)) break;
        shape s;
        pugi::xml_node style = sp.child("dsp:style");
        // False does not end the step: a shape without visible paint can still hold text, which is
        // read and placed below.
        bool drawn = read_dml_shape(sp.child("dsp:spPr"), style, theme, placement{}, 0, 0, s, out);
        std::vector<std::string> text = body_text(sp.child("dsp:txBody"), out);
        for (const std::string& t : text) add_text(out, t);
        if (!text.empty()) {
            // The text may sit in a box of its own (dsp:txXfrm).
            shape t;
            t.geometry = shape_geometry::rect;
            bool own_box = false;
            if (pugi::xml_node tx = sp.child("dsp:txXfrm")) {
                double tw = emu_attr(tx.child("a:ext"), "cx"), th = emu_attr(tx.child("a:ext"), "cy");
                if (tw > 0 && th > 0) {
                    t.x = emu_attr(tx.child("a:off"), "x");
                    t.y = emu_attr(tx.child("a:off"), "y");
                    t.width = tw;
                    t.height = th;
                    own_box = true;
                }
            }
            if (!own_box) {
                pugi::xml_node xfrm = sp.child("dsp:spPr").child("a:xfrm");
                t.x = emu_attr(xfrm.child("a:off"), "x");
                t.y = emu_attr(xfrm.child("a:off"), "y");
                t.width = emu_attr(xfrm.child("a:ext"), "cx");
                t.height = emu_attr(xfrm.child("a:ext"), "cy");
            }
            t.text = std::move(text);
            // The first run of the first paragraph sets colour, size and weight for the whole box.
            pugi::xml_node rpr = sp.child("dsp:txBody").child("a:p").child("a:r").child("a:rPr");
            std::uint32_t c;
            if (read_fill(rpr, theme, c) && c != shape_no_color) t.text_color = c;
            else if (read_color(style.child("a:fontRef"), theme, c)) t.text_color = c;
            // In hundredths of a point: 1800 is 18 pt, or 24 px at 96 px to the inch. Zero keeps
            // the shape's default size.
            long long sz = parse_int(attr(rpr, "sz"), 0, 0, 400000);
            if (sz > 0) t.text_px = static_cast<double>(sz) / 100 * 96 / 72;
            t.bold = flag(rpr, "b");
            // The figure goes in ahead of its text, and clearing drawn keeps the last line of the
            // loop from adding the moved shape again. Room is then asked for once more, as the
            // figure may have taken the last place.
            if (drawn) {
                out.drawing.shapes.push_back(std::move(s));
                drawn = false;
            }
            if (t.width > 0 && t.height > 0 && room_for_shape(out)) out.drawing.shapes.push_back(std::move(t));
        }
        if (drawn) out.drawing.shapes.push_back(std::move(s));
    }
}
}  // namespace docx

// Shapes from DrawingML (a:prstGeom, a:custGeom, fills and lines, with the
// shape style's theme references as fallback), from VML attributes, and
// from SmartArt's saved layout.
#include "read/shape.h"

#include "input_limits.h"
#include "text/escape.h"
#include "text/utf8.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <map>

namespace docx {
namespace {

// 914400 EMU make an inch and 96 px make an inch, so one px is 914400 / 96 = 9525 EMU.
constexpr double emu_per_px = 9525.0;
constexpr double pi = 3.14159265358979323846;
// Bound for every value that goes through clamp_px, so that sums and scalings of positions stay
// finite.
constexpr double max_px = 1e5;

// A boolean attribute that is false when absent.
bool flag(const pugi::xml_node& n, const char* name) {
    // An absent attribute reads as an empty string, which is tested first so that it is not put to
    // on_off_value.
    const char* v = attr(n, name);
    return *v && on_off_value(v);
}

// NaN and infinities become 0; other values are held between -100000 and 100000.
double clamp_px(double v) { return std::isfinite(v) ? std::max(-max_px, std::min(max_px, v)) : 0; }

// Gives px: 914400 becomes 96. Callers that need EMU multiply by emu_per_px again, which keeps
// their numbers within the same bound of 100000 px.
double emu_attr(const pugi::xml_node& n, const char* name) {
    return clamp_px(static_cast<double>(parse_int(attr(n, name), 0, -(1LL << 40), 1LL << 40)) / emu_per_px);
}

// px = scale * emu + offset, per axis: where a group puts its children.
struct placement {
    // The default turns EMU into px with no shift. The scales are px per EMU while the offsets are
    // already px, so an offset must not be scaled again.
    double sx = 1 / emu_per_px, sy = 1 / emu_per_px, dx = 0, dy = 0;
};

// One DrawingML preset name and the outline drawn for it. Several names may share an outline, as
// "rect" and "flowChartProcess" do.
struct preset_entry {
    const char* name;
    shape_geometry geometry;
};
// Names are matched exactly, case included. A shape whose name is not listed is reported and not
// drawn, while a text box with such a name keeps the plain rectangle.
constexpr preset_entry presets[] = {
    {"rect", shape_geometry::rect},
    {"flowChartProcess", shape_geometry::rect},
    {"roundRect", shape_geometry::round_rect},
    {"flowChartAlternateProcess", shape_geometry::round_rect},
    {"ellipse", shape_geometry::ellipse},
    {"flowChartConnector", shape_geometry::ellipse},
    {"line", shape_geometry::line},
    {"straightConnector1", shape_geometry::line},
    {"bentConnector3", shape_geometry::elbow},
    {"rightArrow", shape_geometry::right_arrow},
    {"leftArrow", shape_geometry::left_arrow},
    {"upArrow", shape_geometry::up_arrow},
    {"downArrow", shape_geometry::down_arrow},
    {"triangle", shape_geometry::triangle},
    {"rtTriangle", shape_geometry::right_triangle},
    {"diamond", shape_geometry::diamond},
    {"flowChartDecision", shape_geometry::diamond},
    {"parallelogram", shape_geometry::parallelogram},
    {"flowChartInputOutput", shape_geometry::parallelogram},
    {"trapezoid", shape_geometry::trapezoid},
    {"pentagon", shape_geometry::pentagon},
    {"hexagon", shape_geometry::hexagon},
    {"octagon", shape_geometry::octagon},
    {"star4", shape_geometry::star4},
    {"star5", shape_geometry::star5},
    {"star6", shape_geometry::star6},
    {"star8", shape_geometry::star8},
    {"chevron", shape_geometry::chevron},
    {"homePlate", shape_geometry::home_plate},
    {"plus", shape_geometry::plus},
    {"mathPlus", shape_geometry::plus},
    {"flowChartOr", shape_geometry::ellipse},
    {"can", shape_geometry::can},
    {"flowChartMagneticDisk", shape_geometry::can},
    {"cube", shape_geometry::cube},
    {"frame", shape_geometry::frame},
    {"donut", shape_geometry::donut},
    {"heart", shape_geometry::heart},
    {"leftRightArrow", shape_geometry::left_right_arrow},
    {"upDownArrow", shape_geometry::up_down_arrow},
    {"wedgeRectCallout", shape_geometry::wedge_rect_callout},
    {"wedgeRoundRectCallout", shape_geometry::wedge_round_rect_callout},
    {"wedgeEllipseCallout", shape_geometry::wedge_ellipse_callout},
    {"flowChartTerminator", shape_geometry::terminator},
    {"flowChartDocument", shape_geometry::document},
    {"flowChartPredefinedProcess", shape_geometry::predefined_process},
    {"flowChartManualInput", shape_geometry::manual_input},
    {"flowChartPreparation", shape_geometry::preparation},
    {"flowChartExtract", shape_geometry::triangle},
    {"bracketPair", shape_geometry::bracket_pair},
    {"bracePair", shape_geometry::brace_pair},
    {"arc", shape_geometry::arc},
    {"blockArc", shape_geometry::block_arc},
    {"bentConnector2", shape_geometry::bent_once},
    {"bentConnector4", shape_geometry::elbow},
    {"curvedConnector3", shape_geometry::curved},
};

// One table of these serves both DrawingML's a:prstDash and VML's dashstyle.
struct dash_entry {
    const char* name;
    line_dash dash;
};
// DrawingML's names; VML's "short…" and "long…" are the same lengths.
constexpr dash_entry dashes[] = {
    {"solid", line_dash::solid},
    {"dash", line_dash::dash},
    {"dot", line_dash::dot},
    {"dashDot", line_dash::dash_dot},
    {"lgDash", line_dash::long_dash},
    {"lgDashDot", line_dash::long_dash_dot},
    {"lgDashDotDot", line_dash::long_dash_dot_dot},
    {"sysDash", line_dash::sys_dash},
    {"sysDot", line_dash::sys_dot},
    {"sysDashDot", line_dash::sys_dash_dot},
    {"sysDashDotDot", line_dash::sys_dash_dot_dot},
    {"longDash", line_dash::long_dash},
    {"longDashDot", line_dash::long_dash_dot},
    {"longDashDotDot", line_dash::long_dash_dot_dot},
    {"shortDash", line_dash::sys_dash},
    {"shortDot", line_dash::sys_dot},
    {"shortDashDot", line_dash::sys_dash_dot},
    {"shortDashDotDot", line_dash::sys_dash_dot_dot},
};

// Unknown names (VML's own number lists among them) are drawn as dashes.
line_dash dash_named(const char* name) {
    // No name at all is the usual case of a line without a dash setting, so it is solid and not
    // the dash given to unknown names.
    if (!*name) return line_dash::solid;
    for (const dash_entry& d : dashes)
        if (std::strcmp(d.name, name) == 0) return d.dash;
    return line_dash::dash;
}

// Office's preset names are short words; anything else is not repeated in messages.
bool is_preset_name(const char* name) {
    // At most 40 characters, letters and digits alone, may be quoted in a message; read_dml_shape
    // puts "?" in place of other names.
    std::size_t n = std::strlen(name);
    if (n == 0 || n > 40) return false;
    for (std::size_t i = 0; i < n; ++i)
        if (!std::isalnum(static_cast<unsigned char>(name[i]))) return false;
    return true;
}

// A preset's first adjustment ("val 85714", in thousandths of a percent) as a fraction; -1 when none.
double preset_adjust(const pugi::xml_node& prst) {
    // Looks at the first a:gd alone, whatever its name. "val 16667" gives 0.16667.
    std::string fmla = attr(prst.child("a:avLst").child("a:gd"), "fmla");
    if (fmla.compare(0, 4, "val ") != 0) return -1;
    // A number that cannot be read gives -1 / 100000, still below zero, so callers should test for
    // a value of at least 0 and not compare with -1.
    return static_cast<double>(parse_int(fmla.c_str() + 4, -1, 0, 100000)) / 100000;
}

// Tells the shapes that have a tip to place. Both the DrawingML and the VML reader ask this once
// the geometry is known.
bool is_callout(shape_geometry g) {
    return g == shape_geometry::wedge_rect_callout || g == shape_geometry::wedge_round_rect_callout ||
           g == shape_geometry::wedge_ellipse_callout;
}

// Keeps a VML tip within the same distance of the box that preset_callout_tip allows through its
// parse range.
double within_reach(double v) {
    return std::max(-limits::max_callout_reach, std::min(limits::max_callout_reach, v));
}

// A callout's tip from its named adjustments adj1 (across) and adj2 (down),
// fractions of the box from its centre in thousandths of a percent.
void preset_callout_tip(const pugi::xml_node& prst, shape& s) {
    // The limit is turned into the unit of the attribute, thousandths of a percent, so that it can
    // bound the integer parse.
    constexpr long long reach = static_cast<long long>(limits::max_callout_reach * 100000);
    for (pugi::xml_node gd : prst.child("a:avLst").children("a:gd")) {
        std::string fmla = attr(gd, "fmla");
        if (fmla.compare(0, 4, "val ") != 0) continue;
        // "val -20833" gives -0.20833: the tip lies about a fifth of the box's width left of the
        // centre when the name is adj1.
        double v = static_cast<double>(parse_int(fmla.c_str() + 4, 0, -reach, reach)) / 100000;
        // The name decides which axis is set, not the order of the elements. An axis without an
        // entry keeps the value the shape already has.
        std::string_view name = attr(gd, "name");
        if (name == "adj1") s.tip_x = v;
        else if (name == "adj2") s.tip_y = v;
    }
}

// A VML callout's tip: adj="x,y" in the shape's 21600 units from its top
// left; the shape types' own default without one.
void vml_callout_tip(const pugi::xml_node& el, shape& s) {
    std::string adj = attr(el, "adj");
    // The default gives x = 1350 / 21600 - 0.5 = -0.4375 and y = 25920 / 21600 - 0.5 = 0.7, a tip
    // near the left side and below the box, whose lower edge is at 0.5.
    if (adj.empty()) adj = "1350,25920";
    std::size_t comma = adj.find(',');
    char* end = nullptr;
    double x = std::strtod(adj.c_str(), &end);
    // When strtod stops where it began there was no number, and that axis keeps its value. So
    // ",25920" moves the tip down and leaves x alone.
    if (end != adj.c_str() && std::isfinite(x)) s.tip_x = within_reach(x / 21600 - 0.5);
    if (comma == std::string::npos) return;
    double y = std::strtod(adj.c_str() + comma + 1, &end);
    if (end != adj.c_str() + comma + 1 && std::isfinite(y)) s.tip_y = within_reach(y / 21600 - 0.5);
}

// A VML shape's type number: from type="#_x0000_tN", else o:spt; -1 when neither.
long long vml_shape_type(const pugi::xml_node& el) {
    std::string type = attr(el, "type");
    const char* marker = "_x0000_t";
    std::size_t at = type.find(marker);
    // For "#_x0000_t61" the number starts right after the marker and is 61. Without the marker, or
    // with no usable number, the o:spt attribute is tried next.
    long long spt = at == std::string::npos ? -1 : parse_int(type.c_str() + at + std::strlen(marker), -1, 0, 1000);
    return spt < 0 ? parse_int(attr(el, "o:spt"), -1, 0, 1000) : spt;
}

// Leaves out untouched when the name is unknown. text_box_look relies on that to keep its
// rectangle.
bool preset_geometry(const char* name, shape_geometry& out) {
    for (const preset_entry& p : presets)
        if (std::strcmp(p.name, name) == 0) {
            out = p.geometry;
            return true;
        }
    return false;
}

// a:custGeom's a:pathLst; quadratic curves become cubic ones, arcs are
// left out with a note. Point counts are bounded per shape.
bool read_custom_paths(const pugi::xml_node& cust, shape& s, shape_reading& out) {
    // Counts points over all paths of the shape, not per path. Once cut is set the outer loop
    // stops too, and one note is written at the end.
    std::size_t points = 0;
    bool cut = false;
    for (pugi::xml_node pn : cust.child("a:pathLst").children("a:path")) {
        shape_path path;
        // The product undoes the division in emu_attr: the path's own units are wanted here, the
        // same as those of its points.
        path.width = emu_attr(pn, "w") * emu_per_px;
        path.height = emu_attr(pn, "h") * emu_per_px;
        path.filled = std::strcmp(attr(pn, "fill"), "none") != 0;
        // A path without the attribute is stroked; only a value that reads as off takes the
        // outline away.
        path.stroked = pn.attribute("stroke").empty() || on_off_value(attr(pn, "stroke"));
        // The pen's position within this path. Quadratic curves and arcs give no starting point of
        // their own and are worked out from it, so each drawing command has to update it.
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
            // Tested before each command. A curve adds 3 points and an arc up to 16 at once, so
            // the total can end a little past the limit.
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
                // A curve with too few points is skipped and the pen stays where it was. The loop
                // above stops at three, so surplus points are ignored.
                if (n != (quad ? 2 : 3)) continue;
                o.kind = shape_path::cubic;
                // From (0,0) with control (3,3) to (6,0), the cubic's controls become (2,2) and
                // (4,2), and the end stays (6,0).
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
                // Angles come in 60000ths of a degree: 5400000 is 90 degrees. The sweep is then
                // held to one full turn either way.
                double start = coord(c, "stAng") / 60000 * pi / 180, sweep = coord(c, "swAng") / 60000 * pi / 180;
                sweep = std::max(-2 * pi, std::min(2 * pi, sweep));
                // The centre is placed so that the pen lies on the ellipse at the start angle.
                // With the pen at (100,50), both radii 50 and start 0, the centre is (50,50), and
                // a sweep of 90 degrees ends at (50,100).
                double cx = last_x - rx * std::cos(start), cy = last_y - ry * std::sin(start);
                // One line for each 22.5 degrees begun, at least 1 and at most 16. A sweep of 100
                // degrees is 4.44 steps and takes 5 lines.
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
                // The lines were added inside the loop; going on to the push_back below would add
                // the last one twice.
                continue;
            } else {
                continue;
            }
            path.ops.push_back(o);
        }
        if (!path.ops.empty()) s.paths.push_back(std::move(path));
        if (cut) break;
    }
    if (cut) out.notes.push_back("outline past " + std::to_string(limits::max_shape_path_points) + " points cut short");
    // Without a single command there is no outline, and the caller then drops the shape.
    return !s.paths.empty();
}

// The fill element among spPr's children: true when there is one (noFill
// included), with the colour or shape_no_color.
bool read_fill(const pugi::xml_node& holder, const theme_colors& theme, std::uint32_t& out, bool* unread = nullptr) {
    // The first fill element found decides. The result says whether a fill was named, not whether
    // it has a colour: on true the caller must not turn to the style, and on false out is left as
    // it was.
    for (pugi::xml_node c : holder.children()) {
        if (is(c, "a:noFill")) {
            out = shape_no_color;
            return true;
        }
        if (is(c, "a:solidFill")) {
            // A solid fill whose colour cannot be read still counts as named, so it ends up
            // without colour and does not fall back to the theme.
            if (!read_color(c, theme, out)) out = shape_no_color;
            return true;
        }
        if (is(c, "a:gradFill")) {
            // The first stop's colour stands in for the gradient.
            if (!read_color(c.child("a:gsLst").child("a:gs"), theme, out)) out = shape_no_color;
            return true;
        }
        if (is(c, "a:pattFill")) {
            // The pattern's background colour stands in for the whole pattern.
            if (!read_color(c.child("a:bgClr"), theme, out)) out = shape_no_color;
            return true;
        }
        if (is(c, "a:blipFill") || is(c, "a:grpFill")) {
            // Picture and group fills have no single colour. The optional flag lets the caller
            // tell this from a shape that is really unfilled.
            out = shape_no_color;
            if (unread) *unread = true;
            return true;
        }
    }
    return false;
}

// Fill and line from spPr, the style's references where spPr names none.
void read_look(const pugi::xml_node& sp_pr, const pugi::xml_node& style, const theme_colors& theme,
               std::uint32_t& fill, std::uint32_t& line, double& line_px, bool* fill_unread = nullptr) {
    // Sets all three results first, so callers may pass variables without a value. The fill is
    // then looked for in spPr and after that in the style's fillRef.
    fill = shape_no_color;
    line = shape_no_color;
    line_px = 1;
    if (!read_fill(sp_pr, theme, fill, fill_unread)) {
        pugi::xml_node ref = style.child("a:fillRef");
        // An index of 0 refers to no fill, so the reference's colour counts only above that.
        if (ref && parse_int(attr(ref, "idx"), 0, 0, 1000) > 0 && !read_color(ref, theme, fill)) fill = shape_no_color;
    }
    pugi::xml_node ln = sp_pr.child("a:ln");
    pugi::xml_node ln_ref = style.child("a:lnRef");
    // The range 0 to 3 matches the four entries of ref_widths, which this number indexes. Keep the
    // two in step.
    long long ref_idx = ln_ref ? parse_int(attr(ln_ref, "idx"), 0, 0, 3) : 0;
    static const double ref_widths[] = {0, 9525, 25400, 38100};  // the default theme's line styles
    // Index 2 gives 25400 / 9525, about 2.67 px. Without a reference the width stays 1 px.
    if (ref_idx > 0) line_px = ref_widths[ref_idx] / emu_per_px;
    // Without an a:ln the node is empty, read_fill finds nothing and the style's line colour is
    // used. An a:noFill inside a:ln stops that.
    if (!read_fill(ln, theme, line) && ref_idx > 0 && !read_color(ln_ref, theme, line)) line = shape_no_color;
    // Comes last so that a width given on the shape wins over the style's. 12700 EMU is 1.33 px;
    // the result is held between 0 and 100 px.
    if (ln && !ln.attribute("w").empty()) line_px = std::max(0.0, std::min(100.0, emu_attr(ln, "w")));
}

// A missing element, an empty type and "none" all mean no arrow.
bool arrow_end(const pugi::xml_node& end) {
    const char* t = attr(end, "type");
    return end && *t && std::strcmp(t, "none") != 0;
}

// One DrawingML shape: its box from a:xfrm placed by `at` (the frame when
// there is none), geometry, fill, line and arrow ends.
bool read_dml_shape(const pugi::xml_node& sp_pr, const pugi::xml_node& style, const theme_colors& theme,
                    const placement& at, double frame_w, double frame_h, shape& s, shape_reading& out) {
    // On false the shape may be half filled in and must be thrown away; on true it is ready to be
    // added. Unknown outlines are also reported in out.
    pugi::xml_node xfrm = sp_pr.child("a:xfrm");
    if (xfrm) {
        pugi::xml_node off = xfrm.child("a:off"), ext = xfrm.child("a:ext");
        // The offsets are turned back into EMU because the placement's scales take EMU. With x =
        // 952500, sx = 1/9525 and dx = 10, the shape starts at 110 px.
        double ox = emu_attr(off, "x") * emu_per_px, oy = emu_attr(off, "y") * emu_per_px;
        s.x = clamp_px(ox * at.sx + at.dx);
        s.y = clamp_px(oy * at.sy + at.dy);
        // Sizes are scaled but not shifted; the offset applies to positions.
        s.width = clamp_px(emu_attr(ext, "cx") * emu_per_px * at.sx);
        s.height = clamp_px(emu_attr(ext, "cy") * emu_per_px * at.sy);
        // Rotation is in 60000ths of a degree, so 5400000 gives 90. Up to ten turns either way are
        // accepted.
        s.rotation = static_cast<double>(parse_int(attr(xfrm, "rot"), 0, -21600000 * 10LL, 21600000 * 10LL)) / 60000.0;
        s.flip_h = flag(xfrm, "flipH");
        s.flip_v = flag(xfrm, "flipV");
    } else {
        s.width = clamp_px(frame_w);
        s.height = clamp_px(frame_h);
    }
    s.width = std::max(0.0, s.width);
    s.height = std::max(0.0, s.height);
    // Both sides must be zero to drop it here, because a horizontal or vertical line has one side
    // of zero.
    if (s.width == 0 && s.height == 0) return false;  // nothing to see
    if (pugi::xml_node prst = sp_pr.child("a:prstGeom")) {
        const char* name = attr(prst, "prst");
        if (!preset_geometry(name, s.geometry)) {
            out.leave_out(std::string("shape of kind \"") + (is_preset_name(name) ? name : "?") + "\"");
            return false;
        }
        s.adjust = preset_adjust(prst);
        if (is_callout(s.geometry)) preset_callout_tip(prst, s);
    } else if (pugi::xml_node cust = sp_pr.child("a:custGeom")) {
        s.geometry = shape_geometry::custom;
        if (!read_custom_paths(cust, s, out)) return false;
    } else {
        // A shape that names no geometry is treated as a rectangle.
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

// Asked before each shape is added. At the limit it also records the reason, and since leave_out
// keeps a reason once, asking again does no harm.
bool room_for_shape(shape_reading& out) {
    if (out.drawing.shapes.size() < limits::max_shapes_per_drawing) return true;
    out.leave_out("shapes past " + std::to_string(limits::max_shapes_per_drawing) + " in one drawing");
    return false;
}

// A group's a:xfrm maps its children's space (chOff, chExt) onto its box.
placement group_placement(const pugi::xml_node& xfrm, const placement& at) {
    // A group without its own transform leaves its children in the outer placement.
    if (!xfrm) return at;
    pugi::xml_node off = xfrm.child("a:off"), ext = xfrm.child("a:ext");
    pugi::xml_node ch_off = xfrm.child("a:chOff"), ch_ext = xfrm.child("a:chExt");
    double cx = emu_attr(ext, "cx"), cy = emu_attr(ext, "cy");
    double ccx = emu_attr(ch_ext, "cx"), ccy = emu_attr(ch_ext, "cy");
    // With ext 1905000 and chExt 952500 wide, children are drawn at twice their size. A missing or
    // zero chExt would divide by zero, so the scale is then 1.
    double kx = ccx > 0 ? cx / ccx : 1, ky = ccy > 0 ? cy / ccy : 1;
    placement p;
    // child emu → group emu → px through the outer placement
    p.sx = at.sx * kx;
    p.sy = at.sy * ky;
    double gx = emu_attr(off, "x") * emu_per_px, gy = emu_attr(off, "y") * emu_per_px;
    double chx = emu_attr(ch_off, "x") * emu_per_px, chy = emu_attr(ch_off, "y") * emu_per_px;
    // Chosen so that a child at chOff lands on the group's off. Under the default placement, with
    // kx = 2, off at 95250 and chOff at 0, dx is 10, and a child at 9525 comes to 2 + 10 = 12 px.
    p.dx = clamp_px(at.dx + at.sx * (gx - chx * kx));
    p.dy = clamp_px(at.dy + at.sy * (gy - chy * ky));
    // Nested groups multiply their scales; if the product is no longer finite, the outer placement
    // is used instead.
    if (!std::isfinite(p.sx) || !std::isfinite(p.sy)) return at;
    return p;
}

// Walks down to the shapes, carrying the placement of the groups passed on the way. Here w and h
// are the frame's size, used as the box of a shape that has no a:xfrm.
void walk_wps(const pugi::xml_node& n, const placement& at, double w, double h, std::size_t depth,
              const theme_colors& theme, shape_reading& out) {
    for (pugi::xml_node c = n.first_child(); c; c = c.next_sibling()) {
        if (c.type() != pugi::node_element) continue;
        if (is(c, "wps:wsp")) {
            if (c.child("wps:txbx")) continue;  // a text box: its text is read as paragraphs
            // Returning leaves this level at once; outer levels meet the same full drawing when
            // they reach their next shape.
            if (!room_for_shape(out)) return;
            shape s;
            if (read_dml_shape(c.child("wps:spPr"), c.child("wps:style"), theme, at, w, h, s, out))
                out.drawing.shapes.push_back(std::move(s));
        } else if (is(c, "wpg:wgp") || is(c, "wpg:grpSp") || is(c, "wpc:wpc")) {
            // A group that is too deep is skipped with its contents, and the walk goes on with its
            // siblings.
            if (depth >= limits::max_shape_group_depth) {
                out.leave_out("shape groups nested too deeply");
                continue;
            }
            pugi::xml_node gp = c.child("wpg:grpSpPr");
            walk_wps(c, group_placement(gp.child("a:xfrm"), at), w, h, depth + 1, theme, out);
        } else if (is(c, "a:graphic") || is(c, "a:graphicData") || is(c, "mc:AlternateContent") ||
                   is(c, "mc:Choice")) {
            // Wrappers change no coordinates, so the placement is passed on as it is. Of
            // mc:AlternateContent just mc:Choice is entered, so a shape also given as a fallback
            // is not read twice.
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
            // Runs and fields are joined without a gap because a word may be split between them; a
            // line break becomes a space.
            if (is(r, "a:r") || is(r, "a:fld")) t += r.child("a:t").text().get();
            else if (is(r, "a:br")) t += ' ';
        }
        // Cleaning comes before the counting loop, which steps by decoded characters and cuts at
        // the start of one.
        t = clean_utf8(t);
        std::size_t n = 0, cut = t.size();
        for (std::size_t i = 0; i < t.size(); i += decode_utf8(t, i).length)
            if (chars + n++ >= limits::max_shape_text_chars) {
                cut = i;
                break;
            }
        if (cut < t.size()) {
            t.erase(cut);
            out.notes.push_back("shape text past " + std::to_string(limits::max_shape_text_chars) + " characters cut short");
        }
        // After a cut, n includes the character that did not fit, so the sum is past the limit and
        // the test below ends the loop.
        chars += n;
        if (!t.empty()) paras.push_back(std::move(t));
        if (chars >= limits::max_shape_text_chars) break;
    }
    return paras;
}

// Joins pieces with one space. Empty pieces are ignored so that no double or leading space
// appears.
void add_text(shape_reading& out, const std::string& t) {
    if (t.empty()) return;
    if (!out.text.empty()) out.text += ' ';
    out.text += t;
}

// VML colours: "#RRGGBB", "#RGB", a few names, maybe followed by " [index]".
bool vml_color(std::string v, std::uint32_t& out) {
    // Cuts the index off: "#fff [3212]" becomes "#fff". The string is taken by value because it is
    // changed here.
    std::size_t sp = v.find(' ');
    if (sp != std::string::npos) v.erase(sp);
    for (char& ch : v) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
    if (!v.empty() && v[0] == '#') {
        std::string hex = v.substr(1);
        // Each digit is doubled, so "#f80" becomes "ff8800".
        if (hex.size() == 3) hex = {hex[0], hex[0], hex[1], hex[1], hex[2], hex[2]};
        // Checked before strtoul, which would otherwise accept signs or stop half way and give a
        // colour for bad input.
        if (hex.size() != 6 || hex.find_first_not_of("0123456789abcdef") != std::string::npos) return false;
        out = static_cast<std::uint32_t>(std::strtoul(hex.c_str(), nullptr, 16));
        return true;
    }
    static const std::map<std::string, std::uint32_t> names = {
        {"black", 0x000000}, {"white", 0xFFFFFF}, {"red", 0xFF0000},    {"green", 0x008000}, {"blue", 0x0000FF},
        {"yellow", 0xFFFF00}, {"gray", 0x808080}, {"grey", 0x808080},  {"silver", 0xC0C0C0}, {"navy", 0x000080},
        {"maroon", 0x800000}, {"purple", 0x800080}, {"teal", 0x008080}, {"olive", 0x808000}, {"lime", 0x00FF00},
        {"aqua", 0x00FFFF},  {"fuchsia", 0xFF00FF}, {"orange", 0xFFA500}, {"windowtext", 0x000000}, {"window", 0xFFFFFF},
    };
    auto it = names.find(v);
    // On failure out is not written. vml_look relies on this to keep its earlier colour.
    if (it == names.end()) return false;
    out = it->second;
    return true;
}

// True for an explicit off value alone. An absent attribute is not off, because VML shapes are
// filled and stroked by default.
bool vml_off(const pugi::xml_node& n, const char* name) {
    const char* v = attr(n, name);
    return std::strcmp(v, "f") == 0 || std::strcmp(v, "false") == 0 || std::strcmp(v, "0") == 0;
}

bool vml_arrow(const char* v) { return *v && std::strcmp(v, "none") != 0; }

}  // namespace

// Turns a length with a unit into px: "36pt" is 48, "1in" is 96 and "2pc" is 32. A number with no
// unit or an unknown one is taken as px; text without a leading number, or a number beyond a
// million, gives 0.
double vml_signed_length(std::string_view v) {
    while (!v.empty() && v.front() == ' ') v.remove_prefix(1);
    // strtod needs a terminated string, which a view into a longer style text is not.
    std::string s(v);
    char* end = nullptr;
    double n = std::strtod(s.c_str(), &end);
    if (end == s.c_str() || !std::isfinite(n) || std::fabs(n) > 1e6) return 0;
    // Whatever follows the number is the unit. It points into s, so s has to live until the
    // comparisons are done.
    std::string_view unit(end);
    while (!unit.empty() && unit.back() == ' ') unit.remove_suffix(1);
    if (unit == "pt") n = n * 96.0 / 72.0;
    else if (unit == "in") n = n * 96.0;
    else if (unit == "cm") n = n * 96.0 / 2.54;
    else if (unit == "mm") n = n * 96.0 / 25.4;
    else if (unit == "pc") n = n * 16.0;
    else if (unit == "emu") n = n / emu_per_px;
    return clamp_px(n);  // px, or no unit
}

namespace {

// o:spt numbers of the common shape types (v:shape type="#_x0000_tN").
bool vml_type_geometry(long long spt, shape_geometry& g) {
    // Several numbers share an outline, such as 1 and 109 for the rectangle. An unlisted number
    // returns false and leaves g alone, and read_vml_element then reports the type.
    switch (spt) {
    case 1: g = shape_geometry::rect; return true;
    case 2: g = shape_geometry::round_rect; return true;
    case 3: g = shape_geometry::ellipse; return true;
    case 4: g = shape_geometry::diamond; return true;
    case 5: g = shape_geometry::triangle; return true;
    case 6: g = shape_geometry::right_triangle; return true;
    case 7: g = shape_geometry::parallelogram; return true;
    case 8: g = shape_geometry::trapezoid; return true;
    case 9: g = shape_geometry::hexagon; return true;
    case 10: g = shape_geometry::octagon; return true;
    case 13: g = shape_geometry::right_arrow; return true;
    case 20:
    case 32: g = shape_geometry::line; return true;
    case 34: g = shape_geometry::elbow; return true;
    case 56: g = shape_geometry::pentagon; return true;
    case 66: g = shape_geometry::left_arrow; return true;
    case 67: g = shape_geometry::down_arrow; return true;
    case 68: g = shape_geometry::up_arrow; return true;
    case 109: g = shape_geometry::rect; return true;
    case 110: g = shape_geometry::diamond; return true;
    case 11: g = shape_geometry::plus; return true;
    case 12: g = shape_geometry::star5; return true;
    case 15: g = shape_geometry::home_plate; return true;
    case 16: g = shape_geometry::cube; return true;
    case 19: g = shape_geometry::arc; return true;
    case 22: g = shape_geometry::can; return true;
    case 23: g = shape_geometry::donut; return true;
    case 33: g = shape_geometry::bent_once; return true;
    case 35: g = shape_geometry::elbow; return true;
    case 38: g = shape_geometry::curved; return true;
    case 55: g = shape_geometry::chevron; return true;
    case 58: g = shape_geometry::star8; return true;
    case 61: g = shape_geometry::wedge_rect_callout; return true;
    case 62: g = shape_geometry::wedge_round_rect_callout; return true;
    case 63: g = shape_geometry::wedge_ellipse_callout; return true;
    case 69: g = shape_geometry::left_right_arrow; return true;
    case 70: g = shape_geometry::up_down_arrow; return true;
    case 74: g = shape_geometry::heart; return true;
    case 95: g = shape_geometry::block_arc; return true;
    case 111: g = shape_geometry::parallelogram; return true;
    case 112: g = shape_geometry::predefined_process; return true;
    case 114: g = shape_geometry::document; return true;
    case 116: g = shape_geometry::terminator; return true;
    case 117: g = shape_geometry::preparation; return true;
    case 118: g = shape_geometry::manual_input; return true;
    case 120: g = shape_geometry::ellipse; return true;
    case 176: g = shape_geometry::round_rect; return true;
    case 185: g = shape_geometry::bracket_pair; return true;
    case 186: g = shape_geometry::brace_pair; return true;
    case 187: g = shape_geometry::star4; return true;
    default: return false;
    }
}

// WordArt's letters drawn in one colour: a gradient's middle; letters as
// light as the page (VML's default white fill, often under a shadow) take
// the shadow's colour, or grey, so that they still show.
std::uint32_t word_art_color(const pugi::xml_node& el, std::uint32_t fill) {
    auto channel = [](std::uint32_t c, int shift) { return (c >> shift) & 0xFF; };
    pugi::xml_node f = el.child("v:fill");
    std::uint32_t second = 0;
    // Matches any type that begins with "gradient". The two colours are averaged channel by
    // channel: FF0000 and 0000FF give 7F007F.
    if (std::string_view(attr(f, "type")).find("gradient") == 0 && vml_color(attr(f, "color2"), second)) {
        std::uint32_t mixed = 0;
        for (int shift : {16, 8, 0}) mixed |= ((channel(fill, shift) + channel(second, shift)) / 2) << shift;
        fill = mixed;
    }
    // One channel below 0xE0 is enough for the letters to show on white. Only when all three are
    // at or above it is another colour looked for.
    if (channel(fill, 16) < 0xE0 || channel(fill, 8) < 0xE0 || channel(fill, 0) < 0xE0) return fill;
    pugi::xml_node shadow = el.child("v:shadow");
    std::uint32_t c = 0;
    std::string_view on = attr(shadow, "on");
    if ((on == "t" || on == "true") && vml_color(attr(shadow, "color"), c)) return c;
    return 0x808080;
}

// Later steps override earlier ones: defaults, then the shape's attributes, then the v:fill and
// v:stroke children. The off switches come last, so a colour given anywhere does not bring back
// paint that is turned off.
void vml_look(const pugi::xml_node& el, std::uint32_t& fill, std::uint32_t& line, double& line_px) {
    // VML's defaults: white fill, black line of 0.75 pt.
    fill = 0xFFFFFF;
    line = 0x000000;
    // 0.75 pt at 96 px to the inch is 0.75 * 96 / 72 = 1 px.
    line_px = 1;
    std::uint32_t c;
    if (vml_color(attr(el, "fillcolor"), c)) fill = c;
    if (vml_color(attr(el, "strokecolor"), c)) line = c;
    if (!el.attribute("strokeweight").empty()) line_px = std::min(100.0, vml_length(attr(el, "strokeweight")));
    pugi::xml_node f = el.child("v:fill"), st = el.child("v:stroke");
    if (vml_color(attr(f, "color"), c)) fill = c;
    if (vml_color(attr(st, "color"), c)) line = c;
    if (vml_off(el, "filled") || vml_off(f, "on")) fill = shape_no_color;
    if (vml_off(el, "stroked") || vml_off(st, "on")) line = shape_no_color;
}

}  // namespace

// Finds one property in a CSS-like style: for "left" in "top:0;left: 3pt" it gives "3pt". The
// first match wins and case matters. The result is a view into style, so it is valid no longer
// than that text; an empty view means not found or no value.
std::string_view vml_style_value(std::string_view style, std::string_view name) {
    std::size_t i = 0;
    while (i < style.size()) {
        std::size_t semi = style.find(';', i);
        // The last declaration may lack its semicolon and then runs to the end of the text.
        if (semi == std::string_view::npos) semi = style.size();
        std::string_view decl = style.substr(i, semi - i);
        std::size_t colon = decl.find(':');
        if (colon != std::string_view::npos) {
            std::string_view key = decl.substr(0, colon), val = decl.substr(colon + 1);
            while (!key.empty() && key.front() == ' ') key.remove_prefix(1);
            while (!key.empty() && key.back() == ' ') key.remove_suffix(1);
            while (!val.empty() && val.front() == ' ') val.remove_prefix(1);
            if (key == name) return val;
        }
        i = semi + 1;
    }
    return {};
}

namespace {

// Reads "x,y" with optional units. Without a comma x and y are left alone; a part that is no
// number becomes 0.
bool vml_point(std::string_view v, double& x, double& y) {
    std::size_t comma = v.find(',');
    if (comma == std::string_view::npos) return false;
    x = vml_signed_length(v.substr(0, comma));
    y = vml_signed_length(v.substr(comma + 1));
    return true;
}

}  // namespace

void shape_reading::leave_out(const std::string& kind) {
    // Each reason is kept once, so a hundred shapes of one unknown kind give one entry.
    if (std::find(left_out.begin(), left_out.end(), kind) == left_out.end()) left_out.push_back(kind);
}

// For sizes, where a negative length makes no sense and counts as 0. Positions use
// vml_signed_length.
double vml_length(std::string_view v) {
    double n = vml_signed_length(v);
    return n > 0 ? n : 0;
}

// Writes just what the style names, so the caller's values serve as defaults. Rotation is read as
// a plain number and clamped, which also keeps it finite.
void vml_style_size(std::string_view style, double& w, double& h, double& rotation) {
    std::string_view v = vml_style_value(style, "width");
    if (!v.empty()) w = vml_length(v);
    if (!(v = vml_style_value(style, "height")).empty()) h = vml_length(v);
    if (!(v = vml_style_value(style, "rotation")).empty()) rotation = clamp_px(std::strtod(std::string(v).c_str(), nullptr));
}

// The frame's size does two jobs: it is the size of the drawing, and the box of any shape without
// a transform of its own.
void read_wps_shapes(const pugi::xml_node& graphic_data, double w, double h, const theme_colors& theme,
                     shape_reading& out) {
    out.drawing.width = clamp_px(w);
    out.drawing.height = clamp_px(h);
    walk_wps(graphic_data, placement{}, w, h, 0, theme, out);
}

void read_diagram_drawing(const pugi::xml_node& drawing, double w, double h, const theme_colors& theme,
                          shape_reading& out) {
    out.drawing.width = clamp_px(w);
    out.drawing.height = clamp_px(h);
    pugi::xml_node tree = drawing.child("dsp:spTree");
    for (pugi::xml_node sp : tree.children("dsp:sp")) {
        if (!room_for_shape(out)) break;
        shape s;
        pugi::xml_node style = sp.child("dsp:style");
        // The frame is passed as 0 by 0, so a shape without a box is dropped as having nothing to
        // see. Its text is still read below.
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
                // A text box without a usable size is ignored, and the text then takes the shape's
                // own box.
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
                // Read straight as px, which agrees with the outline because the default placement
                // adds no offset.
                t.x = emu_attr(xfrm.child("a:off"), "x");
                t.y = emu_attr(xfrm.child("a:off"), "y");
                t.width = emu_attr(xfrm.child("a:ext"), "cx");
                t.height = emu_attr(xfrm.child("a:ext"), "cy");
            }
            t.text = std::move(text);
            // The first run of the first paragraph sets colour, size and weight for all of the
            // shape's text.
            pugi::xml_node rpr = sp.child("dsp:txBody").child("a:p").child("a:r").child("a:rPr");
            std::uint32_t c;
            // The run's own fill comes before the style's font colour. If neither can be read, the
            // text colour keeps its default.
            if (read_fill(rpr, theme, c) && c != shape_no_color) t.text_color = c;
            else if (read_color(style.child("a:fontRef"), theme, c)) t.text_color = c;
            long long sz = parse_int(attr(rpr, "sz"), 0, 0, 400000);
            // Sizes are in hundredths of a point: 1800 is 18 pt, or 24 px.
            if (sz > 0) t.text_px = static_cast<double>(sz) / 100 * 96 / 72;
            t.bold = flag(rpr, "b");
            // The outline is added before its text, so it comes first in the list. Clearing drawn
            // stops the line after this block from adding the moved-from shape again.
            if (drawn) {
                out.drawing.shapes.push_back(std::move(s));
                drawn = false;
            }
            // Room is asked for again because the outline may have just taken the last place.
            if (t.width > 0 && t.height > 0 && room_for_shape(out)) out.drawing.shapes.push_back(std::move(t));
        }
        if (drawn) out.drawing.shapes.push_back(std::move(s));
    }
}

std::string diagram_text(const pugi::xml_node& data_model) {
    std::string out;
    std::size_t chars = 0;
    for (pugi::xml_node pt : data_model.child("dgm:ptLst").children("dgm:pt")) {
        const char* type = attr(pt, "type");
        // A point without a type counts as a node.
        if (*type && std::strcmp(type, "node") != 0) continue;  // layout points hold no text of their own
        for (pugi::xml_node p : pt.child("dgm:t").children("a:p")) {
            std::string t;
            for (pugi::xml_node r : p.children("a:r")) t += r.child("a:t").text().get();
            t = clean_utf8(t);
            if (t.empty()) continue;
            // This counts bytes, while body_text counts characters. A UTF-8 character takes up to
            // four bytes, hence the factor of 4 in the limit.
            chars += t.size();
            // The paragraph that passes the limit is left out whole, and what was gathered before
            // it is returned.
            if (chars > limits::max_shape_text_chars * 4) return out;
            if (!out.empty()) out += ' ';
            out += t;
        }
    }
    return out;
}

namespace {

// Where a VML shape goes: alone at (0, 0) in px, or in a group, whose
// children's numbers are in the group's own units (coordsize, coordorigin).
struct vml_frame {
    // A number n on the x axis goes to n * sx + dx px. The defaults leave numbers as they are.
    double sx = 1, sy = 1, dx = 0, dy = 0;
    // Decides whether the style's left and top are used. A shape on its own is not moved by them.
    bool grouped = false;
};

// A number from a VML style ("left:120;width:3in"), as vml_signed_length.
double vml_style_number(std::string_view style, std::string_view name) {
    // A missing property gives 0, as an empty text has no number.
    return vml_signed_length(vml_style_value(style, name));
}

// "w,h" or "x,y" pairs of plain numbers (coordsize, coordorigin).
void vml_pair(const char* v, double& a, double& b) {
    std::string s(v);
    std::size_t comma = s.find(',');
    // Without a comma both values keep the defaults set by the caller.
    if (comma == std::string::npos) return;
    a = clamp_px(std::strtod(s.substr(0, comma).c_str(), nullptr));
    b = clamp_px(std::strtod(s.substr(comma + 1).c_str(), nullptr));
}

// The frame a v:group sets for its children, its box being (x, y, w, h) px.
vml_frame group_frame(const pugi::xml_node& group, double x, double y, double w, double h) {
    // A group that does not say otherwise is 1000 by 1000 units with its origin at 0.
    double cw = 1000, ch = 1000, ox = 0, oy = 0;
    vml_pair(attr(group, "coordsize"), cw, ch);
    vml_pair(attr(group, "coordorigin"), ox, oy);
    vml_frame f;
    f.grouped = true;
    // A box 200 px wide with 1000 units gives 0.2 px per unit. If the origin is at 500, dx is x -
    // 100, so a child at left 500 lands exactly on the group's left edge. A zero coordsize falls
    // back to a scale of 1.
    f.sx = cw != 0 ? w / cw : 1;
    f.sy = ch != 0 ? h / ch : 1;
    f.dx = clamp_px(x - ox * f.sx);
    f.dy = clamp_px(y - oy * f.sy);
    return f;
}

bool read_vml_element(const pugi::xml_node& el, const vml_frame& f, shape_reading& out);

// Reads a group's children in the frame f. The caller starts with depth 1 for the outermost group.
void read_vml_group(const pugi::xml_node& group, const vml_frame& f, std::size_t depth, shape_reading& out) {
    for (pugi::xml_node c = group.first_child(); c; c = c.next_sibling()) {
        if (c.type() != pugi::node_element) continue;
        if (is(c, "v:group")) {
            if (depth >= limits::max_shape_group_depth) {
                out.leave_out("shape groups nested too deeply");
                continue;
            }
            std::string_view style = attr(c, "style");
            // The inner group's own box is given in the outer group's units. It is turned into px
            // first, so the frame made from it leads straight to px without looking at f again.
            double x = f.dx + vml_style_number(style, "left") * f.sx, y = f.dy + vml_style_number(style, "top") * f.sy;
            double w = vml_style_number(style, "width") * f.sx, h = vml_style_number(style, "height") * f.sy;
            read_vml_group(c, group_frame(c, x, y, w, h), depth + 1, out);
        } else {
            read_vml_element(c, f, out);
        }
    }
}

// Places a shape read at its own size: in a group by its style's left and top.
void place_in_frame(const pugi::xml_node& el, const vml_frame& f, shape& s) {
    // Expects s to hold the size from the style, still in group units, and scales it in place; a
    // second call would scale it twice.
    if (!f.grouped) return;
    std::string_view style = attr(el, "style");
    s.x = clamp_px(f.dx + vml_style_number(style, "left") * f.sx);
    s.y = clamp_px(f.dy + vml_style_number(style, "top") * f.sy);
    s.width = clamp_px(s.width * f.sx);
    s.height = clamp_px(s.height * f.sy);
}

// Returns true when a shape was added to out. Several checks return false without a word; unknown
// types and a full drawing are noted in out first.
bool read_vml_element(const pugi::xml_node& el, const vml_frame& f, shape_reading& out) {
    // Pictures, text boxes and embedded objects are not outlines and are turned away before
    // anything is recorded.
    if (el.child("v:imagedata") || el.child("v:textbox") || el.child("o:OLEObject")) return false;
    shape s;
    // WordArt: its text along a path, drawn here on one straight line.
    std::string word_art = clean_utf8(attr(el.child("v:textpath"), "string"));
    if (!word_art.empty() && is(el, "v:shape")) {
        if (!room_for_shape(out)) return false;
        vml_style_size(attr(el, "style"), s.width, s.height, s.rotation);
        place_in_frame(el, f, s);
        if (s.width <= 0 || s.height <= 0) return false;
        std::size_t n = 0, cut = word_art.size();
        // Counts characters and remembers the byte where the first surplus one starts, so the
        // erase does not split a character.
        for (std::size_t i = 0; i < word_art.size(); i += decode_utf8(word_art, i).length)
            if (n++ == limits::max_shape_text_chars) {
                cut = i;
                break;
            }
        word_art.erase(cut);
        std::uint32_t c = 0;
        vml_look(el, c, s.line, s.line_px);
        // Without a fill the letters are black. The line read by vml_look is dropped just below,
        // as the letters are drawn in one colour.
        s.text_color = c == shape_no_color ? 0 : word_art_color(el, c);
        s.line = shape_no_color;
        s.fill_box = true;
        s.text.push_back(word_art);
        add_text(out, word_art);
        // The drawing grows to hold the shape and does not shrink, so earlier shapes still fit.
        out.drawing.width = std::max(out.drawing.width, s.x + s.width);
        out.drawing.height = std::max(out.drawing.height, s.y + s.height);
        out.drawing.shapes.push_back(std::move(s));
        return true;
    }
    if (is(el, "v:rect")) {
        s.geometry = shape_geometry::rect;
    } else if (is(el, "v:roundrect")) {
        s.geometry = shape_geometry::round_rect;
    } else if (is(el, "v:oval")) {
        s.geometry = shape_geometry::ellipse;
    } else if (is(el, "v:line")) {
        s.geometry = shape_geometry::line;
    } else if (is(el, "v:polyline")) {
        s.geometry = shape_geometry::custom;
    } else if (is(el, "v:shape")) {
        long long spt = vml_shape_type(el);
        if (spt == 75 || spt == 202) return false;  // picture frames and text boxes
        if (!vml_type_geometry(spt, s.geometry)) {
            // A negative number means the element named no type at all.
            out.leave_out(spt < 0 ? "VML shape drawn by its own outline" : "VML shape of type " + std::to_string(spt));
            return false;
        }
    } else {
        return false;
    }
    // Asked once the type is known, so an unsupported shape is reported by its kind even when the
    // drawing is full.
    if (!room_for_shape(out)) return false;
    vml_style_size(attr(el, "style"), s.width, s.height, s.rotation);
    place_in_frame(el, f, s);
    if (is_callout(s.geometry)) vml_callout_tip(el, s);
    if (s.geometry == shape_geometry::line) {
        double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
        // Needs both ends; otherwise the size from the style stands.
        if (vml_point(attr(el, "from"), x0, y0) && vml_point(attr(el, "to"), x1, y1)) {
            // The box is the span between the ends, and the flips keep the direction. From "10,40"
            // to "60,10" gives 50 by 30 with flip_v set and flip_h not.
            s.width = std::fabs(x1 - x0) * f.sx;
            s.height = std::fabs(y1 - y0) * f.sy;
            s.flip_h = x1 < x0;
            s.flip_v = y1 < y0;
            if (f.grouped) {
                s.x = clamp_px(f.dx + std::min(x0, x1) * f.sx);
                s.y = clamp_px(f.dy + std::min(y0, y1) * f.sy);
            }
        }
    } else if (s.geometry == shape_geometry::custom) {
        // points="x1,y1 x2,y2 ..." (or all comma separated), in their own units
        std::string pts = attr(el, "points");
        for (char& ch : pts)
            if (ch == ' ') ch = ',';
        std::vector<double> nums;
        std::size_t i = 0;
        // Two numbers make a point, so this holds the outline to the limit on points.
        while (i < pts.size() && nums.size() < 2 * limits::max_shape_path_points) {
            std::size_t comma = pts.find(',', i);
            if (comma == std::string::npos) comma = pts.size();
            // Two separators in a row, as in "1, 2" once its space is turned into a comma, leave
            // an empty piece, which is skipped.
            if (comma > i) nums.push_back(vml_signed_length(std::string_view(pts).substr(i, comma - i)));
            i = comma + 1;
        }
        shape_path path;
        path.filled = false;
        double minx = 0, miny = 0, maxx = 0, maxy = 0;
        // A last number without a partner is ignored.
        for (std::size_t k = 0; k + 1 < nums.size(); k += 2) {
            shape_path::op o;
            o.kind = path.ops.empty() ? shape_path::move : shape_path::line;
            o.x[0] = nums[k], o.y[0] = nums[k + 1];
            // The bounds start at the first point. Starting at zero would stretch the box to the
            // origin for outlines that lie away from it.
            if (path.ops.empty()) minx = maxx = o.x[0], miny = maxy = o.y[0];
            minx = std::min(minx, o.x[0]), maxx = std::max(maxx, o.x[0]);
            miny = std::min(miny, o.y[0]), maxy = std::max(maxy, o.y[0]);
            path.ops.push_back(o);
        }
        if (path.ops.size() < 2) return false;
        // Moves the outline so that its box begins at (0,0). "10,10 30,50" becomes (0,0) and
        // (20,40) in a path of 20 by 40; the old corner is used below to place it in a group.
        for (shape_path::op& o : path.ops) o.x[0] -= minx, o.y[0] -= miny;
        path.width = maxx - minx;
        path.height = maxy - miny;
        if (f.grouped) {
            s.x = clamp_px(f.dx + minx * f.sx);
            s.y = clamp_px(f.dy + miny * f.sy);
        }
        // The box is in px while the path keeps its own units; path.width and path.height relate
        // the two.
        s.width = clamp_px(path.width * f.sx);
        s.height = clamp_px(path.height * f.sy);
        s.paths.push_back(std::move(path));
    }
    bool open_outline = s.geometry == shape_geometry::line || s.geometry == shape_geometry::custom;
    // A line or open outline may be flat, so it is dropped only when both sides are zero. Other
    // shapes need an area.
    if (open_outline ? s.width <= 0 && s.height <= 0 : s.width <= 0 || s.height <= 0) return false;  // zero-size decoration
    vml_look(el, s.fill, s.line, s.line_px);
    // These outlines enclose nothing. vml_look has just given them VML's default white fill, which
    // has to go before the test for paint below, or a shape without a line would count as visible.
    if (s.geometry == shape_geometry::line || s.geometry == shape_geometry::elbow ||
        s.geometry == shape_geometry::bent_once || s.geometry == shape_geometry::curved)
        s.fill = shape_no_color;
    pugi::xml_node st = el.child("v:stroke");
    s.dash = dash_named(attr(st, "dashstyle"));
    std::string_view flip = vml_style_value(attr(el, "style"), "flip");
    if (s.geometry != shape_geometry::line) {  // a line's ends already say which way it goes
        // The value may name one axis or both, as in "x y".
        s.flip_h = flip.find('x') != std::string_view::npos;
        s.flip_v = flip.find('y') != std::string_view::npos;
    }
    s.head_arrow = vml_arrow(attr(st, "startarrow"));
    s.tail_arrow = vml_arrow(attr(st, "endarrow"));
    if (s.fill == shape_no_color && s.line == shape_no_color) return false;
    // Inside a group the drawing already has the group's size, set by read_vml_shape.
    if (!f.grouped) {
        out.drawing.width = std::max(out.drawing.width, s.width);
        out.drawing.height = std::max(out.drawing.height, s.height);
    }
    out.drawing.shapes.push_back(std::move(s));
    return true;
}

}  // namespace

// Entry point for one VML element. It returns whether there is something to draw.
bool read_vml_shape(const pugi::xml_node& el, shape_reading& out) {
    // A group's shapes are drawn with it, as one picture.
    if (is(el.parent(), "v:group")) return false;
    if (is(el, "v:group")) {
        double w = 0, h = 0, rotation = 0;
        vml_style_size(attr(el, "style"), w, h, rotation);
        if (w <= 0 || h <= 0) return false;
        // The outer box is the whole picture, so its frame begins at (0,0) and the group's own
        // left and top are not used.
        out.drawing.width = w;
        out.drawing.height = h;
        read_vml_group(el, group_frame(el, 0, 0, w, h), 1, out);
        return !out.drawing.shapes.empty();
    }
    return read_vml_element(el, vml_frame{}, out);
}

// Works out paint and corners for a box whose text is read elsewhere. Each dialect fills in g, w,
// h and adjust in its own way, and the shared end turns them into oval or corner_px.
box_look text_box_look(const pugi::xml_node& el, const theme_colors& theme) {
    box_look look;
    shape_geometry g = shape_geometry::rect;
    // A negative adjust means that no corner size was given.
    double w = 0, h = 0, adjust = -1;
    if (is(el, "wps:wsp")) {
        pugi::xml_node sp_pr = el.child("wps:spPr");
        read_look(sp_pr, el.child("wps:style"), theme, look.fill, look.line, look.line_px, &look.fill_unread);
        look.dash = dash_named(attr(sp_pr.child("a:ln").child("a:prstDash"), "val"));
        pugi::xml_node prst = sp_pr.child("a:prstGeom");
        if (prst) preset_geometry(attr(prst, "prst"), g);  // others: the box look is enough
        adjust = preset_adjust(prst);
        pugi::xml_node ext = sp_pr.child("a:xfrm").child("a:ext");
        w = emu_attr(ext, "cx");
        h = emu_attr(ext, "cy");
    } else if (std::strncmp(el.name(), "v:", 2) == 0) {
        vml_look(el, look.fill, look.line, look.line_px);
        look.dash = dash_named(attr(el.child("v:stroke"), "dashstyle"));
        const char* ftype = attr(el.child("v:fill"), "type");
        // Fill types other than solid are flagged, since look.fill holds one plain colour.
        if (*ftype && std::strcmp(ftype, "solid") != 0) look.fill_unread = true;
        if (is(el, "v:roundrect")) {
            g = shape_geometry::round_rect;
            // arcsize: the corner's share of the short side, as a fraction or "f" units
            std::string arc = attr(el, "arcsize");
            if (!arc.empty()) {
                double v = std::strtod(arc.c_str(), nullptr);
                // With the "f" suffix the number counts 65536ths: "10923f" is about 0.1667.
                // Halving below makes adjust about 0.083.
                if (!arc.empty() && arc.back() == 'f') v /= 65536;
                // Values outside 0 to 1 leave adjust at -1, so the default corner is used.
                if (std::isfinite(v) && v >= 0 && v <= 1) adjust = v / 2;
            }
        } else if (is(el, "v:oval")) {
            g = shape_geometry::ellipse;
        } else if (is(el, "v:shape")) {
            long long spt = vml_shape_type(el);
            if (spt == 2 || spt == 176) g = shape_geometry::round_rect;
            else if (spt == 3) g = shape_geometry::ellipse;
        }
        // In a group the style's numbers are the group's own units, not a size.
        double rotation = 0;
        if (!is(el.parent(), "v:group")) vml_style_size(attr(el, "style"), w, h, rotation);
    }
    if (g == shape_geometry::ellipse || g == shape_geometry::wedge_ellipse_callout) {
        look.oval = true;
    } else if (g == shape_geometry::round_rect || g == shape_geometry::wedge_round_rect_callout ||
               g == shape_geometry::terminator) {
        double ss = w > 0 && h > 0 ? std::min(w, h) : 96;  // unsized: as an inch-high box
        // The pill shape takes half the short side; other shapes take the given share, or a sixth
        // without one.
        double share = g == shape_geometry::terminator ? 0.5 : adjust >= 0 ? adjust : 1.0 / 6;
        // A 200 by 100 box with a share of 1/6 gets about 16.7 px, and an unsized one 96 / 6 = 16.
        // The result stays between 2 and 60 px, so a rounded box keeps a visible corner.
        look.corner_px = std::max(2.0, std::min(60.0, ss * share));
    }
    return look;
}

}  // namespace docx

// VML shapes (v:rect, v:oval, v:line, v:shape of a common type, WordArt,
// v:group), their styles and lengths, and the look of a text box's shape.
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
#include <map>

namespace docx {

using namespace shape_detail;

namespace {

// Keeps a tip, measured in box widths or heights from the centre, within the same reach as
// preset_callout_tip allows.
double within_reach(double v) {
    return std::max(-limits::max_callout_reach, std::min(limits::max_callout_reach, v));
}
// A VML callout's tip: adj="x,y" in the shape's 21600 units from its top
// left; the shape types' own default without one.
void vml_callout_tip(const pugi::xml_node& el, shape& s) {
    std::string adj = attr(el, "adj");
    // The default works out as 1350 / 21600 - 0.5 = -0.4375 across and 25920 / 21600 - 0.5 = 0.7
    // down: near the left edge and below the box.
    if (adj.empty()) adj = "1350,25920";
    std::size_t comma = adj.find(',');
    char* end = nullptr;
    double x = std::strtod(adj.c_str(), &end);
    // strtod stops at the comma. If it read no number, end still equals the start and the shape's
    // default tip stays; the same test guards y below.
    if (end != adj.c_str() && std::isfinite(x)) s.tip_x = within_reach(x / 21600 - 0.5);
    // A single value sets the horizontal part alone.
    if (comma == std::string::npos) return;
    double y = std::strtod(adj.c_str() + comma + 1, &end);
    if (end != adj.c_str() + comma + 1 && std::isfinite(y)) s.tip_y = within_reach(y / 21600 - 0.5);
}
// A VML shape's type number: from type="#_x0000_tN", else o:spt; -1 when neither.
long long vml_shape_type(const pugi::xml_node& el) {
    std::string type = attr(el, "type");
    const char* marker = "_x0000_t";
    std::size_t at = type.find(marker);
    // "#_x0000_t61" gives 61. When the marker is missing or no usable number follows it, the
    // result is -1 and the o:spt attribute is tried instead.
    long long spt = at == std::string::npos ? -1 : parse_int(type.c_str() + at + std::strlen(marker), -1, 0, 1000);
    return spt < 0 ? parse_int(attr(el, "o:spt"), -1, 0, 1000) : spt;
}
// VML colours: "#RRGGBB", "#RGB", a few names, maybe followed by " [index]".
bool vml_color(std::string v, std::uint32_t& out) {
    std::size_t sp = v.find(' ');
    // "#4f81bd [3204]" is cut to "#4f81bd"; the bracketed index is not used.
    if (sp != std::string::npos) v.erase(sp);
    // Lower case here lets the digit test and the table of names below list one case only.
    for (char& ch : v) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
    if (!v.empty() && v[0] == '#') {
        std::string hex = v.substr(1);
        // Each digit of the short form is doubled: "#f80" becomes ff8800.
        if (hex.size() == 3) hex = {hex[0], hex[0], hex[1], hex[1], hex[2], hex[2]};
        // Checked in full before strtoul, which would accept a valid beginning and ignore the
        // rest. On failure out is untouched, so vml_look can keep its defaults.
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
    if (it == names.end()) return false;
    out = it->second;
    return true;
}
// True just for an explicit no. A missing attribute is not off, which suits VML, where fill and
// stroke are on by default.
bool vml_off(const pugi::xml_node& n, const char* name) {
    const char* v = attr(n, name);
    return std::strcmp(v, "f") == 0 || std::strcmp(v, "false") == 0 || std::strcmp(v, "0") == 0;
}
bool vml_arrow(const char* v) { return *v && std::strcmp(v, "none") != 0; }
// o:spt numbers of the common shape types (v:shape type="#_x0000_tN").
bool vml_type_geometry(long long spt, shape_geometry& g) {
    // As with the preset names, several numbers share a geometry, and g is left alone for an
    // unknown one. vml_geometry sorts out 75 and 202 before asking.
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
    // Matching the beginning of the type also takes in variants such as gradientRadial. Without a
    // readable second colour the first is used as it is.
    if (std::string_view(attr(f, "type")).find("gradient") == 0 && vml_color(attr(f, "color2"), second)) {
        std::uint32_t mixed = 0;
        // Each channel is averaged on its own: FF0000 with 0000FF gives 7F007F.
        for (int shift : {16, 8, 0}) mixed |= ((channel(fill, shift) + channel(second, shift)) / 2) << shift;
        fill = mixed;
    }
    // All three channels must reach E0 to count as too light; yellow, FFFF00, is kept because its
    // blue is 0.
    if (channel(fill, 16) < 0xE0 || channel(fill, 8) < 0xE0 || channel(fill, 0) < 0xE0) return fill;
    pugi::xml_node shadow = el.child("v:shadow");
    std::uint32_t c = 0;
    std::string_view on = attr(shadow, "on");
    // The shadow must be switched on explicitly; its colour is returned even if it is light too.
    if ((on == "t" || on == "true") && vml_color(attr(shadow, "color"), c)) return c;
    return 0x808080;
}
// Settles colours in order of strength: defaults, then attributes of the element, then the v:fill
// and v:stroke children, and last the switches that turn paint off. Moving the switches earlier
// would let a colour bring back a disabled fill or line.
void vml_look(const pugi::xml_node& el, std::uint32_t& fill, std::uint32_t& line, double& line_px) {
    // VML's defaults: white fill, black line of 0.75 pt.
    fill = 0xFFFFFF;
    line = 0x000000;
    line_px = 1;
    std::uint32_t c;
    if (vml_color(attr(el, "fillcolor"), c)) fill = c;
    if (vml_color(attr(el, "strokecolor"), c)) line = c;
    // vml_length has no negative results, so only the upper end needs a bound here; "1.5pt" gives
    // 2 px.
    if (!el.attribute("strokeweight").empty()) line_px = std::min(100.0, vml_length(attr(el, "strokeweight")));
    pugi::xml_node f = el.child("v:fill"), st = el.child("v:stroke");
    if (vml_color(attr(f, "color"), c)) fill = c;
    if (vml_color(attr(st, "color"), c)) line = c;
    if (vml_off(el, "filled") || vml_off(f, "on")) fill = shape_no_color;
    if (vml_off(el, "stroked") || vml_off(st, "on")) line = shape_no_color;
}
// The two halves may carry units. Without a comma x and y stay untouched and the caller must not
// use the point.
bool vml_point(std::string_view v, double& x, double& y) {
    std::size_t comma = v.find(',');
    if (comma == std::string_view::npos) return false;
    x = vml_signed_length(v.substr(0, comma));
    y = vml_signed_length(v.substr(comma + 1));
    return true;
}
// Where a VML shape goes: alone at (0, 0) in px, or in a group, whose
// children's numbers are in the group's own units (coordsize, coordorigin).
struct vml_frame {
    double sx = 1, sy = 1, dx = 0, dy = 0;
    // Tells a group's children, which are placed by their style, from a lone shape, which stays at
    // the origin of its own drawing.
    bool grouped = false;
};
// A number from a VML style ("left:120;width:3in"), as vml_signed_length.
double vml_style_number(std::string_view style, std::string_view name) {
    return vml_signed_length(vml_style_value(style, name));
}
// "w,h" or "x,y" pairs of plain numbers (coordsize, coordorigin).
void vml_pair(const char* v, double& a, double& b) {
    std::string s(v);
    std::size_t comma = s.find(',');
    // Without a comma both values stay as the caller set them, which is how group_frame's defaults
    // survive a missing attribute.
    if (comma == std::string::npos) return;
    a = clamp_px(std::strtod(s.substr(0, comma).c_str(), nullptr));
    b = clamp_px(std::strtod(s.substr(comma + 1).c_str(), nullptr));
}
// The frame a v:group sets for its children, its box being (x, y, w, h) px.
vml_frame group_frame(const pugi::xml_node& group, double x, double y, double w, double h) {
    // With coordsize "2000,1000", coordorigin "100,0" and a box 200 px wide at x = 0, sx is 0.1
    // and dx is -10, so a child with left:600 lands at 50 px.
    double cw = 1000, ch = 1000, ox = 0, oy = 0;
    vml_pair(attr(group, "coordsize"), cw, ch);
    vml_pair(attr(group, "coordorigin"), ox, oy);
    vml_frame f;
    f.grouped = true;
    // A coordinate size of zero cannot be divided by, so the units then count as px.
    f.sx = cw != 0 ? w / cw : 1;
    f.sy = ch != 0 ? h / ch : 1;
    f.dx = clamp_px(x - ox * f.sx);
    f.dy = clamp_px(y - oy * f.sy);
    return f;
}
// Declared ahead because read_vml_group hands its children to this function, which is defined
// further down.
bool read_vml_element(const pugi::xml_node& el, const vml_frame& f, shape_reading& out);
// Goes through one group's children in document order. Nested groups recurse with a frame of their
// own, and other elements go to read_vml_element in the current frame.
void read_vml_group(const pugi::xml_node& group, const vml_frame& f, std::size_t depth, shape_reading& out) {
    for (pugi::xml_node c = group.first_child(); c; c = c.next_sibling()) {
        if (c.type() != pugi::node_element) continue;
        if (is(c, "v:group")) {
            // Past the limit the nested group is noted and skipped with its contents; the loop
            // goes on with its siblings.
            if (depth >= limits::max_shape_group_depth) {
                out.leave_out(msg::shape_groups_too_deep);
                continue;
            }
            std::string_view style = attr(c, "style");
            // The inner group's box is first worked out in px through the outer frame; group_frame
            // then derives the scale for the inner units from it, so the shapes below need one
            // frame only.
            double x = f.dx + vml_style_number(style, "left") * f.sx, y = f.dy + vml_style_number(style, "top") * f.sy;
            double w = vml_style_number(style, "width") * f.sx, h = vml_style_number(style, "height") * f.sy;
            read_vml_group(c, group_frame(c, x, y, w, h), depth + 1, out);
        } else {
            // The result is ignored because a child that cannot be drawn does not spoil the rest
            // of the group.
            read_vml_element(c, f, out);
        }
    }
}
// Places a shape read at its own size: in a group by its style's left and top.
void place_in_frame(const pugi::xml_node& el, const vml_frame& f, shape& s) {
    // Needs the size from vml_style_size first, since it scales width and height in place; calling
    // it twice would scale them twice. Outside a group left and top are ignored.
    if (!f.grouped) return;
    std::string_view style = attr(el, "style");
    s.x = clamp_px(f.dx + vml_style_number(style, "left") * f.sx);
    s.y = clamp_px(f.dy + vml_style_number(style, "top") * f.sy);
    s.width = clamp_px(s.width * f.sx);
    s.height = clamp_px(s.height * f.sy);
}

// WordArt: its text along a path, drawn here on one straight line.
bool read_word_art(const pugi::xml_node& el, const vml_frame& f, std::string word_art, shape_reading& out) {
    shape s;
    if (!room_for_shape(out)) return false;
    // The size has to be read before place_in_frame scales it, and a shape without a positive
    // width and height is given up before its words are added.
    vml_style_size(attr(el, "style"), s.width, s.height, s.rotation);
    place_in_frame(el, f, s);
    if (s.width <= 0 || s.height <= 0) return false;
    std::size_t n = 0, cut = word_art.size();
    // Walks character by character but notes a byte offset, so that erase does not split a
    // character. Unlike body_text, a cut here adds no note.
    for (std::size_t i = 0; i < word_art.size(); i += decode_utf8(word_art, i).length)
        if (n++ == limits::max_shape_text_chars) {
            cut = i;
            break;
        }
    word_art.erase(cut);
    std::uint32_t c = 0;
    vml_look(el, c, s.line, s.line_px);
    // Letters without a fill are drawn black; otherwise word_art_color picks a colour that shows.
    // vml_look also set the outline, which the next line drops again.
    s.text_color = c == shape_no_color ? 0 : word_art_color(el, c);
    s.line = shape_no_color;
    s.fill_box = true;
    s.text.push_back(word_art);
    add_text(out, word_art);
    // Grows the drawing to reach the far edge of the words and never shrinks it, so a size already
    // set by a group is kept at least.
    out.drawing.width = std::max(out.drawing.width, s.x + s.width);
    out.drawing.height = std::max(out.drawing.height, s.y + s.height);
    out.drawing.shapes.push_back(std::move(s));
    return true;
}

// The geometry a VML element names; false (said when it is a shape of its
// own kind) for anything not drawn here.
bool vml_geometry(const pugi::xml_node& el, shape& s, shape_reading& out) {
    if (is(el, "v:rect")) {
        s.geometry = shape_geometry::rect;
    } else if (is(el, "v:roundrect")) {
        s.geometry = shape_geometry::round_rect;
    } else if (is(el, "v:oval")) {
        s.geometry = shape_geometry::ellipse;
    } else if (is(el, "v:line")) {
        s.geometry = shape_geometry::line;
    } else if (is(el, "v:polyline")) {
        // Only the kind is set here; vml_polyline supplies the path later and may still reject the
        // element.
        s.geometry = shape_geometry::custom;
    } else if (is(el, "v:shape")) {
        long long spt = vml_shape_type(el);
        // Returns without a note, unlike the unsupported types below.
        if (spt == 75 || spt == 202) return false;  // picture frames and text boxes
        if (!vml_type_geometry(spt, s.geometry)) {
            // A negative number means the element names no type at all, so its outline is its own;
            // a known number that is not drawn is given in the note.
            out.leave_out(spt < 0 ? message(msg::vml_own_outline_left_out) : message(msg::vml_shape_type_left_out, spt));
            return false;
        }
    } else {
        return false;
    }
    return true;
}

// A v:line from its from and to points, in its group's frame.
void vml_line(const pugi::xml_node& el, const vml_frame& f, shape& s) {
    double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    // Both points are needed; otherwise the size and position taken from the style remain.
    if (vml_point(attr(el, "from"), x0, y0) && vml_point(attr(el, "to"), x1, y1)) {
        s.width = std::fabs(x1 - x0) * f.sx;
        s.height = std::fabs(y1 - y0) * f.sy;
        // The box has no direction of its own, so the flips record it. From "10,50" to "110,20"
        // gives a box of 100 by 30 with flip_v set, and in a group its corner is at (10, 20).
        s.flip_h = x1 < x0;
        s.flip_v = y1 < y0;
        if (f.grouped) {
            s.x = clamp_px(f.dx + std::min(x0, x1) * f.sx);
            s.y = clamp_px(f.dy + std::min(y0, y1) * f.sy);
        }
    }
}

// A v:polyline's points as an open path; false with fewer than two.
bool vml_polyline(const pugi::xml_node& el, const vml_frame& f, shape& s) {
    // points="x1,y1 x2,y2 ..." (or all comma separated), in their own units
    std::string pts = attr(el, "points");
    // With one separator both ways of writing the list are split by the same loop.
    for (char& ch : pts)
        if (ch == ' ') ch = ',';
    std::vector<double> nums;
    std::size_t i = 0;
    // Two numbers make a point, hence twice the point limit.
    while (i < pts.size() && nums.size() < 2 * limits::max_shape_path_points) {
        std::size_t comma = pts.find(',', i);
        if (comma == std::string::npos) comma = pts.size();
        // Empty pieces, as left by a comma followed by a space, are skipped; read as zeros they
        // would shift each later x and y.
        if (comma > i) nums.push_back(vml_signed_length(std::string_view(pts).substr(i, comma - i)));
        i = comma + 1;
    }
    shape_path path;
    // The points form an open line, so there is no inside to paint.
    path.filled = false;
    double minx = 0, miny = 0, maxx = 0, maxy = 0;
    // A last number without a partner is dropped.
    for (std::size_t k = 0; k + 1 < nums.size(); k += 2) {
        shape_path::op o;
        o.kind = path.ops.empty() ? shape_path::move : shape_path::line;
        o.x[0] = nums[k], o.y[0] = nums[k + 1];
        // The first point sets the bounds; starting from zero would stretch the box to the origin.
        if (path.ops.empty()) minx = maxx = o.x[0], miny = maxy = o.y[0];
        minx = std::min(minx, o.x[0]), maxx = std::max(maxx, o.x[0]);
        miny = std::min(miny, o.y[0]), maxy = std::max(maxy, o.y[0]);
        path.ops.push_back(o);
    }
    if (path.ops.size() < 2) return false;
    // Moved so that the path begins at its box's corner: "10,10 60,30 110,10" becomes (0, 0), (50,
    // 20), (100, 0) in a box of 100 by 20. The old corner lives on in minx and miny for placing it
    // in a group.
    for (shape_path::op& o : path.ops) o.x[0] -= minx, o.y[0] -= miny;
    path.width = maxx - minx;
    path.height = maxy - miny;
    if (f.grouped) {
        s.x = clamp_px(f.dx + minx * f.sx);
        s.y = clamp_px(f.dy + miny * f.sy);
    }
    s.width = clamp_px(path.width * f.sx);
    s.height = clamp_px(path.height * f.sy);
    s.paths.push_back(std::move(path));
    return true;
}

// Reads one element other than a group and appends it if it can be seen; false means that nothing
// was added. Words on a path go to read_word_art, the rest through geometry, size, position and
// look, in that order.
bool read_vml_element(const pugi::xml_node& el, const vml_frame& f, shape_reading& out) {
    // Pictures, text boxes and embedded objects are not outlines to draw, so they are turned away
    // before any note can be written about them.
    if (el.child("v:imagedata") || el.child("v:textbox") || el.child("o:OLEObject")) return false;
    std::string word_art = clean_utf8(attr(el.child("v:textpath"), "string"));
    // Has to come before vml_geometry, which would judge the element by its type number and might
    // leave it out.
    if (!word_art.empty() && is(el, "v:shape")) return read_word_art(el, f, std::move(word_art), out);
    shape s;
    if (!vml_geometry(el, s, out)) return false;
    // Asked after the geometry, so that an unsupported shape is noted for its kind and not for the
    // limit.
    if (!room_for_shape(out)) return false;
    vml_style_size(attr(el, "style"), s.width, s.height, s.rotation);
    place_in_frame(el, f, s);
    if (is_callout(s.geometry)) vml_callout_tip(el, s);
    // Runs after place_in_frame because the from and to points override the size and place taken
    // from the style.
    if (s.geometry == shape_geometry::line) vml_line(el, f, s);
    else if (s.geometry == shape_geometry::custom && !vml_polyline(el, f, s)) return false;
    // A horizontal or vertical line has one side of zero, so open outlines fail only when both
    // sides are zero, while closed shapes need both.
    bool open_outline = s.geometry == shape_geometry::line || s.geometry == shape_geometry::custom;
    if (open_outline ? s.width <= 0 && s.height <= 0 : s.width <= 0 || s.height <= 0) return false;  // zero-size decoration
    vml_look(el, s.fill, s.line, s.line_px);
    // vml_look starts from a white fill, which has no meaning for these connectors and would
    // otherwise stay set.
    if (s.geometry == shape_geometry::line || s.geometry == shape_geometry::elbow ||
        s.geometry == shape_geometry::bent_once || s.geometry == shape_geometry::curved)
        s.fill = shape_no_color;
    pugi::xml_node st = el.child("v:stroke");
    s.dash = dash_named(attr(st, "dashstyle"));
    // The value may name either axis or both, so each letter is looked for separately.
    std::string_view flip = vml_style_value(attr(el, "style"), "flip");
    if (s.geometry != shape_geometry::line) {  // a line's ends already say which way it goes
        s.flip_h = flip.find('x') != std::string_view::npos;
        s.flip_v = flip.find('y') != std::string_view::npos;
    }
    s.head_arrow = vml_arrow(attr(st, "startarrow"));
    s.tail_arrow = vml_arrow(attr(st, "endarrow"));
    if (s.fill == shape_no_color && s.line == shape_no_color) return false;
    // A lone shape's size becomes the drawing's size. In a group read_vml_shape has set that from
    // the group's box already.
    if (!f.grouped) {
        out.drawing.width = std::max(out.drawing.width, s.width);
        out.drawing.height = std::max(out.drawing.height, s.height);
    }
    out.drawing.shapes.push_back(std::move(s));
    return true;
}

}  // namespace

// Reads a number with an optional unit: "72pt" gives 96 px and "1.5in" gives 144. Group
// coordinates, which carry no unit, pass through unchanged within the clamp.
double vml_signed_length(std::string_view v) {
    while (!v.empty() && v.front() == ' ') v.remove_prefix(1);
    std::string s(v);
    char* end = nullptr;
    double n = std::strtod(s.c_str(), &end);
    // Words such as "auto", infinite values and numbers beyond a million count as 0, before any
    // unit is applied.
    if (end == s.c_str() || !std::isfinite(n) || std::fabs(n) > 1e6) return 0;
    // Points into s, so s must outlive it.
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
// Finds the first declaration with exactly this name: "left:120; width:3in" asked for width gives
// "3in". The result is a view into style, whose text must stay alive, and it is empty when the
// name is absent.
std::string_view vml_style_value(std::string_view style, std::string_view name) {
    std::size_t i = 0;
    while (i < style.size()) {
        std::size_t semi = style.find(';', i);
        if (semi == std::string_view::npos) semi = style.size();
        std::string_view decl = style.substr(i, semi - i);
        std::size_t colon = decl.find(':');
        if (colon != std::string_view::npos) {
            std::string_view key = decl.substr(0, colon), val = decl.substr(colon + 1);
            while (!key.empty() && key.front() == ' ') key.remove_prefix(1);
            while (!key.empty() && key.back() == ' ') key.remove_suffix(1);
            while (!val.empty() && val.front() == ' ') val.remove_prefix(1);
            // The whole name is compared, so margin-left does not answer for left. Blanks after
            // the value are kept; vml_signed_length allows for them.
            if (key == name) return val;
        }
        i = semi + 1;
    }
    return {};
}
double vml_length(std::string_view v) {
    double n = vml_signed_length(v);
    return n > 0 ? n : 0;
}
// Changes only what the style names, so callers set the starting values. Negative sizes become 0
// through vml_length, and a rotation that is not finite becomes 0 through clamp_px.
void vml_style_size(std::string_view style, double& w, double& h, double& rotation) {
    std::string_view v = vml_style_value(style, "width");
    if (!v.empty()) w = vml_length(v);
    if (!(v = vml_style_value(style, "height")).empty()) h = vml_length(v);
    if (!(v = vml_style_value(style, "rotation")).empty()) rotation = clamp_px(std::strtod(std::string(v).c_str(), nullptr));
}
bool read_vml_shape(const pugi::xml_node& el, shape_reading& out) {
    // A group's shapes are drawn with it, as one picture.
    if (is(el.parent(), "v:group")) return false;
    if (is(el, "v:group")) {
        double w = 0, h = 0, rotation = 0;
        vml_style_size(attr(el, "style"), w, h, rotation);
        // group_frame derives its scales from this size, so a group without one cannot place its
        // children.
        if (w <= 0 || h <= 0) return false;
        out.drawing.width = w;
        out.drawing.height = h;
        // The group becomes the whole drawing, so its box starts at (0, 0) whatever its own left
        // and top say. Depth starts at 1 because this group counts as the first level.
        read_vml_group(el, group_frame(el, 0, 0, w, h), 1, out);
        return !out.drawing.shapes.empty();
    }
    return read_vml_element(el, vml_frame{}, out);
}
// Finds the paint, dash and corner shape for a box whose text is handled elsewhere. Both formats
// first reduce to a geometry, a size and an adjustment, from which the last block derives the oval
// flag or corner radius.
box_look text_box_look(const pugi::xml_node& el, const theme_colors& theme) {
    box_look look;
    shape_geometry g = shape_geometry::rect;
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
        // vml_look still gives one plain colour for a gradient or picture; the flag says that the
        // real fill is more than that.
        if (*ftype && std::strcmp(ftype, "solid") != 0) look.fill_unread = true;
        if (is(el, "v:roundrect")) {
            g = shape_geometry::round_rect;
            // arcsize: the corner's share of the short side, as a fraction or "f" units
            std::string arc = attr(el, "arcsize");
            if (!arc.empty()) {
                double v = std::strtod(arc.c_str(), nullptr);
                if (!arc.empty() && arc.back() == 'f') v /= 65536;
                // Halved so that the largest value, 1, gives a corner of half the short side:
                // "32768f" is 0.5 and gives 0.25. A value out of range leaves -1, and the default
                // share below applies.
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
        // Terminators have half-round ends; other boxes use their adjustment, or a sixth without
        // one. A box of 200 by 60 px gets 30 px as a terminator and 10 px as a plain rounded
        // rectangle.
        double share = g == shape_geometry::terminator ? 0.5 : adjust >= 0 ? adjust : 1.0 / 6;
        // Held between 2 and 60 px, so a rounded box keeps a small corner even when its adjustment
        // is 0.
        look.corner_px = std::max(2.0, std::min(60.0, ss * share));
    }
    return look;
}

}  // namespace docx

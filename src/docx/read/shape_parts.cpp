// Presets, dashes, fills and lines, shared by DrawingML and VML shapes.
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

// Equal messages are kept once, in the order first met, so a drawing full of one unsupported kind
// gives a single note.
void shape_reading::leave_out(const message& kind) {
    if (std::find(left_out.begin(), left_out.end(), kind) == left_out.end()) left_out.push_back(kind);
}

namespace shape_detail {
namespace {

struct preset_entry {
    const char* name;
    shape_geometry geometry;
};
// Several names share a geometry: bentConnector4 becomes the same elbow as bentConnector3.
// preset_geometry compares names exactly, case included, and returns false for a name that has no
// row here.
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

}  // namespace

// A boolean attribute that is false when absent.
bool flag(const pugi::xml_node& n, const char* name) {
    // An empty value counts as absent and is false before on_off_value is asked.
    const char* v = attr(n, name);
    return *v && on_off_value(v);
}
// Infinity and NaN become 0, not the limit; a finite 250000 becomes 100000 and -250000 becomes
// -100000.
double clamp_px(double v) { return std::isfinite(v) ? std::max(-max_px, std::min(max_px, v)) : 0; }
double emu_attr(const pugi::xml_node& n, const char* name) {
    // 914400 EMU gives 96 px. The integer range is far wider than max_px, so clamp_px sets the
    // limit that counts.
    return clamp_px(static_cast<double>(parse_int(attr(n, name), 0, -(1LL << 40), 1LL << 40)) / emu_per_px);
}
// Unknown names (VML's own number lists among them) are drawn as dashes.
line_dash dash_named(const char* name) {
    // An absent dash element ends up here with an empty name and means a plain line, unlike a name
    // that is present but unknown.
    if (!*name) return line_dash::solid;
    for (const dash_entry& d : dashes)
        if (std::strcmp(d.name, name) == 0) return d.dash;
    return line_dash::dash;
}
// Office's preset names are short words; anything else is not repeated in messages.
bool is_preset_name(const char* name) {
    std::size_t n = std::strlen(name);
    if (n == 0 || n > 40) return false;
    // The cast is needed because std::isalnum is undefined for negative values, which bytes above
    // 127 can be where char is signed.
    for (std::size_t i = 0; i < n; ++i)
        if (!std::isalnum(static_cast<unsigned char>(name[i]))) return false;
    return true;
}
// A preset's first adjustment ("val 85714", in thousandths of a percent) as a fraction; -1 when none.
double preset_adjust(const pugi::xml_node& prst) {
    // Only the first a:gd counts, whatever its name. With none, the string is empty, fails the
    // prefix test and yields -1, which text_box_look takes as no adjustment.
    std::string fmla = attr(prst.child("a:avLst").child("a:gd"), "fmla");
    if (fmla.compare(0, 4, "val ") != 0) return -1;
    return static_cast<double>(parse_int(fmla.c_str() + 4, -1, 0, 100000)) / 100000;
}
bool is_callout(shape_geometry g) {
    return g == shape_geometry::wedge_rect_callout || g == shape_geometry::wedge_round_rect_callout ||
           g == shape_geometry::wedge_ellipse_callout;
}
// Leaves out untouched when the name is unknown; text_box_look relies on this to keep its
// rectangle.
bool preset_geometry(const char* name, shape_geometry& out) {
    for (const preset_entry& p : presets)
        if (std::strcmp(p.name, name) == 0) {
            out = p.geometry;
            return true;
        }
    return false;
}
// The fill element among spPr's children: true when there is one (noFill
// included), with the colour or shape_no_color.
bool read_fill(const pugi::xml_node& holder, const theme_colors& theme, std::uint32_t& out, bool* unread) {
    // The first fill element in document order decides. Returning true stops read_look from
    // turning to the style, even when the colour could not be read; returning false leaves out as
    // it was.
    for (pugi::xml_node c : holder.children()) {
        if (is(c, "a:noFill")) {
            out = shape_no_color;
            return true;
        }
        if (is(c, "a:solidFill")) {
            if (!read_color(c, theme, out)) out = shape_no_color;
            return true;
        }
        if (is(c, "a:gradFill")) {
            // The first stop's colour stands in for the gradient.
            if (!read_color(c.child("a:gsLst").child("a:gs"), theme, out)) out = shape_no_color;
            return true;
        }
        if (is(c, "a:pattFill")) {
            // A pattern is reduced to its background colour; the foreground is not read.
            if (!read_color(c.child("a:bgClr"), theme, out)) out = shape_no_color;
            return true;
        }
        // Such a fill has no single colour to give. The flag tells a caller that passed one that a
        // fill exists which is not shown; it is never reset here, so the caller must start it at
        // false.
        if (is(c, "a:blipFill") || is(c, "a:grpFill")) {
            out = shape_no_color;
            if (unread) *unread = true;
            return true;
        }
    }
    return false;
}
// Fill and line from spPr, the style's references where spPr names none.
void read_look(const pugi::xml_node& sp_pr, const pugi::xml_node& style, const theme_colors& theme,
               std::uint32_t& fill, std::uint32_t& line, double& line_px, bool* fill_unread) {
    fill = shape_no_color;
    line = shape_no_color;
    line_px = 1;
    if (!read_fill(sp_pr, theme, fill, fill_unread)) {
        pugi::xml_node ref = style.child("a:fillRef");
        // An idx of 0 in the style's reference means no fill, so the colour inside the reference
        // is then ignored.
        if (ref && parse_int(attr(ref, "idx"), 0, 0, 1000) > 0 && !read_color(ref, theme, fill)) fill = shape_no_color;
    }
    pugi::xml_node ln = sp_pr.child("a:ln");
    pugi::xml_node ln_ref = style.child("a:lnRef");
    // The range 0 to 3 matches the four entries of ref_widths, which this number indexes. The
    // widths are EMU: index 2 gives 25400 / 9525, about 2.67 px.
    long long ref_idx = ln_ref ? parse_int(attr(ln_ref, "idx"), 0, 0, 3) : 0;
    static const double ref_widths[] = {0, 9525, 25400, 38100};  // the default theme's line styles
    if (ref_idx > 0) line_px = ref_widths[ref_idx] / emu_per_px;
    // The line's own paint comes first, and a:noFill there also blocks the style. Without an a:ln
    // the lookup finds no children, so the reference decides.
    if (!read_fill(ln, theme, line) && ref_idx > 0 && !read_color(ln_ref, theme, line)) line = shape_no_color;
    // An explicit width replaces the style's even when the colour came from the style: 12700 gives
    // about 1.33 px. Widths are held between 0 and 100 px.
    if (ln && !ln.attribute("w").empty()) line_px = std::max(0.0, std::min(100.0, emu_attr(ln, "w")));
}
bool room_for_shape(shape_reading& out) {
    // Callers must ask before each push_back; this function reserves nothing. leave_out drops
    // repeats, so asking again when full adds no second note.
    if (out.drawing.shapes.size() < limits::max_shapes_per_drawing) return true;
    out.leave_out(message(msg::shapes_past_limit, limits::max_shapes_per_drawing));
    return false;
}
void add_text(shape_reading& out, const std::string& t) {
    // Empty text is ignored so that it leaves no stray space between the words already joined.
    if (t.empty()) return;
    if (!out.text.empty()) out.text += ' ';
    out.text += t;
}

}  // namespace shape_detail
}  // namespace docx

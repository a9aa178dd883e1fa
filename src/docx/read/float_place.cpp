/*
 * Works out where floating drawings, VML shapes and tables sit on the page, and on which side of
 * the column a float stands with text beside it. Each format's position is first reduced to an
 * axis: a start in twips, measured from the page edge or from the paragraph or column. The place
 * functions turn two axes into a top and left, while the wrap functions pass the horizontal one to
 * side_of and add gaps in pixels. Lengths in EMU or pixels are converted to twips before they meet
 * the page geometry.
 */
#include "read/float_place.h"

#include "input_limits.h"
#include "read/shape.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string_view>

namespace docx {
namespace {

constexpr double emu_per_twip = 635.0;
constexpr double twips_per_px = 15.0;

struct axis {
    bool known = false;
    bool on_page = false;
    double start = 0;  // of the box, from the page's (or the paragraph's) edge
};

// Where the thing a position is measured from starts on its axis, and how
// long it is; false for a paragraph, line, column or character.
bool reference_span(std::string_view from, bool vertical, const page_geometry& page, double& start,
                    double& length) {
    // On a page 12240 wide with margins of 1440, "margin" starts at 1440 and is 9360 long, while
    // "rightMargin" starts at 10800 and is 1440 long.
    const double extent = vertical ? page.height : page.width;
    const double lead = vertical ? page.top : page.left, trail = vertical ? page.bottom : page.right;
    if (from == "page") {
        start = 0;
        length = extent;
    } else if (from == "margin" || from == "insideMargin" || from == "outsideMargin") {
        start = lead;
        length = extent - lead - trail;
    } else if (from == "topMargin" || from == "leftMargin") {
        start = 0;
        length = lead;
    } else if (from == "bottomMargin" || from == "rightMargin") {
        start = extent - trail;
        length = trail;
    } else {
        // Start and length stay as the caller set them; callers pass zeros, so an offset then
        // counts from the paragraph or column itself.
        return false;
    }
    return true;
}

// An aligned box within its reference: top/left, centre, bottom/right.
double aligned(std::string_view how, double length, double size) {
    // A box 2880 wide centred in 9360 starts at 3240. One larger than its reference gets a
    // negative start and sticks out evenly on both sides.
    if (how == "center") return (length - size) / 2;
    if (how == "bottom" || how == "right" || how == "outside") return length - size;
    return 0;
}

// Reads one wp:positionH or wp:positionV, taking an offset first, then a percentage, then an
// alignment. The result stays unknown when the element is missing or holds none of them.
axis drawing_axis(const pugi::xml_node& position, bool vertical, double size, const page_geometry& page) {
    axis a;
    if (!position) return a;
    std::string_view from = attr(position, "relativeFrom");
    double start = 0, length = 0;
    a.on_page = reference_span(from, vertical, page, start, length);
    // Vertically only the paragraph or line will do as a reference off the page; horizontally any
    // other name is taken as measured from the column.
    if (!a.on_page && vertical && from != "paragraph" && from != "line") return a;
    if (pugi::xml_node offset = position.child("wp:posOffset")) {
        a.start = start + static_cast<double>(parse_int(offset.child_value(), 0, -(1LL << 40), 1LL << 40)) / emu_per_twip;
    } else if (pugi::xml_node pct = position.child(vertical ? "wp14:pctPosVOffset" : "wp14:pctPosHOffset")) {
        // Thousandths of a percent of what it is measured from.
        if (!a.on_page) return a;
        // A value of 50000 on a page 12240 wide gives 6120.
        a.start = start + length * static_cast<double>(parse_int(pct.child_value(), 0, -(1LL << 30), 1LL << 30)) / 100000;
    } else if (pugi::xml_node how = position.child("wp:align")) {
        // Off the page there is no length to align within, so the box starts at the reference
        // itself.
        a.start = start + (a.on_page ? aligned(how.child_value(), length, size) : 0);
    } else {
        return a;
    }
    a.known = std::isfinite(a.start);
    return a;
}

float_place drawing_place(const pugi::xml_node& anchor, const page_geometry& page) {
    float_place p;
    pugi::xml_node ext = anchor.child("wp:extent");
    double w = static_cast<double>(parse_int(attr(ext, "cx"), 0, 0, 1LL << 40)) / emu_per_twip;
    double h = static_cast<double>(parse_int(attr(ext, "cy"), 0, 0, 1LL << 40)) / emu_per_twip;
    axis v = drawing_axis(find_child(anchor, "wp:positionV"), true, h, page);
    axis x = drawing_axis(find_child(anchor, "wp:positionH"), false, w, page);
    // Without a vertical position there is no place at all, whereas an unknown horizontal one
    // falls back to the left margin.
    if (!v.known) return p;
    p.known = true;
    p.on_page = v.on_page;
    p.top = v.start;
    // A start measured from the column needs the left margin added to count from the page's edge;
    // top stays relative to the paragraph unless on_page is set.
    p.left = x.known ? x.start + (x.on_page ? 0 : page.left) : page.left;
    return p;
}

constexpr double emu_per_px = 9525.0;
// Past this share of the column, text beside a drawing is too narrow to
// read, and past the half its middle is on the other side.
constexpr double widest_wrapped = 0.6;
constexpr double centred = 0.05;

}  // namespace

namespace {

// The side from what the drawing says: the side text keeps to, else how
// it is aligned, else where its middle is.
float_side side_of(std::string_view text_side, std::string_view how, const axis& x, double w, const page_geometry& page) {
    // For a column of 9360 a drawing wider than 5616 gets no side. Without a stated side or
    // alignment, a middle below 4212 means left, one above 5148 means right, and between them
    // none.
    const double column = page.text_width();
    if (w <= 0 || w > column * widest_wrapped) return float_side::none;
    // The attribute names the side the text is on, so the drawing is on the other.
    if (text_side == "left") return float_side::right;
    if (text_side == "right") return float_side::left;
    if (how == "left" || how == "inside") return float_side::left;
    if (how == "right" || how == "outside") return float_side::right;
    // Any other alignment, such as "center", leaves no side. "absolute" is VML's word for a plain
    // offset, so it goes on to the position.
    if ((!how.empty() && how != "absolute") || !x.known) return float_side::none;
    // The middle from the column's left edge. For a start already measured from the column,
    // page.left is added and taken away again.
    const double middle = x.start + (x.on_page ? 0 : page.left) + w / 2 - page.left;
    if (middle < column * (0.5 - centred)) return float_side::left;
    if (middle > column * (0.5 + centred)) return float_side::right;
    return float_side::none;
}

// The finite check comes first because clamp would let a NaN through.
double gap_px(double px) { return std::isfinite(px) ? std::clamp(px, 0.0, 48.0) : 0.0; }

}  // namespace

float_wrap wrap_of_anchor(const pugi::xml_node& anchor, const page_geometry& page) {
    float_wrap f;
    pugi::xml_node wrap;
    // Only these three wraps put text beside the drawing; with any other the result keeps its
    // defaults.
    for (pugi::xml_node c = anchor.first_child(); c && !wrap; c = c.next_sibling())
        if (is(c, "wp:wrapSquare") || is(c, "wp:wrapTight") || is(c, "wp:wrapThrough")) wrap = c;
    if (!wrap) return f;
    pugi::xml_node ext = anchor.child("wp:extent");
    const double w = static_cast<double>(parse_int(attr(ext, "cx"), 0, 0, 1LL << 40)) / emu_per_twip;
    pugi::xml_node position = find_child(anchor, "wp:positionH");
    std::string_view how = position.child("wp:align").child_value();
    // An alignment decides the side by itself, so the position is worked out only when there is
    // none.
    f.side = side_of(attr(wrap, "wrapText"), how, how.empty() ? drawing_axis(position, false, w, page) : axis{}, w, page);
    if (f.side == float_side::none) return f;
    auto gap = [&](const char* name) {
        return gap_px(static_cast<double>(parse_int(attr(anchor, name), 0, 0, 1LL << 40)) / emu_per_px);
    };
    // A drawing on the left has its text on the right, so its right distance is the gap. A distR
    // of 114300 gives 12 pixels.
    f.text_gap_px = gap(f.side == float_side::left ? "distR" : "distL");
    f.below_gap_px = gap("distB");
    return f;
}

namespace {

// VML names for the same references as DrawingML's.
std::string_view vml_reference(std::string_view v, bool vertical) {
    // Translated so that reference_span can serve both formats.
    if (v == "page" || v == "margin") return v;
    if (v == "top-margin-area") return "topMargin";
    if (v == "bottom-margin-area") return "bottomMargin";
    if (v == "left-margin-area") return "leftMargin";
    if (v == "right-margin-area") return "rightMargin";
    if (v == "inner-margin-area" || v == "outer-margin-area") return "margin";
    return vertical ? "paragraph" : "column";  // text, line, char: VML's default is the text
}

axis vml_axis(std::string_view style, bool vertical, const page_geometry& page) {
    axis a;
    std::string_view from = vml_reference(
        vml_style_value(style, vertical ? "mso-position-vertical-relative" : "mso-position-horizontal-relative"),
        vertical);
    double start = 0, length = 0;
    a.on_page = reference_span(from, vertical, page, start, length);
    std::string_view how = vml_style_value(style, vertical ? "mso-position-vertical" : "mso-position-horizontal");
    // VML lengths come in pixels here and are brought to twips, the unit of the page geometry.
    double size = vml_signed_length(vml_style_value(style, vertical ? "height" : "width")) * twips_per_px;
    // Alignment counts only within a page reference; otherwise the offsets below are used, even
    // when an alignment is given.
    if (!how.empty() && how != "absolute" && a.on_page) {
        a.start = start + aligned(how, length, size);
    } else {
        std::string_view offset = vml_style_value(style, vertical ? "margin-top" : "margin-left");
        // The plain top or left is read only when the margin form is absent.
        if (offset.empty()) offset = vml_style_value(style, vertical ? "top" : "left");
        a.start = start + vml_signed_length(offset) * twips_per_px;
    }
    a.known = true;
    return a;
}

float_place vml_place(const pugi::xml_node& shape, const page_geometry& page) {
    float_place p;
    std::string_view style = attr(shape, "style");
    // Only an absolutely positioned shape has a place of its own.
    if (vml_style_value(style, "position") != "absolute") return p;
    axis v = vml_axis(style, true, page);
    axis x = vml_axis(style, false, page);
    p.known = true;
    p.on_page = v.on_page;
    p.top = v.start;
    p.left = x.start + (x.on_page ? 0 : page.left);
    return p;
}

}  // namespace

float_side wrap_side(std::string_view text_side, double left, double width, const page_geometry& page) {
    // The left edge is taken as measured from the column, since on_page stays false; with no
    // alignment passed, the side comes from text_side or else from the middle.
    axis x;
    x.known = true;
    x.start = left;
    return side_of(text_side, {}, x, width, page);
}

float_wrap wrap_of_frame(const pugi::xml_node& frame, const page_geometry& page, double& width_twips) {
    float_wrap f;
    std::string_view wrap = attr(frame, "w:wrap"), drop = attr(frame, "w:dropCap");
    // Set before the early return below, so the caller gets the width even when nothing wraps. A
    // missing width reads as 0 and means no side.
    width_twips = static_cast<double>(parse_int(attr(frame, "w:w"), 0, 0, limits::max_column_twips));
    if ((!drop.empty() && drop != "none") || wrap == "notBeside" || wrap == "none" || width_twips <= 0) return f;
    std::string_view how = attr(frame, "w:xAlign");
    axis x;
    // w:xAlign wins over w:x. With neither, the axis stays unknown and side_of finds no side.
    if (how.empty() && *attr(frame, "w:x")) {
        std::string_view from = attr(frame, "w:hAnchor");
        x.known = true;
        // A frame without w:hAnchor is measured from the page; any other anchor counts from the
        // column.
        x.on_page = from == "page" || from.empty();
        x.start = static_cast<double>(parse_int(attr(frame, "w:x"), 0, -limits::max_column_twips, limits::max_column_twips));
    }
    f.side = side_of({}, how, x, width_twips, page);
    return f;
}

float_wrap wrap_of_vml(const pugi::xml_node& shape, const page_geometry& page) {
    float_wrap f;
    std::string_view type = attr(shape.child("w10:wrap"), "type");
    std::string_view style = attr(shape, "style");
    // Text goes beside the shape only if it has one of these wraps and is positioned absolutely.
    if ((type != "square" && type != "tight" && type != "through") || vml_style_value(style, "position") != "absolute")
        return f;
    const double w = vml_signed_length(vml_style_value(style, "width")) * twips_per_px;
    f.side = side_of(attr(shape.child("w10:wrap"), "side"), vml_style_value(style, "mso-position-horizontal"),
                     vml_axis(style, false, page), w, page);
    if (f.side == float_side::none) return f;
    f.text_gap_px = gap_px(vml_signed_length(vml_style_value(
        style, f.side == float_side::left ? "mso-wrap-distance-right" : "mso-wrap-distance-left")));
    f.below_gap_px = gap_px(vml_signed_length(vml_style_value(style, "mso-wrap-distance-bottom")));
    return f;
}

float_place place_of_float(const pugi::xml_node& element, const page_geometry& page) {
    // The outermost VML shape under w:pict (a group's place is its shapes'),
    // or the DrawingML holder.
    pugi::xml_node vml;
    // Walks outwards from the element and overwrites vml at each VML ancestor, so the outermost
    // one is left at the end.
    for (pugi::xml_node n = element; n; n = n.parent()) {
        const char* name = n.name();
        if (!std::strcmp(name, "wp:anchor")) return drawing_place(n, page);
        // Stopping at the paragraph keeps an element from taking the place of a float further out
        // that merely contains its paragraph.
        if (!std::strcmp(name, "wp:inline") || !std::strcmp(name, "w:p") || !std::strcmp(name, "w:body")) break;
        if (!std::strncmp(name, "v:", 2)) vml = n;
        if (!std::strcmp(name, "w:pict")) break;
    }
    return vml ? vml_place(vml, page) : float_place{};
}

// -1 for a table in the text, or placed from its paragraph.
long long table_page_top(const pugi::xml_node& tbl_pr, const page_geometry& page) {
    pugi::xml_node pos = tbl_pr.child("w:tblpPr");
    if (!pos) return -1;
    std::string_view anchor = attr(pos, "w:vertAnchor");
    if (anchor != "page" && anchor != "margin") return -1;
    long long base = anchor == "margin" ? page.top : 0;
    long long length = anchor == "margin" ? page.text_height() : page.height;
    std::string_view spec = attr(pos, "w:tblpYSpec");
    // The table's height plays no part: centred on a page 15840 high gives 7920, the middle of the
    // page.
    if (spec == "center") return base + length / 2;
    if (spec == "bottom") return base + length;
    // Any other alignment gives the top of the area, and w:tblpY is then not read.
    if (!spec.empty()) return base;
    const long long most = limits::max_column_twips;
    long long y = base + parse_int(attr(pos, "w:tblpY"), 0, -most, most);
    // A table reaching above the page counts as at its top, which also keeps -1 free for tables
    // without a page position.
    return y < 0 ? 0 : y;
}

}  // namespace docx

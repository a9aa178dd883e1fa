/*
 * Turns the border, shading, alignment and margin elements of a Word table into plain values, then
 * stacks them into the final look of one cell. Reading keeps "not stated" apart from "stated as
 * none": an unset optional lets the layer below show, a set one overwrites it. read_table_style
 * folds a chain of styles into one table_style, with a slot per conditional part. resolve_cell
 * then lays that style and the direct formatting over a blank cell, later layers winning. The
 * table's final row and column counts must be known by then, because edges, bands and last-row
 * parts depend on them.
 */
#include "read/table_style.h"

#include "input_limits.h"
#include "xml/xml.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string_view>

namespace docx {

// A side set in `over` replaces ours even when it holds a "none" border, which is how a later
// layer removes a line. An unset side keeps what is here.
void border_set::merge(const border_set& over) {
    if (over.top) top = over.top;
    if (over.bottom) bottom = over.bottom;
    if (over.left) left = over.left;
    if (over.right) right = over.right;
    if (over.inside_h) inside_h = over.inside_h;
    if (over.inside_v) inside_v = over.inside_v;
}

border read_border(const pugi::xml_node& b) {
    border out;
    if (!b) return out;
    // One pass over the attributes (the first of each counts, as with
    // attribute()): every side of every cell may have a border.
    const char *val = nullptr, *color = nullptr, *size = nullptr;
    for (pugi::xml_attribute a = b.first_attribute(); a; a = a.next_attribute()) {
        const char* name = a.name();
        const char** slot = name_is(name, "w:val") ? &val : name_is(name, "w:color") ? &color : name_is(name, "w:sz") ? &size : nullptr;
        if (slot && !*slot) *slot = a.value();
    }
    // A string_view must not be built from a null pointer, so a missing w:val becomes empty and
    // gives the default border, just as nil and none do.
    std::string_view v = val ? val : "";
    if (v.empty() || v == "nil" || v == "none") return out;
    // The tests run from exact to loose. Compound names match by substring, so "dotDash" counts as
    // dashed and not dotted, and a style no test knows still draws as a solid line.
    if (v == "single")
        out.kind = border_kind::solid;
    else if (v == "double" || v.find("Double") != std::string_view::npos || v.find("triple") != std::string_view::npos)
        out.kind = border_kind::double_line;
    else if (v.find("dash") != std::string_view::npos || v.find("Dash") != std::string_view::npos)
        out.kind = border_kind::dashed;
    else if (v == "dotted")
        out.kind = border_kind::dotted;
    else
        out.kind = border_kind::solid;
    out.color = parse_color(color ? color : "");
    // w:sz is in eighths of a point.
    long long sz = parse_int(size ? size : "", 4, 0, 96);
    // Eighths of a point become pixels at 96 per inch, rounded in integers: 12 gives 16, plus 4 is
    // 20, over 8 is 2 px. A size of 0 still draws 1 px, and 96 comes to 16 and is cut to 6.
    out.width_px = static_cast<std::uint8_t>(std::clamp(static_cast<int>((sz * 96 / 72 + 4) / 8), 1, 6));
    return out;
}

namespace {

// An absent element stays unset, while one saying nil or none yields a set, default border.
// border_set::merge and apply rely on that difference to let a nearer layer erase a line.
std::optional<border> side(const pugi::xml_node& b) {
    if (!b) return std::nullopt;
    return read_border(b);
}

std::uint32_t mix(std::uint32_t back, std::uint32_t front, int percent) {
    std::uint32_t out = 0;
    // The shift has to be signed: it reaches -8 to end the loop, which an unsigned counter would
    // never do.
    for (int shift = 16; shift >= 0; shift -= 8) {
        int b = (back >> shift) & 0xFF, f = (front >> shift) & 0xFF;
        // Adding 50 before dividing by 100 rounds to the nearest value. Black at 20 percent over
        // white gives (255 * 80 + 50) / 100 = 204 in each channel, so 0xCCCCCC.
        out |= static_cast<std::uint32_t>((b * (100 - percent) + f * percent + 50) / 100) << shift;
    }
    return out;
}

// How much of a pattern is its colour: pctNN says; stripes and crosses
// cover about half, their thin forms about a quarter.
int pattern_percent(std::string_view v) {
    // The digits are copied into a std::string because the view itself has no terminator of its
    // own to hand on as a C string.
    if (v.size() > 3 && v.substr(0, 3) == "pct")
        return static_cast<int>(parse_int(std::string(v.substr(3)).c_str(), 0, 0, 100));
    // "thinHorzStripe" gives 25 and "horzStripe" 50. A pattern not recognised here returns 0,
    // which makes read_shading fall back to the fill alone.
    if (v.find("Stripe") != std::string_view::npos || v.find("Cross") != std::string_view::npos)
        return v.substr(0, 4) == "thin" ? 25 : 50;
    return 0;
}

}  // namespace

border_set read_border_set(const pugi::xml_node& borders) {
    border_set s;
    if (!borders) return s;
    // One pass over the sides, the first of each kind counting as with
    // child(): every cell of a large table may carry its own set.
    pugi::xml_node top, bottom, left, start, right, end, inside_h, inside_v;
    for (pugi::xml_node c = borders.first_child(); c; c = c.next_sibling()) {
        const char* name = c.name();
        pugi::xml_node* slot = name_is(name, "w:top")       ? &top
                             : name_is(name, "w:bottom")    ? &bottom
                             : name_is(name, "w:left")      ? &left
                             : name_is(name, "w:start")     ? &start
                             : name_is(name, "w:right")     ? &right
                             : name_is(name, "w:end")       ? &end
                             : name_is(name, "w:insideH")   ? &inside_h
                             : name_is(name, "w:insideV")   ? &inside_v
                                                            : nullptr;
        if (slot && !*slot) *slot = c;
    }
    s.top = side(top);
    s.bottom = side(bottom);
    // w:left wins over w:start whichever comes first in the file; the alias counts only when
    // w:left is absent. The right side works the same way.
    s.left = side(left ? left : start);
    s.right = side(right ? right : end);
    s.inside_h = side(inside_h);
    s.inside_v = side(inside_v);
    return s;
}

std::optional<vertical_align> read_vertical_align(const pugi::xml_node& v_align) {
    if (!v_align) return std::nullopt;
    std::string_view v = attr(v_align, "w:val");
    if (v == "center") return vertical_align::middle;
    if (v == "bottom") return vertical_align::bottom;
    // "top" is returned as a set value although it is also the starting value in resolve_cell,
    // since it must be able to override a "bottom" from an earlier layer.
    if (v == "top") return vertical_align::top;
    return std::nullopt;
}

std::optional<std::uint32_t> read_shading(const pugi::xml_node& shd) {
    if (!shd) return std::nullopt;
    std::string_view v = attr(shd, "w:val");
    // nil is a set value, not an unset one: it wipes the shading of the layers below, where an
    // unset result would let it show through.
    if (v == "nil") return no_color;
    std::uint32_t fill = parse_color(attr(shd, "w:fill"));
    std::uint32_t color = parse_color(attr(shd, "w:color"));
    if (v == "solid") return color == no_color ? 0 : color;
    int percent = pattern_percent(v);
    // For blending, a fill without a colour stands for white paper and a pattern colour without
    // one for black. A pattern of 0 percent skips this and is treated as a plain fill.
    if (percent > 0) return mix(fill == no_color ? 0xFFFFFF : fill, color == no_color ? 0 : color, percent);
    // "clear" and the rest: the fill alone; an auto fill leaves what is below.
    if (fill == no_color) return std::nullopt;
    return fill;
}

table_look read_table_look(const pugi::xml_node& look) {
    table_look l;
    if (!look) return l;
    // The value is a hex bit mask. "04A0" sets 0x20, 0x80 and 0x400: first row and first column
    // on, row bands on, column bands off. Text that is no number gives 0, which equals the
    // defaults of table_look.
    long val = std::strtol(attr(look, "w:val"), nullptr, 16);
    l.first_row = val & 0x20;
    l.last_row = val & 0x40;
    l.first_col = val & 0x80;
    l.last_col = val & 0x100;
    l.h_bands = !(val & 0x200);
    l.v_bands = !(val & 0x400);
    // Attributes, where given, say it again (Word writes both).
    auto flag = [&](const char* name, bool& into, bool inverted) {
        pugi::xml_attribute a = look.attribute(name);
        // The band attributes are worded negatively, so they are flipped: w:noHBand on gives true
        // != true, and h_bands becomes false. An absent attribute leaves the bit from w:val
        // standing.
        if (a) into = on_off_value(a.value()) != inverted;
    };
    flag("w:firstRow", l.first_row, false);
    flag("w:lastRow", l.last_row, false);
    flag("w:firstColumn", l.first_col, false);
    flag("w:lastColumn", l.last_col, false);
    flag("w:noHBand", l.h_bands, true);
    flag("w:noVBand", l.v_bands, true);
    return l;
}

namespace {

void read_cell_format(const pugi::xml_node& owner, cell_format& into) {
    // Table-level borders inside a conditional format act on its cells.
    into.borders.merge(read_border_set(owner.child("w:tblPr").child("w:tblBorders")));
    pugi::xml_node tcpr = owner.child("w:tcPr");
    // Merged after the table-level borders, so the cell-level ones win where both name a side.
    // `into` may already hold values from an earlier style in the chain, and what is not stated
    // here survives.
    into.borders.merge(read_border_set(tcpr.child("w:tcBorders")));
    if (auto s = read_shading(tcpr.child("w:shd"))) into.shading = s;
    if (auto v = read_vertical_align(tcpr.child("w:vAlign"))) into.valign = v;
}

// The position of a name is its table_part value, so this list and the enum must change together.
// A part added to the enum alone would make the loop read past the end of the array. Unknown types
// give -1, which the caller has to check before indexing.
int part_index(std::string_view type) {
    static const char* const names[] = {"wholeTable", "band1Vert", "band2Vert", "band1Horz", "band2Horz",
                                        "firstCol",   "lastCol",   "firstRow",  "lastRow",   "neCell",
                                        "nwCell",     "seCell",    "swCell"};
    for (int i = 0; i < static_cast<int>(table_part::count); ++i)
        if (type == names[i]) return i;
    return -1;
}

}  // namespace

void read_cell_margins(const pugi::xml_node& margins, cell_margins& out) {
    if (!margins) return;
    auto side = [&](const char* name, const char* alias, std::int16_t& value) {
        pugi::xml_node n = margins.child(name);
        if (!n && alias) n = margins.child(alias);
        if (!n) return;
        std::string_view type = attr(n, "w:type");
        // A missing type is read as dxa. Any other type leaves the margin of the earlier layer in
        // place.
        if (!type.empty() && type != "dxa") return;  // nil and pct say nothing Word shows
        value = static_cast<std::int16_t>(parse_int(attr(n, "w:w"), value, 0, limits::max_cell_margin_twips));
    };
    side("w:top", nullptr, out.top);
    side("w:bottom", nullptr, out.bottom);
    side("w:left", "w:start", out.left);
    side("w:right", "w:end", out.right);
}

table_style read_table_style(const styles& sheet, const std::string& style_id) {
    table_style ts;
    // Later nodes overwrite earlier ones, so the order of the chain decides which style wins. What
    // a later style leaves out is inherited from those before it.
    for (const pugi::xml_node& s : sheet.chain_nodes(style_id)) {
        pugi::xml_node tpr = s.child("w:tblPr");
        ts.table_borders.merge(read_border_set(tpr.child("w:tblBorders")));
        read_cell_margins(tpr.child("w:tblCellMar"), ts.margins);
        if (auto sh = read_shading(tpr.child("w:shd"))) ts.table_shading = sh;
        // The lower bound of 1 matters for both band sizes: band() and resolve_cell divide by
        // them.
        if (const char* b = child_val(tpr, "w:tblStyleRowBandSize"))
            ts.row_band = static_cast<int>(parse_int(b, 1, 1, limits::max_table_columns));
        if (const char* b = child_val(tpr, "w:tblStyleColBandSize"))
            ts.col_band = static_cast<int>(parse_int(b, 1, 1, limits::max_table_columns));
        // The style's own cell properties share this slot with a w:tblStylePr of type wholeTable,
        // which is read further down and so wins. The style's w:tblBorders stay apart in
        // table_borders, the layer beneath all parts.
        cell_format& whole = ts.parts[static_cast<int>(table_part::whole_table)];
        pugi::xml_node tcpr = s.child("w:tcPr");
        whole.borders.merge(read_border_set(tcpr.child("w:tcBorders")));
        if (auto sh = read_shading(tcpr.child("w:shd"))) whole.shading = sh;
        if (auto v = read_vertical_align(tcpr.child("w:vAlign"))) whole.valign = v;
        const int whole_index = static_cast<int>(table_part::whole_table);
        ts.part_runs[whole_index].merge(read_run_props(s.child("w:rPr")));
        ts.part_paras[whole_index].merge(read_para_props(s.child("w:pPr")));
        for (pugi::xml_node p : s.children("w:tblStylePr")) {
            int i = part_index(attr(p, "w:type"));
            if (i < 0) continue;
            read_cell_format(p, ts.parts[i]);
            ts.part_runs[i].merge(read_run_props(p.child("w:rPr")));
            ts.part_paras[i].merge(read_para_props(p.child("w:pPr")));
        }
    }
    return ts;
}

namespace {

// Rows [r0, r1) and grid columns [c0, c1) a set of borders frames: its
// outer sides on the cells at its edges, its inside lines elsewhere.
struct region {
    // The ends are exclusive: one header row is r0 = 0, r1 = 1.
    int r0, r1, c0, c1;
};

// In a region of rows [0, 3), a cell at row 1 spanning 2 rows takes inside_h on top and, as 1 + 2
// >= 3, the outer bottom line. Comparing with <= and >= lets a merged cell that reaches beyond the
// region still count as being at its edge. Sides the set leaves unset keep the earlier layer's
// line.
void apply(const border_set& b, const region& g, const cell_place& at, cell& out) {
    const std::optional<border>& top = at.row <= g.r0 ? b.top : b.inside_h;
    const std::optional<border>& bottom = at.row + at.row_span >= g.r1 ? b.bottom : b.inside_h;
    const std::optional<border>& left = at.col <= g.c0 ? b.left : b.inside_v;
    const std::optional<border>& right = at.col + at.col_span >= g.c1 ? b.right : b.inside_v;
    if (top) out.top = *top;
    if (bottom) out.bottom = *bottom;
    if (left) out.left = *left;
    if (right) out.right = *right;
}

void apply(const cell_format& f, const region& g, const cell_place& at, cell& out) {
    apply(f.borders, g, at, out);
    if (f.shading) out.shading = *f.shading;
    if (f.valign) out.valign = *f.valign;
}

// The band a row or column falls in: its range, and whether it is an odd
// (band1) one. `skip_first`/`skip_last` leave out a header or total line.
bool band(int at, int count, int size, bool skip_first, bool skip_last, int& from, int& to) {
    int start = skip_first ? 1 : 0, end = skip_last ? count - 1 : count;
    if (at < start || at >= end) return false;
    // Counting starts after a skipped header. With 6 rows, a header and bands of 2, row 4 gives (4
    // - 1) / 2 = 1, so the range [3, 5); row 5 gives [5, 6), cut short by the table's end. When
    // the result is false, from and to are not written.
    int index = (at - start) / size;
    from = start + index * size;
    to = std::min(end, from + size);
    return true;
}

}  // namespace

// Every layer overwrites the one before, so the order of the calls below is the precedence. Sides,
// shading, alignment and text are reset first, so nothing from an earlier call on the same cell
// remains; its other fields are not touched.
void resolve_cell(const table_style& style, const table_look& look, const cell_place& at, const direct_format& direct,
                  cell& out, cell_text& text) {
    out.top = out.bottom = out.left = out.right = border{};
    out.shading = no_color;
    out.valign = vertical_align::top;
    const region whole{0, at.rows, 0, at.cols};
    apply(style.table_borders, whole, at, out);
    if (style.table_shading) out.shading = *style.table_shading;
    text = cell_text{};
    // Fetching a part also merges its text formatting into `text`. Call it once for a part that
    // applies, in order of precedence, and never just to look at one.
    auto part = [&](table_part p) -> const cell_format& {
        const int i = static_cast<int>(p);
        text.runs.merge(style.part_runs[i]);
        text.paragraphs.merge(style.part_paras[i]);
        return style.parts[i];
    };
    apply(part(table_part::whole_table), whole, at, out);

    bool first_row = look.first_row && at.row == 0;
    // The span counts, so a vertically merged cell that starts higher up but reaches the bottom is
    // treated as part of the last row. The last column works alike.
    bool last_row = look.last_row && at.row + at.row_span >= at.rows;
    bool first_col = look.first_col && at.col == 0;
    bool last_col = look.last_col && at.col + at.col_span >= at.cols;
    int from = 0, to = 0;
    if (look.v_bands && band(at.col, at.cols, style.col_band, look.first_col, look.last_col, from, to)) {
        // `from` is the band's start, so dividing by the size gives its number, counted from 0
        // after the header; even numbers are band1. Column bands go first, so row bands win where
        // both apply.
        bool odd = ((from - (look.first_col ? 1 : 0)) / style.col_band) % 2 == 0;
        apply(part(odd ? table_part::band1_vert : table_part::band2_vert), region{0, at.rows, from, to}, at, out);
    }
    if (look.h_bands && band(at.row, at.rows, style.row_band, look.first_row, look.last_row, from, to)) {
        bool odd = ((from - (look.first_row ? 1 : 0)) / style.row_band) % 2 == 0;
        apply(part(odd ? table_part::band1_horz : table_part::band2_horz), region{from, to, 0, at.cols}, at, out);
    }
    if (first_col) apply(part(table_part::first_col), region{0, at.rows, 0, 1}, at, out);
    // The region starts at the cell's own column, so a cell spanning into the last column gets
    // both the outer left and right lines.
    if (last_col) apply(part(table_part::last_col), region{0, at.rows, at.col, at.cols}, at, out);
    if (first_row) apply(part(table_part::first_row), region{0, 1, 0, at.cols}, at, out);
    if (last_row) apply(part(table_part::last_row), region{at.row, at.rows, 0, at.cols}, at, out);
    // A region exactly the size of the cell makes all four sides outer ones; the inside lines are
    // never used with it.
    const region corner{at.row, at.row + at.row_span, at.col, at.col + at.col_span};
    // In a table of one cell with all four flags on, every corner applies and the last, sw_cell,
    // wins.
    if (first_row && last_col) apply(part(table_part::ne_cell), corner, at, out);
    if (first_row && first_col) apply(part(table_part::nw_cell), corner, at, out);
    if (last_row && last_col) apply(part(table_part::se_cell), corner, at, out);
    if (last_row && first_col) apply(part(table_part::sw_cell), corner, at, out);

    if (direct.table_borders) apply(*direct.table_borders, whole, at, out);
    if (direct.table_shading) out.shading = *direct.table_shading;
    // Row borders are placed by the whole table, not by the row: a cell in a middle row takes
    // their inside_h above and below.
    if (direct.row_borders) apply(*direct.row_borders, whole, at, out);
    if (direct.row_shading) out.shading = *direct.row_shading;
    if (direct.cell) apply(*direct.cell, corner, at, out);
    // White is dropped only at the very end because it must first cover the layers below. A white
    // cell over a blue style ends with no colour; dropped earlier, the blue would show.
    if (out.shading == 0xFFFFFF) out.shading = no_color;
}

}  // namespace docx

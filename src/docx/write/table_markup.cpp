#include "write/table_markup.h"

#include "write/css_color.h"

#include <algorithm>

namespace docx {
namespace {

long long grid_total(const table& t) {
    long long total = 0;
    for (int w : t.column_twips) total += w;
    return total;
}

int share(long long part, long long whole) { return static_cast<int>((part * 100 + whole / 2) / whole); }

bool same(const border& a, const border& b) {
    return a.kind == b.kind && (a.kind == border_kind::none || (a.color == b.color && a.width_px == b.width_px));
}


void add(std::string& style, const char* declaration) {
    if (!style.empty()) style += ';';
    style += declaration;
}

// Twips as points, to a tenth: 108 → "5.4pt", 0 → "0".
void append_points(std::string& out, int twips) {
    if (twips == 0) {
        out += '0';
        return;
    }
    out += std::to_string(twips / 20);
    if (int tenths = (twips % 20) / 2) out += '.' + std::to_string(tenths);
    out += "pt";
}

bool has_lines(const table& t) {
    for (const row& r : t.rows)
        for (const cell& c : r.cells)
            if (c.top.kind != border_kind::none || c.bottom.kind != border_kind::none ||
                c.left.kind != border_kind::none || c.right.kind != border_kind::none)
                return true;
    return false;
}

}  // namespace

void append_border(std::string& out, const border& b) {
    if (b.kind == border_kind::none) {
        out += "none";
        return;
    }
    const char* style = b.kind == border_kind::dashed ? "dashed"
                      : b.kind == border_kind::dotted ? "dotted"
                      : b.kind == border_kind::double_line ? "double"
                                                           : "solid";
    int width = b.kind == border_kind::double_line ? std::max(3, int{b.width_px}) : int{b.width_px};
    out += std::to_string(width);
    out += "px ";
    out += style;
    out += ' ';
    append_hex_color(out, b.color == no_color ? 0 : b.color);
}

table_frame frame_of(const table& t) {
    table_frame f;
    f.grid = t.grid.kind != border_kind::none;
    f.rtl = t.rtl;
    // Collapsed borders have no rounded corners.
    f.rounded = t.corner_px > 0 || t.oval;
    f.collapse = !f.rounded && (f.grid || has_lines(t));
    f.nested = t.nested;
    // A width in twips is a width Word keeps, whatever the text in it.
    f.fixed = t.fixed_layout || t.width_twips > 0;
    f.align = t.align;
    f.width_percent = t.width_percent;
    f.width_twips = t.width_twips;
    f.indent_twips = t.indent_twips;
    f.grid_twips = grid_total(t);
    f.cell_twips = t.cell_twips;
    f.columns = static_cast<int>(t.column_twips.size());
    f.side = t.side;
    f.text_gap_px = t.text_gap_px;
    return f;
}

std::string table_attributes(const table_frame& t, int text_width_twips) {
    std::string out, style;
    if (t.grid) out += " border=\"1\"";
    if (t.rtl) out += " dir=\"rtl\"";
    if (t.collapse) add(style, "border-collapse:collapse");
    // Said outright: pages and editors often collapse every table's borders.
    if (t.rounded) add(style, "border-collapse:separate;border-spacing:0");
    // A nested table is measured against its cell, or where that is not
    // known against its own grid: its cell is what it fills.
    const long long total = t.grid_twips;
    const long long page = !t.nested && text_width_twips > 0 ? text_width_twips
                         : t.nested && t.cell_twips > 0   ? t.cell_twips
                                                          : total;
    int indent = page > 0 && t.align == align_kind::none && t.indent_twips > 0 ? share(t.indent_twips, page) : 0;
    int width = std::min(t.width_percent, 100);
    if (width == 0 && page > 0) {
        long long w = t.width_twips > 0 ? t.width_twips : total;
        // Within a few percent of the text width it is meant to fill it.
        if (w > 0) width = w * 100 >= page * 95 ? 100 : std::max(1, share(w, page));
    }
    if (width > 0) {
        width = std::min(width, 100 - indent);
        add(style, "width:");
        style += std::to_string(width) + "%";
        // Long words and wide pictures wrap or are cut in their cell, as in
        // Word, instead of pushing the columns apart; but no column is
        // narrower than a short word (3em, as a page's cells are), so a
        // phone scrolls a wide table instead of breaking every word.
        if (t.fixed) {
            add(style, "table-layout:fixed");
            if (t.columns > 1) style += ";min-width:" + std::to_string(3 * std::min(t.columns, 1000)) + "em";
        }
    }
    if (indent > 0) {
        add(style, "margin-left:");
        style += std::to_string(indent) + "%";
    }
    if (t.side != float_side::none) {
        const std::string gap = std::to_string(t.text_gap_px > 0 ? t.text_gap_px : 12) + "px";
        add(style, (t.side == float_side::left ? "float:left;margin:0 " + gap + " 0.5em 0"
                                               : "float:right;margin:0 0 0.5em " + gap)
                       .c_str());
    } else if (t.align == align_kind::center) {
        add(style, "margin-left:auto;margin-right:auto");
    } else if (t.align == align_kind::right) {
        add(style, "margin-left:auto");
    }
    if (!style.empty()) out += " style=\"" + style + "\"";
    return out;
}

std::string table_columns(const table& t) {
    const long long total = grid_total(t);
    if (t.column_twips.size() < 2 || total <= 0) return {};
    std::string out = "<colgroup>";
    for (int w : t.column_twips) {
        out += "<col style=\"width:";
        out += std::to_string(share(w, total));
        out += "%\">";
    }
    out += "</colgroup>\n";
    return out;
}

std::string row_attributes(const row& r) {
    // Twips to CSS pixels (1440 a inch, 96 px a inch).
    if (r.min_height_twips < 15) return {};
    return " style=\"height:" + std::to_string((r.min_height_twips + 7) / 15) + "px\"";
}

void append_cell_css(std::string& style, const cell& c, const table& t) {
    if (c.width_percent > 0) {
        add(style, "width:");
        style += std::to_string(std::min<int>(c.width_percent, 100)) + "%";
    }
    if (c.valign == vertical_align::middle) add(style, "vertical-align:middle");
    else if (c.valign == vertical_align::bottom) add(style, "vertical-align:bottom");
    if (c.shading != no_color) {
        add(style, "background-color:");
        append_hex_color(style, c.shading);
    }
    if (!(c.margins == cell_margins{})) {
        // CSS's shortest form: sides left out repeat their opposite.
        const cell_margins& m = c.margins;
        int n = m.left != m.right ? 4 : m.top != m.bottom ? 3 : m.top != m.right ? 2 : 1;
        const int sides[4] = {m.top, m.right, m.bottom, m.left};
        add(style, "padding:");
        for (int i = 0; i < n; ++i) {
            if (i) style += ' ';
            append_points(style, sides[i]);
        }
    }
    if (t.oval) {
        add(style, "border-radius:50%");
    } else if (t.corner_px > 0) {
        add(style, "border-radius:");
        style += std::to_string(t.corner_px) + "px";
    }
    const border* sides[4] = {&c.top, &c.right, &c.bottom, &c.left};
    const char* names[4] = {"border-top:", "border-right:", "border-bottom:", "border-left:"};
    // border="1" (and the page's style sheet) draws a thin solid line in the
    // text's colour; any other grid line is said on every cell.
    const std::uint32_t g = t.grid.color;
    const bool dark = g == no_color || (((g >> 16) & 0xFF) <= 0x40 && ((g >> 8) & 0xFF) <= 0x40 && (g & 0xFF) <= 0x40);
    const bool plain_grid =
        t.grid.kind == border_kind::none || (t.grid.kind == border_kind::solid && t.grid.width_px == 1 && dark);
    bool differs[4], any = false, open = false, drawn = false;
    for (int i = 0; i < 4; ++i) {
        any |= differs[i] = !plain_grid || !same(*sides[i], t.grid);
        open |= sides[i]->kind == border_kind::none;
        drawn |= sides[i]->kind != border_kind::none;
    }
    if (!any) return;
    if (open && drawn && t.grid.kind == border_kind::none) {
        // The open sides are said too, as "border:none" before the drawn
        // ones: a pasting editor draws its own grid wherever a cell leaves
        // a side unsaid.
        add(style, "border:none");
        for (int i = 0; i < 4; ++i) {
            if (sides[i]->kind == border_kind::none) continue;
            add(style, names[i]);
            append_border(style, *sides[i]);
        }
        return;
    }
    if (same(c.top, c.right) && same(c.top, c.bottom) && same(c.top, c.left)) {
        add(style, "border:");
        append_border(style, c.top);
        return;
    }
    for (int i = 0; i < 4; ++i) {
        if (!differs[i]) continue;
        add(style, names[i]);
        append_border(style, *sides[i]);
    }
}

}  // namespace docx

// A table's sizes and lines as attributes and CSS: widths as shares of the
// text width, so the table fits whatever page shows it; only what differs
// from the browser's defaults.
#pragma once

#include "model/model.h"

#include <string>

namespace docx {

// What a <table>'s own attributes are made of. A top-level table is
// measured against the text width, which the section after it gives: the
// frame is kept until then, where the table itself is not.
struct table_frame {
    bool grid = false, rtl = false, collapse = false, nested = false, rounded = false, fixed = false;
    align_kind align = align_kind::none;
    int width_percent = 0;
    long long width_twips = 0, indent_twips = 0, grid_twips = 0, cell_twips = 0;
    int columns = 0;  // of its grid
    float_side side = float_side::none;  // text flows round it
    int text_gap_px = 0;
};
table_frame frame_of(const table& t);

// A border's CSS value ("1px solid #000000", "none").
void append_border(std::string& out, const border& b);

// The attributes of <table> (from the leading space), and the <colgroup>
// that follows it, or "". `text_width_twips` measures a top-level table;
// 0 when unknown.
std::string table_attributes(const table_frame& t, int text_width_twips);
std::string table_columns(const table& t);
// The attributes of a <tr>.
std::string row_attributes(const row& r);
// A cell's CSS declarations (no style="") for its width, alignment,
// shading and the sides that differ from the table's.
void append_cell_css(std::string& style, const cell& c, const table& t);

}  // namespace docx

// Table borders and shading as Word resolves them: the table style (whole
// table, then its conditional formats as w:tblLook allows), then the
// table's own properties, the row's, and last the cell's.
#pragma once

#include "model/model.h"
#include "read/border_set.h"
#include "read/styles.h"

#include <pugixml.hpp>

#include <cstdint>
#include <optional>

namespace docx {

// A w:shd as one colour: patterns (pctNN, stripes) blend their colour into
// the fill. Unset when absent or when it paints nothing.
std::optional<std::uint32_t> read_shading(const pugi::xml_node& shd);
// A w:vAlign; nothing when absent (a style's or the table's then holds).
std::optional<vertical_align> read_vertical_align(const pugi::xml_node& v_align);

// The sides a w:tblCellMar or w:tcMar gives (w:start/w:end as left and
// right), in dxa; the others are left as they were.
void read_cell_margins(const pugi::xml_node& margins, cell_margins& out);

struct cell_format {
    border_set borders;
    std::optional<std::uint32_t> shading;
    std::optional<vertical_align> valign;
};

// Word's order: later kinds win over earlier ones.
enum class table_part : std::uint8_t {
    whole_table, band1_vert, band2_vert, band1_horz, band2_horz, first_col, last_col,
    first_row, last_row, ne_cell, nw_cell, se_cell, sw_cell, count
};

// w:tblLook, from its attributes or its hex w:val.
struct table_look {
    bool first_row = false, last_row = false, first_col = false, last_col = false;
    bool h_bands = true, v_bands = true;
};
table_look read_table_look(const pugi::xml_node& look);

struct table_style {
    border_set table_borders;                 // w:tblPr/w:tblBorders
    std::optional<std::uint32_t> table_shading;  // w:tblPr/w:shd
    cell_format parts[static_cast<int>(table_part::count)];
    // Text formatting the parts give their cells' paragraphs and runs.
    run_props part_runs[static_cast<int>(table_part::count)];
    para_props part_paras[static_cast<int>(table_part::count)];
    int row_band = 1, col_band = 1;
    cell_margins margins;  // w:tblPr/w:tblCellMar
};
table_style read_table_style(const styles& sheet, const std::string& style_id);

// Where a cell sits: its first row and grid column, how far it reaches,
// and the table's size in rows and grid columns.
struct cell_place {
    int row = 0, rows = 1, col = 0, cols = 1;
    int row_span = 1, col_span = 1;
};

// What the table, row and cell state beside the style.
struct direct_format {
    const border_set* table_borders = nullptr;
    std::optional<std::uint32_t> table_shading;
    const border_set* row_borders = nullptr;  // w:tblPrEx
    std::optional<std::uint32_t> row_shading;
    const cell_format* cell = nullptr;
};

// The text formatting the style's parts give a cell.
struct cell_text {
    run_props runs;
    para_props paragraphs;
};

// Sets the cell's four sides and its shading, and what its text takes from
// the style.
void resolve_cell(const table_style& style, const table_look& look, const cell_place& at, const direct_format& direct,
                  cell& out, cell_text& text);

}  // namespace docx

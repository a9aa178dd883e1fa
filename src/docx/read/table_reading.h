// A table being read: its properties first, then its rows, possibly from
// several slices of a large body, then the finished block.
#pragma once

#include "model/model.h"
#include "read/table_style.h"

#include <memory>
#include <utility>
#include <vector>

namespace docx {

struct table_reading {
    static constexpr int not_merged = -2;
    std::unique_ptr<table> t;
    std::vector<std::pair<int, int>> merge_owner;  // grid column → (row, cell) a vertical merge continues
    std::vector<int> merge_pending;                // grid column → that cell, into cells
    bool header_run = true;
    // Borders and shading wait for the last row: which cells are at the
    // bottom, in the last row or band, is known only then.
    table_style style;
    table_look look;
    border_set borders;  // w:tblPr/w:tblBorders
    cell_margins margins;  // the style's, then w:tblPr/w:tblCellMar
    std::optional<std::uint32_t> shading;
    struct pending_cell {
        int row = 0, index = 0, col = 0;
        int row_format = -1;   // into formats: the row's w:tblPrEx
        int cell_format = -1;  // into formats: the cell's own borders and shading
        // into formats: the last cell of a vertical merge, whose bottom line
        // the merged cell takes (-1: it has none of its own)
        int last_format = not_merged;
    };
    std::vector<pending_cell> cells;
    std::vector<cell_format> formats;  // only for rows and cells that have some
    std::vector<int> grid_after;  // of each row kept
    int rows_dropped = 0;  // deleted as tracked changes
    int columns = 0;                       // the widest row, in grid columns
    long long page_top = -1;  // where Word places it down the page (w:tblpPr), in twips; -1: in the text
};

}  // namespace docx

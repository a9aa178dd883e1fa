// Where each paragraph goes: the body, or the cell of a table (within
// tables) that its table depth says, with cells and rows ended at their
// marks and merged as the row's definition says.
#pragma once

#include "doc/properties.h"
#include "model/model.h"

#include <map>
#include <vector>

namespace docx::doc {

class table_builder {
public:
    explicit table_builder(std::vector<block>& body) : body_(body) {}
    // `cell_mark`: the paragraph ends with a cell mark rather than a
    // paragraph mark. `keep`: the paragraph itself is shown (its marks
    // count either way).
    // `after`: blocks that follow the paragraph (its text boxes).
    void paragraph(docx::paragraph&& para, const para_props& props, bool cell_mark, bool keep, std::vector<block>&& after);
    // Ends every open table (at the end of the text).
    void close_all();

private:
    struct open_table {
        table t;
        row current;
        std::vector<block> cell_blocks;
        // The cell that starts a vertical merge, by its left edge: row and cell index.
        std::map<int, std::pair<std::size_t, std::size_t>> merge_owner;
        // Each kept cell's left and right edge in twips, row by row, for
        // the column grid the table is closed with; {0, 0}: not known.
        std::vector<std::vector<std::pair<int, int>>> edges;
        // The last ended row's cells: whether each says its own bottom line;
        // and the table's bottom line that row gave.
        std::vector<bool> own_bottoms;
        line_def table_bottom;
    };
    std::vector<block>& body_;
    std::vector<open_table> open_;

    std::vector<block>& container() { return open_.empty() ? body_ : open_.back().cell_blocks; }
    void to_depth(std::size_t depth);
    void end_cell();
    void end_row(const para_props& props);
    void close_innermost();
    // Columns from every edge of every row; each cell spans the columns
    // between its edges.
    static void set_grid(open_table& o);
    static void set_common_line(table& t);
};

}  // namespace docx::doc

#include "doc/table_builder.h"

#include "doc/model_values.h"

#include "input_limits.h"

#include <algorithm>

namespace docx::doc {

namespace {

// The cell's own line where it says one, else the table's.
border side(const line_def& own, const line_def& table) { return border_of(own.nil || own.kind != 0 ? own : table); }

constexpr int same_line_twips = 20;

bool same_line(const border& a, const border& b) { return a.kind == b.kind && a.color == b.color && a.width_px == b.width_px; }

}  // namespace

void table_builder::paragraph(docx::paragraph&& para, const para_props& props, bool cell_mark, bool keep,
                              std::vector<block>&& after) {
    const std::size_t depth = static_cast<std::size_t>(std::max(props.depth, 0));
    to_depth(depth);
    if (depth == 0) {
        if (keep) body_.emplace_back(std::move(para));
        for (block& b : after) body_.push_back(std::move(b));
        return;
    }
    // The outermost table ends cells and rows with cell marks; tables
    // inside cells with paragraph marks that say so.
    const bool row_end = depth == 1 ? props.row_end : props.inner_row_end || (cell_mark && props.row_end);
    if (row_end) {
        end_row(props);
        for (block& b : after) container().push_back(std::move(b));
        return;
    }
    if (keep) container().emplace_back(std::move(para));
    for (block& b : after) container().push_back(std::move(b));
    if (depth == 1 ? cell_mark : props.inner_cell_end || cell_mark) end_cell();
}

void table_builder::close_all() { to_depth(0); }

void table_builder::to_depth(std::size_t depth) {
    while (open_.size() > depth) close_innermost();
    while (open_.size() < depth) {
        open_.emplace_back();
        open_.back().t.nested = open_.size() > 1;
    }
}

void table_builder::end_cell() {
    open_table& o = open_.back();
    cell c;
    c.blocks = std::move(o.cell_blocks);
    o.cell_blocks.clear();
    if (o.current.cells.size() < static_cast<std::size_t>(limits::max_table_columns)) o.current.cells.push_back(std::move(c));
}

void table_builder::end_row(const para_props& props) {
    open_table& o = open_.back();
    if (!o.cell_blocks.empty()) end_cell();
    row r;
    r.header = props.header_row;
    std::vector<std::pair<int, int>> edges;
    std::vector<bool> own_bottoms;
    const std::vector<cell_def>& defs = props.cells;
    const int total = defs.empty() ? 0 : defs.back().right_twips - defs.front().left_twips;
    const std::size_t row_index = o.t.rows.size();
    for (std::size_t i = 0; i < o.current.cells.size(); ++i) {
        cell& c = o.current.cells[i];
        if (i >= defs.size()) {
            r.cells.push_back(std::move(c));
            edges.emplace_back(0, 0);
            continue;
        }
        const cell_def& d = defs[i];
        if (d.merged && !d.first_merged && !r.cells.empty()) {
            // Joined with the cell before: its text goes there.
            cell& prev = r.cells.back();
            if (prev.colspan < limits::max_grid_span) ++prev.colspan;
            for (block& b : c.blocks) prev.blocks.push_back(std::move(b));
            edges.back().second = d.right_twips;
            prev.right = side(d.sides[3], props.table_sides[i + 1 == defs.size() ? 3 : 5]);
            continue;
        }
        if (d.vert_merged && !d.vert_restart) {
            auto owner = o.merge_owner.find(d.left_twips);
            if (owner != o.merge_owner.end()) {
                cell& above = owner->second.first == row_index ? r.cells[owner->second.second]
                                                                : o.t.rows[owner->second.first].cells[owner->second.second];
                ++above.rowspan;
                above.bottom = side(d.sides[2], props.table_sides[4]);
                continue;
            }
        }
        if (d.vert_restart) o.merge_owner[d.left_twips] = {row_index, r.cells.size()};
        else o.merge_owner.erase(d.left_twips);
        if (total > 0) {
            const int width = std::clamp(d.right_twips - d.left_twips, 0, total);
            c.width_percent = static_cast<std::uint16_t>(width * 100 / total);
        }
        // Outer sides take the table's outer lines, the others those between
        // cells; the last row's bottom is known when the table ends.
        const line_def* t = props.table_sides;
        c.top = side(d.sides[0], t[row_index == 0 ? 0 : 4]);
        c.left = side(d.sides[1], t[r.cells.empty() ? 1 : 5]);
        c.bottom = side(d.sides[2], t[4]);
        c.right = side(d.sides[3], t[i + 1 == defs.size() ? 3 : 5]);
        own_bottoms.push_back(d.sides[2].nil || d.sides[2].kind != 0);
        r.cells.push_back(std::move(c));
        edges.emplace_back(d.left_twips, d.right_twips);
    }
    o.current.cells.clear();
    if (!r.cells.empty()) {
        o.t.rows.push_back(std::move(r));
        o.edges.push_back(std::move(edges));
        o.own_bottoms = std::move(own_bottoms);
        o.table_bottom = props.table_sides[2];
    }
}

void table_builder::set_grid(open_table& o) {
    std::vector<int> grid;
    for (const auto& row_edges : o.edges)
        for (auto [left, right] : row_edges)
            if (left < right) grid.push_back(left), grid.push_back(right);
    std::sort(grid.begin(), grid.end());
    // Rows whose edges lie a point or less from one another draw one line
    // (Word moves a row's edges by a few twips): each run of such edges is
    // one line of the grid, at its first edge.
    std::vector<int> lines;
    for (std::size_t i = 0; i < grid.size(); ++i)
        if (i == 0 || grid[i] - grid[i - 1] > same_line_twips) lines.push_back(grid[i]);
    if (lines.size() < 2 || lines.size() > static_cast<std::size_t>(limits::max_table_columns) + 1) return;
    for (std::size_t i = 1; i < lines.size(); ++i) o.t.column_twips.push_back(lines[i] - lines[i - 1]);
    auto column = [&lines](int edge) { return std::upper_bound(lines.begin(), lines.end(), edge) - lines.begin(); };
    for (std::size_t r = 0; r < o.edges.size() && r < o.t.rows.size(); ++r)
        for (std::size_t k = 0; k < o.edges[r].size() && k < o.t.rows[r].cells.size(); ++k) {
            auto [left, right] = o.edges[r][k];
            if (left >= right) continue;
            const auto span = column(right) - column(left);
            o.t.rows[r].cells[k].colspan = static_cast<std::uint16_t>(std::clamp<long>(span, 1, limits::max_grid_span));
        }
}

void table_builder::set_common_line(table& t) {
    // One line on every side of every cell is the table's grid.
    const border* line = nullptr;
    for (const row& r : t.rows)
        for (const cell& c : r.cells)
            for (const border* b : {&c.top, &c.left, &c.bottom, &c.right}) {
                if (b->kind == border_kind::none || (line && !same_line(*line, *b))) return;
                line = b;
            }
    if (line) t.grid = *line;
}

void table_builder::close_innermost() {
    open_table o = std::move(open_.back());
    open_.pop_back();
    // Without a single row end there is no row definition to lay the
    // cells out by: their paragraphs stay paragraphs, in order.
    if (o.t.rows.empty()) {
        std::vector<block>& into = container();
        for (cell& c : o.current.cells)
            for (block& b : c.blocks) into.push_back(std::move(b));
        for (block& b : o.cell_blocks) into.push_back(std::move(b));
        return;
    }
    // A table cut off without its last marks keeps what it has.
    const bool last_row_ended = o.cell_blocks.empty() && o.current.cells.empty();
    if (!o.cell_blocks.empty()) {
        cell c;
        c.blocks = std::move(o.cell_blocks);
        o.current.cells.push_back(std::move(c));
    }
    if (!o.current.cells.empty()) o.t.rows.push_back(std::move(o.current));
    set_grid(o);
    // The last row's cells that say no bottom line of their own take the table's.
    std::vector<cell>& last = o.t.rows.back().cells;
    for (std::size_t k = 0; last_row_ended && k < last.size() && k < o.own_bottoms.size(); ++k)
        if (!o.own_bottoms[k]) last[k].bottom = border_of(o.table_bottom);
    set_common_line(o.t);
    container().emplace_back(std::move(o.t));
}

}  // namespace docx::doc

// Tables: grid spans, vertical merges, header rows, borders and shading.
#include "input_limits.h"
#include "read/reader.h"

#include <algorithm>
#include <cstring>

namespace docx {
namespace {

border read_border(const pugi::xml_node& b) {
    border out;
    if (!b) return out;
    // One pass over the attributes (the first of each counts, as with
    // attribute()): every side of every cell may have a border.
    const char *val = nullptr, *color = nullptr, *size = nullptr;
    for (pugi::xml_attribute a = b.first_attribute(); a; a = a.next_attribute()) {
        const char* name = a.name();
        if (name[0] != 'w' || name[1] != ':') continue;
        std::string_view local = name + 2;
        const char** slot = local == "val" ? &val : local == "color" ? &color : local == "sz" ? &size : nullptr;
        if (slot && !*slot) *slot = a.value();
    }
    std::string_view v = val ? val : "";
    if (v.empty() || v == "nil" || v == "none") return out;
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
    out.width_px = static_cast<std::uint8_t>(std::clamp(static_cast<int>((sz * 96 / 72 + 4) / 8), 1, 6));
    return out;
}

bool has_line(const pugi::xml_node& borders, const char* side) {
    return read_border(borders.child(side)).kind != border_kind::none;
}

// Percent from a w:tblW / w:tcW of type pct ("2500" = 50%, or "50%").
int percent(const pugi::xml_node& w) {
    if (!w || std::strcmp(attr(w, "w:type"), "pct") != 0) return 0;
    std::string_view v = attr(w, "w:w");
    if (!v.empty() && v.back() == '%') return static_cast<int>(parse_int(std::string(v).c_str(), 0, 0, 100));
    return static_cast<int>(parse_int(attr(w, "w:w"), 0, 0, 5000) / 50);
}

// The cell properties the reader uses, found in one pass over w:tcPr (the
// first of each, as child() would find): every cell has one.
struct cell_props_nodes {
    pugi::xml_node grid_span, v_merge, h_merge, shd, v_align, borders, width;

    explicit cell_props_nodes(const pugi::xml_node& tcpr) {
        for (pugi::xml_node n = tcpr.first_child(); n; n = n.next_sibling()) {
            const char* name = n.name();
            if (name[0] != 'w' || name[1] != ':') continue;
            std::string_view local = name + 2;
            pugi::xml_node* slot = local == "tcW"         ? &width
                                 : local == "gridSpan"    ? &grid_span
                                 : local == "vMerge"      ? &v_merge
                                 : local == "hMerge"      ? &h_merge
                                 : local == "shd"         ? &shd
                                 : local == "vAlign"      ? &v_align
                                 : local == "tcBorders"   ? &borders
                                                          : nullptr;
            if (slot && !*slot) *slot = n;
        }
    }
};

}  // namespace

void reader::collect_rows(const pugi::xml_node& parent, std::vector<pugi::xml_node>& rows, int depth) {
    if (depth > 8) return;
    for (pugi::xml_node n = parent.first_child(); n; n = n.next_sibling()) {
        if (is(n, "w:tr")) rows.push_back(n);
        else if (is(n, "w:sdt")) collect_rows(n.child("w:sdtContent"), rows, depth + 1);
        else if (is(n, "w:customXml") || is(n, "w:ins") || is(n, "w:moveTo")) collect_rows(n, rows, depth + 1);
    }
}

void reader::collect_cells(const pugi::xml_node& parent, std::vector<pugi::xml_node>& cells, int depth) {
    if (depth > 8) return;
    for (pugi::xml_node n = parent.first_child(); n; n = n.next_sibling()) {
        if (is(n, "w:tc")) cells.push_back(n);
        else if (is(n, "w:sdt")) collect_cells(n.child("w:sdtContent"), cells, depth + 1);
        else if (is(n, "w:customXml")) collect_cells(n, cells, depth + 1);
    }
}

void reader::read_table(const pugi::xml_node& tbl, std::vector<block>& out) {
    if (depth_ >= limits::max_block_nesting) {
        warn_once("tables nested too deeply left out", place());
        return;
    }
    table_reading tr = begin_table(tbl);
    read_table_rows(tbl, tr);
    end_table(tr, out);
}

table_reading reader::begin_table(const pugi::xml_node& tbl) {
    table_reading tr;
    tr.t = std::make_unique<table>();
    table& t = *tr.t;
    pugi::xml_node tpr = tbl.child("w:tblPr");
    t.width_percent = percent(tpr.child("w:tblW"));
    if (const char* jc = child_val(tpr, "w:jc")) {
        std::string_view v = jc;
        if (v == "center") t.align = align_kind::center;
        else if (v == "right" || v == "end") t.align = align_kind::right;
    }
    pugi::xml_node borders = tpr.child("w:tblBorders");
    if (!borders) borders = ctx_.styles.table_borders(attr(tpr.child("w:tblStyle"), "w:val"));
    bool grid_h = borders && (has_line(borders, "w:insideH") || has_line(borders, "w:top"));
    bool grid_v = borders && (has_line(borders, "w:insideV") || has_line(borders, "w:left") || has_line(borders, "w:start"));
    if (grid_h || grid_v) {
        t.grid = read_border(borders.child("w:insideH"));
        if (t.grid.kind == border_kind::none) t.grid = read_border(borders.child("w:top"));
        if (t.grid.kind == border_kind::none) t.grid = read_border(borders.child("w:insideV"));
    }
    for (pugi::xml_node gc : tbl.child("w:tblGrid").children("w:gridCol")) {
        if (tr.grid_cols.size() >= static_cast<std::size_t>(limits::max_table_columns)) break;
        tr.grid_cols.push_back(parse_int(attr(gc, "w:w"), 0, 0, limits::max_column_twips));
    }
    for (long long c : tr.grid_cols) tr.grid_total += c;
    tr.fixed = std::strcmp(attr(tpr.child("w:tblLayout"), "w:type"), "fixed") == 0 || t.width_percent > 0;
    return tr;
}

void reader::end_table(table_reading& tr, std::vector<block>& out) {
    out.emplace_back(std::move(*tr.t));
    tr.t.reset();
}

void reader::read_table_rows(const pugi::xml_node& tbl, table_reading& tr) {
    ++depth_;
    table* t = tr.t.get();
    const std::vector<long long>& grid_cols = tr.grid_cols;
    const long long grid_total = tr.grid_total;
    const bool fixed = tr.fixed;
    std::vector<std::pair<int, int>>& merge_owner = tr.merge_owner;
    bool& header_run = tr.header_run;
    std::vector<pugi::xml_node> rows;
    collect_rows(tbl, rows, 0);
    std::vector<pugi::xml_node> cells;  // of one row; kept to reuse its storage
    for (pugi::xml_node row_node : rows) {
        row r;
        pugi::xml_node trpr = row_node.child("w:trPr");
        bool header = header_run && trpr.child("w:tblHeader") && on_off(trpr, "w:tblHeader") == 1;
        header_run = header;
        r.header = header;
        int col = 0;
        int before = static_cast<int>(parse_int(child_val(trpr, "w:gridBefore"), 0, 0, limits::max_grid_span));
        if (before > 0) {
            cell placeholder;
            placeholder.colspan = before;
            r.cells.push_back(std::move(placeholder));
            col += before;
        }
        cells.clear();
        collect_cells(row_node, cells, 0);
        r.cells.reserve(r.cells.size() + cells.size());
        int row_index = static_cast<int>(t->rows.size());
        for (pugi::xml_node tc : cells) {
            const cell_props_nodes props(tc.child("w:tcPr"));
            int span = static_cast<int>(
                parse_int(props.grid_span ? attr(props.grid_span, "w:val") : nullptr, 1, 1, limits::max_grid_span));
            // Past the widest row Word makes, cells keep their text but
            // span one column and take no part in vertical merges.
            bool beyond = col + span > limits::max_table_columns;
            if (beyond) span = std::max(1, std::min(span, limits::max_table_columns - col));
            pugi::xml_node vmerge = beyond ? pugi::xml_node() : props.v_merge;
            std::string_view vm = vmerge ? attr(vmerge, "w:val") : "";
            bool continues = vmerge && vm != "restart";
            if (std::string_view(attr(props.h_merge, "w:val")) == "continue" && !r.cells.empty()) {
                // Old-style horizontal merge: widen the previous cell.
                r.cells.back().colspan += span;
                col += span;
                continue;
            }
            if (!beyond && merge_owner.size() < static_cast<std::size_t>(col + span))
                merge_owner.resize(col + span, {-1, -1});
            if (continues && merge_owner[col].first >= 0) {
                auto [orow, ocell] = merge_owner[col];
                cell& owner = orow == row_index ? r.cells[ocell] : t->rows[orow].cells[ocell];
                ++owner.rowspan;
                // Text left in a continuation cell still shows in Word.
                read_blocks(tc, owner.blocks);
                col += span;
                continue;
            }
            cell c;
            c.colspan = span;
            c.header = header;
            if (pugi::xml_node shd = props.shd) {
                c.shading = parse_color(attr(shd, "w:fill"));
                if (c.shading == 0xFFFFFF) c.shading = no_color;
            }
            if (props.v_align) {
                std::string_view v = attr(props.v_align, "w:val");
                if (v == "center") c.valign = vertical_align::middle;
                else if (v == "bottom") c.valign = vertical_align::bottom;
            }
            if (pugi::xml_node cb = props.borders) {
                c.top = read_border(cb.child("w:top"));
                c.bottom = read_border(cb.child("w:bottom"));
                c.left = read_border(cb.child("w:left"));
                if (c.left.kind == border_kind::none) c.left = read_border(cb.child("w:start"));
                c.right = read_border(cb.child("w:right"));
                if (c.right.kind == border_kind::none) c.right = read_border(cb.child("w:end"));
            }
            c.width_percent = percent(props.width);
            if (!c.width_percent && fixed && grid_total > 0 && row_index == 0) {
                long long w = 0;
                for (int k = col; k < col + span && k < static_cast<int>(grid_cols.size()); ++k) w += grid_cols[k];
                c.width_percent = static_cast<int>(w * 100 / grid_total);
            }
            read_blocks(tc, c.blocks);
            if (!beyond)
                for (int k = col; k < col + span; ++k)
                merge_owner[k] = vmerge ? std::make_pair(row_index, static_cast<int>(r.cells.size())) : std::make_pair(-1, -1);
            r.cells.push_back(std::move(c));
            col += span;
        }
        t->rows.push_back(std::move(r));
    }
    --depth_;
}

}  // namespace docx

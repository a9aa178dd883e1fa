// Tables: grid spans, vertical merges, header rows, sizes, borders and shading.
#include "input_limits.h"
#include "read/reader.h"
#include "read/table_style.h"

#include <algorithm>
#include <cstring>

namespace docx {
namespace {

// Percent from a w:tblW / w:tcW of type pct ("2500" = 50%, or "50%").
int percent(const pugi::xml_node& w) {
    if (!w || std::strcmp(attr(w, "w:type"), "pct") != 0) return 0;
    std::string_view v = attr(w, "w:w");
    if (!v.empty() && v.back() == '%') return static_cast<int>(parse_int(std::string(v).c_str(), 0, 0, 100));
    return static_cast<int>(parse_int(attr(w, "w:w"), 0, 0, 5000) / 50);
}

// Twips from a w:tblW / w:tblInd of type dxa (the type Word assumes when
// there is none); 0 for any other.
int twips(const pugi::xml_node& w, long long lo) {
    if (!w) return 0;
    std::string_view type = attr(w, "w:type");
    if (!type.empty() && type != "dxa") return 0;
    return static_cast<int>(parse_int(attr(w, "w:w"), 0, lo, limits::max_column_twips));
}

// A cell's width less its margins: its grid columns', or its own w:tcW
// where the grid does not say; 0 when neither does.
int cell_text_twips(const table& t, int col, int span, const pugi::xml_node& tc_w, const cell_margins& m) {
    long long width = 0;
    if (col + span <= static_cast<int>(t.column_twips.size()))
        for (int k = col; k < col + span; ++k) width += t.column_twips[static_cast<std::size_t>(k)];
    if (width <= 0) width = twips(tc_w, 0);
    width -= m.left + m.right;
    return width > 0 ? static_cast<int>(width) : 0;
}

// The cell properties the reader uses, found in one pass over w:tcPr (the
// first of each, as child() would find): every cell has one.
struct cell_props_nodes {
    pugi::xml_node grid_span, v_merge, h_merge, shd, v_align, borders, width, margins;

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
                                 : local == "tcMar"       ? &margins
                                                          : nullptr;
            if (slot && !*slot) *slot = n;
        }
    }
};

// What the style's parts say of the text goes under what the paragraphs
// and runs say themselves: only where they left it unsaid (as far as the
// model still tells).
void apply_cell_text(const cell_text& text, cell& c) {
    const run_props& r = text.runs;
    const para_props& pp = text.paragraphs;
    bool runs = r.bold == 1 || r.italic == 1 || (r.color_set && r.color != no_color);
    if (!runs && pp.align < 0) return;
    for (block& b : c.blocks) {
        paragraph* p = b.as<paragraph>();
        if (!p) continue;
        if (pp.align >= 0 && p->align == align_kind::none) p->align = static_cast<align_kind>(pp.align);
        if (!runs) continue;
        for (inline_item& item : p->content) {
            if (r.bold == 1) item.format.bold = true;
            if (r.italic == 1) item.format.italic = true;
            if (r.color_set && item.format.color == no_color) item.format.color = r.color;
        }
    }
}

// Word draws text of the automatic colour white on a dark fill.
bool dark(std::uint32_t c) {
    if (c == no_color) return false;
    unsigned r = (c >> 16) & 0xFF, g = (c >> 8) & 0xFF, b = c & 0xFF;
    return r * 299 + g * 587 + b * 114 < 80 * 1000;
}

void light_auto_text(cell& c) {
    for (block& b : c.blocks) {
        paragraph* p = b.as<paragraph>();
        if (!p) continue;
        for (inline_item& item : p->content) {
            const text_inline* t = item.as<text_inline>();
            bool blank = t && t->text.find_first_not_of(" \t") == std::string::npos;
            if (!blank && item.format.color == no_color && item.format.shading == no_color &&
                item.format.highlight == no_color)
                item.format.color = 0xFFFFFF;
        }
    }
}

bool same_line(const border& a, const border& b) {
    return a.kind == b.kind && a.color == b.color && a.width_px == b.width_px;
}

// The line most cell sides have, when it is most of them and all round the
// table: the writer can say it once and name only the sides that differ.
border common_line(const table& t, const table_reading& tr) {
    std::vector<std::pair<border, int>> counts;
    int sides = 0;
    for (const table_reading::pending_cell& p : tr.cells) {
        const cell& c = t.rows[p.row].cells[p.index];
        for (const border* b : {&c.top, &c.bottom, &c.left, &c.right}) {
            ++sides;
            if (b->kind == border_kind::none) continue;
            auto it = std::find_if(counts.begin(), counts.end(), [&](const auto& e) { return same_line(e.first, *b); });
            if (it == counts.end()) counts.emplace_back(*b, 1);
            else ++it->second;
        }
    }
    auto best = std::max_element(counts.begin(), counts.end(),
                                 [](const auto& a, const auto& b) { return a.second < b.second; });
    if (best == counts.end() || best->second * 2 <= sides) return {};
    const border line = best->first;
    const int rows = static_cast<int>(t.rows.size());
    for (const table_reading::pending_cell& p : tr.cells) {
        const cell& c = t.rows[p.row].cells[p.index];
        if ((p.row == 0 && !same_line(c.top, line)) || (p.row + c.rowspan >= rows && !same_line(c.bottom, line)) ||
            (p.col == 0 && !same_line(c.left, line)) || (p.col + c.colspan >= tr.columns && !same_line(c.right, line)))
            return {};
    }
    return line;
}

// Rows that end short of the widest (w:gridAfter, or cells simply missing)
// get an empty cell for the rest, so the columns after them line up. Added
// after the borders are resolved: Word draws nothing there. `after` is each
// row's w:gridAfter, which counts toward its width.
void fill_rows(table& t, const std::vector<int>& after) {
    std::vector<int> width(t.rows.size(), 0);
    int widest = 0;
    for (std::size_t r = 0; r < t.rows.size(); ++r) {
        for (const cell& c : t.rows[r].cells) {
            width[r] += c.colspan;
            // A cell merged down reaches into the rows below.
            std::size_t end = std::min(t.rows.size(), r + static_cast<std::size_t>(std::max(c.rowspan, 1)));
            for (std::size_t below = r + 1; below < end; ++below) width[below] += c.colspan;
        }
        widest = std::max(widest, width[r] + (r < after.size() ? after[r] : 0));
    }
    for (std::size_t r = 0; r < t.rows.size(); ++r) {
        if (width[r] >= widest) continue;
        cell rest;
        rest.header = t.rows[r].header;
        rest.colspan = static_cast<std::uint16_t>(std::min(widest - width[r], limits::max_grid_span));
        t.rows[r].cells.push_back(std::move(rest));
    }
}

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
        warn_once(msg::tables_too_deep, place());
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
    t.nested = depth_ > 1;
    if (t.nested) t.cell_twips = cell_twips_;
    t.width_percent = percent(tpr.child("w:tblW"));
    t.width_twips = twips(tpr.child("w:tblW"), 0);
    t.indent_twips = twips(tpr.child("w:tblInd"), -limits::max_column_twips);
    t.rtl = on_off(tpr, "w:bidiVisual") == 1;
    t.fixed_layout = std::string_view(attr(tpr.child("w:tblLayout"), "w:type")) == "fixed";
    if (const char* jc = child_val(tpr, "w:jc")) {
        std::string_view v = jc;
        if (v == "center") t.align = align_kind::center;
        else if (v == "right" || v == "end") t.align = align_kind::right;
    }
    pugi::xml_node style = tpr.child("w:tblStyle");
    tr.style = read_table_style(ctx_.styles, style ? attr(style, "w:val") : ctx_.styles.default_table_style());
    tr.look = read_table_look(tpr.child("w:tblLook"));
    tr.borders = read_border_set(tpr.child("w:tblBorders"));
    tr.margins = tr.style.margins;
    read_cell_margins(tpr.child("w:tblCellMar"), tr.margins);
    tr.shading = read_shading(tpr.child("w:shd"));
    tr.page_top = table_page_top(tpr, page_);
    read_table_grid(tbl, tr);
    return tr;
}

// A grid too large for one slice of the body goes on in the next ones.
void reader::read_table_grid(const pugi::xml_node& tbl, table_reading& tr) {
    table& t = *tr.t;
    for (pugi::xml_node gc : tbl.child("w:tblGrid").children("w:gridCol")) {
        if (t.column_twips.size() >= static_cast<std::size_t>(limits::max_table_columns)) break;
        t.column_twips.push_back(static_cast<int>(parse_int(attr(gc, "w:w"), 0, 0, limits::max_column_twips)));
    }
    tr.columns = std::max(tr.columns, static_cast<int>(t.column_twips.size()));
}

void reader::end_table(table_reading& tr, std::vector<block>& out) {
    table& t = *tr.t;
    if (t.rows.empty() && tr.rows_dropped > 0) {
        tr.t.reset();
        return;
    }
    const int rows = static_cast<int>(t.rows.size());
    cell_text text;
    for (const table_reading::pending_cell& p : tr.cells) {
        cell& c = t.rows[p.row].cells[p.index];
        cell_place at;
        at.row = p.row;
        at.rows = rows;
        at.col = p.col;
        at.cols = tr.columns;
        at.row_span = c.rowspan;
        at.col_span = c.colspan;
        direct_format direct;
        direct.table_borders = &tr.borders;
        direct.table_shading = tr.shading;
        if (p.row_format >= 0) {
            direct.row_borders = &tr.formats[p.row_format].borders;
            direct.row_shading = tr.formats[p.row_format].shading;
        }
        direct.cell = p.cell_format >= 0 ? &tr.formats[p.cell_format] : nullptr;
        // A merged cell's bottom line is its last cell's.
        cell_format merged;
        if (p.last_format != table_reading::not_merged) {
            if (direct.cell) merged = *direct.cell;
            merged.borders.bottom =
                p.last_format >= 0 ? tr.formats[p.last_format].borders.bottom : std::optional<border>();
            direct.cell = &merged;
        }
        resolve_cell(tr.style, tr.look, at, direct, c, text);
        apply_cell_text(text, c);
        if (dark(c.shading)) light_auto_text(c);
    }
    t.grid = common_line(t, tr);
    fill_rows(t, tr.grid_after);
    if (&out == body_out_) arrangement_.table_ends(std::move(t), tr.page_top, out);
    else out.emplace_back(std::move(t));
    tr.t.reset();
}

void reader::read_table_rows(const pugi::xml_node& tbl, table_reading& tr) {
    ++depth_;
    table* t = tr.t.get();
    std::vector<pugi::xml_node> rows;
    collect_rows(tbl, rows, 0);
    std::vector<pugi::xml_node> cells;  // of one row; kept to reuse its storage
    for (pugi::xml_node row_node : rows) {
        row r;
        int row_format = -1, col = 0;
        if (!begin_row(row_node, tr, r, row_format, col)) continue;
        cells.clear();
        collect_cells(row_node, cells, 0);
        r.cells.reserve(r.cells.size() + cells.size());
        for (pugi::xml_node tc : cells) read_cell(tc, tr, r, row_format, col);
        tr.grid_after.push_back(
            static_cast<int>(parse_int(child_val(row_node.child("w:trPr"), "w:gridAfter"), 0, 0, limits::max_grid_span)));
        tr.columns = std::max(tr.columns, col);
        t->rows.push_back(std::move(r));
    }
    --depth_;
}

// A row's own properties: header, height, exceptions to the table's look
// and the grid columns it skips. False for a row deleted (or, rejected,
// inserted) as a tracked change: it goes whole.
bool reader::begin_row(const pugi::xml_node& row_node, table_reading& tr, row& r, int& row_format, int& col) {
    pugi::xml_node trpr = row_node.child("w:trPr");
    if (trpr.child(ctx_.opts.changes == track_changes::reject ? "w:ins" : "w:del") &&
        ctx_.opts.changes != track_changes::show) {
        ++tr.rows_dropped;
        return false;
    }
    bool header = tr.header_run && trpr.child("w:tblHeader") && on_off(trpr, "w:tblHeader") == 1;
    tr.header_run = header;
    r.header = header;
    if (pugi::xml_node h = trpr.child("w:trHeight"); h && std::string_view(attr(h, "w:hRule")) != "auto")
        r.min_height_twips = static_cast<int>(parse_int(attr(h, "w:val"), 0, 0, limits::max_column_twips));
    if (pugi::xml_node ex = row_node.child("w:tblPrEx")) {
        cell_format f;
        f.borders = read_border_set(ex.child("w:tblBorders"));
        f.shading = read_shading(ex.child("w:shd"));
        row_format = static_cast<int>(tr.formats.size());
        tr.formats.push_back(std::move(f));
    }
    int before = static_cast<int>(parse_int(child_val(trpr, "w:gridBefore"), 0, 0, limits::max_grid_span));
    if (before > 0) {
        cell placeholder;
        placeholder.colspan = before;
        r.cells.push_back(std::move(placeholder));
        col += before;
    }
    return true;
}

// One w:tc of row r, starting at grid column col (moved past it).
void reader::read_cell(const pugi::xml_node& tc, table_reading& tr, row& r, int row_format, int& col) {
    table* t = tr.t.get();
    const int row_index = static_cast<int>(t->rows.size());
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
        return;
    }
    std::vector<std::pair<int, int>>& merge_owner = tr.merge_owner;
    if (!beyond && merge_owner.size() < static_cast<std::size_t>(col + span)) {
        merge_owner.resize(col + span, {-1, -1});
        tr.merge_pending.resize(col + span, -1);
    }
    if (continues && merge_owner[col].first >= 0) {
        continue_merge(tc, props.borders, tr, r, col);
        col += span;
        return;
    }
    cell c;
    c.colspan = span;
    c.header = r.header;
    table_reading::pending_cell pending;
    pending.row = row_index;
    pending.index = static_cast<int>(r.cells.size());
    pending.col = col;
    pending.row_format = row_format;
    if (props.borders || props.shd || props.v_align) {
        cell_format f;
        f.borders = read_border_set(props.borders);
        f.shading = read_shading(props.shd);
        f.valign = read_vertical_align(props.v_align);
        pending.cell_format = static_cast<int>(tr.formats.size());
        tr.formats.push_back(std::move(f));
    }
    tr.cells.push_back(pending);
    c.margins = tr.margins;
    read_cell_margins(props.margins, c.margins);
    c.width_percent = percent(props.width);
    // A table in the cell is measured against the cell's text width.
    const int saved_cell_twips = cell_twips_;
    cell_twips_ = cell_text_twips(*t, col, span, props.width, c.margins);
    read_blocks(tc, c.blocks);
    cell_twips_ = saved_cell_twips;
    if (!beyond)
        for (int k = col; k < col + span; ++k) {
            merge_owner[k] = vmerge ? std::make_pair(row_index, static_cast<int>(r.cells.size())) : std::make_pair(-1, -1);
            tr.merge_pending[k] = vmerge ? static_cast<int>(tr.cells.size()) - 1 : -1;
        }
    r.cells.push_back(std::move(c));
    col += span;
}

// A cell that continues a vertical merge: the cell above that owns it
// grows a row, takes its bottom line and keeps any text left in it.
void reader::continue_merge(const pugi::xml_node& tc, const pugi::xml_node& borders, table_reading& tr, row& r,
                            int col) {
    table* t = tr.t.get();
    const int row_index = static_cast<int>(t->rows.size());
    auto [orow, ocell] = tr.merge_owner[col];
    cell& owner = orow == row_index ? r.cells[ocell] : t->rows[orow].cells[ocell];
    ++owner.rowspan;
    if (int pending = tr.merge_pending[col]; pending >= 0) {
        int& last = tr.cells[pending].last_format;
        last = -1;
        if (borders) {
            cell_format f;
            f.borders = read_border_set(borders);
            last = static_cast<int>(tr.formats.size());
            tr.formats.push_back(std::move(f));
        }
    }
    // Text left in a continuation cell still shows in Word.
    read_blocks(tc, owner.blocks);
}

}  // namespace docx

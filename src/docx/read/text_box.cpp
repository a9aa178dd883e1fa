// Text boxes and shapes holding text: their text is read as blocks that
// follow the paragraph anchoring them. A shape with a coloured fill or an
// outline keeps its look as a one-cell table, shaded, bordered and rounded
// like the shape, so that its text stays real text.
#include "read/reader.h"
#include "read/float_place.h"
#include "read/shape.h"

#include <algorithm>
#include <cmath>

namespace docx {
namespace {

bool near_white(std::uint32_t c) {
    return c != no_color && ((c >> 16) & 0xFF) > 0xE0 && ((c >> 8) & 0xFF) > 0xE0 && (c & 0xFF) > 0xE0;
}

// Light text shown on the page's white when the box's fill can't be kept.
void drop_light_text(std::vector<block>& blocks) {
    for (block& b : blocks) {
        if (paragraph* p = b.as<paragraph>()) {
            for (inline_item& it : p->content)
                if (near_white(it.format.color) && it.format.shading == no_color && it.format.highlight == no_color)
                    it.format.color = no_color;
        } else if (table* t = b.as<table>()) {
            for (row& r : t->rows)
                for (cell& c : r.cells)
                    if (c.shading == no_color) drop_light_text(c.blocks);
        }
    }
}

}  // namespace

void reader::read_text_box(const pugi::xml_node& content) {
    if (!pending_) return;
    std::vector<block> blocks;
    read_blocks(content, blocks);
    // w:txbxContent sits in wps:txbx or v:textbox, in the shape.
    box_look look = text_box_look(content.parent().parent(), theme());
    bool shaded = look.fill != shape_no_color && !near_white(look.fill);
    // A white outline shows only on a fill.
    if (!shaded && near_white(look.line)) look.line = shape_no_color;
    // Light text is kept light only on the dark fill that carries it.
    if (!shaded) drop_light_text(blocks);
    if ((shaded || look.line != shape_no_color) && !blocks.empty()) {
        // The shape around the text: its fill and outline as a one-cell table.
        cell c;
        if (shaded) c.shading = look.fill;
        if (look.line != shape_no_color && look.line_px > 0) {
            border line;
            line.kind = look.dash == line_dash::solid ? border_kind::solid
                      : look.dash == line_dash::dot || look.dash == line_dash::sys_dot ? border_kind::dotted
                                                                                      : border_kind::dashed;
            line.color = look.line;
            line.width_px = static_cast<std::uint8_t>(std::max(1.0, std::min(6.0, look.line_px + 0.5)));
            c.top = c.bottom = c.left = c.right = line;
        }
        c.blocks = std::move(blocks);
        row r;
        r.cells.push_back(std::move(c));
        table t;
        t.rows.push_back(std::move(r));
        t.nested = depth_ > 0;
        t.oval = look.oval;
        t.corner_px = static_cast<std::uint8_t>(std::lround(look.corner_px));
        mark_box(content);
        pending_->blocks.push_back(block{std::move(t)});
        return;
    }
    mark_box(content);
    for (block& b : blocks) pending_->blocks.push_back(std::move(b));
}

// The boxes one anchor holds, blocks [first_block, end) of the pending
// ones, when text flows round them: one cell on their side at their
// width, so that the text beside them on the page stands beside them here.
void reader::float_boxes(std::size_t first_block, std::size_t first_place, const float_wrap& wrap, double width_twips) {
    if (!pending_ || wrap.side == float_side::none || first_block >= pending_->blocks.size()) return;
    const int column = page_.text_width();
    const int percent = static_cast<int>(std::lround(std::clamp(width_twips / column * 100, 1.0, 100.0)));
    table* box = nullptr;
    std::vector<block>& pending = pending_->blocks;
    table* only = pending.size() == first_block + 1 ? pending.back().as<table>() : nullptr;
    if (only && only->rows.size() == 1 && only->rows[0].cells.size() == 1 && only->side == float_side::none &&
        only->width_percent == 0) {
        box = only;  // the box's own shape is the cell
    } else {
        cell c;
        for (std::size_t i = first_block; i < pending.size(); ++i) c.blocks.push_back(std::move(pending[i]));
        pending.resize(first_block);
        row r;
        r.cells.push_back(std::move(c));
        table t;
        t.rows.push_back(std::move(r));
        t.nested = depth_ > 0;
        pending.push_back(block{std::move(t)});
        box = pending.back().as<table>();
        // One box now: read where its first one was.
        if (first_place < pending_->starts.size()) pending_->starts.resize(first_place + 1);
    }
    box->side = wrap.side;
    box->width_percent = percent;
    box->text_gap_px = static_cast<std::uint8_t>(std::lround(wrap.text_gap_px));
}

void reader::mark_box(const pugi::xml_node& element) {
    if (pending_) pending_->starts.emplace_back(pending_->blocks.size(), place_of_float(element, page_));
}

}  // namespace docx

/*
 * Turns property lists into char_props and para_props. Both apply functions walk a list with
 * for_each_sprm and switch on the 16-bit code, so modifiers act in list order and of two that
 * write the same field the later one wins. Codes without a case change nothing. Neither function
 * resets its target first, which is what lets the style sheet lay a style's list over those of its
 * base styles. The helpers above them decode the operands that are more than one plain number.
 */
#include "doc/properties.h"

#include "doc/sprm.h"

namespace docx::doc {

namespace {

// 0 off, 1 on, 0x80 as the style says, 0x81 the opposite of the style.
bool toggle(std::string_view op, bool style_value) {
    // Only the first byte counts. An empty operand reads as 0 and so turns the property off.
    switch (operand_u(op.substr(0, 1))) {
        case 0: return false;
        case 1: return true;
        case 0x80: return style_value;
        case 0x81: return !style_value;
        default: return style_value;
    }
}

// A COLORREF: red, green, blue and a byte that is 0xFF for automatic.
std::uint32_t color_of_ref(std::string_view op) {
    const std::uint32_t v = operand_u(op);
    // The top byte is tested before the colour is built, since automatic has no red, green or blue
    // of its own. An operand under four bytes counts as automatic too.
    if (op.size() < 4 || (v >> 24) == 0xFF) return 0xFFFFFFFFu;
    // Swaps red and blue: the bytes 12 34 56 00 read as 0x00563412 and come out as 0x123456.
    return (v & 0xFF) << 16 | (v & 0xFF00) | (v >> 16 & 0xFF);
}

// Word 97's 4-byte line: width, kind and a colour index; all ones: none.
line_def line_of_brc80(std::uint32_t v) {
    line_def l;
    // Must come before the fields are split, or all ones would pass for a line of width 255 and
    // kind 255. An ordinary value such as 0x00060104 gives width 4 (half a point), kind 1 and
    // colour index 6, 0xFF0000.
    if (v == 0xFFFFFFFFu) {
        l.nil = true;
        return l;
    }
    l.eighths = static_cast<std::uint8_t>(v & 0xFF);
    l.kind = static_cast<std::uint8_t>(v >> 8 & 0xFF);
    l.color = color_of_index(v >> 16 & 0xFF);
    return l;
}

// Word 2000's 8-byte line: a colour, then width and kind.
line_def line_of_brc(std::string_view op) {
    // Needs at least six bytes, as op[4] and op[5] are read without a check; the caller passes
    // whole 8-byte slices.
    line_def l;
    l.color = color_of_ref(op.substr(0, 4));
    l.eighths = static_cast<std::uint8_t>(op[4]);
    l.kind = static_cast<std::uint8_t>(op[5]);
    return l;
}

// Tab stops cleared, then set: a count and 16-bit positions for each, the
// set ones followed by a byte each (alignment, then leader). The older
// form puts a tolerance after each cleared position.
void read_tab_changes(std::string_view op, para_props& p, bool with_tolerances) {
    // Changes are gathered here first and reach p.tabs only at the end, so a list cut short leaves
    // the tabs as they were.
    std::vector<tab_setting> changes;
    std::size_t at = 0;
    // Reads a count byte and steps over it; at the end of the operand it gives 0, so a list may
    // stop after its cleared stops.
    auto count = [&]() { return at < op.size() ? static_cast<unsigned char>(op[at++]) : 0u; };
    auto position = [&](std::size_t i) { return i + 2 <= op.size() ? operand_i16(op.substr(i, 2)) : 0; };
    const std::size_t cleared = count();
    if (at + cleared * (with_tolerances ? 4 : 2) > op.size()) return;
    for (std::size_t i = 0; i < cleared; ++i) {
        tab_setting c;
        // Cleared positions are read as one block, entry i at 2 * i in both forms; the tolerances
        // are skipped with the block and not used.
        c.stop.position_twips = position(at + 2 * i);
        c.clear = true;
        changes.push_back(c);
    }
    at += cleared * (with_tolerances ? 4 : 2);
    const std::size_t set = count();
    // Three bytes a stop: two for its position and one for its kind.
    if (at + set * 3 > op.size()) return;
    for (std::size_t i = 0; i < set; ++i) {
        const unsigned kind = static_cast<unsigned char>(op[at + 2 * set + i]);
        // Alignment is in the low three bits, leader in the next three: 0x0A gives align 2 (right)
        // and leader 1 (dots).
        const unsigned align = kind & 7, leader = kind >> 3 & 7;
        tab_setting t;
        t.stop.position_twips = position(at + 2 * i);
        // A bar tab draws a rule, not a stop text goes to.
        t.clear = align == 4;
        t.stop.align = align == 1 ? tab_align::center : align == 2 ? tab_align::right : align == 3 ? tab_align::decimal : tab_align::left;
        t.stop.leader = leader == 1 ? tab_leader::dot
                      : leader == 2 ? tab_leader::hyphen
                      : leader == 3 ? tab_leader::underscore
                      : leader == 4 ? tab_leader::heavy
                      : leader == 5 ? tab_leader::middle_dot
                                    : tab_leader::none;
        changes.push_back(t);
    }
    merge_tab_settings(p.tabs, changes);
}

// With n = 2 the boundaries lie at 1, 3 and 5 and the descriptions start at 7. Neighbouring cells
// share a boundary: the right edge of cell 0 is the left edge of cell 1.
void read_table_definition(std::string_view op, para_props& p) {
    // Cell count, count + 1 boundaries, then a 20-byte cell description each.
    if (op.empty()) return;
    const std::size_t n = static_cast<unsigned char>(op[0]);
    if (op.size() < 1 + 2 * (n + 1)) return;
    // Drops the cells of an earlier definition together with the merges set on them. It runs after
    // the size check, so an operand too short for its boundaries keeps the old cells.
    p.cells.assign(n, {});
    for (std::size_t i = 0; i < n; ++i) {
        // The cast gives back the sign: 0xFF94 is -108, an edge left of the origin.
        p.cells[i].left_twips = static_cast<std::int16_t>(operand_u(op.substr(1 + 2 * i, 2)));
        p.cells[i].right_twips = static_cast<std::int16_t>(operand_u(op.substr(1 + 2 * (i + 1), 2)));
        const std::size_t tc = 1 + 2 * (n + 1) + 20 * i;
        // Descriptions may be fewer than the cells. A cell without one keeps its edges and the
        // defaults for the rest.
        if (tc + 2 > op.size()) continue;
        const std::uint32_t flags = operand_u(op.substr(tc, 2));
        p.cells[i].first_merged = flags & 0x0001;
        p.cells[i].merged = flags & 0x0002;
        p.cells[i].vert_merged = flags & 0x0020;
        p.cells[i].vert_restart = flags & 0x0040;
        // The four lines fill bytes 4 to 19 of the description, so they are read only when it is
        // whole; the merge flags need just its first two bytes.
        if (tc + 20 <= op.size())
            for (std::size_t k = 0; k < 4; ++k) p.cells[i].sides[k] = line_of_brc80(operand_u(op.substr(tc + 4 + 4 * k, 4)));
    }
}

}  // namespace

std::uint32_t color_of_index(std::uint32_t ico) {
    static const std::uint32_t table[17] = {0xFFFFFFFFu, 0x000000, 0x0000FF, 0x00FFFF, 0x00FF00, 0xFF00FF,
                                            0xFF0000,    0xFFFF00, 0xFFFFFF, 0x000080, 0x008080, 0x008000,
                                            0x800080,    0x800000, 0x808000, 0x808080, 0xC0C0C0};
    // The bound keeps an index byte such as 255 from reading past the 17 entries.
    return ico < 17 ? table[ico] : 0xFFFFFFFFu;
}

// Toggles are worked out from `style`, not from what c holds by now: with a bold style, 0x81 gives
// not bold however often it comes. `style` must therefore not be the same object as `c`, which is
// why the style sheet passes a copy.
void apply_char_sprms(std::string_view grpprl, char_props& c, const char_props& style) {
    for_each_sprm(grpprl, [&](std::uint16_t code, std::string_view op) {
        switch (code) {
            case 0x0835: c.bold = toggle(op, style.bold); break;
            case 0x0836: c.italic = toggle(op, style.italic); break;
            case 0x0837: c.strike = toggle(op, style.strike); break;
            case 0x083A: c.small_caps = toggle(op, style.small_caps); break;
            case 0x083B: c.all_caps = toggle(op, style.all_caps); break;
            case 0x083C: c.hidden = toggle(op, style.hidden); break;
            case 0x2A53: c.double_strike = toggle(op, style.double_strike); break;
            case 0x0855: c.special = operand_u(op) != 0; break;
            case 0x080A: c.ole2 = operand_u(op) != 0; break;
            case 0x0806: c.data = operand_u(op) != 0; break;
            case 0x6A03: c.picture = operand_u(op); break;
            case 0x0800: c.deleted = operand_u(op) != 0; break;
            case 0x0801: c.inserted = operand_u(op) != 0; break;
            case 0x2A3E: c.underline = static_cast<std::uint8_t>(operand_u(op)); break;
            case 0x2A48: c.position = static_cast<std::uint8_t>(operand_u(op)); break;
            case 0x2A42: c.color = color_of_index(operand_u(op)); break;
            // Shares its field with the index form above, so whichever comes later in the list
            // sets the colour.
            case 0x6870: c.color = color_of_ref(op); break;
            case 0x2A0C: c.highlight = color_of_index(operand_u(op)); break;
            case 0x4A43: c.half_points = static_cast<std::uint16_t>(operand_u(op)); break;
            case 0x4A4F: c.font = static_cast<std::uint16_t>(operand_u(op)); break;
            case 0x4A30: c.char_style = static_cast<std::uint16_t>(operand_u(op)); break;
            default: break;
        }
    });
}

void apply_para_sprms(std::string_view grpprl, para_props& p) {
    for_each_sprm(grpprl, [&](std::uint16_t code, std::string_view op) {
        switch (code) {
            case 0x4600: p.style = static_cast<std::uint16_t>(operand_u(op)); break;
            case 0x2403:
            // The mask keeps the value at 0 to 127, so a stored byte can't turn into the -1 that
            // means not set.
            case 0x2461: p.justify = static_cast<std::int8_t>(operand_u(op) & 0x7F); break;
            case 0x840F:
            case 0x845E: p.left_twips = operand_i16(op); break;
            case 0x8411:
            case 0x8460: p.first_line_twips = operand_i16(op); break;
            case 0x2416:
                p.in_table = operand_u(op) != 0;
                // A paragraph in a table is at least one level deep. A depth set earlier in the
                // list is kept, and one that comes later replaces the 1.
                if (p.in_table && p.depth == 0) p.depth = 1;
                break;
            case 0x2417: p.row_end = operand_u(op) != 0; break;
            case 0x6649: p.depth = static_cast<std::int32_t>(operand_u(op)); break;
            case 0x244B: p.inner_cell_end = operand_u(op) != 0; break;
            case 0x244C: p.inner_row_end = operand_u(op) != 0; break;
            case 0x460B: p.list = operand_i16(op); break;
            case 0x260A: p.list_level = static_cast<std::int32_t>(operand_u(op)); break;
            case 0x2640: p.outline_level = static_cast<std::int32_t>(operand_u(op)); break;
            case 0x2441: p.rtl = operand_u(op) != 0; break;
            case 0x3404: p.header_row = operand_u(op) != 0; break;
            case 0xD608: read_table_definition(op, p); break;
            case 0xC60D: read_tab_changes(op, p, false); break;
            case 0xC615: read_tab_changes(op, p, true); break;
            case 0xD605:
                // Six lines of four bytes each; a shorter operand leaves the lines set so far.
                if (op.size() >= 24)
                    for (std::size_t k = 0; k < 6; ++k) p.table_sides[k] = line_of_brc80(operand_u(op.substr(4 * k, 4)));
                break;
            case 0xD613:
                // The same six lines in the 8-byte form, 48 bytes in all, written over any the
                // shorter form set.
                if (op.size() >= 48)
                    for (std::size_t k = 0; k < 6; ++k) p.table_sides[k] = line_of_brc(op.substr(8 * k, 8));
                break;
            case 0xD62B:
                // A cell's vertical merge, set after the row's definition:
                // 1 goes on from the cell above, 3 starts a merge.
                if (op.size() >= 2 && static_cast<unsigned char>(op[0]) < p.cells.size()) {
                    // The first byte is the cell's index. Before a row definition there are no
                    // cells, so the modifier has no effect.
                    cell_def& c = p.cells[static_cast<unsigned char>(op[0])];
                    // Both 1 and 3 have the low bit set, so a cell that starts a merge is marked
                    // as merged as well; 0 clears both flags.
                    c.vert_merged = op[1] & 1;
                    c.vert_restart = op[1] == 3;
                }
                break;
            default: break;
        }
    });
}

}  // namespace docx::doc

// Character, paragraph and table-row properties as property lists set
// them: the values the reader needs, in the file's own units.
#pragma once

#include "read/tab_stops.h"

#include <cstdint>
#include <string_view>
#include <vector>

namespace docx::doc {

struct char_props {
    bool bold = false, italic = false, strike = false, double_strike = false;
    bool small_caps = false, all_caps = false, hidden = false;
    bool special = false;  // the character is a placeholder (picture, note mark, ...)
    bool ole2 = false;     // an embedded object's placeholder
    bool data = false;     // the placeholder's data is a form field's, not a picture
    std::uint32_t picture = 0xFFFFFFFFu;  // where the picture lies in the Data stream
    bool deleted = false, inserted = false;  // tracked changes
    std::uint8_t underline = 0;  // Word's underline code; 0: none
    std::uint8_t position = 0;   // 1: superscript, 2: subscript
    std::uint32_t color = 0xFFFFFFFFu;      // 0xRRGGBB; all ones: automatic
    std::uint32_t highlight = 0xFFFFFFFFu;
    std::uint16_t half_points = 20;
    std::uint16_t font = 0xFFFF;  // index into the font table
    std::uint16_t char_style = 0;  // 0: the default character style
};

// A border line: width in eighths of a point, Word's kind of line (0: not
// said here, so the table's own applies), colour.
struct line_def {
    std::uint8_t eighths = 0;
    std::uint8_t kind = 0;
    std::uint32_t color = 0xFFFFFFFFu;  // 0xRRGGBB; all ones: automatic
    bool nil = false;                   // said to have no line at all
};

// One cell of a table row's definition.
struct cell_def {
    std::int16_t left_twips = 0, right_twips = 0;
    bool merged = false, first_merged = false;       // joined with the cell before
    bool vert_merged = false, vert_restart = false;  // joined with the cell above
    line_def sides[4];  // top, left, bottom, right
};

struct para_props {
    std::uint16_t style = 0;
    std::int8_t justify = -1;  // 0 left, 1 centre, 2 right, 3 and 4 both; -1: not set
    std::int32_t left_twips = 0, first_line_twips = 0;
    bool in_table = false, row_end = false;             // the outermost table
    bool inner_cell_end = false, inner_row_end = false;  // tables inside cells
    std::int32_t depth = 0;                             // table nesting; 0: not in a table
    std::int32_t list = 0;                              // list override (ilfo); 0: not a list
    std::int32_t list_level = 0;
    std::int32_t outline_level = 9;                     // 9: body text
    bool rtl = false;
    bool header_row = false;
    std::vector<tab_setting> tabs;  // stops set, and cleared, along the style chain and by the paragraph
    std::vector<cell_def> cells;  // a row end's cell definitions
    // A row end's lines for the whole table: top, left, bottom, right,
    // between rows, between columns.
    line_def table_sides[6];
};

// Apply one property list on top of what is set already. Toggled
// character properties (bold and the like) may say "the style's value" or
// "the opposite of it": `style` is what the paragraph and character styles
// give.
void apply_char_sprms(std::string_view grpprl, char_props& props, const char_props& style);
void apply_para_sprms(std::string_view grpprl, para_props& props);

// 0xRRGGBB of Word's 16-colour index; all ones for automatic or unknown.
std::uint32_t color_of_index(std::uint32_t ico);

}  // namespace docx::doc

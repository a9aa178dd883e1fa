// The document tree between the reader and the HTML writer: typed structs,
// already resolved (styles merged, numbers computed, targets looked up), so
// the writer only decides markup.
#pragma once

#include "model/drawing.h"
#include "model/math.h"

#include <cstdint>
#include <memory>
#include <memory_resource>
#include <string>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

namespace docx {

constexpr std::uint32_t no_color = 0xFFFFFFFFu;  // colours are 0xRRGGBB

enum class underline_kind : std::uint8_t { none, single, double_line, dotted, dashed, wavy };
enum class vertical_kind : std::uint8_t { baseline, superscript, subscript };
enum class emphasis_kind : std::uint8_t { none, dot, comma, circle, under_dot };
// What a font face looks like, never its name: the HTML names only these.
enum class font_family : std::uint8_t { none, serif, sans_serif, monospace };

struct run_format {
    bool bold = false;
    bool italic = false;
    bool strike = false;
    bool double_strike = false;
    bool small_caps = false;
    bool all_caps = false;
    underline_kind underline = underline_kind::none;
    vertical_kind vertical = vertical_kind::baseline;
    emphasis_kind emphasis = emphasis_kind::none;
    std::uint32_t color = no_color;      // text colour, black/auto left out
    std::uint32_t highlight = no_color;  // w:highlight
    std::uint32_t shading = no_color;    // w:shd fill on the run
    std::uint16_t size = 0;              // half-points, styles resolved; 0: not known
    font_family family = font_family::none;  // where it differs from the body text's

    bool operator==(const run_format& o) const {
        return size == o.size && family == o.family && bold == o.bold && italic == o.italic && strike == o.strike && double_strike == o.double_strike &&
               small_caps == o.small_caps && all_caps == o.all_caps && underline == o.underline &&
               vertical == o.vertical && emphasis == o.emphasis && color == o.color && highlight == o.highlight &&
               shading == o.shading;
    }
    bool operator!=(const run_format& o) const { return !(*this == o); }
};

// What an inline item is: one of these, each with its own fields.
// Text, the bulk of a document, lives in the document's arena (see
// document::arena) with the paragraph that holds it.
struct text_inline {
    std::pmr::string text;  // UTF-8
};
struct deleted_inline {  // text shown struck through (tracked changes shown)
    std::pmr::string text;
};
struct line_break_inline {};
struct image_inline {
    int image = -1;  // index into document::images
};
struct note_ref_inline {
    int note = -1;  // index into document::notes, whose mark is shown
};
struct math_inline {
    math_expr equations;
    bool display = false;  // an m:oMathPara: shown as its own block
};
struct anchor_inline {  // where a bookmark starts: a target for links
    std::string name;
};
struct ruby_inline {
    std::string base;
    std::string annotation;  // the guide text above the base
};

using inline_content = std::variant<text_inline, deleted_inline, line_break_inline, image_inline, note_ref_inline,
                                    math_inline, anchor_inline, ruby_inline>;

struct inline_item {
    inline_item() = default;
    template <class T, class = std::enable_if_t<!std::is_same_v<T, inline_item>>>
    explicit inline_item(T alternative) : content(std::in_place_type<T>, std::move(alternative)) {}

    inline_content content;
    run_format format;
    int link = -1;          // index into document::links, or -1
    bool inserted = false;  // tracked insertion, when changes are shown

    template <class T> T* as() { return std::get_if<T>(&content); }
    template <class T> const T* as() const { return std::get_if<T>(&content); }
    template <class T> bool is() const { return std::holds_alternative<T>(content); }
};

using inline_list = std::pmr::vector<inline_item>;

struct link {
    std::string href;  // external URI, or "#id"; the writer checks the scheme
    std::string title;
};

// Bytes of one image part, shared by every place that shows it.
struct media {
    std::string mime;  // image/png ...
    std::string data;
};

// The side of its column a picture that text flows round stands on; none
// for a picture in the line of text, above and below it, or over it.
enum class float_side : std::uint8_t { none, left, right };

struct image {
    int media = -1;    // index into document::media (embedded), or
    int drawing = -1;  // into document::drawings (drawn when written), or
    std::string url;   // a linked image's address
    double width_px = 0;
    double height_px = 0;
    std::string alt;
    float_side side = float_side::none;
    std::uint8_t text_gap_px = 0;   // to the text beside it
    std::uint8_t below_gap_px = 0;  // to the text under it
};

enum class align_kind : std::uint8_t { none, left, center, right, justify };

// Word's number formats (w:numFmt) that a reader of the label might want
// to know by name; every other format is `other`.
enum class number_format : std::uint8_t {
    other,
    decimal,
    decimal_zero,
    lower_letter,
    upper_letter,
    lower_roman,
    upper_roman,
    ideograph_digital,
    chinese_counting,
    chinese_counting_thousand,
    chinese_legal_simplified,
    taiwanese_counting,
    taiwanese_counting_thousand,
    ideograph_legal_traditional,
    japanese_counting,
    ideograph_traditional,
    ideograph_zodiac,
};

// How a list item is numbered, worked out by the numbering tables.
struct list_info {
    int list = -1;      // identifies the list (abstract numbering); -1: not a list item
    int level = 0;      // 0..8
    bool bullet = false;
    int value = 1;      // this item's counter value
    // How this level's own number is written (decimal for legal numbering,
    // `other` for zero-padded forms), and what follows it when the label is
    // that number alone ("1." → "."); empty when the label is anything else.
    number_format format = number_format::other;
    std::string suffix;
    std::string label;  // the label as Word shows it ("1.2.", "第一章", "•")
    bool picture = false;  // a picture bullet: the item's content starts with it
};

struct block;

enum class border_kind : std::uint8_t { none, solid, dashed, dotted, double_line };

struct border {
    std::uint32_t color = no_color;
    border_kind kind = border_kind::none;
    std::uint8_t width_px = 1;  // 1..6
};

// A tab stop (w:tabs) and what is drawn across the gap up to it.
enum class tab_align : std::uint8_t { left, center, right, decimal };
enum class tab_leader : std::uint8_t { none, dot, hyphen, underscore, heavy, middle_dot };

struct tab_stop {
    int position_twips = 0;  // from the start margin; may be negative
    tab_align align = tab_align::left;
    tab_leader leader = tab_leader::none;
};

struct paragraph {
    int heading = 0;  // 1..6, 0 for body text
    align_kind align = align_kind::none;
    bool rtl = false;
    // A paragraph too large for one slice of the body is handed on in parts:
    // the first part has its properties, the others only their content.
    bool continued = false;     // goes on with the paragraph before
    bool more_follows = false;  // the next block goes on with it
    bool blank = false;         // a list item or heading that shows nothing but its number
    int first_line_indent_em10 = 0;  // tenths of an em; negative for hanging
    int left_indent_em10 = 0;        // tenths of an em, w:ind left/start
    int size = 0;                    // half-points of its style's text; 0: not known
    border top, bottom, left, right;  // w:pBdr, style's and its own; none: no line
    list_info list;
    // A frame (w:framePr) that text flows round: the paragraphs of one
    // frame stand together on this side at this share of the column.
    float_side frame = float_side::none;
    std::uint8_t frame_percent = 0;
    std::string number_label;  // a numbered heading's label
    // Its styles' stops and its own, cleared ones gone, by position. Set
    // only where its text holds a tab.
    std::vector<tab_stop> tab_stops;
    inline_list content;

    paragraph() = default;
    explicit paragraph(std::pmr::memory_resource* arena) : content(arena) {}
};

enum class vertical_align : std::uint8_t { top, middle, bottom };


// Small fields first and small types: a table may have a million cells.
// Space between a cell's sides and its text, in twips; Word's own unless
// the table, its style or the cell says otherwise.
struct cell_margins {
    std::int16_t top = 0, right = 108, bottom = 0, left = 108;
    bool operator==(const cell_margins& o) const {
        return top == o.top && right == o.right && bottom == o.bottom && left == o.left;
    }
};

struct cell {
    int rowspan = 1;
    std::uint16_t colspan = 1;        // at most the grid's columns (a thousand)
    std::uint16_t width_percent = 0;  // 0..100
    bool header = false;
    align_kind align = align_kind::none;
    vertical_align valign = vertical_align::top;
    std::uint32_t shading = no_color;  // patterns already blended into one colour
    // Each side as Word draws it, styles and conditional formats resolved;
    // none: no line.
    border top, bottom, left, right;
    cell_margins margins;
    std::vector<block> blocks;
};

struct row {
    bool header = false;
    int min_height_twips = 0;  // w:trHeight (atLeast or exact), 0: as tall as its text
    std::vector<cell> cells;
};

struct table {
    std::vector<row> rows;
    int width_percent = 0;  // w:tblW of type pct
    int width_twips = 0;    // w:tblW of type dxa
    int indent_twips = 0;   // w:tblInd
    std::vector<int> column_twips;  // w:tblGrid
    align_kind align = align_kind::none;
    bool rtl = false;  // w:bidiVisual: columns run right to left
    bool nested = false;
    int cell_twips = 0;  // nested: the text width of the cell it stands in; 0: not known
    bool fixed_layout = false;  // w:tblLayout fixed: the columns keep their widths whatever the text
    border grid;  // set when every line around and between the cells is this one
    // A shape around a text box, drawn by its one cell: rounded corners, or an ellipse.
    std::uint8_t corner_px = 0;
    bool oval = false;
    // Text boxes that text flows round, held by one cell at their width
    // (width_percent) on this side of the column.
    float_side side = float_side::none;
    std::uint8_t text_gap_px = 0;
};

// Display equations standing alone, with the bookmarks among them
// (math_inline and anchor_inline items only).
struct math_block {
    inline_list content;
};

// Where a section of the body ends (its properties come after its content):
// the text columns it is set in.
struct section_end {
    int columns = 1;        // 1..limits::max_text_columns
    int gap_twips = 720;    // between two columns
    bool rule = false;      // a line between the columns (w:sep)
};

struct block {
    block() = default;
    template <class T, class = std::enable_if_t<!std::is_same_v<T, block>>>
    explicit block(T alternative) : content(std::in_place_type<T>, std::move(alternative)) {}

    std::variant<paragraph, table, math_block, section_end> content;

    template <class T> T* as() { return std::get_if<T>(&content); }
    template <class T> const T* as() const { return std::get_if<T>(&content); }
};

enum class note_kind : std::uint8_t { footnote, endnote, comment };

struct note {
    note_kind kind = note_kind::footnote;
    std::string mark;  // what the reference shows: "1", "*", "i"
    std::string id;    // html id of the note; the back link goes to "ref-" + id
    std::vector<block> blocks;
};

// What the page shows faintly behind its text (from the header): a word
// or a picture. Empty when there is none, or it can't be placed.
struct watermark {
    std::string text;
    media picture;             // its mime is empty when the mark is text
    std::string color;         // a CSS colour: "#C0C0C0", "silver"
    int rotation_degrees = 0;  // clockwise
    double opacity = 0.5;
    bool empty() const { return text.empty() && picture.mime.empty(); }
};

struct document {
    document() = default;
    document(document&&) = default;
    document& operator=(document&&) = default;  // the arena goes last: it is declared last
    ~document() {
        // Everything allocated in the arena goes before the arena does.
        body.clear();
        notes.clear();
    }

    std::vector<block> body;
    std::vector<link> links;
    std::vector<image> images;
    std::vector<media> media_parts;
    std::vector<drawing> drawings;
    std::vector<note> notes;
    std::string title;
    watermark mark;
    int body_size = 21;        // half-points of the default paragraph style's text
    // The body text's generic family, which runs are written against.
    font_family body_family = font_family::none;
    int text_width_twips = 0;  // page width minus margins of the body's section; 0: unknown
    // Paragraphs' items and text: carved from pooled chunks instead of one
    // or two heap allocations per paragraph, and all freed at once. A pool,
    // not a monotonic buffer: the buffers a growing paragraph leaves behind
    // are used again, so the peak stays where it was.
    std::unique_ptr<std::pmr::unsynchronized_pool_resource> arena = std::make_unique<std::pmr::unsynchronized_pool_resource>();
};

}  // namespace docx

// Equations as a small typed tree: what the equation reader found, with no
// markup in it. The MathML writer alone decides tags and attributes.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace docx {

enum class math_kind : std::uint8_t {
    equations,       // the root: one child per equation
    equation,        // one equation (display); children: its items
    row,             // a group of items
    empty,           // an argument slot with nothing in it
    identifier,      // text: a variable or an upright name (variant)
    number,          // text: digits (variant)
    op,              // text: an operator, fence or separator (role, grows)
    text,            // text: plain words, edge spaces already made no-break
    space,           // a gap (space)
    fraction,        // numerator, denominator (fraction)
    sub,             // base, subscript
    sup,             // base, superscript
    subsup,          // base, subscript, superscript
    under,           // base, script below (accent)
    over,            // base, script above (accent)
    prescripts,      // base, subscript and superscript before it
    sqrt,            // children: the radicand's items
    root,            // radicand, degree
    nary,            // operator, [lower limit], [upper limit], body (bits: nary_*)
    function,        // name, argument
    matrix,          // table_rows; column alignments: math_expr::aligns(node)
    equation_array,  // table_rows; math_expr::columns(node) aligned columns
    table_row,       // table_cells
    table_cell,      // children: the cell's items
    enclose,         // children: the items inside the borders (bits: enclose_*)
    phantom,         // children: the items hidden or resized (bits: phantom_*)
};

// Letter shapes, from the run's script (m:scr) and style (m:sty).
enum class math_variant : std::uint8_t {
    none,  // the renderer's default for the token
    normal,
    bold,
    italic,
    bold_italic,
    double_struck,
    script,
    bold_script,
    fraktur,
    bold_fraktur,
    sans_serif,
    bold_sans_serif,
    sans_serif_italic,
    sans_serif_bold_italic,
    monospace,
};

enum class op_role : std::uint8_t { plain, fence, separator };
enum class fraction_style : std::uint8_t { bar, no_bar, skewed, linear };
enum class space_size : std::uint8_t { word, before_number };  // between words; before an equation number
enum class column_align : std::uint8_t { center, left, right };

// bits of a nary node
constexpr std::uint8_t nary_lower = 1, nary_upper = 2, nary_under_over = 4;
// bits of an enclose node: the borders drawn and the strikes across
constexpr std::uint8_t enclose_top = 1, enclose_bottom = 2, enclose_left = 4, enclose_right = 8,
                       enclose_strike_h = 16, enclose_strike_v = 32, enclose_strike_up = 64,
                       enclose_strike_down = 128;
// bits of a phantom node
constexpr std::uint8_t phantom_hidden = 1, phantom_zero_width = 2, phantom_zero_ascent = 4,
                       phantom_zero_descent = 8;

struct math_node {
    math_kind kind = math_kind::row;
    math_variant variant = math_variant::none;       // identifier, number
    op_role role = op_role::plain;                   // op
    bool grows = true;                               // op: a fence or separator stretches with its content
    bool accent = false;                             // over, under: the script is an accent
    bool display = false;                            // equation: a block of its own
    fraction_style fraction = fraction_style::bar;   // fraction
    space_size space = space_size::word;             // space
    std::uint8_t bits = 0;                           // nary, enclose, phantom: see above
    std::uint32_t first = 0, count = 0;  // children: math_expr::nodes[first, first + count)
    std::uint32_t data = 0, size = 0;    // text bytes, column alignments or columns: see math_expr
};

// All nodes of one or more equations in one vector, children stored before
// their parent and contiguous; the root is the last node.
struct math_expr {
    std::vector<math_node> nodes;
    std::string text;                  // the token texts, one after another
    std::vector<column_align> column;  // the matrices' column alignments, one after another

    struct range {
        const math_node* first;
        const math_node* last;
        const math_node* begin() const { return first; }
        const math_node* end() const { return last; }
        std::size_t size() const { return static_cast<std::size_t>(last - first); }
        const math_node& operator[](std::size_t i) const { return first[i]; }
    };

    const math_node* root() const { return nodes.empty() ? nullptr : &nodes.back(); }
    range children(const math_node& n) const { return {nodes.data() + n.first, nodes.data() + n.first + n.count}; }
    // identifier, number, op, text
    std::string_view text_of(const math_node& n) const { return std::string_view(text).substr(n.data, n.size); }
    // matrix: the alignments listed for its first columns (the rest repeat the last)
    std::vector<column_align> aligns(const math_node& n) const {
        return {column.begin() + n.data, column.begin() + n.data + n.size};
    }
    // equation_array: columns made by its alignment marks (at least 1, at
    // most the number the reader lists one by one)
    std::size_t columns(const math_node& n) const { return n.size; }
};

}  // namespace docx

// Equations: the math tree → presentation MathML. One switch over node kinds;
// every text goes through the escaper. The tree's depth is bounded by the
// reader, so the recursion here is too.
#include "write/mathml.h"

#include "text/escape.h"

#include <cstdint>

namespace docx {
namespace {

// A nullptr return means no mathvariant attribute at all, which differs from "normal": MathML
// draws a one-letter mi in italics unless mathvariant="normal" says otherwise, so none and normal
// must stay apart.
const char* variant_name(math_variant v) {
    switch (v) {
        case math_variant::none: return nullptr;
        case math_variant::normal: return "normal";
        case math_variant::bold: return "bold";
        case math_variant::italic: return "italic";
        case math_variant::bold_italic: return "bold-italic";
        case math_variant::double_struck: return "double-struck";
        case math_variant::script: return "script";
        case math_variant::bold_script: return "bold-script";
        case math_variant::fraktur: return "fraktur";
        case math_variant::bold_fraktur: return "bold-fraktur";
        case math_variant::sans_serif: return "sans-serif";
        case math_variant::bold_sans_serif: return "bold-sans-serif";
        case math_variant::sans_serif_italic: return "sans-serif-italic";
        case math_variant::sans_serif_bold_italic: return "sans-serif-bold-italic";
        case math_variant::monospace: return "monospace";
    }
    return nullptr;
}

// Center shares the fallback after the switch, so the result is never null and matrix() can append
// it unchecked.
const char* align_name(column_align a) {
    switch (a) {
        case column_align::left: return "left";
        case column_align::right: return "right";
        case column_align::center: break;
    }
    return "center";
}

// Walks the tree depth first and appends to the caller's string as it goes. node() picks the
// element, and the helpers call node() again for the children. Both the string and the math_expr
// are held by reference, so they must outlive the writer.
class writer {
public:
    writer(std::string& out, const math_expr& m) : out_(out), m_(m) {}

    // Elements such as msub, msup, msubsup, munder, mover and mroot give each child a meaning by
    // its position, and wrap() writes the children in tree order without counting them. The tree
    // must therefore already hold them in MathML's order, base first.
    void node(const math_node& n) {
        switch (n.kind) {
            case math_kind::equations:
                return children(n);
            case math_kind::equation:
                out_ += "<math xmlns=\"http://www.w3.org/1998/Math/MathML\"";
                if (n.display) out_ += " display=\"block\"";
                out_ += '>';
                // Set before the children are written, because equation_array() reads it further
                // down the same equation. The next equation overwrites it.
                display_ = n.display;
                children(n);
                out_ += "</math>";
                return;
            case math_kind::row:
                return wrap("mrow", n);
            case math_kind::empty:
                // The empty mrow still counts as one child, so an empty numerator, for example,
                // keeps its place and the denominator does not move up into it.
                out_ += "<mrow/>";
                return;
            case math_kind::identifier:
                return token("mi", n);
            case math_kind::number:
                return token("mn", n);
            case math_kind::text:
                return token("mtext", n);
            case math_kind::op:
                return op(n);
            case math_kind::space:
                out_ += n.space == space_size::before_number ? "<mspace width=\"2em\"/>" : "<mspace width=\"0.25em\"/>";
                return;
            case math_kind::fraction:
                return fraction(n);
            case math_kind::sub:
                return wrap("msub", n);
            case math_kind::sup:
                return wrap("msup", n);
            case math_kind::subsup:
                return wrap("msubsup", n);
            case math_kind::under:
                // With an attribute in the opening text, the bare name has to be passed as well,
                // or the closing tag would repeat the attribute.
                return wrap(n.accent ? "munder accentunder=\"true\"" : "munder", n, "munder");
            case math_kind::over:
                return wrap(n.accent ? "mover accent=\"true\"" : "mover", n, "mover");
            case math_kind::prescripts:
                return prescripts(n);
            case math_kind::sqrt:
                return wrap("msqrt", n);
            case math_kind::root:
                return wrap("mroot", n);
            case math_kind::nary:
                return nary(n);
            case math_kind::function:
                return function(n);
            case math_kind::matrix:
                return matrix(n);
            case math_kind::equation_array:
                return equation_array(n);
            case math_kind::table_row:
                return wrap("mtr", n);
            case math_kind::table_cell:
                return wrap("mtd", n);
            case math_kind::enclose:
                return enclose(n);
            case math_kind::phantom:
                return phantom(n);
        }
    }

private:
    std::string& out_;
    const math_expr& m_;
    bool display_ = false;  // the equation being written is display math

    void children(const math_node& n) {
        for (const math_node& c : m_.children(n)) node(c);
    }

    // <open>children</tag>; open may carry attributes after the tag name.
    void wrap(const char* open, const math_node& n, const char* tag = nullptr) {
        out_ += '<';
        out_ += open;
        out_ += '>';
        children(n);
        out_ += "</";
        // Without a separate tag, open is itself the bare element name and serves for both ends.
        out_ += tag ? tag : open;
        out_ += '>';
    }

    void token(const char* tag, const math_node& n) {
        out_ += '<';
        out_ += tag;
        if (const char* v = variant_name(n.variant)) {
            out_ += " mathvariant=\"";
            out_ += v;
            out_ += '"';
        }
        out_ += '>';
        append_text(out_, m_.text_of(n));
        out_ += "</";
        out_ += tag;
        out_ += '>';
    }

    // MathML's operator dictionary lets common fences stretch by default, so a fence that must not
    // grow has to say stretchy="false". A separator is the other way round: it asks for stretching
    // only when it grows. A plain operator ignores grows and leaves the choice to the dictionary.
    void op(const math_node& n) {
        switch (n.role) {
            case op_role::plain: out_ += "<mo>"; break;
            case op_role::fence: out_ += n.grows ? "<mo fence=\"true\">" : "<mo fence=\"true\" stretchy=\"false\">"; break;
            case op_role::separator: out_ += n.grows ? "<mo stretchy=\"true\">" : "<mo>"; break;
        }
        append_text(out_, m_.text_of(n));
        out_ += "</mo>";
    }

    void fraction(const math_node& n) {
        switch (n.fraction) {
            case fraction_style::bar: return wrap("mfrac", n);
            case fraction_style::no_bar: return wrap("mfrac linethickness=\"0\"", n, "mfrac");
            case fraction_style::skewed: return wrap("mfrac bevelled=\"true\"", n, "mfrac");
            // The linear style has no mfrac form here, so it leaves the switch and is written
            // below as a row, numerator / denominator.
            case fraction_style::linear: break;
        }
        math_expr::range c = m_.children(n);
        out_ += "<mrow>";
        for (std::size_t i = 0; i < c.size(); ++i) {
            // The slash goes in just before the second child, so a lone child gets none.
            if (i == 1) out_ += "<mo>/</mo>";
            node(c[i]);
        }
        out_ += "</mrow>";
    }

    // The first child is the base. What follows mprescripts is read by MathML as pairs of
    // subscript then superscript, so the remaining children must come in that order.
    void prescripts(const math_node& n) {
        math_expr::range c = m_.children(n);
        out_ += "<mmultiscripts>";
        for (std::size_t i = 0; i < c.size(); ++i) {
            if (i == 1) out_ += "<mprescripts/>";
            node(c[i]);
        }
        out_ += "</mmultiscripts>";
    }

    // The operator with its limits, then the body.
    void nary(const math_node& n) {
        math_expr::range c = m_.children(n);
        bool lower = n.bits & nary_lower, upper = n.bits & nary_upper, under_over = n.bits & nary_under_over;
        const char* tag = nullptr;
        if (lower && upper)
            tag = under_over ? "munderover" : "msubsup";
        else if (lower)
            tag = under_over ? "munder" : "msub";
        else if (upper)
            tag = under_over ? "mover" : "msup";
        // Counts the children that belong inside the script element: the operator plus each limit
        // present. With both limits it is 3, so children 0 to 2 go inside munderover or msubsup
        // and the body starts at child 3. With no limits it is 1, tag is null and the operator
        // stands bare in the row.
        std::size_t limits = 1 + (lower ? 1 : 0) + (upper ? 1 : 0);
        out_ += "<mrow>";
        if (tag) {
            out_ += '<';
            out_ += tag;
            out_ += '>';
        }
        for (std::size_t i = 0; i < c.size() && i < limits; ++i) node(c[i]);
        if (tag) {
            out_ += "</";
            out_ += tag;
            out_ += '>';
        }
        // The body stays outside the script element, which accepts a fixed number of children and
        // would be invalid with more.
        for (std::size_t i = limits; i < c.size(); ++i) node(c[i]);
        out_ += "</mrow>";
    }

    void function(const math_node& n) {
        math_expr::range c = m_.children(n);
        out_ += "<mrow>";
        for (std::size_t i = 0; i < c.size(); ++i) {
            if (i == 1) out_ += "<mo>&#x2061;</mo>";  // function application
            node(c[i]);
        }
        out_ += "</mrow>";
    }

    void matrix(const math_node& n) {
        out_ += "<mtable";
        std::vector<column_align> aligns = m_.aligns(n);
        bool all_center = true;
        for (column_align a : aligns) all_center = all_center && a == column_align::center;
        // Center is the default for mtable, so the attribute is left out when it would add
        // nothing, including when aligns is empty.
        if (!all_center) {
            out_ += " columnalign=\"";
            for (std::size_t k = 0; k < aligns.size(); ++k) {
                if (k) out_ += ' ';
                out_ += align_name(aligns[k]);
            }
            out_ += '"';
        }
        out_ += '>';
        children(n);
        out_ += "</mtable>";
    }

    void equation_array(const math_node& n) {
        std::size_t columns = m_.columns(n);
        out_ += "<mtable";
        // An mtable otherwise resets its cells to inline style, which would shrink fractions and
        // move limits in a display equation.
        if (display_) out_ += " displaystyle=\"true\"";
        if (columns > 1) {
            // Word aligns the marks like LaTeX's align: right, left, right, ...
            out_ += " columnalign=\"";
            for (std::size_t k = 0; k < columns; ++k) out_ += k == 0 ? "right" : k % 2 ? " left" : " right";
            out_ += "\" columnspacing=\"";
            // Spacing describes the gaps, one fewer than the columns. Four columns give "right
            // left right left" with "0em 2em 0em": each right-left pair touches at its mark, and
            // the pairs stand apart.
            for (std::size_t k = 0; k + 1 < columns; ++k) out_ += k == 0 ? "0em" : k % 2 ? " 2em" : " 0em";
            out_ += '"';
        }
        out_ += '>';
        children(n);
        out_ += "</mtable>";
    }

    void enclose(const math_node& n) {
        // menclose without a notation would draw its default long division.
        if (n.bits == 0) return wrap("mrow", n);
        std::string notation;
        // Puts a space only between names, so a full frame with a horizontal strike becomes "box
        // horizontalstrike".
        auto add = [&](std::uint8_t bit, const char* what) {
            if (!(n.bits & bit)) return;
            if (!notation.empty()) notation += ' ';
            notation += what;
        };
        const std::uint8_t sides = enclose_top | enclose_bottom | enclose_left | enclose_right;
        // All four sides must be set for "box"; top and bottom alone give "top bottom".
        if ((n.bits & sides) == sides) {
            notation = "box";
        } else {
            add(enclose_top, "top");
            add(enclose_bottom, "bottom");
            add(enclose_left, "left");
            add(enclose_right, "right");
        }
        add(enclose_strike_h, "horizontalstrike");
        add(enclose_strike_v, "verticalstrike");
        add(enclose_strike_up, "updiagonalstrike");
        add(enclose_strike_down, "downdiagonalstrike");
        out_ += "<menclose notation=\"";
        out_ += notation;
        out_ += "\">";
        children(n);
        out_ += "</menclose>";
    }

    void phantom(const math_node& n) {
        // The two effects are independent: mpadded changes the size the layout counts while the
        // content is still drawn, and mphantom keeps the size but hides the content. When both
        // apply, mpadded is the outer element, so the closing tags come in reverse order.
        bool padded = n.bits & (phantom_zero_width | phantom_zero_ascent | phantom_zero_descent);
        bool hidden = n.bits & phantom_hidden;
        if (!padded && !hidden) return wrap("mrow", n);
        if (padded) {
            out_ += "<mpadded";
            if (n.bits & phantom_zero_width) out_ += " width=\"0\"";
            if (n.bits & phantom_zero_ascent) out_ += " height=\"0\"";
            if (n.bits & phantom_zero_descent) out_ += " depth=\"0\"";
            out_ += '>';
        }
        if (hidden) out_ += "<mphantom>";
        children(n);
        if (hidden) out_ += "</mphantom>";
        if (padded) out_ += "</mpadded>";
    }
};

}  // namespace

void write_mathml(std::string& out, const math_expr& m) {
    // A math_expr without a root leaves out untouched. The writer lives for this one call, so
    // display_ starts false each time.
    if (const math_node* root = m.root()) writer(out, m).node(*root);
}

}  // namespace docx

// The math tree on its own: the MathML writer on hand-built trees, and the
// shape the OMML reader gives to constructs whose output is easy to get wrong.
#include "docx_builder.h"
#include "model/math.h"
#include "read/omml.h"
#include "write/mathml.h"
#include "xml/xml.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using docx::math_kind;
using docx::math_node;

// Builds a tree bottom-up the way the reader stores it: children contiguous
// and before their parent.
struct tree {
    // Nodes refer to this shared storage by offset: leaf() appends to its text, parent() to its
    // nodes. Nothing already added may be moved or removed while a tree is being built.
    docx::math_expr e;

    // A leaf keeps no string of its own: data is its offset in the shared text and size its length
    // in bytes. Adding "sin" and then "x" to an empty tree gives data 0, size 3 and data 3, size
    // 1. The node is returned by value and is stored once parent() takes it as a child.
    math_node leaf(math_kind kind, const std::string& text = {}) {
        math_node n;
        n.kind = kind;
        n.data = static_cast<std::uint32_t>(e.text.size());
        n.size = static_cast<std::uint32_t>(text.size());
        e.text += text;
        return n;
    }
    math_node op(const std::string& text, docx::op_role role = docx::op_role::plain, bool grows = true) {
        math_node n = leaf(math_kind::op, text);
        n.role = role;
        n.grows = grows;
        return n;
    }
    // first is taken before the children are appended, so it points at the first of them. The
    // parent itself is not stored here; the enclosing parent() call, or write(), stores it later
    // and so at a higher index. Nested calls finish storing their own children first, which keeps
    // siblings contiguous. Other fields of the node passed in, such as bits or data, are kept.
    math_node parent(math_node n, const std::vector<math_node>& children) {
        n.first = static_cast<std::uint32_t>(e.nodes.size());
        n.count = static_cast<std::uint32_t>(children.size());
        e.nodes.insert(e.nodes.end(), children.begin(), children.end());
        return n;
    }
    math_node parent(math_kind kind, const std::vector<math_node>& children) {
        math_node n;
        n.kind = kind;
        return parent(n, children);
    }
    // One inline equation holding `items`, as MathML without the <math> element.
    std::string write(const std::vector<math_node>& items) {
        math_node eq = parent(math_kind::equation, items);
        // The root goes in last, after every node it reaches.
        e.nodes.push_back(parent(math_kind::equations, {eq}));
        std::string out;
        docx::write_mathml(out, e);
        const std::string open = "<math xmlns=\"http://www.w3.org/1998/Math/MathML\">";
        // An equation marked as display carries one more attribute in its opening tag, so the
        // prefix would not match and this marker text shows up in the failed comparison. The
        // closing tag is cut off by its length and is not itself compared.
        if (out.compare(0, open.size(), open) != 0) return "NOT ONE <math>: " + out;
        return out.substr(open.size(), out.size() - open.size() - std::string("</math>").size());
    }
};

math_node with_bits(math_node n, std::uint8_t bits) {
    n.bits = bits;
    return n;
}

// build is a plain function pointer, so the lambdas in the table can't capture anything; all their
// state lives in the tree they are given.
struct writer_case {
    const char* name;
    std::string (*build)(tree&);
    std::string mathml;
};

const writer_case writer_cases[] = {
    {"text_is_escaped_in_every_token",
     [](tree& t) { return t.write({t.leaf(math_kind::text, "a<b&c"), t.op("<"), t.leaf(math_kind::identifier, "&")}); },
     "<mtext>a&lt;b&amp;c</mtext><mo>&lt;</mo><mi>&amp;</mi>"},
    {"variant_becomes_an_attribute",
     [](tree& t) {
         math_node x = t.leaf(math_kind::identifier, "x");
         x.variant = docx::math_variant::sans_serif_bold_italic;
         return t.write({x});
     },
     "<mi mathvariant=\"sans-serif-bold-italic\">x</mi>"},
    {"fences_and_separator_that_grow",
     [](tree& t) {
         using docx::op_role;
         // With grows left at true, a fence needs no stretchy attribute, while a separator has to
         // ask for it.
         return t.write({t.parent(math_kind::row, {t.op("[", op_role::fence), t.leaf(math_kind::identifier, "a"),
                                                  t.op("|", op_role::separator), t.leaf(math_kind::identifier, "b"),
                                                  t.op("]", op_role::fence)})});
     },
     "<mrow><mo fence=\"true\">[</mo><mi>a</mi><mo stretchy=\"true\">|</mo><mi>b</mi><mo fence=\"true\">]</mo></mrow>"},
    {"fences_and_separator_that_keep_their_size",
     [](tree& t) {
         using docx::op_role;
         // The opposite of the case before: with grows false the fence has to refuse stretching
         // and the separator needs no attribute.
         return t.write({t.op("(", op_role::fence, false), t.op(";", op_role::separator, false)});
     },
     "<mo fence=\"true\" stretchy=\"false\">(</mo><mo>;</mo>"},
    {"linear_fraction_is_a_row_with_a_slash",
     [](tree& t) {
         // The style has to be on the node before parent() returns its copy. The empty denominator
         // still takes its slot and is written as an empty mrow.
         math_node f;
         f.kind = math_kind::fraction;
         f.fraction = docx::fraction_style::linear;
         return t.write({t.parent(f, {t.leaf(math_kind::number, "1"), t.leaf(math_kind::empty)})});
     },
     "<mrow><mn>1</mn><mo>/</mo><mrow/></mrow>"},
    {"accent_under_and_over",
     [](tree& t) {
         math_node under, over;
         under.kind = math_kind::under;
         over.kind = math_kind::over;
         under.accent = over.accent = true;
         return t.write({t.parent(under, {t.leaf(math_kind::identifier, "a"), t.op("_")}),
                         t.parent(over, {t.leaf(math_kind::identifier, "b"), t.op("^")})});
     },
     "<munder accentunder=\"true\"><mi>a</mi><mo>_</mo></munder><mover accent=\"true\"><mi>b</mi><mo>^</mo></mover>"},
    {"nary_lower_limit_below",
     [](tree& t) {
         // The bits say which limits are among the children, which run operator, lower, upper,
         // body. Here only the lower one is present, so the second child is the limit and the
         // third the body; nary_under_over picks munder instead of msub.
         math_node n = with_bits(t.leaf(math_kind::nary), docx::nary_lower | docx::nary_under_over);
         return t.write({t.parent(n, {t.op("∑"), t.leaf(math_kind::identifier, "i"), t.leaf(math_kind::identifier, "x")})});
     },
     "<mrow><munder><mo>∑</mo><mi>i</mi></munder><mi>x</mi></mrow>"},
    {"nary_limits_at_the_side",
     [](tree& t) {
         math_node n = with_bits(t.leaf(math_kind::nary), docx::nary_lower | docx::nary_upper);
         return t.write({t.parent(n, {t.op("∫"), t.leaf(math_kind::number, "0"), t.leaf(math_kind::number, "1"),
                                      t.leaf(math_kind::identifier, "x")})});
     },
     "<mrow><msubsup><mo>∫</mo><mn>0</mn><mn>1</mn></msubsup><mi>x</mi></mrow>"},
    {"nary_without_limits",
     [](tree& t) {
         // No bits set means no limit children: the second child is already the body, and the
         // operator stands without a script element around it.
         return t.write({t.parent(t.leaf(math_kind::nary), {t.op("∮"), t.leaf(math_kind::identifier, "x")})});
     },
     "<mrow><mo>∮</mo><mi>x</mi></mrow>"},
    {"function_application_between_name_and_argument",
     [](tree& t) {
         return t.write({t.parent(math_kind::function,
                                  {t.leaf(math_kind::identifier, "sin"), t.leaf(math_kind::identifier, "x")})});
     },
     "<mrow><mi>sin</mi><mo>&#x2061;</mo><mi>x</mi></mrow>"},
    {"enclose_all_sides_is_a_box_plus_strikes",
     [](tree& t) {
         using namespace docx;
         // Four sides together collapse into the single word box; the strike is still named
         // separately.
         math_node n = with_bits(t.leaf(math_kind::enclose), enclose_top | enclose_bottom | enclose_left |
                                                                  enclose_right | enclose_strike_up);
         return t.write({t.parent(n, {t.leaf(math_kind::identifier, "x")})});
     },
     "<menclose notation=\"box updiagonalstrike\"><mi>x</mi></menclose>"},
    {"enclose_some_sides",
     [](tree& t) {
         math_node n = with_bits(t.leaf(math_kind::enclose), docx::enclose_bottom | docx::enclose_left);
         return t.write({t.parent(n, {t.leaf(math_kind::identifier, "x")})});
     },
     "<menclose notation=\"bottom left\"><mi>x</mi></menclose>"},
    {"enclose_with_nothing_drawn_is_a_row",
     [](tree& t) { return t.write({t.parent(t.leaf(math_kind::enclose), {t.leaf(math_kind::identifier, "x")})}); },
     "<mrow><mi>x</mi></mrow>"},
    {"hidden_and_resized_phantom",
     [](tree& t) {
         // Hiding and resizing are independent. The zeroed sizes become attributes of mpadded,
         // with descent written as depth, and hiding adds an mphantom inside it.
         math_node n = with_bits(t.leaf(math_kind::phantom), docx::phantom_hidden | docx::phantom_zero_width |
                                                                  docx::phantom_zero_descent);
         return t.write({t.parent(n, {t.leaf(math_kind::identifier, "x")})});
     },
     "<mpadded width=\"0\" depth=\"0\"><mphantom><mi>x</mi></mphantom></mpadded>"},
    {"matrix_alignment_listed_only_when_not_all_centred",
     [](tree& t) {
         using docx::column_align;
         math_node centred = t.parent(math_kind::matrix, {});
         math_node mixed;
         mixed.kind = math_kind::matrix;
         // For a matrix, data and size point into the column list and not into the text: three
         // alignments starting at offset 0, since the list is still empty here. The centred matrix
         // above lists no columns and so gets no columnalign.
         mixed.data = static_cast<std::uint32_t>(t.e.column.size());
         t.e.column = {column_align::center, column_align::left, column_align::right};
         mixed.size = 3;
         math_node row = t.parent(math_kind::table_row, {t.parent(math_kind::table_cell, {t.leaf(math_kind::number, "1")})});
         return t.write({centred, t.parent(mixed, {row})});
     },
     "<mtable></mtable><mtable columnalign=\"center left right\"><mtr><mtd><mn>1</mn></mtd></mtr></mtable>"},
    {"prescripts_before_the_base",
     [](tree& t) {
         // The base comes first, then the lower and upper prescript. MathML reads what follows
         // mprescripts in pairs, so the missing upper one is written as an empty mrow to hold its
         // place.
         return t.write({t.parent(math_kind::prescripts, {t.leaf(math_kind::identifier, "C"), t.leaf(math_kind::number, "1"),
                                                         t.leaf(math_kind::empty)})});
     },
     "<mmultiscripts><mi>C</mi><mprescripts/><mn>1</mn><mrow/></mmultiscripts>"},
};

// The instantiation below registers these cases under the prefix "trees/", so the plain TESTs that
// use the same suite name don't clash with it.
class math_writer : public testing::TestWithParam<writer_case> {};

TEST_P(math_writer, writes) {
    tree t;
    EXPECT_EQ(GetParam().build(t), GetParam().mathml);
}

INSTANTIATE_TEST_SUITE_P(trees, math_writer, testing::ValuesIn(writer_cases),
                         [](const testing::TestParamInfo<writer_case>& info) { return std::string(info.param.name); });

TEST(math_writer, display_equation_array_and_several_equations) {
    tree t;
    math_node arr;
    arr.kind = math_kind::equation_array;
    // For an equation array size is the number of columns. Three columns give three alignments,
    // alternating right and left, and two gaps between them, 0em and 2em.
    arr.size = 3;
    math_node row = t.parent(math_kind::table_row, {t.parent(math_kind::table_cell, {t.leaf(math_kind::identifier, "x")})});
    math_node display;
    display.kind = math_kind::equation;
    display.display = true;
    // first is held by value while the nodes under second are stored. Both are appended together
    // by the parent() call for the root, so they stay neighbours. arr is copied on each use, which
    // lets one template serve with a row and without.
    math_node first = t.parent(display, {t.parent(arr, {row})});
    math_node second = t.parent(math_kind::equation, {t.parent(arr, {})});
    t.e.nodes.push_back(t.parent(math_kind::equations, {first, second}));
    std::string out;
    docx::write_mathml(out, t.e);
    EXPECT_EQ(out,
              "<math xmlns=\"http://www.w3.org/1998/Math/MathML\" display=\"block\">"
              "<mtable displaystyle=\"true\" columnalign=\"right left right\" columnspacing=\"0em 2em\">"
              "<mtr><mtd><mi>x</mi></mtd></mtr></mtable></math>"
              "<math xmlns=\"http://www.w3.org/1998/Math/MathML\">"
              "<mtable columnalign=\"right left right\" columnspacing=\"0em 2em\"></mtable></math>");
}

// The writer appends to its output, so text that was there before the call must survive.
TEST(math_writer, empty_tree_writes_nothing) {
    std::string out = "kept";
    docx::write_mathml(out, docx::math_expr{});
    EXPECT_EQ(out, "kept");
}

// ---------------------------------------------------------------- reader shape

const char* kind_name(math_kind k) {
    // Indexed by the numeric value of the kind with no bounds check: the order must match the
    // declaration of math_kind, and a kind added there needs its name at the same position here.
    static const char* const names[] = {
        "equations", "equation", "row",   "empty",      "mi",     "mn",        "mo",             "text",  "space",
        "frac",      "sub",      "sup",   "subsup",     "under",  "over",      "prescripts",     "sqrt",  "root",
        "nary",      "function", "matrix", "eqarray",   "tr",     "td",        "enclose",        "phantom",
    };
    return names[static_cast<int>(k)];
}

// A compact picture of a node: kind, text after ':', children in brackets.
std::string dump(const docx::math_expr& e, const math_node& n) {
    std::string s = kind_name(n.kind);
    // Text is read for these four kinds alone. In others data and size may mean something else, as
    // in a matrix, where they select column alignments.
    if (n.kind == math_kind::identifier || n.kind == math_kind::number || n.kind == math_kind::op ||
        n.kind == math_kind::text)
        s += ":" + std::string(e.text_of(n));
    if (n.count == 0) return s;
    s += '(';
    bool first = true;
    for (const math_node& c : e.children(n)) {
        if (!first) s += ',';
        first = false;
        s += dump(e, c);
    }
    return s + ')';
}

std::string read_shape(const std::string& inner) {
    docx::xml_part part;
    docx::parse_xml("<m:oMath" + std::string(docx_test::ooxml_namespaces) + ">" + inner + "</m:oMath>", part);
    // EXPECT and not ASSERT, because ASSERT returns without a value and can't be used in a
    // function that returns a string.
    EXPECT_TRUE(part.ok) << part.error;
    docx::messages msgs;
    docx::math_expr e = docx::read_omml(part.doc.document_element(), false, msgs);
    const math_node* root = e.root();
    if (!root || root->kind != math_kind::equations || root->count != 1) return "NOT ONE EQUATION";
    // Every child range lies before its parent: the writer relies on it.
    for (std::size_t i = 0; i < e.nodes.size(); ++i)
        if (e.nodes[i].first + e.nodes[i].count > i) return "CHILDREN AFTER PARENT";
    return dump(e, e.children(*root)[0]);
}

// The text goes into the XML as it stands, so a caller has to write an ampersand as its entity.
// xml:space keeps blanks at the ends of a run.
std::string r(const std::string& text) { return "<m:r><m:t xml:space=\"preserve\">" + text + "</m:t></m:r>"; }
std::string nor(const std::string& text) {
    return "<m:r><m:rPr><m:nor/></m:rPr><m:t xml:space=\"preserve\">" + text + "</m:t></m:r>";
}

struct shape_case {
    const char* name;
    std::string omml;
    const char* shape;
};

// A slot becomes empty when nothing is in it, the bare node when it holds one, and a row when it
// holds several; sqrt takes its children directly. Blanks at the ends of joined text become
// no-break spaces, and of two blanks in a row the first does: " a " and " b " give a no-break
// space, a, a no-break space, a blank, b, a no-break space. The split bytes E2 and 88 92 would
// form a minus sign if they were checked only after joining.
const shape_case shape_cases[] = {
    {"argument_slots_empty_single_and_several", "<m:f><m:num/><m:den>" + r("a+b") + "</m:den></m:f>" +
                                                     "<m:f><m:num>" + r("x") + "</m:num><m:den/></m:f>",
     "equation(frac(empty,row(mi:a,mo:+,mi:b)),frac(mi:x,empty))"},
    {"radicand_is_not_wrapped", "<m:rad><m:radPr><m:degHide/></m:radPr><m:deg/><m:e>" + r("ab") + "</m:e></m:rad>",
     "equation(sqrt(mi:a,mi:b))"},
    {"text_pieces_join_with_no_break_edges", nor(" a ") + nor(" b "),
     "equation(text:\xC2\xA0" "a\xC2\xA0 b\xC2\xA0)"},
    // Bytes that are invalid in each piece stay dropped once the pieces join.
    {"joined_text_stays_valid_utf8", nor("a\xE2") + nor("\x88\x92z"), "equation(text:az)"},
    {"text_joins_across_an_insertion_not_across_a_slot",
     nor("a") + "<w:ins>" + nor("b") + "</w:ins><m:box><m:e>" + nor("c") + "</m:e></m:box>" + nor("d"),
     "equation(text:ab,row(text:c),text:d)"},
    {"equation_array_marks_split_cells_only_at_the_top",
     "<m:eqArr><m:e>" + r("x&amp;=1") + "<m:f><m:num>" + r("a&amp;b") + "</m:num><m:den/></m:f></m:e></m:eqArr>",
     "equation(eqarray(tr(td(mi:x),td(mo:=,mn:1,frac(row(mi:a,mi:b),empty)))))"},
    {"delimiters_hold_fences_separators_and_slots",
     "<m:d><m:e>" + r("a") + "</m:e><m:e/></m:d>", "equation(row(mo:(,mi:a,mo:|,empty,mo:)))"},
};

class omml_shape : public testing::TestWithParam<shape_case> {};

TEST_P(omml_shape, reads) { EXPECT_EQ(read_shape(GetParam().omml), GetParam().shape); }

INSTANTIATE_TEST_SUITE_P(constructs, omml_shape, testing::ValuesIn(shape_cases),
                         [](const testing::TestParamInfo<shape_case>& info) { return std::string(info.param.name); });

// The flag passed to read_omml is false here as well, yet each equation comes out as display: the
// oMathPara element around them decides it.
TEST(omml_shape, paragraph_gives_one_display_equation_per_math) {
    docx::xml_part part;
    docx::parse_xml("<m:oMathPara" + std::string(docx_test::ooxml_namespaces) + "><m:oMath>" + r("x") +
                        "</m:oMath><m:oMath>" + r("1") + "</m:oMath></m:oMathPara>",
                    part);
    ASSERT_TRUE(part.ok);
    docx::messages msgs;
    docx::math_expr e = docx::read_omml(part.doc.document_element(), false, msgs);
    ASSERT_NE(e.root(), nullptr);
    ASSERT_EQ(e.root()->count, 2u);
    for (const math_node& eq : e.children(*e.root())) EXPECT_TRUE(eq.display);
    EXPECT_EQ(dump(e, *e.root()), "equations(equation(mi:x),equation(mn:1))");
}

}  // namespace

// Equations written as TeX (options::math = tex), through docx::convert.
// Expected strings are the HTML text: the TeX with < > & as entities.
#include "docx_builder.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using docx_test::docx_builder;

docx::options tex_options() {
    // Every field except math keeps its default, so these tests differ from a plain docx::convert
    // call in the equation output alone.
    docx::options o;
    o.math = docx::math_output::tex;
    return o;
}

// Builds a document around the given body XML and converts it in memory. A failed conversion comes
// back as text starting with "ERROR: ", so the caller's comparison fails and prints the message
// instead of showing an unexplained empty string.
std::string html_with_tex(const std::string& body) {
    docx::result r = docx::convert(docx_builder().body(body).build(), tex_options());
    return r.ok() ? r.html : "ERROR: " + r.error_message;
}

// The HTML of one paragraph holding just the inline equation `omml`.
std::string inline_tex(const std::string& omml) {
    std::string html = html_with_tex("<w:p><m:oMath>" + omml + "</m:oMath></w:p>");
    // The wrapper expected around an inline equation: 5 characters before it and 7 after it,
    // counting the newline.
    const std::string open = "<p>\\(", close = "\\)</p>\n";
    // The length test must come before the second compare. It keeps html.size() - close.size()
    // from wrapping below zero, and it stops the opening and closing parts from sharing
    // characters. The shortest accepted HTML is 12 characters, which is an empty equation and
    // returns an empty string. Anything else, an "ERROR: " string included, is returned whole
    // behind a marker, so the failed comparison shows what was produced.
    if (html.compare(0, open.size(), open) != 0 || html.size() < open.size() + close.size() ||
        html.compare(html.size() - close.size(), close.size(), close) != 0)
        return "NOT ONE INLINE EQUATION: " + html;
    // For the wrapped form of x^{2}, 17 characters long, this takes 17 - 5 - 7 = 5 characters from
    // position 5.
    return html.substr(open.size(), html.size() - open.size() - close.size());
}

// The text goes into the XML as it is, so callers must write & and < as entities themselves, as in
// r("a&amp;b"). xml:space="preserve" is there for texts whose blanks matter.
std::string r(const std::string& text) { return "<m:r><m:t xml:space=\"preserve\">" + text + "</m:t></m:r>"; }
// With two arguments the run properties come first and the text second. Both are strings, so
// swapping them compiles and only shows up as wrong XML.
std::string r(const std::string& rpr, const std::string& text) {
    return "<m:r><m:rPr>" + rpr + "</m:rPr><m:t xml:space=\"preserve\">" + text + "</m:t></m:r>";
}
std::string e(const std::string& inner) { return "<m:e>" + inner + "</m:e>"; }
std::string frac(const std::string& type, const std::string& num, const std::string& den) {
    // An empty type leaves out m:fPr altogether, so that case tests a fraction with no properties
    // rather than one with an empty type value.
    std::string pr = type.empty() ? "" : "<m:fPr><m:type m:val=\"" + type + "\"/></m:fPr>";
    return "<m:f>" + pr + "<m:num>" + num + "</m:num><m:den>" + den + "</m:den></m:f>";
}
// Both arguments are finished OMML, not plain text, so calls can nest: sup(sup(r("x"), r("2")),
// r("3")) puts a whole script element in the base of another.
std::string sup(const std::string& base, const std::string& script) {
    return "<m:sSup>" + e(base) + "<m:sup>" + script + "</m:sup></m:sSup>";
}
std::string sub(const std::string& base, const std::string& script) {
    return "<m:sSub>" + e(base) + "<m:sub>" + script + "</m:sub></m:sSub>";
}
// The m:sub and m:sup elements are written even for empty limits. Passing "" therefore tests an
// empty limit, while a hidden one needs subHide or supHide in pr. An empty pr gives no operator
// character, and the expected TeX is then \int.
std::string nary(const std::string& pr, const std::string& lower, const std::string& upper, const std::string& body) {
    return "<m:nary><m:naryPr>" + pr + "</m:naryPr><m:sub>" + lower + "</m:sub><m:sup>" + upper + "</m:sup>" +
           e(body) + "</m:nary>";
}
std::string chr(const std::string& c) { return "<m:chr m:val=\"" + c + "\"/>"; }
// Unlike the other helpers, this one does not wrap its content in m:e, because a fence may hold
// several. The caller passes e(...) for each part: e(r("a")) + e(r("b")) is expected to give a, a
// \middle| and b.
std::string delims(const std::string& pr, const std::string& inner) {
    return "<m:d><m:dPr>" + pr + "</m:dPr>" + inner + "</m:d>";
}
// The accent character is always written. The "hat" case, which depends on m:chr being absent,
// spells out its XML by hand for that reason.
std::string acc(const std::string& c, const std::string& base) {
    return "<m:acc><m:accPr>" + chr(c) + "</m:accPr>" + e(base) + "</m:acc>";
}
std::string row_of(const std::string& a, const std::string& b) { return "<m:mr>" + e(a) + e(b) + "</m:mr>"; }
// These two strings must stay above the examples array. Namespace-scope objects in one file are
// initialised in order of definition, and the array's initialisers read them.
const std::string plain = "<m:sty m:val=\"p\"/>";
const std::string nor = "<m:nor/>";
std::string scr(const std::string& v) { return "<m:scr m:val=\"" + v + "\"/>"; }

// One row of the table: omml is placed inside a single inline m:oMath, and tex is the result
// without its \( \) delimiters. The name becomes part of a GoogleTest test name, so it must be
// unique and hold only letters, digits and underscores.
struct example {
    const char* name;
    std::string omml;
    std::string tex;
};

class OmmlToTex : public testing::TestWithParam<example> {};

// Conversion errors and unexpected paragraph shapes need no check of their own here, since
// inline_tex turns both into strings that match no expected TeX.
TEST_P(OmmlToTex, converts) { EXPECT_EQ(inline_tex(GetParam().omml), GetParam().tex); }

// Replaces GoogleTest's default numbering, so a failure names its case and adding a row does not
// rename the others.
std::string example_name(const testing::TestParamInfo<example>& info) { return info.param.name; }

// Many rows pin down separators that TeX needs. In "\\alpha x" the space stops the command name
// from swallowing the letter. The braces in "{x^{2}}^{3}" avoid a double superscript, which TeX
// rejects, and the empty group in "f^{2}{}'" does the same for a prime. "{}[b]" keeps the bracket
// from being read as the optional argument of the preceding line break, and "{]}" keeps a bracket
// from closing the degree of \sqrt early. Column separators appear as &amp; because the expected
// text is HTML.
const example examples[] = {
    // tokens
    {"numbers_letters_operators", r("2x+1-y"), "2x+1-y"},
    {"greek_and_relations", r("α≤β→∞"), "\\alpha\\leq\\beta\\to\\infty"},
    {"letter_after_a_command_is_set_apart", r("αx"), "\\alpha x"},
    {"upright_symbol_needs_no_mathrm", r(plain, "∞"), "\\infty"},
    {"upright_letter", r(plain, "d") + r("x"), "\\mathrm{d}x"},
    {"upright_word", r(plain, "max") + r(plain, "abc"), "\\max\\mathrm{abc}"},
    {"function_name_without_command", r("sgn"), "\\operatorname{sgn}"},
    {"double_struck_and_unicode_set", r(scr("double-struck"), "R") + r("ℝ"), "\\mathbb{R}\\mathbb{R}"},
    {"bold_and_bold_italic", r("<m:sty m:val=\"b\"/>", "F") + r("<m:sty m:val=\"bi\"/>", "v"),
     "\\mathbf{F}\\boldsymbol{v}"},
    {"script_fraktur_sans_monospace",
     r(scr("script"), "L") + r(scr("fraktur"), "g") + r(scr("sans-serif"), "s") + r(scr("monospace"), "t"),
     "\\mathcal{L}\\mathfrak{g}\\mathsf{s}\\mathtt{t}"},
    {"tex_specials_escaped", r("#$%_{}~\\"), "\\#\\$\\%\\_\\{\\}\\sim\\backslash"},
    {"ampersand_escaped_for_tex_and_html", r("a&amp;b"), "a\\&amp;b"},
    {"html_specials", r("a&lt;b&gt;c"), "a&lt;b&gt;c"},
    {"plain_text", r(nor, "if") + r("x"), "\\text{if}x"},
    {"text_keeps_specials_outside_text", r(nor, "50% of {a}"), "\\text{50}\\%\\text{ of }\\{\\text{a}\\}"},
    {"text_html_specials", r(nor, "&lt;b&gt;"), "\\text{&lt;b&gt;}"},
    // fractions and scripts
    {"fraction", frac("", r("a+1"), r("b")), "\\frac{a+1}{b}"},
    {"fraction_without_bar", frac("noBar", r("n"), r("k")), "\\genfrac{}{}{0pt}{}{n}{k}"},
    {"linear_fraction", frac("lin", r("a"), r("b")), "{a}/{b}"},
    {"superscript", sup(r("x"), r("2")), "x^{2}"},
    {"subscript_and_both", sub(r("x"), r("i")) +
                               "<m:sSubSup>" + e(r("y")) + "<m:sub>" + r("j") + "</m:sub><m:sup>" + r("n") +
                               "</m:sup></m:sSubSup>",
     "x_{i}y_{j}^{n}"},
    {"row_base_is_braced", sup(r("a+b"), r("2")), "{a+b}^{2}"},
    {"script_on_script_is_not_a_double_script", sup(sup(r("x"), r("2")), r("3")), "{x^{2}}^{3}"},
    {"prime_in_a_superscript", sup(r("f"), r("′")), "f^{\\prime}"},
    {"prime_after_a_superscript", sup(r("f"), r("2")) + r("′"), "f^{2}{}'"},
    {"prime_on_a_letter", r("f′(x)"), "f'(x)"},
    {"prescripts", "<m:sPre><m:sub>" + r("1") + "</m:sub><m:sup>" + r("2") + "</m:sup>" + e(r("X")) + "</m:sPre>",
     "{}_{1}^{2}X"},
    // roots
    {"square_root", "<m:rad><m:radPr><m:degHide m:val=\"1\"/></m:radPr><m:deg/>" + e(r("x")) + "</m:rad>",
     "\\sqrt{x}"},
    {"cube_root", "<m:rad><m:deg>" + r("3") + "</m:deg>" + e(r("x")) + "</m:rad>", "\\sqrt[3]{x}"},
    {"bracket_in_a_degree_is_braced", "<m:rad><m:deg>" + r("]") + "</m:deg>" + e(r("x")) + "</m:rad>",
     "\\sqrt[{]}]{x}"},
    // n-ary operators
    {"sum_with_limits", nary(chr("∑"), r("i=1"), r("n"), r("i")), "\\sum_{i=1}^{n}i"},
    {"integral_limits_at_the_side", nary("", r("0"), r("1"), r("f")), "\\int_{0}^{1}f"},
    {"integral_limits_below_and_above", nary("<m:limLoc m:val=\"undOvr\"/>", r("0"), r("1"), r("f")),
     "\\int\\limits_{0}^{1}f"},
    {"sum_limits_at_the_side", nary(chr("∑") + "<m:limLoc m:val=\"subSup\"/>", r("i"), "", r("a")),
     "\\sum\\nolimits_{i}a"},
    {"operator_without_command", nary(chr("∯"), r("S"), "", r("F")), "\\mathop{∯}_{S}F"},
    {"product_without_limits", nary(chr("∏") + "<m:subHide m:val=\"1\"/><m:supHide m:val=\"1\"/>", "", "", r("a")),
     "\\prod a"},
    // fences
    {"growing_parentheses", delims("", e(r("x"))), "\\left(x\\right)"},
    {"fixed_parentheses", delims("<m:grow m:val=\"0\"/>", e(r("x"))), "(x)"},
    {"brace_open_only", delims("<m:begChr m:val=\"{\"/><m:endChr m:val=\"\"/>", e(r("x"))), "\\left\\{x\\right."},
    {"separator_grows_with_middle", delims("", e(r("a")) + e(r("b"))), "\\left(a\\middle|b\\right)"},
    {"angle_brackets", delims("<m:begChr m:val=\"⟨\"/><m:endChr m:val=\"⟩\"/>", e(r("v"))),
     "\\left\\langle v\\right\\rangle"},
    {"fence_that_cannot_grow_stays_as_is", delims("<m:begChr m:val=\"a\"/><m:endChr m:val=\"b\"/>", e(r("x"))),
     "axb"},
    {"fenced_power", sup(delims("", e(r("x+1"))), r("2")), "\\left(x+1\\right)^{2}"},
    // tables
    {"matrix", "<m:m>" + row_of(r("a"), r("b")) + row_of(r("c"), r("d")) + "</m:m>",
     "\\begin{matrix}a &amp; b \\\\ c &amp; d\\end{matrix}"},
    {"matrix_with_column_alignment",
     "<m:m><m:mPr><m:mcs><m:mc><m:mcPr><m:count m:val=\"1\"/><m:mcJc m:val=\"left\"/></m:mcPr></m:mc>"
     "<m:mc><m:mcPr><m:count m:val=\"1\"/><m:mcJc m:val=\"right\"/></m:mcPr></m:mc></m:mcs></m:mPr>" +
         row_of(r("a"), r("b")) + "</m:m>",
     "\\begin{array}{lr}a &amp; b\\end{array}"},
    {"equation_array_aligned", "<m:eqArr>" + e(r("x&=1")) + e(r("y&=2")) + "</m:eqArr>",
     "\\begin{aligned}x &amp; =1 \\\\ y &amp; =2\\end{aligned}"},
    {"equation_array_without_marks", "<m:eqArr>" + e(r("a")) + e(r("[b]")) + "</m:eqArr>",
     "\\begin{gathered}a \\\\ {}[b]\\end{gathered}"},
    // accents and decorations
    {"hat", "<m:acc>" + e(r("x")) + "</m:acc>", "\\hat{x}"},
    {"wide_tilde", acc("\xCC\x83", r("ab")), "\\widetilde{ab}"},
    {"vector_and_dot", acc("\xE2\x83\x97", r("v")) + acc("\xCC\x87", r("q")), "\\vec{v}\\dot{q}"},
    {"bar_above_and_below",
     "<m:bar><m:barPr><m:pos m:val=\"top\"/></m:barPr>" + e(r("AB")) + "</m:bar><m:bar>" + e(r("x")) + "</m:bar>",
     "\\overline{AB}\\underline{x}"},
    {"underbrace", "<m:groupChr>" + e(r("a+b")) + "</m:groupChr>", "\\underbrace{a+b}"},
    {"limit_below_lim", "<m:limLow>" + e(r(plain, "lim")) + "<m:lim>" + r("n→∞") + "</m:lim></m:limLow>",
     "\\lim_{n\\to\\infty}"},
    {"limit_above_other_base", "<m:limUpp>" + e(r("=")) + "<m:lim>" + r("def") + "</m:lim></m:limUpp>",
     "\\overset{def}{=}"},
    {"function", "<m:func><m:fName>" + r(plain, "sin") + "</m:fName>" + e(r("x")) + "</m:func>", "\\sin x"},
    {"function_squared",
     "<m:func><m:fName>" + sup(r(plain, "sin"), r("2")) + "</m:fName>" + e(r("θ")) + "</m:func>",
     "\\sin^{2}\\theta"},
    {"function_without_command", "<m:func><m:fName>" + r(plain, "Var") + "</m:fName>" + e(r("X")) + "</m:func>",
     "\\operatorname{Var}X"},
    {"box", "<m:borderBox>" + e(r("x")) + "</m:borderBox>", "\\boxed{x}"},
    {"top_border_only",
     "<m:borderBox><m:borderBoxPr><m:hideBot/><m:hideLeft/><m:hideRight/></m:borderBoxPr>" + e(r("x")) +
         "</m:borderBox>",
     "\\overline{x}"},
    {"strike_keeps_the_content",
     "<m:borderBox><m:borderBoxPr><m:hideTop/><m:hideBot/><m:hideLeft/><m:hideRight/><m:strikeH/>"
     "</m:borderBoxPr>" +
         e(r("x")) + "</m:borderBox>",
     "x"},
    {"phantom", "<m:phant><m:phantPr><m:show m:val=\"0\"/></m:phantPr>" + e(r("x")) + "</m:phant>", "\\phantom{x}"},
    {"zero_width_phantom",
     "<m:phant><m:phantPr><m:show m:val=\"0\"/><m:zeroWid/></m:phantPr>" + e(r("x")) + "</m:phant>",
     "\\vphantom{x}"},
    {"smash_top", "<m:phant><m:phantPr><m:zeroAsc/></m:phantPr>" + e(r("x")) + "</m:phant>", "\\smash[t]{x}"},
};

// The cases run as Tex/OmmlToTex.converts/ followed by the row's name, which is the form to use in
// a test filter.
INSTANTIATE_TEST_SUITE_P(Tex, OmmlToTex, testing::ValuesIn(examples), example_name);

TEST(Tex, display_equations_are_blocks_of_their_own) {
    // inline_tex cannot serve here, as it accepts only one paragraph with \( \) delimiters, so the
    // whole HTML is compared.
    std::string html = html_with_tex("<w:p><w:r><w:t>before</w:t></w:r></w:p>"
                                     "<w:p><m:oMathPara><m:oMath>" + r("a") + "</m:oMath><m:oMath>" + r("b") +
                                     "</m:oMath></m:oMathPara></w:p>"
                                     "<w:p><w:r><w:t>after</w:t></w:r></w:p>");
    // Two m:oMath in one m:oMathPara each get their own \[ \] pair, yet share one paragraph with
    // nothing between them. The text paragraphs on either side stay separate.
    EXPECT_EQ(html, "<p>before</p>\n<p>\\[a\\]\\[b\\]</p>\n<p>after</p>\n");
}

TEST(Tex, inline_and_display_in_one_paragraph) {
    // The m:oMathPara wrapper alone makes the second equation a display one; both hold the same
    // kind of m:oMath.
    std::string html = html_with_tex("<w:p><w:r><w:t xml:space=\"preserve\">so </w:t></w:r><m:oMath>" + r("x") +
                                     "</m:oMath><w:r><w:t xml:space=\"preserve\"> and </w:t></w:r>"
                                     "<m:oMathPara><m:oMath>" + r("y") + "</m:oMath></m:oMathPara></w:p>");
    // The display equation does not split the paragraph, and the blanks at the run edges survive
    // next to both equations.
    EXPECT_EQ(html, "<p>so \\(x\\) and \\[y\\]</p>\n");
}

TEST(Tex, mathml_stays_the_default) {
    std::string body = "<w:p><m:oMath>" + sup(r("x"), r("2")) + "</m:oMath></w:p>";
    // No options are passed, so this exercises the default itself rather than an explicit choice
    // of MathML.
    docx::result mathml = docx::convert(docx_builder().body(body).build());
    // An assertion rather than an expectation, because the searches below mean nothing without
    // converted HTML.
    ASSERT_TRUE(mathml.ok());
    // Searching for the inner elements leaves the enclosing math element and its attributes open
    // to change.
    EXPECT_NE(mathml.html.find("<msup><mi>x</mi><mn>2</mn></msup>"), std::string::npos) << mathml.html;
    EXPECT_EQ(mathml.html.find("\\("), std::string::npos) << mathml.html;
    // The same body with the TeX option gives TeX, so the option makes the difference and not the
    // input.
    EXPECT_EQ(html_with_tex(body), "<p>\\(x^{2}\\)</p>\n");
}

}  // namespace

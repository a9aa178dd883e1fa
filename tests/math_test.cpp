/*
 * Checks the conversion of Office Math XML (OMML) to MathML by comparing exact output strings.
 * Small helpers paste OMML fragments together as text, convert() wraps them in a root element,
 * parses them, and passes the tree through read_omml and then write_mathml, returning the markup
 * along with the messages collected on the way. Tables of examples feed one parameterized test
 * that looks only at the markup inside an inline <math>. Separate tests cover what that path
 * leaves out: display mode, several equations in a paragraph, messages, field state, escaping and
 * size limits. The helper strings and the tables are namespace-scope objects initialised from top
 * to bottom, so a string has to be defined above the table that uses it.
 */
#include "docx_builder.h"
#include "read/omml.h"
#include "write/mathml.h"
#include "xml/xml.h"

#include <gtest/gtest.h>
#include <pugixml.hpp>

#include <algorithm>
#include <string>
#include <vector>

namespace {

// Compared byte for byte, including attribute order. The block form differs before the closing
// bracket of the tag, so neither string is a prefix of the other and a mix-up of inline and block
// output shows as a failure.
const std::string math_open = "<math xmlns=\"http://www.w3.org/1998/Math/MathML\">";
const std::string block_open = "<math xmlns=\"http://www.w3.org/1998/Math/MathML\" display=\"block\">";

// Result of one conversion. It owns its strings, so it stays valid after the parsed document
// inside convert() is gone.
struct converted {
    std::string html;
    std::vector<std::string> messages;
};

// Parses `inner` inside an element `root` (m:oMath by default) and converts it.
converted convert(const std::string& inner, bool display = false, const std::string& root = "m:oMath") {
    docx::xml_part part;
    // The namespace text is pasted straight after the element name, so it has to bring its own
    // leading space. `inner` goes in as raw XML, which means callers escape markup characters
    // themselves: "a&lt;b" stands for the text a<b.
    docx::parse_xml("<" + root + docx_test::ooxml_namespaces + ">" + inner + "</" + root + ">", part);
    // Non-fatal on purpose of type: an ASSERT macro returns void and cannot be used in a function
    // that returns a value. After a parse error the conversion still runs, and the parser's error
    // text appears beside any later mismatch.
    EXPECT_TRUE(part.ok) << part.error;
    converted c;
    docx::messages msgs;
    // The tree is read completely before the writer's body starts, and `part` outlives both calls.
    // Only the reader is handed `msgs`, so it has collected everything by the time take() runs
    // below.
    docx::write_mathml(c.html, docx::read_omml(part.doc.document_element(), display, msgs));
    c.messages = msgs.take();
    return c;
}

// The MathML between <math> and </math> for an inline equation.
std::string inner_mathml(const std::string& omml) {
    std::string html = convert(omml).html;
    const std::string close = "</math>";
    // The length test comes before the subtraction in the last comparison, because sizes are
    // unsigned and would wrap on a shorter string. The text returned on a mismatch cannot equal an
    // expected value, so the failing test prints the complete output.
    if (html.compare(0, math_open.size(), math_open) != 0 || html.size() < math_open.size() + close.size() ||
        html.compare(html.size() - close.size(), close.size(), close) != 0)
        return "NOT ONE <math>: " + html;
    // For an equation holding x this leaves "<mi>x</mi>". An empty equation leaves the empty
    // string, which is what the empty_equation row expects.
    return html.substr(math_open.size(), html.size() - math_open.size() - close.size());
}

// The parse result converts to false on a syntax error such as a mismatched tag, and the name is
// then not looked at. With no root element pugixml gives an empty node whose name is "", so
// building the string is still fine. Only the first root element's name is compared.
bool well_formed(const std::string& html) {
    pugi::xml_document doc;
    return doc.load_string(html.c_str()) && std::string(doc.document_element().name()) == "math";
}

// A run with m:t text, and one with run properties.
std::string r(const std::string& text) { return "<m:r><m:t xml:space=\"preserve\">" + text + "</m:t></m:r>"; }
// Properties come first and text second, the reverse of what the one-argument overload might
// suggest. Both are raw XML. xml:space="preserve" keeps edge spaces, which rows such as " for all
// " depend on.
std::string r(const std::string& rpr, const std::string& text) {
    return "<m:r><m:rPr>" + rpr + "</m:rPr><m:t xml:space=\"preserve\">" + text + "</m:t></m:r>";
}
const std::string plain = "<m:sty m:val=\"p\"/>";
// The element without a value counts as switched on. The rows below expect <mtext> for it, and
// ordinary math again when m:val is "off".
const std::string nor = "<m:nor/>";
// Makes one marker of a complex field. A full field is begin, code, separate, result, end: the
// rows below expect the code between begin and separate to vanish and the result between separate
// and end to stay.
std::string fld(const char* type) { return std::string("<m:r><w:fldChar w:fldCharType=\"") + type + "\"/></m:r>"; }

// One table row. `name` becomes part of the test name, so it has to be unique within its table and
// made of letters, digits and underscores. `mathml` is the expected content without the
// surrounding <math> tags.
struct example {
    const char* name;
    std::string omml;
    std::string mathml;
};

// Has no state of its own. Each table below is attached to this one suite under its own prefix, so
// a new table needs an array and an instantiation but no new test body.
class OmmlToMathml : public testing::TestWithParam<example> {};

TEST_P(OmmlToMathml, converts) {
    // Messages are dropped on this path, so a row passes even if its conversion reported
    // something. Expectations about messages belong in the separate tests near the end.
    EXPECT_EQ(inner_mathml(GetParam().omml), GetParam().mathml);
}

// Replaces googletest's numeric suffixes, so a failure reads Runs/OmmlToMathml.converts/prime
// instead of ending in an index that shifts when rows are inserted.
std::string example_name(const testing::TestParamInfo<example>& info) { return info.param.name; }

// ---------------------------------------------------------------- runs

const example run_examples[] = {
    {"numbers_letters_operators", r("2x+1"), "<mn>2</mn><mi>x</mi><mo>+</mo><mn>1</mn>"},
    {"decimal_number_and_minus", r("3.14-a."), "<mn>3.14</mn><mo>−</mo><mi>a</mi><mo>.</mo>"},
    {"letters_default_to_one_variable_each", r("ab"), "<mi>a</mi><mi>b</mi>"},
    {"plain_style_word_is_one_identifier", r(plain, "abc"), "<mi>abc</mi>"},
    {"plain_style_letter_is_upright", r(plain, "d") + r("x"), "<mi mathvariant=\"normal\">d</mi><mi>x</mi>"},
    {"bold_style", r("<m:sty m:val=\"b\"/>", "v"), "<mi mathvariant=\"bold\">v</mi>"},
    {"bold_italic_letters_split", r("<m:sty m:val=\"bi\"/>", "uv"),
     "<mi mathvariant=\"bold-italic\">u</mi><mi mathvariant=\"bold-italic\">v</mi>"},
    {"bold_number", r("<m:sty m:val=\"b\"/>", "12"), "<mn mathvariant=\"bold\">12</mn>"},
    {"double_struck_script", r("<m:scr m:val=\"double-struck\"/><m:sty m:val=\"p\"/>", "R"),
     "<mi mathvariant=\"double-struck\">R</mi>"},
    {"function_name_in_plain_run", r("cos"), "<mi>cos</mi>"},
    {"explicit_italic_beats_function_name", r("<m:sty m:val=\"i\"/>", "cos"), "<mi>c</mi><mi>o</mi><mi>s</mi>"},
    {"greek_and_unicode_operators", r("α≤β±∞"), "<mi>α</mi><mo>≤</mo><mi>β</mi><mo>±</mo><mi>∞</mi>"},
    {"brackets_and_commas", r("f(a,b)"), "<mi>f</mi><mo>(</mo><mi>a</mi><mo>,</mo><mi>b</mi><mo>)</mo>"},
    {"prime", r("y'"), "<mi>y</mi><mo>′</mo>"},
    {"combining_mark_stays_on_its_letter", r("x\xCC\x83+1"), "<mi>x\xCC\x83</mi><mo>+</mo><mn>1</mn>"},
    {"space_between_tokens", r("a b"), "<mi>a</mi><mspace width=\"0.25em\"/><mi>b</mi>"},
    {"word_run_props_ignored", "<m:r><w:rPr><w:i/><w:b/></w:rPr><m:t>y</m:t></m:r>", "<mi>y</mi>"},
    {"literal_is_still_math", r("<m:lit/>", "x"), "<mi>x</mi>"},
    {"normal_text", r(nor, "if x"), "<mtext>if x</mtext>"},
    {"normal_text_turned_off", r("<m:nor m:val=\"off\"/>", "x"), "<mi>x</mi>"},
    {"normal_text_edge_spaces_kept", r("x") + r(nor, " for all ") + r("y"),
     "<mi>x</mi><mtext>\xC2\xA0" "for all\xC2\xA0</mtext><mi>y</mi>"},
    {"chinese_text_between_math", r("当x&gt;0时"),
     "<mtext>当</mtext><mi>x</mi><mo>&gt;</mo><mn>0</mn><mtext>时</mtext>"},
    {"chinese_words_with_space_stay_together", r("速度 矢量 v"),
     "<mtext>速度 矢量</mtext><mspace width=\"0.25em\"/><mi>v</mi>"},
    {"adjacent_text_runs_join", r(nor, "（") + r(nor, "2") + r(nor, "）"), "<mtext>（2）</mtext>"},
    {"escaping_in_math_text", r("a&lt;b&amp;c"), "<mi>a</mi><mo>&lt;</mo><mi>b</mi><mo>&amp;</mo><mi>c</mi>"},
    {"escaping_in_normal_text", r(nor, "&lt;script&gt;&amp;"), "<mtext>&lt;script&gt;&amp;</mtext>"},
    {"control_characters_dropped", r("a&#1;b"), "<mi>a</mi><mi>b</mi>"},
    {"field_code_hidden_result_kept",
     r(nor, "(") + fld("begin") + r(" SEQ Equation ") + fld("separate") + r(nor, "3") + fld("end") + r(nor, ")"),
     "<mtext>(3)</mtext>"},
    {"text_run_inside_equation", "<w:r><w:t>note</w:t></w:r>", "<mtext>note</mtext>"},
    {"inserted_kept_deleted_dropped",
     "<w:ins w:id=\"1\">" + r("a") + "</w:ins><w:del w:id=\"2\">" + r("b") + "</w:del>" + r("c"),
     "<mi>a</mi><mi>c</mi>"},
    {"empty_equation", "", ""},
};
// Unstyled letters become one identifier each, so "ab" gives two, while the known name "cos" stays
// whole unless the run is explicitly italic. A dot belongs to a number only between digits:
// "3.14-a." yields the number 3.14 and a final dot operator. MathML slants a one-character <mi> by
// default but not a longer one, so a plain "d" needs mathvariant="normal" and a plain "abc" does
// not. Neighbouring text runs merge, even across hidden field code, which turns "(", 3 and ")"
// into one <mtext>.
INSTANTIATE_TEST_SUITE_P(Runs, OmmlToMathml, testing::ValuesIn(run_examples), example_name);

// ---------------------------------------------------------------- layouts

const std::string a = r("a"), b = r("b"), x = r("x");

// Uses the ready-made runs `a`, `b` and `x` where the content does not matter, and longer text
// such as "a+b" where the grouping of an argument is what the row checks.
const example layout_examples[] = {
    {"fraction", "<m:f><m:num>" + r("a+b") + "</m:num><m:den>" + r("2") + "</m:den></m:f>",
     "<mfrac><mrow><mi>a</mi><mo>+</mo><mi>b</mi></mrow><mn>2</mn></mfrac>"},
    {"fraction_args_ignore_properties",
     "<m:f><m:fPr><m:ctrlPr><w:rPr><w:i/></w:rPr></m:ctrlPr></m:fPr><m:num><m:argPr><m:argSz m:val=\"-1\"/></m:argPr>" +
         a + "</m:num><m:den>" + b + "<m:ctrlPr/></m:den></m:f>",
     "<mfrac><mi>a</mi><mi>b</mi></mfrac>"},
    {"linear_fraction", "<m:f><m:fPr><m:type m:val=\"lin\"/></m:fPr><m:num>" + a + "</m:num><m:den>" + b +
                            "</m:den></m:f>",
     "<mrow><mi>a</mi><mo>/</mo><mi>b</mi></mrow>"},
    {"fraction_without_bar", "<m:f><m:fPr><m:type m:val=\"noBar\"/></m:fPr><m:num>" + a + "</m:num><m:den>" + b +
                                 "</m:den></m:f>",
     "<mfrac linethickness=\"0\"><mi>a</mi><mi>b</mi></mfrac>"},
    {"skewed_fraction", "<m:f><m:fPr><m:type m:val=\"skw\"/></m:fPr><m:num>" + a + "</m:num><m:den>" + b +
                            "</m:den></m:f>",
     "<mfrac bevelled=\"true\"><mi>a</mi><mi>b</mi></mfrac>"},
    {"empty_and_missing_arguments", "<m:f><m:num/></m:f>", "<mfrac><mrow/><mrow/></mfrac>"},
    {"whitespace_only_argument", "<m:sSup><m:e>" + x + "</m:e><m:sup> </m:sup></m:sSup>",
     "<msup><mi>x</mi><mrow/></msup>"},
    {"superscript", "<m:sSup><m:e>" + x + "</m:e><m:sup>" + r("2") + "</m:sup></m:sSup>",
     "<msup><mi>x</mi><mn>2</mn></msup>"},
    {"subscript", "<m:sSub><m:e>" + x + "</m:e><m:sub>" + r("i+1") + "</m:sub></m:sSub>",
     "<msub><mi>x</mi><mrow><mi>i</mi><mo>+</mo><mn>1</mn></mrow></msub>"},
    {"sub_and_superscript", "<m:sSubSup><m:e>" + r("R") + "</m:e><m:sub>" + r("j") + "</m:sub><m:sup>" + r("2") +
                                "</m:sup></m:sSubSup>",
     "<msubsup><mi>R</mi><mi>j</mi><mn>2</mn></msubsup>"},
    {"prescripts", "<m:sPre><m:sub>" + r("1") + "</m:sub><m:sup>" + r("2") + "</m:sup><m:e>" + r("C") +
                       "</m:e></m:sPre>",
     "<mmultiscripts><mi>C</mi><mprescripts/><mn>1</mn><mn>2</mn></mmultiscripts>"},
    {"square_root", "<m:rad><m:radPr><m:degHide m:val=\"1\"/></m:radPr><m:deg/><m:e>" + r("x+1") + "</m:e></m:rad>",
     "<msqrt><mi>x</mi><mo>+</mo><mn>1</mn></msqrt>"},
    {"root_with_empty_degree_is_square_root", "<m:rad><m:deg/><m:e>" + x + "</m:e></m:rad>",
     "<msqrt><mi>x</mi></msqrt>"},
    {"nth_root", "<m:rad><m:deg>" + r("3") + "</m:deg><m:e>" + r("x+1") + "</m:e></m:rad>",
     "<mroot><mrow><mi>x</mi><mo>+</mo><mn>1</mn></mrow><mn>3</mn></mroot>"},
    {"hidden_degree_wins", "<m:rad><m:radPr><m:degHide/></m:radPr><m:deg>" + r("3") + "</m:deg><m:e>" + x +
                               "</m:e></m:rad>",
     "<msqrt><mi>x</mi></msqrt>"},
};
// MathML elements such as <mfrac>, <msup> and <mroot> identify their arguments by position. An
// argument with several tokens therefore needs an <mrow>, and an empty or missing one still needs
// a placeholder: a fraction with nothing in it gives two <mrow/>. <msqrt> accepts any number of
// children, so "x+1" goes in unwrapped there but wrapped under <mroot>. For prescripts the base
// moves to the front, although OMML puts it last.
INSTANTIATE_TEST_SUITE_P(Layouts, OmmlToMathml, testing::ValuesIn(layout_examples), example_name);

// ---------------------------------------------------------------- n-ary operators

std::string nary(const std::string& pr, const std::string& sub, const std::string& sup, const std::string& e) {
    // Writes the limit elements even for empty strings, so a limit disappears in these rows
    // because it is empty or hidden, not because its element is absent.
    return "<m:nary><m:naryPr>" + pr + "</m:naryPr><m:sub>" + sub + "</m:sub><m:sup>" + sup + "</m:sup><m:e>" + e +
           "</m:e></m:nary>";
}
// Has to be passed in the property argument. With an empty property string the expected operator
// is the integral sign.
const std::string sum = "<m:chr m:val=\"∑\"/>";

const example nary_examples[] = {
    {"sum_limits_under_and_over_by_default", nary(sum, r("i=1"), r("n"), r("i")),
     "<mrow><munderover><mo>∑</mo><mrow><mi>i</mi><mo>=</mo><mn>1</mn></mrow><mi>n</mi></munderover><mi>i</mi></mrow>"},
    {"integral_is_default_with_side_limits", nary("", r("0"), r("1"), r("x")),
     "<mrow><msubsup><mo>∫</mo><mn>0</mn><mn>1</mn></msubsup><mi>x</mi></mrow>"},
    {"sum_with_side_limits", nary(sum + "<m:limLoc m:val=\"subSup\"/>", r("i"), r("n"), x),
     "<mrow><msubsup><mo>∑</mo><mi>i</mi><mi>n</mi></msubsup><mi>x</mi></mrow>"},
    {"integral_with_limits_under_and_over", nary("<m:limLoc m:val=\"undOvr\"/>", r("0"), r("1"), x),
     "<mrow><munderover><mo>∫</mo><mn>0</mn><mn>1</mn></munderover><mi>x</mi></mrow>"},
    {"hidden_lower_limit", nary(sum + "<m:subHide m:val=\"1\"/>", r("i"), r("n"), x),
     "<mrow><mover><mo>∑</mo><mi>n</mi></mover><mi>x</mi></mrow>"},
    {"both_limits_hidden", nary("<m:chr m:val=\"∮\"/><m:subHide/><m:supHide/>", "", "", x),
     "<mrow><mo>∮</mo><mi>x</mi></mrow>"},
    {"empty_upper_limit_left_out", nary("<m:chr m:val=\"∏\"/>", r("k"), "", x),
     "<mrow><munder><mo>∏</mo><mi>k</mi></munder><mi>x</mi></mrow>"},
};
// The default position of the limits depends on the operator: under and over for the sum and
// product signs, at the side for the integral, and m:limLoc overrides either. The element then
// follows from which limits are left. A sum with i and n uses <munderover>, hiding the lower limit
// gives <mover> with n alone, and hiding both leaves a bare <mo>.
INSTANTIATE_TEST_SUITE_P(Nary, OmmlToMathml, testing::ValuesIn(nary_examples), example_name);

// ---------------------------------------------------------------- delimiters

const example delimiter_examples[] = {
    {"parentheses_by_default", "<m:d><m:e>" + r("a+b") + "</m:e></m:d>",
     "<mrow><mo fence=\"true\">(</mo><mrow><mi>a</mi><mo>+</mo><mi>b</mi></mrow><mo fence=\"true\">)</mo></mrow>"},
    {"brackets_and_default_separator",
     "<m:d><m:dPr><m:begChr m:val=\"[\"/><m:endChr m:val=\"]\"/></m:dPr><m:e>" + a + "</m:e><m:e>" + b +
         "</m:e></m:d>",
     "<mrow><mo fence=\"true\">[</mo><mi>a</mi><mo stretchy=\"true\">|</mo><mi>b</mi><mo fence=\"true\">]</mo>"
     "</mrow>"},
    {"no_opening_and_comma_separator",
     "<m:d><m:dPr><m:begChr m:val=\"\"/><m:sepChr m:val=\",\"/><m:endChr m:val=\"|\"/></m:dPr><m:e>" + a +
         "</m:e><m:e>" + b + "</m:e><m:e>" + x + "</m:e></m:d>",
     "<mrow><mi>a</mi><mo stretchy=\"true\">,</mo><mi>b</mi><mo stretchy=\"true\">,</mo><mi>x</mi>"
     "<mo fence=\"true\">|</mo></mrow>"},
    {"brace_only_with_empty_separator",
     "<m:d><m:dPr><m:begChr m:val=\"{\"/><m:sepChr m:val=\"\"/><m:endChr m:val=\"\"/></m:dPr><m:e>" + a +
         "</m:e><m:e>" + b + "</m:e></m:d>",
     "<mrow><mo fence=\"true\">{</mo><mi>a</mi><mi>b</mi></mrow>"},
    {"fixed_size", "<m:d><m:dPr><m:grow m:val=\"0\"/></m:dPr><m:e>" + a + "</m:e></m:d>",
     "<mrow><mo fence=\"true\" stretchy=\"false\">(</mo><mi>a</mi><mo fence=\"true\" stretchy=\"false\">)</mo>"
     "</mrow>"},
    {"delimiter_characters_escaped", "<m:d><m:dPr><m:begChr m:val=\"&lt;\"/><m:endChr m:val=\"&amp;\"/></m:dPr><m:e>" +
                                         a + "</m:e></m:d>",
     "<mrow><mo fence=\"true\">&lt;</mo><mi>a</mi><mo fence=\"true\">&amp;</mo></mrow>"},
    {"empty_delimiters", "<m:d/>", "<mrow><mo fence=\"true\">(</mo><mo fence=\"true\">)</mo></mrow>"},
};
// An absent property and an empty one mean different things. Without m:begChr the opening is "(",
// while an empty value gives no opening at all; a missing separator is "|" and an empty one puts
// nothing between the arguments. Separators stand only between arguments, so three arguments
// produce two commas. Turning m:grow off marks both fences as not stretchy.
INSTANTIATE_TEST_SUITE_P(Delimiters, OmmlToMathml, testing::ValuesIn(delimiter_examples), example_name);

// ---------------------------------------------------------------- matrices and equation arrays

std::string row(const std::string& text) { return "<m:e>" + r(text) + "</m:e>"; }

// row() yields a single m:e, which counts as one cell inside m:mr but as a whole line inside
// m:eqArr.
const example table_examples[] = {
    {"matrix", "<m:m><m:mr>" + row("1") + row("0") + "</m:mr><m:mr>" + row("0") + row("x+1") + "</m:mr></m:m>",
     "<mtable><mtr><mtd><mn>1</mn></mtd><mtd><mn>0</mn></mtd></mtr><mtr><mtd><mn>0</mn></mtd>"
     "<mtd><mi>x</mi><mo>+</mo><mn>1</mn></mtd></mtr></mtable>"},
    {"matrix_column_alignment",
     "<m:m><m:mPr><m:mcs><m:mc><m:mcPr><m:count m:val=\"2\"/><m:mcJc m:val=\"left\"/></m:mcPr></m:mc>"
     "<m:mc><m:mcPr><m:mcJc m:val=\"right\"/></m:mcPr></m:mc></m:mcs></m:mPr><m:mr>" +
         row("a") + row("b") + row("1") + "</m:mr></m:m>",
     "<mtable columnalign=\"left left right\"><mtr><mtd><mi>a</mi></mtd><mtd><mi>b</mi></mtd><mtd><mn>1</mn></mtd>"
     "</mtr></mtable>"},
    {"matrix_in_brackets_with_empty_cell",
     "<m:d><m:dPr><m:begChr m:val=\"[\"/><m:endChr m:val=\"]\"/></m:dPr><m:e><m:m><m:mr>" + row("a") +
         "<m:e/></m:mr></m:m></m:e></m:d>",
     "<mrow><mo fence=\"true\">[</mo><mtable><mtr><mtd><mi>a</mi></mtd><mtd></mtd></mtr></mtable>"
     "<mo fence=\"true\">]</mo></mrow>"},
    {"equation_array_rows", "<m:eqArr>" + row("x=1") + row("y=2") + "</m:eqArr>",
     "<mtable><mtr><mtd><mi>x</mi><mo>=</mo><mn>1</mn></mtd></mtr><mtr><mtd><mi>y</mi><mo>=</mo><mn>2</mn></mtd>"
     "</mtr></mtable>"},
    {"equation_array_aligned_at_marks", "<m:eqArr>" + row("x&amp;=1") + row("yy&amp;=2") + "</m:eqArr>",
     "<mtable columnalign=\"right left\" columnspacing=\"0em\"><mtr><mtd><mi>x</mi></mtd><mtd><mo>=</mo><mn>1</mn>"
     "</mtd></mtr><mtr><mtd><mi>y</mi><mi>y</mi></mtd><mtd><mo>=</mo><mn>2</mn></mtd></mtr></mtable>"},
    {"equation_array_nested_marks_dropped",
     "<m:eqArr><m:e><m:sSup><m:e>" + r("a&amp;") + "</m:e><m:sup>" + r("2") + "</m:sup></m:sSup>" + r(nor, "&amp;ok") +
         "</m:e></m:eqArr>",
     "<mtable columnalign=\"right left\" columnspacing=\"0em\"><mtr><mtd><msup><mi>a</mi><mn>2</mn></msup></mtd>"
     "<mtd><mtext>ok</mtext></mtd></mtr></mtable>"},
    {"equation_number_after_hash",
     "<m:eqArr><m:e>" + r("E=m") + r("#") + r(nor, "（") + fld("begin") + r(nor, " SEQ Equation \\* ARABIC ") +
         fld("separate") + r(nor, "1") + fld("end") + r(nor, "）") + "</m:e></m:eqArr>",
     "<mtable><mtr><mtd><mi>E</mi><mo>=</mo><mi>m</mi><mspace width=\"2em\"/><mtext>（1）</mtext></mtd></mtr>"
     "</mtable>"},
    {"equation_number_in_the_same_run", "<m:eqArr>" + row("x=1  #(2)") + "</m:eqArr>",
     "<mtable><mtr><mtd><mi>x</mi><mo>=</mo><mn>1</mn><mspace width=\"2em\"/><mo>(</mo><mn>2</mn><mo>)</mo></mtd>"
     "</mtr></mtable>"},
    {"second_hash_is_a_symbol", "<m:eqArr>" + row("a#b#") + "</m:eqArr>",
     "<mtable><mtr><mtd><mi>a</mi><mspace width=\"2em\"/><mi>b</mi><mo>#</mo></mtd></mtr></mtable>"},
    {"hash_outside_equation_array_is_a_symbol", r("#1"), "<mo>#</mo><mn>1</mn>"},
    {"ampersand_outside_equation_array_is_a_symbol", r("a&amp;b"), "<mi>a</mi><mo>&amp;</mo><mi>b</mi>"},
};
// In an equation array a top-level "&" splits the line into cells: "x&=1" becomes x and =1, right
// and left aligned with no gap so the halves touch. A mark nested in a superscript's base is
// dropped, since a cell cannot end inside another element. The first "#" becomes a 2em space
// before the equation number and swallows the blanks ahead of it; a second one is an ordinary
// operator. Outside an array both characters are plain symbols. For matrices, a column count of 2
// repeats its alignment, giving "left left right".
INSTANTIATE_TEST_SUITE_P(Tables, OmmlToMathml, testing::ValuesIn(table_examples), example_name);

// ---------------------------------------------------------------- accents, bars, boxes

const example decoration_examples[] = {
    {"accent_defaults_to_hat", "<m:acc><m:e>" + x + "</m:e></m:acc>",
     "<mover accent=\"true\"><mi>x</mi><mo>ˆ</mo></mover>"},
    {"vector_arrow_accent", "<m:acc><m:accPr><m:chr m:val=\"\xE2\x83\x97\"/></m:accPr><m:e>" + r("<m:sty m:val=\"b\"/>", "v") + "</m:e></m:acc>",
     "<mover accent=\"true\"><mi mathvariant=\"bold\">v</mi><mo>→</mo></mover>"},
    {"spacing_accent_kept", "<m:acc><m:accPr><m:chr m:val=\"~\"/></m:accPr><m:e>" + r("ab") + "</m:e></m:acc>",
     "<mover accent=\"true\"><mrow><mi>a</mi><mi>b</mi></mrow><mo>~</mo></mover>"},
    {"bar_defaults_to_bottom", "<m:bar><m:e>" + x + "</m:e></m:bar>",
     "<munder accentunder=\"true\"><mi>x</mi><mo>_</mo></munder>"},
    {"overbar", "<m:bar><m:barPr><m:pos m:val=\"top\"/></m:barPr><m:e>" + r("AB") + "</m:e></m:bar>",
     "<mover accent=\"true\"><mrow><mi>A</mi><mi>B</mi></mrow><mo>¯</mo></mover>"},
    {"group_character_defaults_to_underbrace", "<m:groupChr><m:e>" + r("a+b") + "</m:e></m:groupChr>",
     "<munder><mrow><mi>a</mi><mo>+</mo><mi>b</mi></mrow><mo>⏟</mo></munder>"},
    {"overbrace", "<m:groupChr><m:groupChrPr><m:chr m:val=\"⏞\"/><m:pos m:val=\"top\"/></m:groupChrPr><m:e>" + x +
                      "</m:e></m:groupChr>",
     "<mover><mi>x</mi><mo>⏞</mo></mover>"},
    {"labelled_underbrace", "<m:limLow><m:e><m:groupChr><m:e>" + x + "</m:e></m:groupChr></m:e><m:lim>" + r("n") +
                                "</m:lim></m:limLow>",
     "<munder><munder><mi>x</mi><mo>⏟</mo></munder><mi>n</mi></munder>"},
    {"box", "<m:box><m:e>" + r("a=b") + "</m:e></m:box>", "<mrow><mi>a</mi><mo>=</mo><mi>b</mi></mrow>"},
    {"border_box", "<m:borderBox><m:e>" + x + "</m:e></m:borderBox>",
     "<menclose notation=\"box\"><mi>x</mi></menclose>"},
    {"border_box_sides_and_strike",
     "<m:borderBox><m:borderBoxPr><m:hideTop/><m:strikeBLTR/></m:borderBoxPr><m:e>" + x + "</m:e></m:borderBox>",
     "<menclose notation=\"bottom left right updiagonalstrike\"><mi>x</mi></menclose>"},
    {"border_box_all_sides_hidden",
     "<m:borderBox><m:borderBoxPr><m:hideTop/><m:hideBot/><m:hideLeft/><m:hideRight/></m:borderBoxPr><m:e>" + x +
         "</m:e></m:borderBox>",
     "<mrow><mi>x</mi></mrow>"},
    {"shown_phantom_is_its_content", "<m:phant><m:e>" + r("ab") + "</m:e></m:phant>",
     "<mrow><mi>a</mi><mi>b</mi></mrow>"},
    {"hidden_phantom", "<m:phant><m:phantPr><m:show m:val=\"0\"/></m:phantPr><m:e>" + x + "</m:e></m:phant>",
     "<mphantom><mi>x</mi></mphantom>"},
    {"zero_width_phantom", "<m:phant><m:phantPr><m:zeroWid/></m:phantPr><m:e>" + x + "</m:e></m:phant>",
     "<mpadded width=\"0\"><mi>x</mi></mpadded>"},
};
// A combining arrow given as an accent is expected as the spacing arrow, because it stands alone
// in its own <mo>; "~" is already a spacing character and stays. A border box starts with four
// sides and loses the hidden ones: without the top, and with one strike, the list is "bottom left
// right updiagonalstrike". With no side and no strike left it becomes an <mrow>, so the content
// still counts as one child.
INSTANTIATE_TEST_SUITE_P(Decorations, OmmlToMathml, testing::ValuesIn(decoration_examples), example_name);

// ---------------------------------------------------------------- functions and limits

const example function_examples[] = {
    {"sine", "<m:func><m:fName>" + r(plain, "sin") + "</m:fName><m:e>" + x + "</m:e></m:func>",
     "<mrow><mi>sin</mi><mo>&#x2061;</mo><mi>x</mi></mrow>"},
    {"one_letter_function_name_upright", "<m:func><m:fName>" + r("f") + "</m:fName><m:e>" + r("2t") + "</m:e></m:func>",
     "<mrow><mi mathvariant=\"normal\">f</mi><mo>&#x2061;</mo><mrow><mn>2</mn><mi>t</mi></mrow></mrow>"},
    {"squared_function_name",
     "<m:func><m:fName><m:sSup><m:e>" + r("sin") + "</m:e><m:sup>" + r("2") + "</m:sup></m:sSup></m:fName><m:e>" + x +
         "</m:e></m:func>",
     "<mrow><msup><mi>sin</mi><mn>2</mn></msup><mo>&#x2061;</mo><mi>x</mi></mrow>"},
    {"limit_below",
     "<m:func><m:fName><m:limLow><m:e>" + r(plain, "lim") + "</m:e><m:lim>" + r("x→0") +
         "</m:lim></m:limLow></m:fName><m:e>" + r("f") + "</m:e></m:func>",
     "<mrow><munder><mi>lim</mi><mrow><mi>x</mi><mo>→</mo><mn>0</mn></mrow></munder><mo>&#x2061;</mo><mi>f</mi>"
     "</mrow>"},
    {"limit_above", "<m:limUpp><m:e>" + r("=") + "</m:e><m:lim>" + r(plain, "def") + "</m:lim></m:limUpp>",
     "<mover><mo>=</mo><mi>def</mi></mover>"},
};
// The invisible function-application operator goes between name and argument. A one-letter name is
// set upright only in the name position: f as a name gets mathvariant="normal", but f as the
// argument of the limit does not. Name recognition also works below a superscript, where "sin"
// stays one identifier. A limit outside m:func, such as "def" above an equals sign, gets no such
// operator.
INSTANTIATE_TEST_SUITE_P(Functions, OmmlToMathml, testing::ValuesIn(function_examples), example_name);

// ---------------------------------------------------------------- whole equations

TEST(Math, inline_and_display) {
    EXPECT_EQ(convert(x).html, math_open + "<mi>x</mi></math>");
    // Same input as the line above, so the display attribute is the only permitted difference.
    EXPECT_EQ(convert(x, true).html, block_open + "<mi>x</mi></math>");
}

TEST(Math, display_equation_array_keeps_display_style) {
    // MathML sets displaystyle to false inside a table by default, which would shrink the contents
    // of a displayed array. The explicit attribute prevents that; the inline arrays in the table
    // above are expected without it.
    EXPECT_EQ(convert("<m:eqArr>" + row("x") + "</m:eqArr>", true).html,
              block_open + "<mtable displaystyle=\"true\"><mtr><mtd><mi>x</mi></mtd></mtr></mtable></math>");
}

TEST(Math, paragraph_is_one_block_per_equation) {
    // The display flag is passed as false, yet both equations come out as blocks: the paragraph
    // root decides this, not the caller's flag. The paragraph properties must leave neither output
    // nor a message.
    converted c = convert("<m:oMathParaPr><m:jc m:val=\"left\"/></m:oMathParaPr><m:oMath>" + a +
                              "</m:oMath><m:oMath>" + b + "</m:oMath>",
                          false, "m:oMathPara");
    EXPECT_EQ(c.html, block_open + "<mi>a</mi></math>" + block_open + "<mi>b</mi></math>");
    EXPECT_TRUE(c.messages.empty());
}

TEST(Math, known_constructs_raise_no_messages) {
    converted c = convert("<m:f><m:num>" + r("当") + "</m:num><m:den>" + nary(sum, a, b, x) + "</m:den></m:f>" +
                          "<m:func><m:fName>" + r("ln") + "</m:fName><m:e>" + x + "</m:e></m:func>");
    // The streamed operand is evaluated only when the check fails, that is when the list has an
    // entry, so front() is not called on an empty vector.
    EXPECT_TRUE(c.messages.empty()) << c.messages.front();
}

TEST(Math, unknown_element_keeps_text_with_one_message) {
    // Two unknown elements of the same name stand next to each other, to show that the repeat adds
    // no second message and that their texts join into one <mtext>.
    converted c = convert(a + "<m:future><m:r><m:t>zz</m:t></m:r></m:future><m:future>" + r("q") + "</m:future>");
    EXPECT_EQ(c.html, math_open + "<mi>a</mi><mtext>zzq</mtext></math>");
    // Fatal on a wrong count, because the next line indexes the first element.
    ASSERT_EQ(c.messages.size(), 1u);
    EXPECT_NE(c.messages[0].find("m:future"), std::string::npos);
}

TEST(Math, unknown_element_inside_a_structure_keeps_argument_shape) {
    converted c = convert("<m:sSup><m:e><m:future>" + x + "</m:future></m:e><m:sup>" + r("2") + "</m:sup></m:sSup>");
    // The unknown element has to collapse into exactly one child; otherwise the exponent would no
    // longer be the second argument of <msup>. Its x is carried over as text, hence <mtext> and
    // not <mi>.
    EXPECT_EQ(c.html, math_open + "<msup><mtext>x</mtext><mn>2</mn></msup></math>");
    EXPECT_EQ(c.messages.size(), 1u);
}

TEST(Math, unterminated_field_is_reported) {
    // The field is opened but has neither a separate nor an end marker, so everything after it
    // counts as field code. That hides the run `b` as well, and the message is the only sign that
    // content was lost.
    converted c = convert(a + fld("begin") + r(" SEQ x ") + b);
    EXPECT_EQ(c.html, math_open + "<mi>a</mi></math>");
    EXPECT_EQ(c.messages.size(), 1u);
}

TEST(Math, field_state_does_not_leak_into_the_next_equation) {
    // The first equation ends with its field still open. If that state carried over, the x of the
    // second equation would be hidden as field code.
    converted c = convert("<m:oMath>" + fld("begin") + "</m:oMath><m:oMath>" + x + "</m:oMath>", false, "m:oMathPara");
    EXPECT_EQ(c.html, block_open + "</math>" + block_open + "<mi>x</mi></math>");
}

// ---------------------------------------------------------------- hostile input

TEST(Math, hostile_characters_are_escaped_everywhere) {
    // Escaped here so that the input itself parses. After parsing, the reader holds real angle
    // brackets and a quote, and the writer has to escape them again.
    const std::string evil = "&lt;/mo&gt;&lt;script&gt;alert(1)&lt;/script&gt;&quot;";
    // Puts the string in each kind of place where input characters can reach the output: math
    // text, normal text, opening and separator characters, an accent, an n-ary operator and, with
    // a similar value, the script style that could end up in an attribute.
    converted c = convert(r(evil) + r(nor, evil) + "<m:d><m:dPr><m:begChr m:val=\"" + evil + "\"/><m:sepChr m:val=\"" +
                          evil + "\"/></m:dPr><m:e>" + a + "</m:e><m:e>" + b + "</m:e></m:d>" +
                          "<m:acc><m:accPr><m:chr m:val=\"" + evil + "\"/></m:accPr><m:e>" + x + "</m:e></m:acc>" +
                          "<m:nary><m:naryPr><m:chr m:val=\"" + evil + "\"/></m:naryPr><m:e>" + x + "</m:e></m:nary>" +
                          r("<m:scr m:val=\"&quot;&gt;&lt;script&gt;\"/>", "q"));
    EXPECT_EQ(c.html.find("<script"), std::string::npos);
    EXPECT_EQ(c.html.find("</script"), std::string::npos);
    // Catches what the substring checks cannot, such as a stray </mo> or an unescaped quote that
    // ends an attribute early.
    EXPECT_TRUE(well_formed(c.html)) << c.html;
}

TEST(Math, deep_nesting_that_parses_gives_well_formed_output) {
    // 120 delimiters inside each other: 241 XML levels, inside the parser's limit.
    std::string omml;
    // Each pass opens two elements, and the loop below has to close them the same number of times
    // or the input would not parse.
    for (int i = 0; i < 120; ++i) omml += "<m:d><m:e>";
    omml += r("x");
    for (int i = 0; i < 120; ++i) omml += "</m:e></m:d>";
    converted c = convert(omml);
    EXPECT_TRUE(well_formed(c.html));
    EXPECT_NE(c.html.find("<mtext>x</mtext>"), std::string::npos);  // the innermost text survives as text
    // One message for the whole equation, not one for each level that was flattened.
    ASSERT_EQ(c.messages.size(), 1u);
    EXPECT_NE(c.messages[0].find("deep"), std::string::npos);
}

TEST(Math, very_deep_tree_built_in_memory_does_not_exhaust_the_stack) {
    // Deeper than any parsed part can be: the writer's own bound must hold.
    pugi::xml_document doc;
    // Built through the pugixml API so that parse_xml and its depth limit are bypassed. No
    // namespaces are declared, which pugixml accepts because it treats "m:oMath" as a plain name.
    pugi::xml_node n = doc.append_child("m:oMath");
    // append_child returns the new node, so `n` moves down two levels per pass and ends 40,000
    // levels below the root.
    for (int i = 0; i < 20000; ++i) n = n.append_child("m:f").append_child("m:num");
    n.append_child("m:r").append_child("m:t").text().set("deep");
    std::string out;
    docx::messages msgs;
    docx::write_mathml(out, docx::read_omml(doc.document_element(), true, msgs));
    EXPECT_TRUE(well_formed(out));
    EXPECT_NE(out.find("deep"), std::string::npos);
    // Fewer bytes than there are nested fractions. Writing even an opening <mfrac> for each of
    // them would exceed this, so passing shows that the nesting was cut off, while the check above
    // shows that the innermost text survived.
    EXPECT_LT(out.size(), 20000u);
    EXPECT_EQ(msgs.take().size(), 1u);
}

TEST(Math, many_alignment_marks_keep_the_column_list_bounded) {
    std::string marks;
    // All marks go into one line of the array, so 5000 of them ask for 5001 columns.
    for (int i = 0; i < 5000; ++i) marks += "&amp;";
    converted c = convert("<m:eqArr>" + row(marks) + "</m:eqArr>");
    EXPECT_TRUE(well_formed(c.html));
    std::size_t start = c.html.find("columnalign=\"");
    // Fatal because the offsets below are computed from `start`; with npos they would wrap and
    // substr would throw.
    ASSERT_NE(start, std::string::npos);
    // 13 is the length of the text searched for, including its opening quote, so the second search
    // begins inside the value and finds the closing quote.
    std::string list = c.html.substr(start, c.html.find('"', start + 13) - start);
    // Entries are separated by single spaces, so 63 spaces mean at most 64 alignments. MathML
    // applies the last entry to columns beyond the list, which lets it stay short while the row is
    // long.
    EXPECT_LE(std::count(list.begin(), list.end(), ' '), 63);
    // Every mark still starts a cell.
    std::size_t cells = 0;
    for (std::size_t p = c.html.find("<mtd>"); p != std::string::npos; p = c.html.find("<mtd>", p + 1)) ++cells;
    EXPECT_EQ(cells, 5001u);
}

}  // namespace

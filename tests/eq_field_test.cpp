// Word's legacy EQ fields read as equations: the instruction parser on its
// own (instruction → MathML), and fields in documents through docx::convert.
#include "docx_builder.h"
#include "input_limits.h"
#include "read/eq_field.h"
#include "write/mathml.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using docx_test::docx_builder;

// Used both to strip the wrapper from results and to build the expected HTML further down.
const std::string math_open = "<math xmlns=\"http://www.w3.org/1998/Math/MathML\">";

// The MathML between <math> and </math>, or why there is none.
std::string mathml_of(const std::string& instruction) {
    // Three outcomes share one string: the inner MathML, the parser's reason, or a note that the
    // wrapper is wrong. The last two start with words that no expected MathML has, so a failing
    // case prints its cause.
    docx::math_expr m;
    std::string why;
    if (!docx::read_eq_field(instruction, m, why)) return "FAILED: " + why;
    std::string html;
    docx::write_mathml(html, m);
    const std::string close = "</math>";
    // The size test keeps the opening and closing tags from overlapping and the length passed to
    // substr below from wrapping around.
    if (html.compare(0, math_open.size(), math_open) != 0 || html.size() < math_open.size() + close.size() ||
        html.compare(html.size() - close.size(), close.size(), close) != 0)
        return "NOT ONE <math>: " + html;
    return html.substr(math_open.size(), html.size() - math_open.size() - close.size());
}

// The instruction includes its leading EQ, and the MathML is what stands inside <math>. The name
// becomes part of the test's name.
struct example {
    const char* name;
    const char* instruction;
    const char* mathml;
};

class EqToMathml : public testing::TestWithParam<example> {};

TEST_P(EqToMathml, converts) { EXPECT_EQ(mathml_of(GetParam().instruction), GetParam().mathml); }

// GoogleTest needs these names unique and made of letters, digits and underscores; without this
// function the cases would be named by index.
std::string example_name(const testing::TestParamInfo<example>& info) { return info.param.name; }

// Some rules the rows pin down: \r(3,x) gives the index first, while <mroot> has it last. \co2
// with three elements fills 1 and 2, then 3 and an empty cell. A script takes the element before
// it as its base, or an empty <mrow/> when there is none, and a subscript followed by a
// superscript makes one <msubsup>. Commas inside plain parentheses don't separate arguments, and a
// semicolon separates when there are no commas. A lone letter is marked upright, while a word such
// as "def" is one <mi> without the mark.
const example examples[] = {
    {"fraction", "EQ \\f(1,2)", "<mfrac><mn>1</mn><mn>2</mn></mfrac>"},
    {"square_root", "EQ \\r(x)", "<msqrt><mi mathvariant=\"normal\">x</mi></msqrt>"},
    {"root_with_index", "EQ \\r(3,x)", "<mroot><mi mathvariant=\"normal\">x</mi><mn>3</mn></mroot>"},
    {"superscript_on_the_element_before", "EQ x\\s\\up8(2)", "<msup><mi mathvariant=\"normal\">x</mi><mn>2</mn></msup>"},
    {"subscript_on_the_element_before", "EQ x\\s\\do5(i)", "<msub><mi mathvariant=\"normal\">x</mi><mi mathvariant=\"normal\">i</mi></msub>"},
    {"subscript_then_superscript_pair", "EQ x\\s\\do(i)\\s\\up(2)",
     "<msubsup><mi mathvariant=\"normal\">x</mi><mi mathvariant=\"normal\">i</mi><mn>2</mn></msubsup>"},
    {"superscript_with_nothing_before", "EQ \\s\\up(2)", "<msup><mrow/><mn>2</mn></msup>"},
    {"several_script_elements_stack_left", "EQ \\s(a,b)",
     "<mtable columnalign=\"left\"><mtr><mtd><mi mathvariant=\"normal\">a</mi></mtd></mtr><mtr><mtd><mi "
     "mathvariant=\"normal\">b</mi></mtd></mtr></mtable>"},
    {"brackets_default_parentheses", "EQ \\b(x)", "<mrow><mo fence=\"true\">(</mo><mi mathvariant=\"normal\">x</mi><mo fence=\"true\">)</mo></mrow>"},
    {"brackets_left_only", "EQ \\b\\lc\\{(x)", "<mrow><mo fence=\"true\">{</mo><mi mathvariant=\"normal\">x</mi></mrow>"},
    {"brackets_right_only", "EQ \\b\\rc\\}(x)", "<mrow><mi mathvariant=\"normal\">x</mi><mo fence=\"true\">}</mo></mrow>"},
    {"brackets_both_mirrored", "EQ \\b\\bc\\[(x)", "<mrow><mo fence=\"true\">[</mo><mi mathvariant=\"normal\">x</mi><mo fence=\"true\">]</mo></mrow>"},
    {"brackets_left_and_right_given", "EQ \\b\\lc|\\rc\\>(x)",
     "<mrow><mo fence=\"true\">|</mo><mi mathvariant=\"normal\">x</mi><mo fence=\"true\">&gt;</mo></mrow>"},
    {"array_in_columns_right_aligned", "EQ \\a\\ar\\co2(1,2,3)",
     "<mtable columnalign=\"right\"><mtr><mtd><mn>1</mn></mtd><mtd><mn>2</mn></mtd></mtr><mtr><mtd><mn>3</mn></"
     "mtd><mtd></mtd></mtr></mtable>"},
    {"cases_array_in_a_brace", "EQ \\b\\lc\\{(\\a\\al\\co2(x,1,y,2))",
     "<mrow><mo fence=\"true\">{</mo><mtable columnalign=\"left\"><mtr><mtd><mi mathvariant=\"normal\">x</mi></mtd><mtd><mn>1</mn></mtd></"
     "mtr><mtr><mtd><mi mathvariant=\"normal\">y</mi></mtd><mtd><mn>2</mn></mtd></mtr></mtable></mrow>"},
    {"overstrike_with_raised_text", "EQ \\o(=,\\s\\up5(def))", "<mover><mo>=</mo><mi>def</mi></mover>"},
    {"overstrike_three_elements", "EQ \\o\\ac(a,b,c)",
     "<mover><mover><mi mathvariant=\"normal\">a</mi><mi mathvariant=\"normal\">b</mi></mover><mi "
     "mathvariant=\"normal\">c</mi></mover>"},
    {"circle_over_a_seal_mark_is_the_circled_character", "eq \\o\\ac(○,印)", "<mtext>㊞</mtext>"},
    {"circle_over_a_digit_is_the_circled_digit", "EQ \\o\\ac(3,◯)", "<mtext>③</mtext>"},
    {"circle_over_another_character_combines", "EQ \\o\\ac(○,営)", "<mtext>営⃝</mtext>"},
    {"integral_limits_at_the_side", "EQ \\i(0,1,x)", "<mrow><msubsup><mo>∫</mo><mn>0</mn><mn>1</mn></msubsup><mi mathvariant=\"normal\">x</mi></mrow>"},
    {"sum_limits_below_and_above", "EQ \\i\\su(k=1,n,k)",
     "<mrow><munderover><mo>∑</mo><mrow><mi mathvariant=\"normal\">k</mi><mo>=</mo><mn>1</mn></mrow><mi "
     "mathvariant=\"normal\">n</mi></munderover><mi mathvariant=\"normal\">k</mi></mrow>"},
    {"product_inline_limits", "EQ \\i\\pr\\in(,n,a)",
     "<mrow><msup><mo>∏</mo><mi mathvariant=\"normal\">n</mi></msup><mi mathvariant=\"normal\">a</mi></mrow>"},
    {"integral_own_character_no_limits", "EQ \\i\\fc\\∮(,,f)", "<mrow><mo>∮</mo><mi mathvariant=\"normal\">f</mi></mrow>"},
    {"list_kept_as_a_row", "EQ \\l(a,b)", "<mrow><mi mathvariant=\"normal\">a</mi><mo>,</mo><mi mathvariant=\"normal\">b</mi></mrow>"},
    {"box", "EQ \\x(boxed)", "<menclose notation=\"box\"><mi>boxed</mi></menclose>"},
    {"box_some_borders", "EQ \\x\\to\\bo(ab)", "<menclose notation=\"top bottom\"><mi>ab</mi></menclose>"},
    {"displacement_is_dropped", "EQ a\\d\\fo10()b", "<mi mathvariant=\"normal\">a</mi><mi mathvariant=\"normal\">b</mi>"},
    {"nesting", "EQ \\f(\\r(2),x\\s\\up(2))", "<mfrac><msqrt><mn>2</mn></msqrt><msup><mi mathvariant=\"normal\">x</mi><mn>2</mn></msup></mfrac>"},
    {"escaped_comma_and_parenthesis", "EQ \\f(a\\,b,\\(c)",
     "<mfrac><mrow><mi mathvariant=\"normal\">a</mi><mo>,</mo><mi mathvariant=\"normal\">b</mi></mrow><mrow><mo>(</"
     "mo><mi mathvariant=\"normal\">c</mi></mrow></mfrac>"},
    {"escaped_backslash", "EQ \\f(a\\\\b,2)",
     "<mfrac><mrow><mi mathvariant=\"normal\">a</mi><mo>\\</mo><mi mathvariant=\"normal\">b</mi></mrow><mn>2</mn></mfrac>"},
    {"commas_inside_plain_parentheses", "EQ \\f(f(x,y),2)",
     "<mfrac><mrow><mi mathvariant=\"normal\">f</mi><mo>(</mo><mi mathvariant=\"normal\">x</mi><mo>,</mo><mi mathvariant=\"normal\">y</mi><mo>)</mo></"
     "mrow><mn>2</mn></mfrac>"},
    {"semicolon_separates_without_commas", "EQ \\f(1;2)", "<mfrac><mn>1</mn><mn>2</mn></mfrac>"},
    {"spaces_around_arguments_and_switches", "EQ  \\s \\up8 (2) \\f( 1 , 2 ) ",
     "<msup><mrow/><mn>2</mn></msup><mspace width=\"0.25em\"/><mfrac><mn>1</mn><mn>2</mn></mfrac>"},
    {"lower_case_and_glued", "eq\\F(1,2)", "<mfrac><mn>1</mn><mn>2</mn></mfrac>"},
};

// Makes one test for each row, so a failing instruction is reported by name and doesn't stop the
// others.
INSTANTIATE_TEST_SUITE_P(Eq, EqToMathml, testing::ValuesIn(examples), example_name);

// Instructions Word would not accept: no equation, and the reason given.
TEST(EqField, malformed_instructions_are_refused_with_a_reason) {
    // The reasons are compared in full. They are phrased to follow the words "EQ field", as in the
    // message checked further down for a malformed field in a document.
    const struct {
        const char* instruction;
        const char* why;
    } cases[] = {
        {"EQ \\q(1)", "with an unknown switch \\q"},
        {"EQ \\f(1,2", "with an unbalanced '('"},
        {"EQ \\f(1,(2)", "with an unbalanced '('"},
        {"EQ x)", "with an unbalanced ')'"},
        {"EQ \\f(1)", "with 1 argument to \\f"},
        {"EQ \\r(1,2,3)", "with 3 arguments to \\r"},
        {"EQ \\i(a,b)", "with 2 arguments to \\i"},
        {"EQ \\f1,2)", "without the arguments of \\f"},
        {"EQ \\s\\zz(1)", "with an unknown option \\zz of \\s"},
        {"EQ \\b\\lc", "with a bracket character missing"},
        {"EQ \\f(1,2)\\", "ending in a backslash"},
        {"EQX", "without EQ"},
    };
    // Worked example: in \f(1,(2) the one closing parenthesis matches the inner opening one, so
    // the outer stays open. In \f1,2) the missing arguments are reported, not the stray
    // parenthesis after them.
    for (const auto& c : cases) {
        // Both are new in each round, so a reason left by the case before can't pass for this one.
        docx::math_expr m;
        std::string why;
        EXPECT_FALSE(docx::read_eq_field(c.instruction, m, why)) << c.instruction;
        EXPECT_EQ(why, c.why) << c.instruction;
    }
}

TEST(EqField, depth_and_length_are_bounded) {
    std::string deep = "EQ ";
    // One root more than the limit. The parentheses are closed again in equal number below, so
    // depth is the sole reason to refuse it.
    for (int k = 0; k < docx::limits::max_math_depth + 1; ++k) deep += "\\r(";
    deep += "x";
    for (int k = 0; k < docx::limits::max_math_depth + 1; ++k) deep += ")";
    docx::math_expr m;
    std::string why;
    EXPECT_FALSE(docx::read_eq_field(deep, m, why));
    EXPECT_EQ(why, "nested too deeply");

    // One level less is read, and its MathML is whole.
    std::string fits = "EQ ";
    // Exactly max_math_depth roots, the deepest nesting that is accepted.
    for (int k = 0; k < docx::limits::max_math_depth; ++k) fits += "\\r(";
    fits += "x";
    for (int k = 0; k < docx::limits::max_math_depth; ++k) fits += ")";
    std::string mathml = mathml_of(fits);
    std::size_t roots = 0;
    // Each level writes one <msqrt>, so the count shows that no level was lost on the way to
    // MathML.
    for (std::size_t at = mathml.find("<msqrt>"); at != std::string::npos; at = mathml.find("<msqrt>", at + 1)) ++roots;
    EXPECT_EQ(roots, static_cast<std::size_t>(docx::limits::max_math_depth)) << mathml;

    // Scripts piled on one element deepen the tree without nesting switches.
    std::string piled = "EQ x";
    for (int k = 0; k < 4 * docx::limits::max_math_depth; ++k) piled += "\\s\\up(2)";
    EXPECT_FALSE(docx::read_eq_field(piled, m, why));
    EXPECT_EQ(why, "nested too deeply");

    // The limit's worth of letters plus the three bytes of "EQ " makes the instruction 3 bytes
    // longer than allowed.
    std::string longest = "EQ " + std::string(docx::limits::max_eq_instruction_bytes, 'x');
    EXPECT_FALSE(docx::read_eq_field(longest, m, why));
    EXPECT_EQ(why, "too long");
}

// ---------------------------------------------------------------- in documents

std::string run(const std::string& text) { return "<w:r><w:t xml:space=\"preserve\">" + text + "</w:t></w:r>"; }
// A run holding part of a field's instruction, which Word doesn't show as text. The argument isn't
// escaped, so it must be valid XML text.
std::string instr(const std::string& text) {
    return "<w:r><w:instrText xml:space=\"preserve\">" + text + "</w:instrText></w:r>";
}
// A complex field runs from "begin" to "end". Its instruction stands before "separate" and its
// last computed result after it; a field without a result has no "separate".
std::string fld(const char* type) { return std::string("<w:r><w:fldChar w:fldCharType=\"") + type + "\"/></w:r>"; }

// Returns the whole result, not just the HTML, so that tests can look at the messages as well.
docx::result convert_body(const std::string& body, docx::math_output math = docx::math_output::mathml) {
    docx::options o;
    o.math = math;
    return docx::convert(docx_builder().body(body).build(), o);
}

// Looks for a part of any message, so a test needn't repeat the place or other details around it.
bool has_message(const docx::result& r, const std::string& part) {
    for (const std::string& m : r.messages)
        if (m.find(part) != std::string::npos) return true;
    return false;
}

// What \f(1,2) becomes in a document. It is built from math_open at start-up, so it has to stay
// below it in this file: such constants are initialized in the order they are defined.
const std::string half = math_open + "<mfrac><mn>1</mn><mn>2</mn></mfrac></math>";

TEST(EqField, instruction_split_over_runs_becomes_an_inline_equation_without_its_result) {
    // The instruction comes in three runs, " EQ \f(", "1," and "2) ". None of them is a complete
    // instruction, so they must be joined before parsing.
    docx::result r = convert_body("<w:p>" + run("a ") + fld("begin") + instr(" EQ \\f(") + instr("1,") +
                                  instr("2) ") + fld("separate") + run("1 2") + fld("end") + run(" b") + "</w:p>");
    ASSERT_TRUE(r.ok()) << r.error_message;
    // The stored result "1 2" is gone because the equation replaces it, and the spaces of the runs
    // on both sides are kept.
    EXPECT_EQ(r.html, "<p>a " + half + " b</p>\n");
    // A field that was read as an equation loses nothing, so nothing is reported.
    EXPECT_TRUE(r.messages.empty());
}

TEST(EqField, simple_field_and_field_without_result) {
    // The first paragraph has the instruction in an attribute, with a result inside the element.
    // The second has a complex field that ends without "separate", so its equation must be made at
    // "end". Both give the same HTML.
    docx::result r = convert_body("<w:p><w:fldSimple w:instr=\" EQ \\f(1,2) \">" + run("1 2") + "</w:fldSimple></w:p>" +
                                  "<w:p>" + fld("begin") + instr("EQ \\f(1,2)") + fld("end") + "</w:p>");
    ASSERT_TRUE(r.ok()) << r.error_message;
    EXPECT_EQ(r.html, "<p>" + half + "</p>\n<p>" + half + "</p>\n");
}

TEST(EqField, malformed_field_keeps_its_result_with_a_message) {
    // The two runs join to "EQ \f(1,2", which lacks its closing parenthesis.
    docx::result r = convert_body("<w:p>" + fld("begin") + instr("EQ \\f(1,") + instr("2") + fld("separate") +
                                  run("1 2") + fld("end") + "</w:p>");
    ASSERT_TRUE(r.ok()) << r.error_message;
    // With no equation to show, the result Word stored is the best text there is, so it is shown
    // as it stands.
    EXPECT_EQ(r.html, "<p>1 2</p>\n");
    // The parser's reason is set into a longer message that also says what became of the field.
    EXPECT_TRUE(has_message(r, "EQ field with an unbalanced '(' kept as text")) << testing::PrintToString(r.messages);
}

TEST(EqField, field_inside_a_hidden_instruction_shows_nothing) {
    // An EQ field nested in another field's instruction is part of that instruction.
    docx::result r = convert_body("<w:p>" + fld("begin") + instr("IF ") + fld("begin") + instr("EQ \\r(2)") +
                                  fld("separate") + run("2") + fld("end") + instr(" = 1 ") + fld("separate") +
                                  run("shown") + fld("end") + "</w:p>");
    ASSERT_TRUE(r.ok()) << r.error_message;
    EXPECT_EQ(r.html, "<p>shown</p>\n");
}

TEST(EqField, written_as_tex_like_other_equations) {
    // The + stands between two switches as plain text, so this also covers text and switches mixed
    // in one instruction.
    docx::result r = convert_body("<w:p>" + fld("begin") + instr("EQ x\\s\\up(2)+\\r(3,y)") + fld("separate") +
                                      run("x2") + fld("end") + "</w:p>",
                                  docx::math_output::tex);
    ASSERT_TRUE(r.ok()) << r.error_message;
    // The index of \r(3,y) becomes the optional argument of \sqrt, and lone letters are set
    // upright with \mathrm, as the MathML output does with its variant attribute.
    EXPECT_EQ(r.html, "<p>\\(\\mathrm{x}^{2}+\\sqrt[3]{\\mathrm{y}}\\)</p>\n");
}

}  // namespace

// The converter end to end: small documents built in memory, expected HTML.
#include "docx/convert.h"
#include "convert_in_slices.h"
#include "cfb_writer.h"
#include "docx_builder.h"
#include "metafile_builder.h"
#include "wordml.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>

using docx_test::docx_builder;
using docx_test::html_of;
using docx_test::html_of_body;

namespace {

// The text goes into the XML unescaped, so callers write entities themselves, as in "a &lt; b".
// The xml:space attribute keeps runs of spaces that would otherwise be open to trimming.
std::string p(const std::string& text) { return "<w:p><w:r><w:t xml:space=\"preserve\">" + text + "</w:t></w:r></w:p>"; }

// Each style reaches its heading level by another road: by name, through basedOn, by a localized
// name, or by outlineLvl, which counts from 0, so 2 means h3. "heading 8" goes past HTML's six
// levels. Quote, Strong and Hidden carry formatting without a level. Changing a style here touches
// the suites and tests below that load this sheet.
const char* const heading_styles =
    "<w:style w:type=\"paragraph\" w:default=\"1\" w:styleId=\"Normal\"><w:name w:val=\"Normal\"/></w:style>"
    "<w:style w:type=\"paragraph\" w:styleId=\"Heading1\"><w:name w:val=\"heading 1\"/><w:basedOn w:val=\"Normal\"/>"
    "<w:rPr><w:b/><w:color w:val=\"2E74B5\"/></w:rPr></w:style>"
    "<w:style w:type=\"paragraph\" w:styleId=\"MyHeading\"><w:name w:val=\"My Heading\"/>"
    "<w:basedOn w:val=\"Heading1\"/></w:style>"
    "<w:style w:type=\"paragraph\" w:styleId=\"a3\"><w:name w:val=\"标题 2\"/></w:style>"
    "<w:style w:type=\"paragraph\" w:styleId=\"Custom\"><w:name w:val=\"Chapter\"/>"
    "<w:pPr><w:outlineLvl w:val=\"2\"/></w:pPr></w:style>"
    "<w:style w:type=\"paragraph\" w:styleId=\"Title\"><w:name w:val=\"Title\"/></w:style>"
    "<w:style w:type=\"paragraph\" w:styleId=\"Deep\"><w:name w:val=\"heading 8\"/></w:style>"
    "<w:style w:type=\"character\" w:styleId=\"Strong\"><w:name w:val=\"Strong\"/><w:rPr><w:b/></w:rPr></w:style>"
    "<w:style w:type=\"paragraph\" w:styleId=\"Quote\"><w:name w:val=\"Quote\"/><w:rPr><w:i/></w:rPr></w:style>"
    "<w:style w:type=\"paragraph\" w:styleId=\"Hidden\"><w:name w:val=\"Hidden\"/><w:rPr><w:vanish/></w:rPr></w:style>";

// The body is placed as it stands inside w:body, and the expected text is the whole fragment, line
// breaks included, so a stray element or newline fails the case.
struct snippet_case {
    const char* name;
    std::string body;
    std::string expected;
};

// GoogleTest finds this overload by the argument's type and uses it to print a parameter. Without
// it a failure would show the raw bytes of the struct instead of the case's name.
void PrintTo(const snippet_case& c, std::ostream* os) { *os << c.name; }

class BodySnippets : public ::testing::TestWithParam<snippet_case> {};

TEST_P(BodySnippets, converts_to_expected_html) {
    const snippet_case& c = GetParam();
    docx_builder b;
    // The style sheet is loaded for the unstyled cases as well, so these also show that styles
    // nobody refers to leave plain paragraphs alone.
    b.body(c.body).styles(heading_styles);
    EXPECT_EQ(html_of(b), c.expected);
}

// firstLineChars counts hundredths of a character, so 200 becomes 2em. A paragraph holding one
// space is dropped like an empty one. The heading style's bold disappears because h1 is bold
// already, while its colour stays as a span. The last argument makes the case names part of the
// test names, so they must be unique and made of letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    ParagraphsAndHeadings, BodySnippets,
    ::testing::Values(
        snippet_case{"plain_paragraphs", p("one") + p("two"), "<p>one</p>\n<p>two</p>\n"},
        snippet_case{"empty_paragraphs_dropped", "<w:p/>" + p("x") + "<w:p><w:r><w:t> </w:t></w:r></w:p>", "<p>x</p>\n"},
        snippet_case{"heading_style_keeps_its_colour_not_its_bold",
                     "<w:p><w:pPr><w:pStyle w:val=\"Heading1\"/></w:pPr><w:r><w:t>H</w:t></w:r></w:p>",
                     "<h1><span style=\"color:#2E74B5\">H</span></h1>\n"},
        snippet_case{"heading_through_based_on",
                     "<w:p><w:pPr><w:pStyle w:val=\"MyHeading\"/></w:pPr><w:r><w:t>H</w:t></w:r></w:p>",
                     "<h1><span style=\"color:#2E74B5\">H</span></h1>\n"},
        snippet_case{"localized_heading_name", "<w:p><w:pPr><w:pStyle w:val=\"a3\"/></w:pPr><w:r><w:t>标题</w:t></w:r></w:p>",
                     "<h2>标题</h2>\n"},
        snippet_case{"outline_level_of_style",
                     "<w:p><w:pPr><w:pStyle w:val=\"Custom\"/></w:pPr><w:r><w:t>C</w:t></w:r></w:p>", "<h3>C</h3>\n"},
        snippet_case{"title_is_h1", "<w:p><w:pPr><w:pStyle w:val=\"Title\"/></w:pPr><w:r><w:t>T</w:t></w:r></w:p>",
                     "<h1>T</h1>\n"},
        snippet_case{"levels_beyond_six_are_h6",
                     "<w:p><w:pPr><w:pStyle w:val=\"Deep\"/></w:pPr><w:r><w:t>D</w:t></w:r></w:p>", "<h6>D</h6>\n"},
        snippet_case{"alignment_indent_rtl",
                     "<w:p><w:pPr><w:jc w:val=\"center\"/><w:ind w:firstLineChars=\"200\"/><w:bidi/></w:pPr>"
                     "<w:r><w:t>c</w:t></w:r></w:p>",
                     "<p style=\"text-align:center;text-indent:2em\" dir=\"rtl\">c</p>\n"},
        snippet_case{"page_breaks_show_nothing",
                     "<w:p><w:r><w:t>a</w:t><w:br w:type=\"page\"/><w:t>b</w:t><w:br/><w:t>c</w:t></w:r></w:p>",
                     "<p>ab<br>c</p>\n"}),
    [](const auto& info) { return std::string(info.param.name); });

// Bold shared by two neighbouring runs stays open across them, so the italic nests inside one
// strong element. A direct w:i of 0 beats the style's italic. Hidden text can come from the run or
// from the paragraph's style, and in both cases nothing is left behind, not even an empty
// paragraph. The malformed colour is dropped whole, so its text never reaches the style attribute.
INSTANTIATE_TEST_SUITE_P(
    Formatting, BodySnippets,
    ::testing::Values(
        snippet_case{"bold_italic_nest_without_splitting",
                     "<w:p><w:r><w:rPr><w:b/></w:rPr><w:t xml:space=\"preserve\">a </w:t></w:r>"
                     "<w:r><w:rPr><w:b/><w:i/></w:rPr><w:t>b</w:t></w:r><w:r><w:t>c</w:t></w:r></w:p>",
                     "<p><strong>a <em>b</em></strong>c</p>\n"},
        snippet_case{"character_style", "<w:p><w:r><w:rPr><w:rStyle w:val=\"Strong\"/></w:rPr><w:t>s</w:t></w:r></w:p>",
                     "<p><strong>s</strong></p>\n"},
        snippet_case{"paragraph_style_formatting", "<w:p><w:pPr><w:pStyle w:val=\"Quote\"/></w:pPr><w:r><w:t>q</w:t></w:r></w:p>",
                     "<p><em>q</em></p>\n"},
        snippet_case{"direct_off_overrides_style",
                     "<w:p><w:pPr><w:pStyle w:val=\"Quote\"/></w:pPr><w:r><w:rPr><w:i w:val=\"0\"/></w:rPr><w:t>q</w:t></w:r></w:p>",
                     "<p>q</p>\n"},
        snippet_case{"underline_strike_scripts",
                     "<w:p><w:r><w:rPr><w:u w:val=\"single\"/></w:rPr><w:t>u</w:t></w:r>"
                     "<w:r><w:rPr><w:dstrike/></w:rPr><w:t>d</w:t></w:r>"
                     "<w:r><w:rPr><w:vertAlign w:val=\"superscript\"/></w:rPr><w:t>2</w:t></w:r>"
                     "<w:r><w:rPr><w:vertAlign w:val=\"subscript\"/></w:rPr><w:t>i</w:t></w:r></w:p>",
                     "<p><u>u</u><s style=\"text-decoration-style:double\">d</s><sup>2</sup><sub>i</sub></p>\n"},
        snippet_case{"colour_highlight_caps_emphasis",
                     "<w:p><w:r><w:rPr><w:color w:val=\"FF0000\"/><w:highlight w:val=\"yellow\"/><w:smallCaps/>"
                     "<w:em w:val=\"dot\"/></w:rPr><w:t>x</w:t></w:r></w:p>",
                     "<p><span style=\"color:#FF0000;background-color:#FFFF00;font-variant:small-caps;"
                     "text-emphasis:filled dot\">x</span></p>\n"},
        snippet_case{"invalid_colour_is_ignored",
                     "<w:p><w:r><w:rPr><w:color w:val=\"red;background:url(x)\"/></w:rPr><w:t>x</w:t></w:r></w:p>",
                     "<p>x</p>\n"},
        snippet_case{"hidden_text_left_out",
                     "<w:p><w:r><w:t>shown</w:t></w:r><w:r><w:rPr><w:vanish/></w:rPr><w:t>secret</w:t></w:r></w:p>"
                     "<w:p><w:pPr><w:pStyle w:val=\"Hidden\"/></w:pPr><w:r><w:t>gone</w:t></w:r></w:p>",
                     "<p>shown</p>\n"},
        snippet_case{"ruby", "<w:p><w:r><w:ruby><w:rubyPr/><w:rt><w:r><w:t>hàn</w:t></w:r></w:rt>"
                             "<w:rubyBase><w:r><w:t>汉</w:t></w:r></w:rubyBase></w:ruby></w:r></w:p>",
                     "<p><ruby>汉<rt>hàn</rt></ruby></p>\n"}),
    [](const auto& info) { return std::string(info.param.name); });

// Three spaces come out as space, no-break space, space, because a browser would fold plain ones
// into one. Symbol code F061 becomes alpha, and a "p" set in the Symbol font becomes pi. U+0001
// and U+FFFE vanish without a gap. The literals are split before "c" because a C++ hex escape
// takes in every hex digit that follows it.
INSTANTIATE_TEST_SUITE_P(
    Characters, BodySnippets,
    ::testing::Values(
        snippet_case{"escaping", p("a &lt; b &amp; \"c\" &gt; d"), "<p>a &lt; b &amp; \"c\" &gt; d</p>\n"},
        snippet_case{"symbols_and_hyphens",
                     "<w:p><w:r><w:sym w:font=\"Symbol\" w:char=\"F061\"/><w:noBreakHyphen/><w:softHyphen/>"
                     "<w:sym w:font=\"Wingdings\" w:char=\"F0FC\"/></w:r></w:p>",
                     "<p>\xCE\xB1\xE2\x80\x91\xC2\xAD\xE2\x9C\x93</p>\n"},
        snippet_case{"symbol_font_text", "<w:p><w:r><w:rPr><w:rFonts w:ascii=\"Symbol\" w:hAnsi=\"Symbol\"/></w:rPr><w:t>p</w:t></w:r></w:p>",
                     "<p>\xCF\x80</p>\n"},
        snippet_case{"control_characters_dropped", p("a&#x1;b&#xFFFE;c"), "<p>abc</p>\n"},
        snippet_case{"spaces_kept", p("a   b\xE3\x80\x80" "c"), "<p>a \xC2\xA0 b\xE3\x80\x80" "c</p>\n"},
        snippet_case{"tabs_show_as_em_spaces_and_vanish_at_the_end",
                     "<w:p><w:r><w:t>a</w:t><w:tab/><w:t>b</w:t><w:tab/><w:tab/></w:r></w:p>",
                     "<p>a\u2003\u2003b</p>\n"}),
    [](const auto& info) { return std::string(info.param.name); });

// Of a field the result is shown, not the instruction. A checkbox without a result draws its box,
// ☒ or ☐ from the default value; where a result holds text, as the "x" in the second box, that
// text is shown instead. Insertions stay and deletions and moved-away text go, which is the
// default mode. mc:Choice is taken when its required namespace is known, else the fallback.
INSTANTIATE_TEST_SUITE_P(
    FieldsAndChanges, BodySnippets,
    ::testing::Values(
        snippet_case{"complex_field_shows_result_not_instruction",
                     "<w:p><w:r><w:fldChar w:fldCharType=\"begin\"/></w:r><w:r><w:instrText> DATE </w:instrText></w:r>"
                     "<w:r><w:fldChar w:fldCharType=\"separate\"/></w:r><w:r><w:t>2024-01-01</w:t></w:r>"
                     "<w:r><w:fldChar w:fldCharType=\"end\"/></w:r></w:p>",
                     "<p>2024-01-01</p>\n"},
        snippet_case{"simple_field", "<w:p><w:fldSimple w:instr=\" PAGE \"><w:r><w:t>7</w:t></w:r></w:fldSimple></w:p>",
                     "<p>7</p>\n"},
        snippet_case{"hyperlink_field_with_anchor",
                     "<w:p><w:bookmarkStart w:id=\"0\" w:name=\"target\"/><w:r><w:t>T</w:t></w:r><w:bookmarkEnd w:id=\"0\"/></w:p>"
                     "<w:p><w:r><w:fldChar w:fldCharType=\"begin\"/></w:r>"
                     "<w:r><w:instrText xml:space=\"preserve\"> HYPERLINK \\l \"target\" </w:instrText></w:r>"
                     "<w:r><w:fldChar w:fldCharType=\"separate\"/></w:r><w:r><w:t>go</w:t></w:r>"
                     "<w:r><w:fldChar w:fldCharType=\"end\"/></w:r></w:p>",
                     "<p id=\"target\">T</p>\n<p><a href=\"#target\">go</a></p>\n"},
        snippet_case{"ref_field_as_link",
                     "<w:p><w:bookmarkStart w:id=\"0\" w:name=\"_Ref1\"/><w:r><w:t>Fig 1</w:t></w:r></w:p>"
                     "<w:p><w:fldSimple w:instr=\" REF _Ref1 \\h \"><w:r><w:t>Fig 1</w:t></w:r></w:fldSimple></w:p>",
                     "<p id=\"_Ref1\">Fig 1</p>\n<p><a href=\"#_Ref1\">Fig 1</a></p>\n"},
        snippet_case{"toc_entry_keeps_link_and_page_number",
                     "<w:p><w:hyperlink w:anchor=\"_Toc1\"><w:r><w:t>Intro</w:t></w:r><w:r><w:tab/></w:r>"
                     "<w:r><w:fldChar w:fldCharType=\"begin\"/></w:r><w:r><w:instrText> PAGEREF _Toc1 \\h </w:instrText></w:r>"
                     "<w:r><w:fldChar w:fldCharType=\"separate\"/></w:r><w:r><w:t>3</w:t></w:r>"
                     "<w:r><w:fldChar w:fldCharType=\"end\"/></w:r></w:hyperlink></w:p>",
                     "<p><a href=\"#_Toc1\">Intro\u2003\u2003" "3</a></p>\n"},
        snippet_case{"tracked_changes_accepted",
                     "<w:p><w:r><w:t xml:space=\"preserve\">keep </w:t></w:r><w:del w:id=\"1\"><w:r><w:delText>old</w:delText></w:r></w:del>"
                     "<w:ins w:id=\"2\"><w:r><w:t>new</w:t></w:r></w:ins><w:moveFrom><w:r><w:t>moved</w:t></w:r></w:moveFrom></w:p>",
                     "<p>keep new</p>\n"},
        snippet_case{"content_controls_smart_tags_custom_xml",
                     "<w:p><w:sdt><w:sdtContent><w:r><w:t>a</w:t></w:r></w:sdtContent></w:sdt>"
                     "<w:smartTag><w:r><w:t>b</w:t></w:r></w:smartTag><w:customXml><w:r><w:t>c</w:t></w:r></w:customXml></w:p>"
                     "<w:sdt><w:sdtContent>" + p("block") + "</w:sdtContent></w:sdt>",
                     "<p>abc</p>\n<p>block</p>\n"},
        snippet_case{"legacy_checkbox",
                     "<w:p><w:r><w:fldChar w:fldCharType=\"begin\"><w:ffData><w:checkBox><w:default w:val=\"1\"/>"
                     "</w:checkBox></w:ffData></w:fldChar></w:r><w:r><w:instrText> FORMCHECKBOX </w:instrText></w:r>"
                     "<w:r><w:fldChar w:fldCharType=\"end\"/></w:r><w:r><w:t>done</w:t></w:r></w:p>",
                     "<p>\xE2\x98\x92" "done</p>\n"},
        // As Word saves them: a named box, its bookmark inside the field and an empty result.
        snippet_case{"legacy_checkbox_with_an_empty_result",
                     "<w:p><w:r><w:fldChar w:fldCharType=\"begin\"><w:ffData><w:name w:val=\"Check1\"/><w:checkBox>"
                     "<w:default w:val=\"0\"/></w:checkBox></w:ffData></w:fldChar></w:r><w:bookmarkStart w:id=\"0\" w:name=\"Check1\"/>"
                     "<w:r><w:instrText> FORMCHECKBOX </w:instrText></w:r><w:r><w:fldChar w:fldCharType=\"separate\"/></w:r>"
                     "<w:r><w:fldChar w:fldCharType=\"end\"/></w:r><w:bookmarkEnd w:id=\"0\"/><w:r><w:t>a</w:t></w:r>"
                     "<w:r><w:fldChar w:fldCharType=\"begin\"><w:ffData><w:checkBox><w:default w:val=\"0\"/><w:checked/>"
                     "</w:checkBox></w:ffData></w:fldChar></w:r><w:r><w:instrText> FORMCHECKBOX </w:instrText></w:r>"
                     "<w:r><w:fldChar w:fldCharType=\"separate\"/></w:r><w:r><w:t>x</w:t></w:r>"
                     "<w:r><w:fldChar w:fldCharType=\"end\"/></w:r></w:p>",
                     "<p>\xE2\x98\x90" "ax</p>\n"},
        snippet_case{"alternate_content_one_branch",
                     "<w:p><w:r><mc:AlternateContent><mc:Choice Requires=\"w14\"><w:t>new</w:t></mc:Choice>"
                     "<mc:Fallback><w:t>old</w:t></mc:Fallback></mc:AlternateContent></w:r></w:p>",
                     "<p>new</p>\n"},
        snippet_case{"alternate_content_unknown_choice_takes_fallback",
                     "<w:p><w:r><mc:AlternateContent xmlns:x9=\"urn:unknown\"><mc:Choice Requires=\"x9\"><w:t>new</w:t></mc:Choice>"
                     "<mc:Fallback><w:t>old</w:t></mc:Fallback></mc:AlternateContent></w:r></w:p>",
                     "<p>old</p>\n"}),
    [](const auto& info) { return std::string(info.param.name); });

// Three equal columns of 1000 come out as 33% each. The continuing vMerge cell isn't written; it
// adds one to the rowspan of the cell that started the merge. The inside border is drawn on both
// cells it divides, as the bottom of the first and the top of the second. A span of 1000000000 is
// cut to 1000, so a few bytes of input can't ask for a huge grid.
INSTANTIATE_TEST_SUITE_P(
    Tables, BodySnippets,
    ::testing::Values(
        snippet_case{"spans_and_merges",
                     "<w:tbl><w:tblGrid><w:gridCol w:w=\"1000\"/><w:gridCol w:w=\"1000\"/><w:gridCol w:w=\"1000\"/></w:tblGrid>"
                     "<w:tr><w:tc><w:tcPr><w:gridSpan w:val=\"2\"/></w:tcPr>" + p("ab") + "</w:tc>"
                     "<w:tc><w:tcPr><w:vMerge w:val=\"restart\"/></w:tcPr>" + p("c") + "</w:tc></w:tr>"
                     "<w:tr><w:tc>" + p("d") + "</w:tc><w:tc>" + p("e") + "</w:tc>"
                     "<w:tc><w:tcPr><w:vMerge/></w:tcPr><w:p/></w:tc></w:tr></w:tbl>",
                     "<table style=\"width:100%\">\n<colgroup><col style=\"width:33%\"><col style=\"width:33%\">"
                     "<col style=\"width:33%\"></colgroup>\n"
                     "<tbody>\n<tr>\n<td colspan=\"2\">ab</td>\n<td rowspan=\"2\">c</td>\n</tr>\n"
                     "<tr>\n<td>d</td>\n<td>e</td>\n</tr>\n</tbody>\n</table>\n"},
        snippet_case{"header_rows_borders_shading",
                     "<w:tbl><w:tblPr><w:tblBorders><w:insideH w:val=\"single\" w:sz=\"4\"/></w:tblBorders></w:tblPr>"
                     "<w:tr><w:trPr><w:tblHeader/></w:trPr><w:tc>" + p("h") + "</w:tc></w:tr>"
                     "<w:tr><w:tc><w:tcPr><w:shd w:val=\"clear\" w:fill=\"D9E2F3\"/><w:vAlign w:val=\"center\"/></w:tcPr>" +
                         p("v") + "</w:tc></w:tr></w:tbl>",
                     "<table style=\"border-collapse:collapse\">\n<thead>\n<tr>\n"
                     "<th style=\"border:none;border-bottom:1px solid #000000;text-align:left\">h</th>\n</tr>\n</thead>\n<tbody>\n<tr>\n"
                     "<td style=\"vertical-align:middle;background-color:#D9E2F3;border:none;border-top:1px solid #000000\">v</td>\n"
                     "</tr>\n</tbody>\n</table>\n"},
        snippet_case{"nested_table_and_multi_paragraph_cell",
                     "<w:tbl><w:tr><w:tc>" + p("a") + "<w:tbl><w:tr><w:tc>" + p("in") + "</w:tc></w:tr></w:tbl>" + p("b") +
                         "</w:tc></w:tr></w:tbl>",
                     "<table>\n<tbody>\n<tr>\n<td>\n<p>a</p>\n<table>\n<tbody>\n<tr>\n<td>in</td>\n</tr>\n</tbody>\n"
                     "</table>\n<p>b</p>\n</td>\n</tr>\n</tbody>\n</table>\n"},
        snippet_case{"absurd_grid_span_is_clamped",
                     "<w:tbl><w:tr><w:tc><w:tcPr><w:gridSpan w:val=\"1000000000\"/></w:tcPr>" + p("x") + "</w:tc></w:tr></w:tbl>",
                     "<table>\n<tbody>\n<tr>\n<td colspan=\"1000\">x</td>\n</tr>\n</tbody>\n</table>\n"}),
    [](const auto& info) { return std::string(info.param.name); });

// Details of the markup that are easy to lose: each case shows one.
std::string cell(const std::string& tc_pr, const std::string& text) {
    // The properties go in as raw XML, so a case can hand over several elements at once, or an
    // empty string for a plain cell.
    return "<w:tc><w:tcPr>" + tc_pr + "</w:tcPr>" + p(text) + "</w:tc>";
}

// The colour is fixed to red so that the cases differ in line style and width alone. The width is
// given in the unit of w:sz.
std::string top_border(const char* val, int eighths) {
    return std::string("<w:tcBorders><w:top w:val=\"") + val + "\" w:sz=\"" + std::to_string(eighths) +
           "\" w:color=\"FF0000\"/></w:tcBorders>";
}

// A first line of 315 twips is 1.5em where the text is 10.5 pt, that is 210 twips. 5000 hundredths
// of a character would be 50em and are capped at 20em. Border widths: 10 eighths are 1.25 pt or
// 1.67 px, so 2px; 96 would be 16px and stops at 6px; 2 would be a third of a pixel and is raised
// to 1px. A double line gets 3px, room for two lines and a gap. Table width 2500 counts fiftieths
// of a percent, hence 50%.
INSTANTIATE_TEST_SUITE_P(
    WriterDetails, BodySnippets,
    ::testing::Values(
        snippet_case{"column_break_shows_nothing_carriage_return_breaks",
                     "<w:p><w:r><w:t>a</w:t><w:br w:type=\"column\"/><w:t>b</w:t><w:cr/><w:t>c</w:t></w:r></w:p>",
                     "<p>ab<br>c</p>\n"},
        snippet_case{"text_indent_in_tenths_of_an_em",
                     "<w:p><w:pPr><w:ind w:firstLine=\"315\"/></w:pPr><w:r><w:t>x</w:t></w:r></w:p>",
                     "<p style=\"text-indent:1.5em\">x</p>\n"},
        snippet_case{"text_indent_capped_at_20em",
                     "<w:p><w:pPr><w:ind w:firstLineChars=\"5000\"/></w:pPr><w:r><w:t>x</w:t></w:r></w:p>",
                     "<p style=\"text-indent:20em\">x</p>\n"},
        snippet_case{"hanging_indent_without_left_margin_and_heading_indent_not_written",
                     "<w:p><w:pPr><w:ind w:hanging=\"420\"/></w:pPr><w:r><w:t>x</w:t></w:r></w:p>"
                     "<w:p><w:pPr><w:pStyle w:val=\"Heading1\"/><w:ind w:firstLineChars=\"200\"/></w:pPr>"
                     "<w:r><w:t>H</w:t></w:r></w:p>",
                     "<p>x</p>\n<h1><span style=\"color:#2E74B5\">H</span></h1>\n"},
        snippet_case{"white_and_auto_run_shading_dropped",
                     "<w:p><w:r><w:rPr><w:shd w:val=\"clear\" w:fill=\"FFFFFF\"/></w:rPr><w:t>w</w:t></w:r>"
                     "<w:r><w:rPr><w:shd w:val=\"clear\" w:fill=\"auto\"/></w:rPr><w:t>a</w:t></w:r>"
                     "<w:r><w:rPr><w:shd w:val=\"clear\" w:fill=\"EEEEEE\"/></w:rPr><w:t>g</w:t></w:r></w:p>",
                     "<p>wa<span style=\"background-color:#EEEEEE\">g</span></p>\n"},
        snippet_case{"highlight_wins_over_shading",
                     "<w:p><w:r><w:rPr><w:shd w:val=\"clear\" w:fill=\"EEEEEE\"/><w:highlight w:val=\"green\"/></w:rPr>"
                     "<w:t>h</w:t></w:r></w:p>",
                     "<p><span style=\"background-color:#00FF00\">h</span></p>\n"},
        snippet_case{"white_cell_shading_dropped",
                     "<w:tbl><w:tr>" + cell("<w:shd w:val=\"clear\" w:fill=\"FFFFFF\"/>", "w") +
                         cell("<w:shd w:val=\"clear\" w:fill=\"FFFF00\"/><w:vAlign w:val=\"bottom\"/>", "y") +
                         "</w:tr></w:tbl>",
                     "<table>\n<tbody>\n<tr>\n<td>w</td>\n<td style=\"vertical-align:bottom;background-color:#FFFF00\">y</td>\n"
                     "</tr>\n</tbody>\n</table>\n"},
        // w:sz is in eighths of a point; 1pt = 4/3 px, rounded, 1 to 6 px.
        snippet_case{"border_widths_rounded_to_pixels",
                     "<w:tbl><w:tr>" + cell(top_border("single", 2), "a") + cell(top_border("single", 10), "b") +
                         cell(top_border("single", 16), "c") + cell(top_border("single", 96), "d") +
                         cell(top_border("double", 4), "e") + cell(top_border("dotted", 12), "f") + "</w:tr></w:tbl>",
                     "<table style=\"border-collapse:collapse\">\n<tbody>\n<tr>\n"
                     "<td style=\"border:none;border-top:1px solid #FF0000\">a</td>\n"
                     "<td style=\"border:none;border-top:2px solid #FF0000\">b</td>\n"
                     "<td style=\"border:none;border-top:3px solid #FF0000\">c</td>\n"
                     "<td style=\"border:none;border-top:6px solid #FF0000\">d</td>\n"
                     "<td style=\"border:none;border-top:3px double #FF0000\">e</td>\n"
                     "<td style=\"border:none;border-top:2px dotted #FF0000\">f</td>\n"
                     "</tr>\n</tbody>\n</table>\n"},
        snippet_case{"cell_border_in_a_grid_table_keeps_the_other_sides",
                     "<w:tbl><w:tblPr><w:tblBorders><w:top w:val=\"single\" w:sz=\"4\"/><w:left w:val=\"single\" w:sz=\"4\"/>"
                     "<w:bottom w:val=\"single\" w:sz=\"4\"/><w:right w:val=\"single\" w:sz=\"4\"/>"
                     "<w:insideH w:val=\"single\" w:sz=\"4\"/><w:insideV w:val=\"single\" w:sz=\"4\"/></w:tblBorders></w:tblPr>"
                     "<w:tr>" + cell("<w:tcBorders><w:end w:val=\"dashed\" w:sz=\"12\" w:color=\"auto\"/></w:tcBorders>", "x") +
                         cell("", "y") + "</w:tr><w:tr>" + cell("", "z") + cell("", "w") + "</w:tr></w:tbl>",
                     "<table border=\"1\" style=\"border-collapse:collapse\">\n<tbody>\n<tr>\n"
                     "<td style=\"border-right:2px dashed #000000\">x</td>\n<td>y</td>\n</tr>\n<tr>\n"
                     "<td>z</td>\n<td>w</td>\n</tr>\n</tbody>\n</table>\n"},
        // Left before start and right before end wherever they stand; of two
        // of one side the first counts.
        snippet_case{"cell_border_sides_by_name_not_by_place",
                     "<w:tbl><w:tr>" +
                         cell("<w:tcBorders><w:start w:val=\"dotted\" w:sz=\"4\" w:color=\"00FF00\"/>"
                              "<w:left w:val=\"double\" w:sz=\"4\" w:color=\"0000FF\"/>"
                              "<w:top w:val=\"single\" w:sz=\"4\" w:color=\"FF0000\"/><w:top w:val=\"dashed\" w:sz=\"24\"/>"
                              "<w:end w:val=\"single\" w:sz=\"8\" w:color=\"00FF00\"/></w:tcBorders>",
                              "x") +
                         "</w:tr></w:tbl>",
                     "<table style=\"border-collapse:collapse\">\n<tbody>\n<tr>\n<td style=\"border:none;border-top:1px solid "
                     "#FF0000;border-right:1px solid #00FF00;border-left:3px double #0000FF\">x</td>\n</tr>\n</tbody>\n</table>\n"},
        snippet_case{"percent_widths_both_notations",
                     "<w:tbl><w:tblPr><w:tblW w:w=\"2500\" w:type=\"pct\"/></w:tblPr><w:tr>" +
                         cell("<w:tcW w:w=\"25%\" w:type=\"pct\"/>", "x") + "</w:tr></w:tbl>",
                     "<table style=\"width:50%\">\n<tbody>\n<tr>\n<td style=\"width:25%\">x</td>\n</tr>\n</tbody>\n"
                     "</table>\n"},
        snippet_case{"old_style_horizontal_merge",
                     "<w:tbl><w:tr>" + cell("<w:hMerge w:val=\"restart\"/>", "ab") + cell("<w:hMerge w:val=\"continue\"/>", "") +
                         cell("", "c") + "</w:tr></w:tbl>",
                     "<table>\n<tbody>\n<tr>\n<td colspan=\"2\">ab</td>\n<td>c</td>\n</tr>\n</tbody>\n</table>\n"},
        snippet_case{"header_row_only_at_the_top",
                     "<w:tbl><w:tr>" + cell("", "a") + "</w:tr><w:tr><w:trPr><w:tblHeader/></w:trPr>" + cell("", "b") +
                         "</w:tr></w:tbl>",
                     "<table>\n<tbody>\n<tr>\n<td>a</td>\n</tr>\n<tr>\n<td>b</td>\n</tr>\n</tbody>\n</table>\n"},
        snippet_case{"link_drops_words_blue_single_underline_keeps_others",
                     "<w:p><w:hyperlink w:anchor=\"t\"><w:r><w:rPr><w:color w:val=\"0563C1\"/><w:u w:val=\"single\"/></w:rPr>"
                     "<w:t>plain</w:t></w:r><w:r><w:rPr><w:u w:val=\"double\"/></w:rPr><w:t>double</w:t></w:r></w:hyperlink>"
                     "<w:r><w:rPr><w:color w:val=\"0563C1\"/><w:u w:val=\"single\"/></w:rPr><w:t>out</w:t></w:r></w:p>",
                     "<p><a href=\"#t\">plain<u style=\"text-decoration-style:double\">double</u></a>"
                     "<u><span style=\"color:#0563C1\">out</span></u></p>\n"}),
    [](const auto& info) { return std::string(info.param.name); });

// ------------------------------------------------------------------ links

struct link_case {
    // This is written into the relationship's XML as it stands, so an ampersand or angle bracket
    // in a target has to be an entity here.
    const char* target;
    // True when the target must end up in an href, false when the text has to stay without a link.
    bool kept;
};

class ExternalLinks : public ::testing::TestWithParam<link_case> {};

TEST_P(ExternalLinks, only_safe_schemes_become_links) {
    docx_builder b;
    // The link sits in the document as a relationship id; the address itself is in the
    // relationships part, marked as external by the last argument.
    b.body("<w:p><w:hyperlink r:id=\"rIdL\"><w:r><w:t>text</w:t></w:r></w:hyperlink></w:p>")
        .relationship("rIdL", "hyperlink", GetParam().target, true);
    std::string html = html_of(b);
    EXPECT_NE(html.find("text"), std::string::npos) << html;  // the words always stay
    // Both sides are compared as booleans, so a kept link that is missing and a refused link that
    // is written both fail.
    EXPECT_EQ(html.find("<a href") != std::string::npos, GetParam().kept) << html;
}

// The refused scripts come in several disguises: mixed case, a leading space, percent-escaped
// letters. An address starting with two slashes names another host without a scheme and is refused
// too, as are a backslash and an unescaped space. Relative paths pass, including those with "..".
INSTANTIATE_TEST_SUITE_P(Schemes, ExternalLinks,
                         ::testing::Values(link_case{"https://example.com/a?b=1&amp;c=2", true},
                                           link_case{"http://example.com", true}, link_case{"mailto:a@b.c", true},
                                           link_case{"ftp://f.example", true}, link_case{"tel:+861234", true},
                                           link_case{"javascript:alert(1)", false}, link_case{"JavaScript:alert(1)", false},
                                           link_case{" javascript:alert(1)", false},
                                           link_case{"data:text/html,&lt;script&gt;", false},
                                           link_case{"vbscript:x", false}, link_case{"file:///etc/passwd", false},
                                           link_case{"other.docx", true}, link_case{"../a.html", true},
                                           link_case{"sub/page.html#x", true}, link_case{"//evil.com", false},
                                           link_case{"%6A%61vascript:alert(1)", false}, link_case{"..\\a", false},
                                           link_case{"a b.html", false}));

// An anchor on an external link is appended to the target, so "sub/page.html" and "x" give
// "sub/page.html#x". The refused file address keeps its word "c" in the sentence. The test calls
// the converter itself because it needs the messages beside the HTML.
TEST(Links, relative_target_kept_as_written_and_a_refused_one_reported) {
    docx_builder b;
    b.body("<w:p><w:hyperlink r:id=\"rIdA\"><w:r><w:t>a</w:t></w:r></w:hyperlink>"
           "<w:hyperlink r:id=\"rIdB\" w:anchor=\"x\"><w:r><w:t>b</w:t></w:r></w:hyperlink>"
           "<w:hyperlink r:id=\"rIdC\"><w:r><w:t>c</w:t></w:r></w:hyperlink></w:p>")
        .relationship("rIdA", "hyperlink", "../other.docx", true)
        .relationship("rIdB", "hyperlink", "sub/page.html", true)
        .relationship("rIdC", "hyperlink", "file:///C:/x.docx", true);
    docx::result r = docx::convert(b.build());
    ASSERT_TRUE(r.ok()) << r.error_message;
    EXPECT_EQ(r.html, "<p><a href=\"../other.docx\">a</a><a href=\"sub/page.html#x\">b</a>c</p>\n");
    // The two accepted links must not add messages. The assertion also stops the test before index
    // 0 is read from an empty list.
    ASSERT_EQ(r.messages.size(), 1u);
    EXPECT_NE(r.messages[0].find("not allowed"), std::string::npos) << r.messages[0];
}

// The entities in the relationship are decoded by the XML reader, so the writer holds real
// quotation marks. It has to encode them again, or the first would end the href and the rest would
// become an attribute of its own.
TEST(Links, attribute_is_escaped) {
    docx_builder b;
    b.body("<w:p><w:hyperlink r:id=\"rIdL\"><w:r><w:t>x</w:t></w:r></w:hyperlink></w:p>")
        .relationship("rIdL", "hyperlink", "https://e.com/&quot;onmouseover=&quot;alert(1)", true);
    EXPECT_EQ(html_of(b), "<p><a href=\"https://e.com/&quot;onmouseover=&quot;alert(1)\">x</a></p>\n");
}

// Three bookmarks start at one place. "unused" has no link and gets no id. The space in "a b"
// becomes an underscore, and since "a b" and "a_b" mark the same paragraph, both links lead to the
// one id the paragraph carries.
TEST(Links, bookmarks_get_ids_only_when_linked_and_one_place_has_one_id) {
    std::string html = html_of_body(
        "<w:p><w:bookmarkStart w:id=\"1\" w:name=\"unused\"/><w:bookmarkStart w:id=\"2\" w:name=\"a b\"/>"
        "<w:bookmarkStart w:id=\"3\" w:name=\"a_b\"/><w:r><w:t>t</w:t></w:r></w:p>"
        "<w:p><w:hyperlink w:anchor=\"a b\"><w:r><w:t>1</w:t></w:r></w:hyperlink>"
        "<w:hyperlink w:anchor=\"a_b\"><w:r><w:t>2</w:t></w:r></w:hyperlink></w:p>");
    EXPECT_EQ(html,
              "<p id=\"a_b\">t</p>\n"
              "<p><a href=\"#a_b\">1</a><a href=\"#a_b\">2</a></p>\n");
}

TEST(Links, word_go_back_bookmark_is_never_a_target) {
    // Word's hidden "last edit" bookmark, inside a paragraph or between two:
    // a link to it stays without an id.
    std::string html = html_of_body(
        "<w:bookmarkStart w:id=\"2\" w:name=\"_GoBack\"/>"
        "<w:p><w:bookmarkStart w:id=\"0\" w:name=\"_GoBack\"/><w:bookmarkStart w:id=\"1\" w:name=\"kept\"/>"
        "<w:r><w:t>t</w:t></w:r></w:p>"
        "<w:p><w:hyperlink w:anchor=\"_GoBack\"><w:r><w:t>1</w:t></w:r></w:hyperlink>"
        "<w:hyperlink w:anchor=\"kept\"><w:r><w:t>2</w:t></w:r></w:hyperlink></w:p>");
    // The link keeps its href although no element has that id. The bookmark "kept" at the same
    // place still gets its id, so skipping one name must not skip its neighbours.
    EXPECT_EQ(html, "<p id=\"kept\">t</p>\n<p><a href=\"#_GoBack\">1</a><a href=\"#kept\">2</a></p>\n");
}

// ------------------------------------------------------------------ notes

TEST(Notes, a_note_referenced_twice_gives_each_reference_its_own_id) {
    // Ids must be unique in a page, so the second reference gets the suffix "-2" while both show
    // the number 1. The note is written once, and its back link leads to the first reference.
    docx_builder b;
    b.body("<w:p><w:r><w:footnoteReference w:id=\"1\"/></w:r><w:r><w:footnoteReference w:id=\"1\"/></w:r></w:p>")
        .footnotes("<w:footnote w:id=\"1\"><w:p><w:r><w:t>n</w:t></w:r></w:p></w:footnote>");
    EXPECT_EQ(html_of(b),
              "<p><sup><a href=\"#fn1\" id=\"ref-fn1\" class=\"note-ref\">1</a></sup>"
              "<sup><a href=\"#fn1\" id=\"ref-fn1-2\" class=\"note-ref\">1</a></sup></p>\n"
              "<hr>\n<div class=\"footnotes\">\n"
              "<div id=\"fn1\" class=\"note\">\n<p><sup><a href=\"#ref-fn1\" class=\"note-back\">1</a></sup>n</p>\n</div>\n"
              "</div>\n");
}

// The file's ids 2, 3 and 5 don't reach the page: notes are numbered in the order they are
// referred to, footnotes in digits and endnotes in roman numerals. The separator is a note in the
// file but not in the output. A custom mark replaces the shown number in the reference and in the
// back link, yet the note still counts, so its id is fn2. A footnoteRef in the note's text adds no
// second number.
TEST(Notes, footnotes_and_endnotes_numbered_apart_with_links_both_ways) {
    docx_builder b;
    b.body("<w:p><w:r><w:t>a</w:t></w:r><w:r><w:footnoteReference w:id=\"2\"/></w:r>"
           "<w:r><w:endnoteReference w:id=\"5\"/></w:r>"
           "<w:r><w:footnoteReference w:customMarkFollows=\"1\" w:id=\"3\"/><w:t>*</w:t></w:r></w:p>")
        .footnotes("<w:footnote w:type=\"separator\" w:id=\"-1\"><w:p><w:r><w:separator/></w:r></w:p></w:footnote>"
                   "<w:footnote w:id=\"2\"><w:p><w:r><w:footnoteRef/></w:r><w:r><w:t>first</w:t></w:r></w:p></w:footnote>"
                   "<w:footnote w:id=\"3\"><w:p><w:r><w:t>starred</w:t></w:r></w:p></w:footnote>")
        .endnotes("<w:endnote w:id=\"5\"><w:p><w:r><w:t>end</w:t></w:r></w:p></w:endnote>");
    EXPECT_EQ(html_of(b),
              "<p>a<sup><a href=\"#fn1\" id=\"ref-fn1\" class=\"note-ref\">1</a></sup>"
              "<sup><a href=\"#en1\" id=\"ref-en1\" class=\"note-ref\">i</a></sup>"
              "<sup><a href=\"#fn2\" id=\"ref-fn2\" class=\"note-ref\">*</a></sup></p>\n"
              "<hr>\n<div class=\"footnotes\">\n"
              "<div id=\"fn1\" class=\"note\">\n<p><sup><a href=\"#ref-fn1\" class=\"note-back\">1</a></sup>first</p>\n</div>\n"
              "<div id=\"fn2\" class=\"note\">\n<p><sup><a href=\"#ref-fn2\" class=\"note-back\">*</a></sup>starred</p>\n</div>\n"
              "</div>\n<hr>\n<div class=\"endnotes\">\n"
              "<div id=\"en1\" class=\"note\">\n<p><sup><a href=\"#ref-en1\" class=\"note-back\">i</a></sup>end</p>\n</div>\n"
              "</div>\n");
}

// By default the comment's place in the text is dropped without a trace in the HTML, so the
// message is the reader's sign that something was left out.
TEST(Notes, comments_left_out_by_default_and_shown_on_request) {
    docx_builder b;
    b.body("<w:p><w:r><w:t>a</w:t></w:r><w:r><w:commentReference w:id=\"0\"/></w:r></w:p>")
        .comments("<w:comment w:id=\"0\"><w:p><w:r><w:t>remark</w:t></w:r></w:p></w:comment>");
    docx::result plain = docx::convert(b.build());
    EXPECT_EQ(plain.html, "<p>a</p>\n");
    ASSERT_FALSE(plain.messages.empty());
    EXPECT_NE(plain.messages[0].find("comments"), std::string::npos);

    // The same builder is converted again with the option set, so the difference comes from the
    // option and not from the input.
    docx::options opts;
    opts.comments = true;
    std::string shown = html_of(b, opts);
    EXPECT_NE(shown.find("remark"), std::string::npos) << shown;
    EXPECT_NE(shown.find("class=\"comments\""), std::string::npos) << shown;
}

// ------------------------------------------------------------------ images

const std::string tiny_png = std::string(
    "\x89PNG\r\n\x1a\n\0\0\0\rIHDR\0\0\0\x01\0\0\0\x01\x08\x06\0\0\0\x1f\x15\xc4\x89\0\0\0\rIDATx\x9c"
    "c\xf8\xcf\xc0\xf0\x1f\0\x05\0\x01\xff\x89\x99=\x1d\0\0\0\0IEND\xae" "B`\x82",
    70);

// The extent is in EMU, 9525 to the pixel: 952500 by 476250 gives 100 by 50. The description goes
// in as raw XML, so a quotation mark in it must be an entity.
std::string drawing(const char* rid, const char* descr) {
    return std::string("<w:p><w:r><w:drawing><wp:inline><wp:extent cx=\"952500\" cy=\"476250\"/>"
                       "<wp:docPr id=\"1\" name=\"Picture 1\" descr=\"") +
           descr +
           "\"/><a:graphic><a:graphicData uri=\"http://schemas.openxmlformats.org/drawingml/2006/picture\">"
           "<pic:pic><pic:blipFill><a:blip r:embed=\"" +
           rid + "\"/></pic:blipFill></pic:pic></a:graphicData></a:graphic></wp:inline></w:drawing></w:r></w:p>";
}

// The data begins with the base64 form of the PNG signature, which shows that the part's own bytes
// were embedded. The description is decoded on reading and has to be escaped again in the alt
// attribute.
TEST(Images, embedded_png_becomes_data_uri_with_size_and_alt) {
    docx_builder b;
    b.body(drawing("rIdImg", "a &quot;cat&quot;")).part("word/media/image1.png", tiny_png).relationship("rIdImg", "image", "media/image1.png");
    std::string html = html_of(b);
    EXPECT_EQ(html.rfind("<p><img src=\"data:image/png;base64,iVBORw0KGgo", 0), 0u) << html;
    EXPECT_NE(html.find("alt=\"a &quot;cat&quot;\" width=\"100\" height=\"50\">"), std::string::npos) << html;
}

TEST(Images, a_picture_floating_beside_a_heading_follows_it_and_an_inline_one_stays_in_it) {
    // Turns the shared drawing into a heading: the wrapper element is renamed, and the style and a
    // title run are put in front of the first run.
    auto in_heading = [](const std::string& holder) {
        std::string d = drawing("rIdImg", "pic");
        // The wrapper's name stands in the opening and the closing tag, and both must change to
        // keep the XML well formed. Moving on by the new name's length matters where the holder is
        // wp:inline itself: searching again from the same place would find it for ever.
        for (std::size_t at = 0; (at = d.find("wp:inline", at)) != std::string::npos; at += holder.size())
            d.replace(at, 9, holder);
        // The insertion goes before the first run because paragraph properties have to come first
        // in a paragraph.
        d.insert(d.find("<w:r>"), "<w:pPr><w:pStyle w:val=\"Heading1\"/></w:pPr><w:r><w:t>Title</w:t></w:r>");
        return d;
    };
    for (const char* holder : {"wp:anchor", "wp:inline"}) {
        docx_builder b;
        // The paragraph after the heading shows that the floating picture gets a paragraph of its
        // own and isn't merged into the next one.
        b.styles(heading_styles).body(in_heading(holder) + "<w:p><w:r><w:t>text</w:t></w:r></w:p>");
        b.part("word/media/image1.png", tiny_png).relationship("rIdImg", "image", "media/image1.png");
        const std::string html = html_of(b);
        const bool floating = std::string(holder) == "wp:anchor";
        ASSERT_NE(html.find("Title"), std::string::npos) << html;
        // Each check must hold for the anchored picture and fail for the inline one. The first
        // compares positions; the second asks for the exact markup after the heading, which also
        // proves that the picture is there at all.
        EXPECT_EQ(html.find("<img") > html.find("</h1>"), floating) << holder << "\n" << html;
        EXPECT_EQ(html.find("</h1>\n<p><img ") != std::string::npos, floating) << holder << "\n" << html;
    }
}

TEST(Images, type_comes_from_the_bytes_and_unshowable_ones_give_a_message) {
    docx_builder b;
    // A PNG stored under a .jpeg name, and an EMF.
    std::string emf(48, '\0');
    // The fewest bytes that identify an EMF: a first record of type 1 and the signature " EMF" at
    // byte 40. The remaining zeros give nothing to draw.
    emf[0] = 1;
    emf.replace(40, 4, " EMF");
    b.body(drawing("rIdA", "") + drawing("rIdB", ""))
        .part("word/media/a.jpeg", tiny_png)
        .part("word/media/b.emf", emf)
        .relationship("rIdA", "image", "media/a.jpeg")
        .relationship("rIdB", "image", "media/b.emf");
    docx::result r = docx::convert(b.build());
    ASSERT_TRUE(r.ok());
    EXPECT_NE(r.html.find("data:image/png;base64"), std::string::npos);
    // The search starts one character past the first img and must find no second one. The line
    // before has already shown that the PNG, stored under a misleading extension, was embedded
    // under its true type.
    EXPECT_EQ(r.html.find("<img", r.html.find("<img") + 1), std::string::npos) << "no broken img for the EMF";
    bool said = false;
    // The messages are scanned as a whole because neither their number nor their order matters
    // here, just that one of them names the format.
    for (const std::string& m : r.messages) said = said || m.find("EMF") != std::string::npos;
    EXPECT_TRUE(said);
}

// A metafile is known by its bytes, with or without its placeable header,
// and drawn again as SVG.
TEST(Images, wmf_pictures_are_drawn_as_svg) {
    using namespace docx_test::metafiles;
    // The bare one says its size in its window's extent.
    const std::string placeable = wmf(100, 50, 96)
                                      .rec(META_SETWINDOWORG, {0, 0})
                                      .rec(META_SETWINDOWEXT, {50, 100})
                                      .rec(META_RECTANGLE, {40, 90, 10, 10})
                                      .done();
    // The placeable header is 22 bytes long. Cutting it off leaves a bare metafile that has lost
    // its stated bounds, so its size has to come from the window extent record.
    for (const std::string& bytes : {placeable, placeable.substr(22)}) {
        docx_builder b;
        b.body(drawing("rIdW", "w")).part("word/media/a.wmf", bytes).relationship("rIdW", "image", "media/a.wmf");
        const docx::result r = docx::convert(b.build());
        ASSERT_TRUE(r.ok());
        // The messages are collected for the failure text alone: if no SVG appears, they are
        // likely to say why.
        std::string said;
        for (const std::string& m : r.messages) said += m + "\n";
        EXPECT_NE(r.html.find("src=\"data:image/svg+xml;base64,"), std::string::npos) << r.html << said;
    }
}

// The part's name in the package has a real space while the relationship writes it as %20. The
// target has to be decoded before the part is looked up, or the picture would be missing.
TEST(Images, part_names_written_with_percent_escapes_are_found) {
    docx_builder b;
    b.body(drawing("rIdImg", "")).part("word/media/my image.png", tiny_png).relationship("rIdImg", "image", "media/my%20image.png");
    std::string html = html_of(b);
    EXPECT_NE(html.find("src=\"data:image/png;base64,iVBORw0KGgo"), std::string::npos) << html;
}

// Both pictures are linked by r:link, so no bytes for them are in the package. The web address is
// passed on as the source; the one on the local disk must not appear anywhere in the HTML, not
// even as text.
TEST(Images, linked_images_only_from_the_web) {
    docx_builder b;
    std::string body = "<w:p><w:r><w:drawing><wp:inline><wp:extent cx=\"9525\" cy=\"9525\"/><wp:docPr id=\"1\" name=\"p\"/>"
                       "<a:graphic><a:graphicData><pic:pic><pic:blipFill><a:blip r:link=\"rIdW\"/></pic:blipFill></pic:pic>"
                       "<pic:pic><pic:blipFill><a:blip r:link=\"rIdF\"/></pic:blipFill></pic:pic>"
                       "</a:graphicData></a:graphic></wp:inline></w:drawing></w:r></w:p>";
    b.body(body)
        .relationship("rIdW", "image", "https://example.com/a.png", true)
        .relationship("rIdF", "image", "file:///C:/secret.png", true);
    std::string html = html_of(b);
    EXPECT_NE(html.find("src=\"https://example.com/a.png\""), std::string::npos) << html;
    EXPECT_EQ(html.find("file:"), std::string::npos) << html;
}

// The prefix belongs to the src attribute and not to the file's name, so the caller chooses where
// to put the file and the page still finds it, given that the prefix names that place. The bytes
// are handed over unchanged.
TEST(Images, images_as_files_when_asked) {
    docx_builder b;
    b.body(drawing("rIdImg", "x")).part("word/media/image1.png", tiny_png).relationship("rIdImg", "image", "media/image1.png");
    docx::options opts;
    opts.image_prefix = "doc_files/";
    docx::result r = docx::convert(b.build(), opts);
    ASSERT_EQ(r.files.size(), 1u);
    EXPECT_EQ(r.files[0].name, "image1.png");
    EXPECT_EQ(r.files[0].bytes, tiny_png);
    EXPECT_NE(r.html.find("src=\"doc_files/image1.png\""), std::string::npos) << r.html;
}

// A picture that text flows round: the side it stands on and its gaps.
// The default page's column is 8306 twips (5274310 EMU) wide, the picture
// 952500 EMU (1500 twips) unless a case says otherwise.
struct wrap_case {
    // Also used as the suffix of the test's name, so it has to be unique within the suite.
    const char* name;
    // May begin with its own opening tag, to set distances or to place the picture in the line;
    // otherwise a plain wp:anchor is put in front of it.
    std::string anchor;  // inside wp:anchor, before the extent
    std::string style;   // of the img; "" for none
    // Most cases leave this out; the two at the width limit set it to fall just below and just
    // above 60% of the column.
    long long width_emu = 952500;
};

void PrintTo(const wrap_case& c, std::ostream* os) { *os << c.name; }

class WrappedPictures : public ::testing::TestWithParam<wrap_case> {};

// The wrap element says on which sides text may run. With both sides allowed, the picture's
// position decides where it floats.
std::string square(const char* text = "bothSides") {
    return std::string("<wp:wrapSquare wrapText=\"") + text + "\"/>";
}
// Builds both positions. The vertical one is required by the anchor but has no part in choosing a
// side, so it stays at 0.
std::string across(const char* from, const std::string& where) {
    // One argument serves both forms: a string of digits and minus signs is an offset in EMU,
    // anything else an alignment. So "4000000" becomes a posOffset and "right" an align element.
    const bool aligned = where.find_first_not_of("-0123456789") != std::string::npos;
    return std::string("<wp:positionH relativeFrom=\"") + from + "\">" +
           (aligned ? "<wp:align>" + where + "</wp:align>" : "<wp:posOffset>" + where + "</wp:posOffset>") +
           "</wp:positionH><wp:positionV relativeFrom=\"paragraph\"><wp:posOffset>0</wp:posOffset></wp:positionV>";
}
// Without distances on the anchor the gaps are 0px. The side against the page edge has a plain 0,
// the one towards the text a value with its unit, which is how the strings for left and right
// differ.
const std::string on_left = "float:left;margin:0 0px 0px 0;max-width:50%;height:auto";
const std::string on_right = "float:right;margin:0 0 0px 0px;max-width:50%;height:auto";

TEST_P(WrappedPictures, float_on_the_side_text_leaves_free) {
    const wrap_case& c = GetParam();
    // The one inline case brings its own opening tag, and the closing tag has to match it or the
    // document would not be well formed.
    const bool in_line = c.anchor.rfind("<wp:inline", 0) == 0;
    const std::string holder = in_line ? "wp:inline" : "wp:anchor";
    // The conditional binds more loosely than ||, so this reads: if the case has an opening tag of
    // either kind use it as it is, else supply one.
    const std::string open = in_line || c.anchor.rfind("<wp:anchor", 0) == 0 ? c.anchor : "<wp:anchor>" + c.anchor;
    docx_builder b;
    b.body("<w:p><w:r><w:drawing>" + open + "<wp:extent cx=\"" + std::to_string(c.width_emu) +
           "\" cy=\"476250\"/><wp:docPr id=\"1\" name=\"p\"/><a:graphic><a:graphicData><pic:pic><pic:blipFill>"
           "<a:blip r:embed=\"rIdImg\"/></pic:blipFill></pic:pic></a:graphicData></a:graphic></" + holder +
           "></w:drawing></w:r><w:r><w:t>text</w:t></w:r></w:p>")
        .part("word/media/image1.png", tiny_png)
        .relationship("rIdImg", "image", "media/image1.png");
    const std::string html = html_of(b);
    const std::size_t img = html.find("<img");
    ASSERT_NE(img, std::string::npos) << html;
    // The slice runs from "<img" to the first ">", so a style on another element can't satisfy or
    // break the checks.
    const std::string tag = html.substr(img, html.find('>', img) - img);
    // No float expected means no style attribute at all, not just one without the word float.
    if (c.style.empty()) EXPECT_EQ(tag.find("style="), std::string::npos) << tag;
    else EXPECT_NE(tag.find(" style=\"" + c.style + "\""), std::string::npos) << tag;
}

// The side follows from the picture's middle as a share of the column. An offset of 4000000 EMU is
// 6299 twips; with half the picture, 750, the middle is at 7049 of 8306, or 85%, so it floats
// right. Text allowed on one side alone overrules the position. The gaps are EMU over 9525: 114300
// gives 12px, 228600 gives 24px, 95250 gives 10px. Only the gap towards the text and the one below
// are written.
INSTANTIATE_TEST_SUITE_P(
    Sides, WrappedPictures,
    ::testing::Values(
        wrap_case{"aligned_right", square() + across("column", "right"), on_right},
        wrap_case{"aligned_left", square() + across("margin", "left"), on_left},
        wrap_case{"outside_is_right", square() + across("margin", "outside"), on_right},
        wrap_case{"text_only_left_puts_it_right", "<wp:wrapTight wrapText=\"left\"/>" + across("column", "left"), on_right},
        wrap_case{"text_only_right_puts_it_left", "<wp:wrapThrough wrapText=\"right\"/>" + across("column", "right"), on_left},
        wrap_case{"offset_near_the_start", square("largest") + across("column", "0"), on_left},
        wrap_case{"offset_near_the_end", square() + across("column", "4000000"), on_right},
        // Middle 4153 twips: on the column's middle.
        wrap_case{"centred_by_offset", square() + across("column", "2161000"), ""},
        wrap_case{"centred_by_alignment", square() + across("column", "center"), ""},
        // Middles 3730, 3745 and 4575 twips: either side of 45 % of the
        // column, and past 55 %.
        wrap_case{"just_left_of_the_middle_band", square() + across("column", "1892300"), on_left},
        wrap_case{"just_inside_the_middle_band", square() + across("column", "1901825"), ""},
        wrap_case{"just_right_of_the_middle_band", square() + across("column", "2429000"), on_right},
        // From the page, the left margin (1800 twips) counts first.
        wrap_case{"page_offset_at_the_margin", square() + across("page", "1143000"), on_left},
        wrap_case{"page_offset_at_the_far_edge", square() + across("page", "5700000"), on_right},
        wrap_case{"gaps_to_the_text", "<wp:anchor distL=\"114300\" distR=\"228600\" distB=\"95250\">" + square() + across("column", "left"),
                  "float:left;margin:0 24px 10px 0;max-width:50%;height:auto"},
        wrap_case{"gap_on_the_left_for_the_right", "<wp:anchor distL=\"114300\" distR=\"228600\" distB=\"95250\">" + square() + across("column", "right"),
                  "float:right;margin:0 0 10px 12px;max-width:50%;height:auto"},
        // 60 % of the column is 3164586 EMU.
        wrap_case{"just_narrow_enough", square() + across("column", "left"), on_left, 3160000},
        wrap_case{"too_wide_for_text_beside", square() + across("column", "left"), "", 3170000},
        wrap_case{"above_and_below", "<wp:wrapTopAndBottom/>" + across("column", "left"), ""},
        wrap_case{"over_the_text", "<wp:wrapNone/>" + across("column", "left"), ""},
        wrap_case{"in_the_line", "<wp:inline>", ""}));

// The same for a VML picture placed on its own: 100 pt is 2000 twips.
TEST(Images, a_vml_picture_floats_as_its_wrap_and_place_say) {
    // The style goes into the shape and the wrap into the w10:wrap element beside the image. An
    // empty expected string means that the img must carry no style.
    struct vml_case {
        const char* name;
        std::string style, wrap, expected;
    };
    // Absolute position is what takes a VML shape out of the line. The case without it has the
    // same wrap but gets no float.
    const std::string absolute = "position:absolute;margin-top:0;width:100pt;height:50pt;";
    // In points these are the distances of the DrawingML cases: 9, 18 and 7.5 pt times 4/3 give
    // 12, 24 and 10 px, so both notations must end in the same style text.
    const std::string gaps = "mso-wrap-distance-left:9pt;mso-wrap-distance-right:18pt;mso-wrap-distance-bottom:7.5pt";
    // A left margin of 0 puts the middle of the 2000-twip picture at 1000 of 8306, 12% of the
    // column, so it floats left. The case that allows text on the left only sends the same
    // position to the right instead.
    const vml_case cases[] = {
        {"aligned_right", absolute + "mso-position-horizontal:right;" + gaps, "type=\"square\" side=\"both\"",
         "float:right;margin:0 0 10px 12px;max-width:50%;height:auto"},
        {"at_the_column_start", absolute + "margin-left:0;" + gaps, "type=\"tight\"",
         "float:left;margin:0 24px 10px 0;max-width:50%;height:auto"},
        {"text_only_left", absolute + "margin-left:0", "type=\"through\" side=\"left\"",
         "float:right;margin:0 0 0px 0px;max-width:50%;height:auto"},
        {"centred", absolute + "mso-position-horizontal:center", "type=\"square\"", ""},
        {"above_and_below", absolute + "margin-left:0", "type=\"topAndBottom\"", ""},
        {"in_the_line", "width:100pt;height:50pt", "type=\"square\"", ""},
    };
    for (const vml_case& c : cases) {
        docx_builder b;
        b.body("<w:p><w:r><w:pict><v:shape style=\"" + c.style + "\"><v:imagedata r:id=\"rIdImg\" o:title=\"\"/><w10:wrap " +
               c.wrap + "/></v:shape></w:pict></w:r><w:r><w:t>text</w:t></w:r></w:p>")
            .part("word/media/image1.png", tiny_png)
            .relationship("rIdImg", "image", "media/image1.png");
        const std::string html = html_of(b);
        const std::size_t img = html.find("<img");
        ASSERT_NE(img, std::string::npos) << c.name << "\n" << html;
        const std::string tag = html.substr(img, html.find('>', img) - img);
        // As in the anchored cases, an empty string asks for the absence of the whole attribute.
        if (c.expected.empty()) EXPECT_EQ(tag.find("style="), std::string::npos) << c.name << ": " << tag;
        else EXPECT_NE(tag.find(" style=\"" + c.expected + "\""), std::string::npos) << c.name << ": " << tag;
    }
}

// Text boxes that text flows round: one cell on their side at their share
// of the column (8306 twips, 5274310 EMU), the text that follows beside it.
TEST(TextBoxes, float_beside_the_text_at_their_width) {
    // The run is placed in a paragraph after the word "text", and the expected HTML is what must
    // stand between that paragraph and the next.
    struct box_case {
        const char* name;
        std::string run;       // the drawing's run
        std::string expected;  // the HTML before "<p>after</p>"
    };
    // Makes one box with one paragraph. The second argument goes into the shape's properties, so a
    // case can give the box an outline of its own.
    auto wsp = [](const std::string& text, const std::string& look = "") {
        return "<wps:wsp><wps:spPr>" + look + "</wps:spPr><wps:txbx><w:txbxContent><w:p><w:r><w:t>" + text +
               "</w:t></w:r></w:p></w:txbxContent></wps:txbx></wps:wsp>";
    };
    // The content is a parameter because a single box and a group of boxes use the same anchor.
    // Both side distances are 114300 EMU, 12px; the output uses the one that faces the text.
    auto anchored = [](const std::string& wrap, const std::string& position, long long cx, const std::string& content) {
        return "<w:r><w:drawing><wp:anchor distL=\"114300\" distR=\"114300\">" + position +
               "<wp:positionV relativeFrom=\"paragraph\"><wp:posOffset>0</wp:posOffset></wp:positionV><wp:extent cx=\"" +
               std::to_string(cx) + "\" cy=\"914400\"/>" + wrap +
               "<wp:docPr id=\"1\" name=\"b\"/><a:graphic><a:graphicData>" + content +
               "</a:graphicData></a:graphic></wp:anchor></w:drawing></w:r>";
    };
    const std::string right = "<wp:positionH relativeFrom=\"column\"><wp:align>right</wp:align></wp:positionH>";
    const std::string square = "<wp:wrapSquare wrapText=\"bothSides\"/>";
    // A width of 1318578 EMU out of 5274310 is 25%. The 12px stands on the left because a box on
    // the right has its text there.
    const std::string quarter_right = "<table style=\"width:25%;float:right;margin:0 0 0.5em 12px\">\n<tbody>\n<tr>\n";
    // An outlined box puts its border on the cell, with no table inside a table, and a group
    // shares one cell with a paragraph for each box. The share 80000 is in thousandths of a
    // percent, and it has to win over the fallback's offset of 0, which would float the box left.
    // The VML box is 103.8 pt or 2076 twips wide, again 25%, and its distance of 6 pt is 8px.
    const box_case cases[] = {
        {"plain_box", anchored(square, right, 1318578, wsp("side")), quarter_right + "<td>side</td>\n</tr>\n</tbody>\n</table>\n"},
        {"a_box_with_its_own_outline_is_the_cell",
         anchored(square, right, 1318578,
                  wsp("side", "<a:ln w=\"12700\"><a:solidFill><a:srgbClr val=\"FF0000\"/></a:solidFill></a:ln>")),
         "<table style=\"border-collapse:collapse;width:25%;float:right;margin:0 0 0.5em 12px\">\n<tbody>\n<tr>\n"
         "<td style=\"border:1px solid #FF0000\">side</td>\n</tr>\n</tbody>\n</table>\n"},
        {"a_group_of_boxes_is_one_cell",
         anchored("<wp:wrapTight wrapText=\"bothSides\"/>",
                  "<wp:positionH relativeFrom=\"column\"><wp:posOffset>0</wp:posOffset></wp:positionH>", 1318578,
                  "<wpg:wgp>" + wsp("one") + wsp("two") + "</wpg:wgp>"),
         "<table style=\"width:25%;float:left;margin:0 12px 0.5em 0\">\n<tbody>\n<tr>\n<td>\n<p>one</p>\n<p>two</p>\n"
         "</td>\n</tr>\n</tbody>\n</table>\n"},
        // 80 % across the page, from Word 2010's choice of a placing.
        {"placed_by_a_share_of_the_page",
         anchored(square,
                  "<mc:AlternateContent><mc:Choice Requires=\"wp14\"><wp:positionH relativeFrom=\"page\">"
                  "<wp14:pctPosHOffset>80000</wp14:pctPosHOffset></wp:positionH></mc:Choice><mc:Fallback>"
                  "<wp:positionH relativeFrom=\"page\"><wp:posOffset>0</wp:posOffset></wp:positionH></mc:Fallback>"
                  "</mc:AlternateContent>",
                  1318578, wsp("side")),
         quarter_right + "<td>side</td>\n</tr>\n</tbody>\n</table>\n"},
        {"above_and_below_stays_in_the_flow", anchored("<wp:wrapTopAndBottom/>", right, 1318578, wsp("side")), "<p>side</p>\n"},
        // 70 % of the column.
        {"too_wide_to_have_text_beside", anchored(square, right, 3692017, wsp("side")), "<p>side</p>\n"},
        {"vml_box_on_the_left",
         "<w:r><w:pict><v:shapetype id=\"_x0000_t202\"/><v:shape type=\"#_x0000_t202\" style=\"position:absolute;"
         "margin-left:0;margin-top:0;width:103.8pt;height:72pt;mso-position-horizontal:left;mso-wrap-distance-right:6pt\" "
         "stroked=\"f\" filled=\"f\"><v:textbox><w:txbxContent><w:p><w:r><w:t>side</w:t></w:r></w:p></w:txbxContent>"
         "</v:textbox><w10:wrap type=\"square\"/></v:shape></w:pict></w:r>",
         "<table style=\"width:25%;float:left;margin:0 8px 0.5em 0\">\n<tbody>\n<tr>\n<td>side</td>\n</tr>\n</tbody>\n</table>\n"},
    };
    for (const box_case& c : cases) {
        SCOPED_TRACE(c.name);
        // The bytes are built once and converted twice, so the fragment and the page below are
        // compared on the same document.
        const std::string bytes = docx_builder().body("<w:p><w:r><w:t>text</w:t></w:r>" + c.run + "</w:p>" + p("after")).build();
        const std::string html = docx::convert(bytes, {}).html;
        // The box comes after the paragraph that anchors it and before the next one. A float
        // affects what follows it in the HTML, so it's the text of "after" that runs beside it.
        EXPECT_EQ(html, "<p>text</p>\n" + c.expected + "<p>after</p>\n");
        // No scroll box of its own on the page: it would hold the text beside it off.
        docx::options page;
        // The standalone page normally puts tables in a scrolling box. The string looked for is
        // that box directly followed by a floating table, and it must not occur.
        page.standalone = true;
        const std::string standalone = docx::convert(bytes, page).html;
        EXPECT_EQ(standalone.find("<div class=\"table-box\"><table style=\"width:25%;float"), std::string::npos);
    }
}

// Frames (w:framePr) that text flows round: the paragraphs of one frame
// stand together on its side at its share of the column (8306 twips).
TEST(Frames, float_with_their_paragraphs) {
    // Makes a paragraph that belongs to a frame. Word has no element around a frame; neighbouring
    // paragraphs with the same frame properties form one, which is why the cases build frames by
    // repeating this call.
    auto framed = [](const std::string& frame, const std::string& text) {
        return "<w:p><w:pPr><w:framePr " + frame + "/></w:pPr><w:r><w:t>" + text + "</w:t></w:r></w:p>";
    };
    // 2076 twips of the column's 8306 are 25%, the width both expected strings carry.
    const std::string right = "w:w=\"2076\" w:wrap=\"around\" w:hAnchor=\"margin\" w:xAlign=\"right\"";
    // The gap of 1em is on the side of the text: left of a frame on the right, and right of one on
    // the left.
    const std::string quarter_right = "<div style=\"float:right;margin:0 0 0.5em 1em;width:25%\">\n";
    const std::string quarter_left = "<div style=\"float:left;margin:0 1em 0.5em 0;width:25%\">\n";
    // Equal properties join two paragraphs in one div; different ones end it and start another. An
    // x of 6000 plus half the width, 1038, is 85% of the column, so the frame goes right, while
    // 1800 from the page is the column's start and goes left. A drop cap, a wrap of notBeside, a
    // missing width, a centred frame and one of 5400 twips, 65% of the column, stay ordinary
    // paragraphs.
    const std::pair<std::string, std::string> cases[] = {
        {framed(right, "a") + framed(right, "b") + p("after"), quarter_right + "<p>a</p>\n<p>b</p>\n</div>\n<p>after</p>\n"},
        // From the page, its left margin (1800) first; from the margin, the column.
        {framed("w:w=\"2076\" w:hAnchor=\"page\" w:x=\"1800\"", "a") + p("after"),
         quarter_left + "<p>a</p>\n</div>\n<p>after</p>\n"},
        {framed("w:w=\"2076\" w:hAnchor=\"margin\" w:x=\"6000\"", "a") + p("after"),
         quarter_right + "<p>a</p>\n</div>\n<p>after</p>\n"},
        {framed(right, "a") + framed("w:w=\"2076\" w:xAlign=\"left\"", "b"),
         quarter_right + "<p>a</p>\n</div>\n" + quarter_left + "<p>b</p>\n</div>\n"},
        {framed("w:dropCap=\"drop\" w:lines=\"3\" w:w=\"600\" w:wrap=\"around\" w:hAnchor=\"text\"", "D") + p("rop"),
         "<p>D</p>\n<p>rop</p>\n"},
        {framed("w:w=\"2076\" w:wrap=\"notBeside\" w:xAlign=\"right\"", "a"), "<p>a</p>\n"},
        {framed("w:wrap=\"around\" w:xAlign=\"right\"", "no width"), "<p>no width</p>\n"},
        {framed("w:w=\"2076\" w:xAlign=\"center\"", "centred"), "<p>centred</p>\n"},
        {framed("w:w=\"5400\" w:xAlign=\"right\"", "wide"), "<p>wide</p>\n"},
    };
    for (const auto& [body, expected] : cases) {
        // The body itself is the trace, since these pairs have no names to tell them apart.
        SCOPED_TRACE(body);
        EXPECT_EQ(html_of_body(body), expected);
    }
}

// A picture bullet (w:numPicBullet) is the item's bullet, at the text's
// height (10.5 pt, 14 px) in its own proportions; VML or DrawingML.
TEST(Images, a_picture_bullet_is_the_items_bullet) {
    // 18 by 9 pt is twice as wide as high; at a height of 14px that gives 28 by 14, whatever the
    // stated size.
    const std::string vml = "<w:pict><v:shape style=\"width:18pt;height:9pt\" o:bullet=\"t\">"
                            "<v:imagedata r:id=\"rIdBullet\" o:title=\"\"/></v:shape></w:pict>";
    // 114300 by 228600 EMU is half as wide as high, so the bullet becomes 7 by 14. The two
    // notations have opposite proportions, so swapping width and height would show.
    const std::string dml = "<w:drawing><wp:inline><wp:extent cx=\"114300\" cy=\"228600\"/><wp:docPr id=\"1\" name=\"b\"/>"
                            "<a:graphic><a:graphicData><pic:pic><pic:blipFill><a:blip r:embed=\"rIdBullet\"/></pic:blipFill>"
                            "</pic:pic></a:graphicData></a:graphic></wp:inline></w:drawing>";
    const std::pair<std::string, std::string> cases[] = {{vml, "width=\"28\" height=\"14\""},
                                                         {dml, "width=\"7\" height=\"14\""}};
    for (const auto& [picture, size] : cases) {
        docx_builder b;
        // The level refers to the picture by its bullet id, 3, and the picture to its file through
        // the numbering part's own relationships, not the document's. Looking rIdBullet up in the
        // wrong part would find nothing. Level 1 has no picture and must fall back to an ordinary
        // bullet.
        b.numbering("<w:numPicBullet w:numPicBulletId=\"3\">" + picture +
                    "</w:numPicBullet><w:abstractNum w:abstractNumId=\"0\"><w:lvl w:ilvl=\"0\"><w:numFmt w:val=\"bullet\"/>"
                    "<w:lvlText w:val=\"&#xF0B7;\"/><w:lvlPicBulletId w:val=\"3\"/><w:rPr><w:rFonts w:ascii=\"Symbol\" "
                    "w:hAnsi=\"Symbol\"/></w:rPr></w:lvl><w:lvl w:ilvl=\"1\"><w:numFmt w:val=\"bullet\"/>"
                    "<w:lvlText w:val=\"o\"/></w:lvl></w:abstractNum><w:num w:numId=\"1\"><w:abstractNumId w:val=\"0\"/></w:num>")
            .part("word/_rels/numbering.xml.rels",
                  docx_test::relationships_xml(docx_test::relationship_xml("rIdBullet", "image", "media/bullet.png")))
            .part("word/media/bullet.png", tiny_png)
            .body("<w:p><w:pPr><w:numPr><w:ilvl w:val=\"0\"/><w:numId w:val=\"1\"/></w:numPr></w:pPr><w:r><w:t>item</w:t></w:r></w:p>"
                  "<w:p><w:pPr><w:numPr><w:ilvl w:val=\"1\"/><w:numId w:val=\"1\"/></w:numPr></w:pPr><w:r><w:t>sub</w:t></w:r></w:p>");
        const std::string html = html_of(b);
        SCOPED_TRACE(html);
        // The list's own marker is switched off, or the item would show a bullet and a picture.
        // The check is for a prefix because the image data that follows is long.
        EXPECT_EQ(html.rfind("<ul style=\"list-style-type:none\">\n<li><img src=\"data:image/png;base64,iVBOR", 0), 0u);
        // The alt text is the bullet character from the level's Symbol glyph, so a reader without
        // images still gets a bullet. The sublist has the style circle from its "o" and isn't
        // affected by the picture above it.
        EXPECT_NE(html.find("alt=\"\xE2\x80\xA2\" " + size + "> item\n<ul style=\"list-style-type:circle\">\n<li>sub</li>"),
                  std::string::npos);
    }
}

// The same right-aligned picture would float in the default output. With structure_only the
// picture stays and loses just its placing.
TEST(Images, structure_only_leaves_a_wrapped_picture_unstyled) {
    docx_builder b;
    b.body("<w:p><w:r><w:drawing><wp:anchor>" + square() + across("column", "right") +
           "<wp:extent cx=\"952500\" cy=\"476250\"/><wp:docPr id=\"1\" name=\"p\"/><a:graphic><a:graphicData><pic:pic>"
           "<pic:blipFill><a:blip r:embed=\"rIdImg\"/></pic:blipFill></pic:pic></a:graphicData></a:graphic></wp:anchor>"
           "</w:drawing></w:r></w:p>")
        .part("word/media/image1.png", tiny_png)
        .relationship("rIdImg", "image", "media/image1.png");
    docx::options opts;
    opts.structure_only = true;
    const std::string html = html_of(b, opts);
    ASSERT_NE(html.find("<img"), std::string::npos) << html;
    EXPECT_EQ(html.find("float"), std::string::npos) << html;
}

TEST(Images, images_as_files_from_later_slices) {
    // The body is written a slice at a time: a picture first met in a later
    // slice gets its file like the first one.
    docx_builder b;
    // The first picture is used again at the end. Its second use must point to the file already
    // given out, so two files are expected for three drawings.
    b.body(drawing("rIdA", "a") + p("between") + drawing("rIdB", "b") + drawing("rIdA", "again"))
        .part("word/media/image1.png", tiny_png)
        .part("word/media/image2.png", tiny_png + "2")
        .relationship("rIdA", "image", "media/image1.png")
        .relationship("rIdB", "image", "media/image2.png");
    docx::options opts;
    opts.image_prefix = "doc_files/";
    // The largest possible size_t puts the whole body in one slice, which serves as the reference
    // for the smaller sizes.
    const docx::result whole = docx::convert_in_slices(b.build(), opts, static_cast<std::size_t>(-1));
    ASSERT_EQ(whole.files.size(), 2u);
    // With slices of 1 the body is cut as often as it can be, so state such as the files already
    // named has to survive from one slice to the next. The HTML must not depend on where the cuts
    // fall.
    for (std::size_t slice : {std::size_t(1), std::size_t(300)}) {
        const docx::result sliced = docx::convert_in_slices(b.build(), opts, slice);
        ASSERT_EQ(sliced.files.size(), 2u) << slice;
        // The second picture differs from the first by one added byte, so this shows that the
        // files were not mixed up or merged.
        EXPECT_EQ(sliced.files[1].bytes, tiny_png + "2");
        EXPECT_EQ(sliced.html, whole.html) << slice;
    }
}

// Word stores a text box twice, as a drawing and as VML in the fallback, and reading both branches
// would double its text. The box's paragraph can't stand inside the anchoring paragraph in HTML,
// so it follows it, and the words before and after the anchor close up to "beforeafter".
TEST(TextBoxes, paragraphs_follow_the_anchoring_paragraph_once) {
    std::string box = "<w:txbxContent>" + p("in box") + "</w:txbxContent>";
    std::string body =
        "<w:p><w:r><w:t>before</w:t></w:r><w:r><mc:AlternateContent><mc:Choice Requires=\"wps\"><w:drawing><wp:anchor>"
        "<wp:extent cx=\"1\" cy=\"1\"/><wp:docPr id=\"1\" name=\"t\"/><a:graphic><a:graphicData><wps:wsp><wps:txbx>" +
        box +
        "</wps:txbx></wps:wsp></a:graphicData></a:graphic></wp:anchor></w:drawing></mc:Choice>"
        "<mc:Fallback><w:pict><v:shape><v:textbox>" +
        box + "</v:textbox></v:shape></w:pict></mc:Fallback></mc:AlternateContent></w:r><w:r><w:t>after</w:t></w:r></w:p>" +
        p("next");
    EXPECT_EQ(html_of_body(body), "<p>beforeafter</p>\n<p>in box</p>\n<p>next</p>\n");
}

// ------------------------------------------------------------------ package

TEST(Package, strict_namespaces_and_other_prefixes_read_the_same) {
    // The strict form of the standard has its own namespace address, and the prefix here is x.
    // Elements must be recognised by namespace and local name; a comparison with "w:p" would find
    // nothing in this document.
    docx_builder b;
    b.part("word/document.xml",
           "<?xml version=\"1.0\"?><x:document xmlns:x=\"http://purl.oclc.org/ooxml/wordprocessingml/main\">"
           "<x:body><x:p><x:r><x:rPr><x:b/></x:rPr><x:t>strict</x:t></x:r></x:p></x:body></x:document>");
    EXPECT_EQ(html_of(b), "<p><strong>strict</strong></p>\n");
}

TEST(Package, namespaces_declared_below_the_root_are_honoured) {
    // Word declares everything on the root; other producers bind prefixes
    // further down, and may even rebind ours to a foreign namespace.
    const std::string body =
        "<q:p xmlns:q=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\"><q:r><q:t>bound inside</q:t>"
        "</q:r></q:p><w:p><w:r><w:t>kept</w:t></w:r><w:r xmlns:w=\"urn:other\"><w:t>foreign</w:t></w:r></w:p>";
    // A declaration applies to the element that carries it, so the last run is already foreign,
    // and its text is left out with it. The q prefix, bound on the paragraph, counts as the main
    // namespace.
    EXPECT_EQ(html_of_body(body), "<p>bound inside</p>\n<p>kept</p>\n");
}

TEST(Package, utf16_parts_read_correctly) {
    std::string xml = std::string("<?xml version=\"1.0\" encoding=\"UTF-16\"?><w:document ") + docx_test::ooxml_namespaces +
                      "><w:body><w:p><w:r><w:t>\xE4\xB8\xAD\xE6\x96\x87</w:t></w:r></w:p></w:body></w:document>";
    // UTF-8 → UTF-16LE with BOM (BMP only here).
    std::string u16 = "\xFF\xFE";
    // The decoder knows one-byte and three-byte sequences, which is all the string contains; a
    // two-byte letter such as é would be read wrongly. E4 B8 AD becomes 0x4000 + 0xE00 + 0x2D =
    // 0x4E2D.
    for (std::size_t i = 0; i < xml.size();) {
        unsigned c = static_cast<unsigned char>(xml[i]);
        unsigned cp;
        // The comma joins the value and the step in one statement, so each branch moves i past
        // exactly the bytes it used.
        if (c < 0x80) cp = c, i += 1;
        else cp = ((c & 0x0F) << 12) | ((xml[i + 1] & 0x3F) << 6) | (xml[i + 2] & 0x3F), i += 3;
        // The low byte goes first, as the FF FE mark at the start announces: 0x4E2D is stored as
        // 2D 4E.
        u16 += static_cast<char>(cp & 0xFF);
        u16 += static_cast<char>(cp >> 8);
    }
    docx_builder b;
    b.part("word/document.xml", u16);
    EXPECT_EQ(html_of(b), "<p>\xE4\xB8\xAD\xE6\x96\x87</p>\n");
}

TEST(Package, main_document_found_through_relationships) {
    docx_builder b;
    // The target's leading slash makes it an absolute name within the package. The usual document
    // part is removed, so a reader that looked for it by its customary name would fail instead of
    // passing by luck.
    b.part("_rels/.rels",
           "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
           "<Relationship Id=\"r\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument\" "
           "Target=\"/custom/main.xml\"/></Relationships>")
        .part("custom/main.xml", std::string("<w:document ") + docx_test::ooxml_namespaces +
                                     "><w:body><w:p><w:r><w:t>moved</w:t></w:r></w:p></w:body></w:document>")
        .without("word/document.xml");
    EXPECT_EQ(html_of(b), "<p>moved</p>\n");
}

// The input is any string of bytes, since most of these cases are not packages that could be
// opened.
struct error_case {
    const char* name;
    std::string bytes;
    docx::error_kind kind;
};

class TypedErrors : public ::testing::TestWithParam<error_case> {};

TEST_P(TypedErrors, come_back_as_their_kind_with_a_message) {
    docx::result r = docx::convert(GetParam().bytes);
    // A failure is returned in the result and not thrown. The message must be filled in and the
    // HTML empty, so a caller never gets half a document along with an error.
    EXPECT_EQ(r.error, GetParam().kind) << r.error_message;
    EXPECT_FALSE(r.error_message.empty());
    EXPECT_TRUE(r.html.empty());
}

// Eight signature bytes and 504 zeros make up the 512 bytes of a compound file's header. What
// follows begins at the first sector, but the header itself holds no usable numbers.
std::string ole2(const std::string& extra) {
    return std::string("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8) + std::string(504, '\0') + extra;
}

// Adds a zero byte after each character, which is UTF-16LE for ASCII text, the form in which a
// compound file stores its stream names.
std::string utf16(const char* s) {
    std::string out;
    for (; *s; ++s) out += *s, out += '\0';
    return out;
}

// The encrypted case is told by the stream names alone, although its header can't be read as a
// compound file; the same header with the name WordDocument counts as damaged. A sound compound
// file without a Word stream is reported as a legacy document. The zip cut to 60 bytes still
// starts like a zip, so it's damaged and not something else. Taking out the main part needs its
// relationship removed as well.
INSTANTIATE_TEST_SUITE_P(
    Inputs, TypedErrors,
    ::testing::Values(
        error_case{"empty", "", docx::error_kind::not_a_zip},
        error_case{"plain_text", "Dear reader, this is not a document.", docx::error_kind::not_a_zip},
        error_case{"ole2_without_a_word_document", docx_test::compound_file_bytes({{"Workbook", "cells"}}),
                   docx::error_kind::legacy_doc},
        error_case{"ole2_signature_without_a_compound_file", ole2(utf16("WordDocument")), docx::error_kind::damaged},
        error_case{"encrypted", ole2(utf16("EncryptionInfo") + utf16("EncryptedPackage")), docx::error_kind::encrypted},
        error_case{"truncated_zip", docx_builder().body(p("x")).build().substr(0, 60), docx::error_kind::damaged},
        error_case{"no_main_document", docx_builder().without("word/document.xml").without("_rels/.rels").build(),
                   docx::error_kind::no_main_document},
        error_case{"malformed_main_document", docx_builder().part("word/document.xml", "<w:document><w:body>").build(),
                   docx::error_kind::damaged}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Package, damaged_secondary_part_only_adds_a_message) {
    docx_builder b;
    b.body(p("still here"));
    // The XML breaks off inside a tag, so the part can't be parsed at all. The same kind of break
    // in the main document is an error; here the text is converted without styles.
    b.part("word/styles.xml", "<w:styles><broken").relationship("rIdS", "styles", "styles.xml");
    docx::result r = docx::convert(b.build());
    ASSERT_TRUE(r.ok()) << r.error_message;
    EXPECT_EQ(r.html, "<p>still here</p>\n");
    ASSERT_FALSE(r.messages.empty());
    // The message has to name the part, since the HTML gives no sign of what was lost.
    EXPECT_NE(r.messages[0].find("styles"), std::string::npos);
}

}  // namespace

namespace {

// Title, style sheet, script and comment vanish with their content, while bold loses its tags and
// keeps its word. The escaped "<img" is text in the chunk and has to be text again in the output,
// not a tag. 1114112 is 0x110000, one past the last Unicode character, so it can't be decoded; its
// ampersand is escaped like any other.
TEST(AltChunks, html_chunk_keeps_its_words_never_its_markup) {
    docx_builder b;
    b.body("<w:p><w:r><w:t>before</w:t></w:r></w:p><w:altChunk r:id=\"rIdChunk\"/>")
        .part("word/chunk.htm",
              "<html><head><title>t</title><style>p{}</style></head><body><p>caf&eacute; &amp; <b>bold</b></p>"
              "<script>alert(1)</script><p onclick=\"x()\">&lt;img src=x&gt;</p><!-- note -->"
              "<p>&#65;&#x4e2d;&#X6587; &unknown; &#1114112;</p></body></html>")
        .relationship("rIdChunk", "aFChunk", "chunk.htm");
    docx::result r = docx::convert(b.build());
    ASSERT_TRUE(r.ok());
    // Numbers in decimal and hex; a name or number it doesn't know stays as written.
    EXPECT_EQ(r.html, "<p>before</p>\n<p>caf\xC3\xA9 &amp; bold</p>\n<p>&lt;img src=x&gt;</p>\n"
                      "<p>A\xE4\xB8\xAD\xE6\x96\x87 &amp;unknown; &amp;#1114112;</p>\n");
}

// The conversion succeeds although this format isn't read. Nothing of its source may leak into the
// page as text, and the message tells that something was skipped.
TEST(AltChunks, rtf_chunk_only_gives_a_message) {
    docx_builder b;
    b.body("<w:altChunk r:id=\"rIdChunk\"/>")
        .part("word/chunk.rtf", "{\\rtf1 hello}")
        .relationship("rIdChunk", "aFChunk", "chunk.rtf");
    docx::result r = docx::convert(b.build());
    ASSERT_TRUE(r.ok());
    EXPECT_EQ(r.html.find("rtf1"), std::string::npos);
    ASSERT_FALSE(r.messages.empty());
}

}  // namespace

namespace {

// The field begins and shows no separator and no end. If the hiding of its instruction went on
// past the paragraph, the rest of the document would disappear.
TEST(Fields, an_unfinished_field_hides_nothing_after_its_paragraph) {
    std::string html = html_of_body(
        "<w:p><w:r><w:fldChar w:fldCharType=\"begin\"/></w:r><w:r><w:instrText> PAGE </w:instrText></w:r></w:p>"
        "<w:p><w:r><w:t>still shown</w:t></w:r></w:p>");
    EXPECT_EQ(html, "<p>still shown</p>\n");
}

// Once the separator has been seen the field is in its result, and that state must live on across
// the paragraph's end. The end mark sits in the second paragraph, after "two", and "three" is
// ordinary text.
TEST(Fields, a_result_may_span_paragraphs) {
    std::string html = html_of_body(
        "<w:p><w:r><w:fldChar w:fldCharType=\"begin\"/></w:r><w:r><w:instrText> TOC \\o </w:instrText></w:r>"
        "<w:r><w:fldChar w:fldCharType=\"separate\"/></w:r><w:r><w:t>one</w:t></w:r></w:p>"
        "<w:p><w:r><w:t>two</w:t></w:r><w:r><w:fldChar w:fldCharType=\"end\"/></w:r></w:p>"
        "<w:p><w:r><w:t>three</w:t></w:r></w:p>");
    EXPECT_EQ(html, "<p>one</p>\n<p>two</p>\n<p>three</p>\n");
}

}  // namespace

namespace {

// Lists end to end: numbering part → ol/ul, labels CSS can't draw as text.
const char* const list_numbering =
    "<w:abstractNum w:abstractNumId=\"0\">"
    "<w:lvl w:ilvl=\"0\"><w:start w:val=\"1\"/><w:numFmt w:val=\"decimal\"/><w:lvlText w:val=\"%1.\"/></w:lvl>"
    "<w:lvl w:ilvl=\"1\"><w:start w:val=\"1\"/><w:numFmt w:val=\"lowerLetter\"/><w:lvlText w:val=\"%2.\"/></w:lvl>"
    "</w:abstractNum>"
    "<w:abstractNum w:abstractNumId=\"1\"><w:lvl w:ilvl=\"0\"><w:numFmt w:val=\"bullet\"/><w:lvlText w:val=\"\xE2\x80\x93\"/>"
    "</w:lvl></w:abstractNum>"
    "<w:abstractNum w:abstractNumId=\"2\"><w:lvl w:ilvl=\"0\"><w:start w:val=\"1\"/><w:numFmt w:val=\"chineseCounting\"/>"
    "<w:lvlText w:val=\"\xE7\xAC\xAC%1\xE7\xAB\xA0\"/></w:lvl></w:abstractNum>"
    "<w:abstractNum w:abstractNumId=\"3\"><w:lvl w:ilvl=\"0\"><w:start w:val=\"1\"/><w:numFmt w:val=\"decimal\"/>"
    "<w:lvlText w:val=\"%1)\"/></w:lvl></w:abstractNum>"
    "<w:num w:numId=\"1\"><w:abstractNumId w:val=\"0\"/></w:num>"
    "<w:num w:numId=\"2\"><w:abstractNumId w:val=\"1\"/></w:num>"
    "<w:num w:numId=\"3\"><w:abstractNumId w:val=\"2\"/></w:num>"
    "<w:num w:numId=\"4\"><w:abstractNumId w:val=\"3\"/></w:num>"
    "<w:num w:numId=\"5\"><w:abstractNumId w:val=\"0\"/><w:lvlOverride w:ilvl=\"0\"><w:startOverride w:val=\"1\"/>"
    "</w:lvlOverride></w:num>";

// The number refers to a w:num of the numbering part the test loads, and the level counts from 0.
// The text goes in unescaped, and an empty string makes an empty item.
std::string item(int num, int level, const std::string& text) {
    return "<w:p><w:pPr><w:numPr><w:ilvl w:val=\"" + std::to_string(level) + "\"/><w:numId w:val=\"" +
           std::to_string(num) + "\"/></w:numPr></w:pPr><w:r><w:t>" + text + "</w:t></w:r></w:p>";
}

// A numbered paragraph whose mark and text are hidden: counted, not shown.
std::string hidden_item(int num, int level) {
    // Word counts this paragraph and shows nothing of it. Both properties are needed: one hides
    // the run's text, the other the paragraph mark.
    return "<w:p><w:pPr><w:numPr><w:ilvl w:val=\"" + std::to_string(level) + "\"/><w:numId w:val=\"" +
           std::to_string(num) + "\"/></w:numPr><w:rPr><w:vanish/></w:rPr></w:pPr><w:r><w:rPr><w:vanish/></w:rPr>"
           "<w:t>hidden</w:t></w:r></w:p>";
}

// Shared by two suites that load different numbering parts, so the same num in a body means
// another list in each.
struct list_case {
    const char* name;
    std::string body;
    std::string expected;
};

void PrintTo(const list_case& c, std::ostream* os) { *os << c.name; }

class Lists : public ::testing::TestWithParam<list_case> {};

// In this numbering num 1 is "1." with "a." below it, 2 a dash, 3 a Chinese chapter label and 4
// "1)". Num 5 uses the same definition as 1 and restarts it.
TEST_P(Lists, numbered_as_word_shows_them) {
    docx_builder b;
    b.body(GetParam().body).numbering(list_numbering);
    EXPECT_EQ(html_of(b), GetParam().expected);
}

// After a paragraph in between, the list opens again with start="2", because Word's count goes on.
// Num 5 restarts, so it gets a new ol without a start. Labels that an ol can't draw, such as "1)",
// become the item's own marker. A hidden second item makes the third carry value="3", while
// bullets ignore the gap. An empty item holds a line break, as it would otherwise be easy to lose
// together with its number.
INSTANTIATE_TEST_SUITE_P(
    Cases, Lists,
    ::testing::Values(
        list_case{"nested_ordered", item(1, 0, "a") + item(1, 1, "b") + item(1, 1, "c") + item(1, 0, "d"),
                  "<ol>\n<li>a\n<ol type=\"a\">\n<li>b</li>\n<li>c</li>\n</ol>\n</li>\n"
                  "<li>d</li>\n</ol>\n"},
        list_case{"continues_after_an_interruption", item(1, 0, "a") + p("between") + item(1, 0, "b"),
                  "<ol>\n<li>a</li>\n</ol>\n<p>between</p>\n<ol start=\"2\">\n<li>b</li>\n</ol>\n"},
        list_case{"restart_through_a_new_num_with_override", item(1, 0, "a") + item(1, 0, "b") + item(5, 0, "c"),
                  "<ol>\n<li>a</li>\n<li>b</li>\n</ol>\n<ol>\n<li>c</li>\n</ol>\n"},
        list_case{"bullet_glyph_as_css_marker", item(2, 0, "x"), "<ul style=\"list-style-type:'\xE2\x80\x93 '\">\n<li>x</li>\n</ul>\n"},
        list_case{"chinese_label_as_item_marker", item(3, 0, "x") + item(3, 0, "y"),
                  "<ol>\n<li style=\"list-style-type:'\xE7\xAC\xAC\xE4\xB8\x80\xE7\xAB\xA0 '\">x</li>\n"
                  "<li style=\"list-style-type:'\xE7\xAC\xAC\xE4\xBA\x8C\xE7\xAB\xA0 '\">y</li>\n</ol>\n"},
        list_case{"parenthesis_label_as_item_marker", item(4, 0, "x"), "<ol>\n<li style=\"list-style-type:'1) '\">x</li>\n</ol>\n"},
        list_case{"num_id_zero_is_no_list", item(0, 0, "plain"), "<p>plain</p>\n"},
        // The hidden item counts in Word's numbering but is not shown.
        list_case{"value_written_where_numbering_jumps", item(1, 0, "a") + hidden_item(1, 0) + item(1, 0, "c"),
                  "<ol>\n<li>a</li>\n<li value=\"3\">c</li>\n</ol>\n"},
        list_case{"bullets_never_get_a_value", item(2, 0, "x") + hidden_item(2, 0) + item(2, 0, "y"),
                  "<ul style=\"list-style-type:'\xE2\x80\x93 '\">\n<li>x</li>\n<li>y</li>\n</ul>\n"},
        // Word shows an empty item's number: the item stays, with a line
        // break that editors keep.
        list_case{"empty_item_keeps_its_number", item(1, 0, "a") + item(1, 0, "") + item(1, 0, "c"),
                  "<ol>\n<li>a</li>\n<li><br></li>\n<li>c</li>\n</ol>\n"},
        list_case{"empty_items_only", item(1, 0, "") + item(1, 1, " ") + item(1, 0, ""),
                  "<ol>\n<li><br>\n<ol type=\"a\">\n<li> <br></li>\n</ol>\n</li>\n<li><br></li>\n</ol>\n"},
        list_case{"empty_bullet_and_item_with_own_marker", item(2, 0, "") + item(3, 0, ""),
                  "<ul style=\"list-style-type:'\xE2\x80\x93 '\">\n<li><br></li>\n</ul>\n"
                  "<ol>\n<li style=\"list-style-type:'\xE7\xAC\xAC\xE4\xB8\x80\xE7\xAB\xA0 '\"><br></li>\n</ol>\n"},
        // A deleted paragraph mark joins the empty paragraph to the next.
        list_case{"emptied_item_with_deleted_mark_is_gone",
                  item(2, 0, "x") +
                      "<w:p><w:pPr><w:numPr><w:ilvl w:val=\"0\"/><w:numId w:val=\"2\"/></w:numPr><w:rPr>"
                      "<w:del w:id=\"1\" w:author=\"x\"/></w:rPr></w:pPr><w:del w:id=\"2\" w:author=\"x\"><w:r>"
                      "<w:delText>gone</w:delText></w:r></w:del></w:p>" +
                      item(2, 0, "y"),
                  "<ul style=\"list-style-type:'\xE2\x80\x93 '\">\n<li>x</li>\n<li>y</li>\n</ul>\n"},
        list_case{"empty_item_holds_its_bookmark",
                  "<w:p><w:pPr><w:numPr><w:ilvl w:val=\"0\"/><w:numId w:val=\"1\"/></w:numPr></w:pPr>"
                  "<w:bookmarkStart w:id=\"1\" w:name=\"here\"/><w:bookmarkEnd w:id=\"1\"/></w:p>"
                  "<w:p><w:hyperlink w:anchor=\"here\"><w:r><w:t>back</w:t></w:r></w:hyperlink></w:p>",
                  "<ol>\n<li id=\"here\"><br></li>\n</ol>\n<p><a href=\"#here\">back</a></p>\n"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace

namespace {

// Labels an editor must not number twice: an <ol type> where it draws the
// label, otherwise the label as text in a paragraph outside any list.
const char* const label_numbering =
    "<w:abstractNum w:abstractNumId=\"0\">"
    "<w:lvl w:ilvl=\"0\"><w:start w:val=\"1\"/><w:numFmt w:val=\"decimal\"/><w:lvlText w:val=\"%1.\"/></w:lvl>"
    "<w:lvl w:ilvl=\"1\"><w:start w:val=\"1\"/><w:numFmt w:val=\"decimal\"/><w:lvlText w:val=\"%1.%2\"/></w:lvl>"
    "</w:abstractNum>"
    "<w:abstractNum w:abstractNumId=\"1\"><w:lvl w:ilvl=\"0\"><w:start w:val=\"1\"/><w:numFmt w:val=\"lowerRoman\"/>"
    "<w:lvlText w:val=\"(%1)\"/></w:lvl></w:abstractNum>"
    "<w:abstractNum w:abstractNumId=\"2\"><w:lvl w:ilvl=\"0\"><w:start w:val=\"4\"/><w:numFmt w:val=\"lowerRoman\"/>"
    "<w:lvlText w:val=\"%1.\"/></w:lvl></w:abstractNum>"
    "<w:abstractNum w:abstractNumId=\"3\"><w:lvl w:ilvl=\"0\"><w:start w:val=\"1\"/><w:numFmt w:val=\"upperRoman\"/>"
    "<w:lvlText w:val=\"%1.\"/></w:lvl></w:abstractNum>"
    "<w:abstractNum w:abstractNumId=\"4\"><w:lvl w:ilvl=\"0\"><w:start w:val=\"26\"/><w:numFmt w:val=\"upperLetter\"/>"
    "<w:lvlText w:val=\"%1.\"/></w:lvl></w:abstractNum>"
    "<w:abstractNum w:abstractNumId=\"5\"><w:lvl w:ilvl=\"0\"><w:start w:val=\"1\"/><w:numFmt w:val=\"chineseCounting\"/>"
    "<w:lvlText w:val=\"%1\xE3\x80\x81\"/></w:lvl></w:abstractNum>"
    "<w:abstractNum w:abstractNumId=\"6\"><w:lvl w:ilvl=\"0\"><w:start w:val=\"3\"/><w:numFmt w:val=\"decimalZero\"/>"
    "<w:lvlText w:val=\"%1.\"/></w:lvl></w:abstractNum>"
    "<w:num w:numId=\"1\"><w:abstractNumId w:val=\"0\"/></w:num>"
    "<w:num w:numId=\"2\"><w:abstractNumId w:val=\"1\"/></w:num>"
    "<w:num w:numId=\"3\"><w:abstractNumId w:val=\"2\"/></w:num>"
    "<w:num w:numId=\"4\"><w:abstractNumId w:val=\"3\"/></w:num>"
    "<w:num w:numId=\"5\"><w:abstractNumId w:val=\"4\"/></w:num>"
    "<w:num w:numId=\"6\"><w:abstractNumId w:val=\"5\"/></w:num>"
    "<w:num w:numId=\"7\"><w:abstractNumId w:val=\"6\"/></w:num>";

// Uses the case type of the suite above, with the label definitions just before this line.
class ListLabels : public ::testing::TestWithParam<list_case> {};

// In this numbering num 1 has the levels "1." and "1.1", 2 is "(i)", 3 and 4 are roman, 5 begins
// at the 26th letter, 6 is a Chinese number and 7 has a leading zero.
TEST_P(ListLabels, html_draws_the_number_or_the_item_carries_its_label) {
    docx_builder b;
    b.body(GetParam().body).numbering(label_numbering);
    EXPECT_EQ(html_of(b), GetParam().expected);
}

// Roman numbering starting at 4 is left to the browser with type="i" and start="4". "(i)" and
// "1.1" have no matching type, so these items name their marker in full. From Z to the next label
// the kind of list changes, so one ol is closed and another opens at 27. The zero in "03." needs a
// marker too, above a plain start of 3.
INSTANTIATE_TEST_SUITE_P(
    Cases, ListLabels,
    ::testing::Values(
        list_case{"roman_with_start", item(3, 0, "x") + item(3, 0, "y"),
                  "<ol type=\"i\" start=\"4\">\n<li>x</li>\n<li>y</li>\n</ol>\n"},
        list_case{"upper_roman_value_after_a_gap", item(4, 0, "x") + hidden_item(4, 0) + item(4, 0, "z"),
                  "<ol type=\"I\">\n<li>x</li>\n<li value=\"3\">z</li>\n</ol>\n"},
        // Z is the last letter both count alike: AA is the item's own
        // marker, over a plain number for an editor that drops the style.
        list_case{"letters_until_z", item(5, 0, "x") + item(5, 0, "y"),
                  "<ol type=\"A\" start=\"26\">\n<li>x</li>\n</ol>\n<ol start=\"27\">\n"
                  "<li style=\"list-style-type:'AA. '\">y</li>\n</ol>\n"},
        list_case{"parenthesised_roman_as_item_marker", item(2, 0, "x") + item(2, 0, "y"),
                  "<ol>\n<li style=\"list-style-type:'(i) '\">x</li>\n<li style=\"list-style-type:'(ii) '\">y</li>\n</ol>\n"},
        list_case{"legal_level_between_list_items", item(1, 0, "a") + item(1, 1, "b") + item(1, 1, "c") + item(1, 0, "d"),
                  "<ol>\n<li>a\n<ol>\n<li style=\"list-style-type:'1.1 '\">b</li>\n"
                  "<li style=\"list-style-type:'1.2 '\">c</li>\n</ol>\n</li>\n<li>d</li>\n</ol>\n"},
        list_case{"css_only_chinese_number_as_item_marker", item(6, 0, "x"),
                  "<ol>\n<li style=\"list-style-type:'\xE4\xB8\x80\xE3\x80\x81 '\">x</li>\n</ol>\n"},
        list_case{"leading_zero_as_item_marker", item(7, 0, "x"), "<ol start=\"3\">\n<li style=\"list-style-type:'03. '\">x</li>\n</ol>\n"}),
    [](const auto& info) { return std::string(info.param.name); });

// Headings numbered through their styles: the level and the list are set
// apart, so a heading whose paragraph names only its list keeps the level
// its style gives, and the chapters after it count on.
TEST(HeadingNumbers, a_paragraph_naming_only_its_list_keeps_its_style_level) {
    // Heading2 sets just its level and takes the list from Heading1 through basedOn. Heading3
    // names just the list and has no level; that comes from the numbering, where level 2 points
    // back to the style.
    const std::string styles =
        "<w:style w:type=\"paragraph\" w:styleId=\"Heading1\"><w:name w:val=\"heading 1\"/>"
        "<w:pPr><w:numPr><w:numId w:val=\"1\"/></w:numPr></w:pPr></w:style>"
        "<w:style w:type=\"paragraph\" w:styleId=\"Heading2\"><w:name w:val=\"heading 2\"/>"
        "<w:basedOn w:val=\"Heading1\"/><w:pPr><w:numPr><w:ilvl w:val=\"1\"/></w:numPr></w:pPr></w:style>"
        "<w:style w:type=\"paragraph\" w:styleId=\"Heading3\"><w:name w:val=\"heading 3\"/>"
        "<w:pPr><w:numPr><w:numId w:val=\"1\"/></w:numPr></w:pPr></w:style>";
    // The pStyle in each level ties it to a heading style. Without these links Heading3 would have
    // no way to its level.
    const std::string numbering =
        "<w:abstractNum w:abstractNumId=\"0\">"
        "<w:lvl w:ilvl=\"0\"><w:start w:val=\"1\"/><w:numFmt w:val=\"decimal\"/><w:pStyle w:val=\"Heading1\"/>"
        "<w:lvlText w:val=\"%1\"/></w:lvl>"
        "<w:lvl w:ilvl=\"1\"><w:start w:val=\"1\"/><w:numFmt w:val=\"decimal\"/><w:pStyle w:val=\"Heading2\"/>"
        "<w:lvlText w:val=\"%1.%2\"/></w:lvl>"
        "<w:lvl w:ilvl=\"2\"><w:start w:val=\"1\"/><w:numFmt w:val=\"decimal\"/><w:pStyle w:val=\"Heading3\"/>"
        "<w:lvlText w:val=\"%1.%2.%3\"/></w:lvl></w:abstractNum>"
        "<w:num w:numId=\"1\"><w:abstractNumId w:val=\"0\"/></w:num>";
    auto h = [](const char* style, const char* text, const char* num_pr = "") {
        return std::string("<w:p><w:pPr><w:pStyle w:val=\"") + style + "\"/>" + num_pr + "</w:pPr><w:r><w:t>" + text +
               "</w:t></w:r></w:p>";
    };
    // Direct numbering without w:ilvl. Reading the missing level as 0 would turn the second-level
    // heading C into chapter 2 and shift what follows.
    const char* list_only = "<w:numPr><w:numId w:val=\"1\"/></w:numPr>";
    docx_builder b;
    b.styles(styles).numbering(numbering)
        .body(h("Heading1", "A") + h("Heading2", "B") + h("Heading2", "C", list_only) + h("Heading3", "D", list_only) +
              h("Heading1", "E", list_only) + h("Heading2", "F") + h("Heading1", "G"));
    // A is 1, B and C are 1.1 and 1.2, D is 1.2.1. E starts chapter 2 and resets the level below,
    // so F is 2.1, and G is 3. The numbers are plain text in front of the heading because HTML
    // headings have no markers.
    EXPECT_EQ(html_of(b), "<h1>1 A</h1>\n<h2>1.1 B</h2>\n<h2>1.2 C</h2>\n<h3>1.2.1 D</h3>\n<h1>2 E</h1>\n"
                          "<h2>2.1 F</h2>\n<h1>3 G</h1>\n");
}

// Word shows the number of a heading with no text ("第三章" alone), and the
// headings after it count it; an empty heading without a number is left out.
TEST(HeadingNumbers, an_empty_numbered_heading_keeps_its_number) {
    // Heading3 has no list at all, which makes it the counterexample: empty and unnumbered, it
    // must leave no element.
    const std::string styles =
        "<w:style w:type=\"paragraph\" w:styleId=\"Heading1\"><w:name w:val=\"heading 1\"/>"
        "<w:pPr><w:numPr><w:numId w:val=\"1\"/></w:numPr></w:pPr></w:style>"
        "<w:style w:type=\"paragraph\" w:styleId=\"Heading2\"><w:name w:val=\"heading 2\"/>"
        "<w:pPr><w:numPr><w:ilvl w:val=\"1\"/><w:numId w:val=\"1\"/></w:numPr></w:pPr></w:style>"
        "<w:style w:type=\"paragraph\" w:styleId=\"Heading3\"><w:name w:val=\"heading 3\"/></w:style>";
    // The first level counts in Chinese numerals, and the second level's "%1" repeats that form,
    // so its labels mix the two: 一.1.
    const std::string numbering =
        "<w:abstractNum w:abstractNumId=\"0\">"
        "<w:lvl w:ilvl=\"0\"><w:start w:val=\"1\"/><w:numFmt w:val=\"chineseCounting\"/>"
        "<w:lvlText w:val=\"\xE7\xAC\xAC%1\xE7\xAB\xA0\"/></w:lvl>"
        "<w:lvl w:ilvl=\"1\"><w:start w:val=\"1\"/><w:numFmt w:val=\"decimal\"/><w:lvlText w:val=\"%1.%2\"/></w:lvl>"
        "</w:abstractNum><w:num w:numId=\"1\"><w:abstractNumId w:val=\"0\"/></w:num>";
    auto h = [](const char* style, const std::string& content) {
        return std::string("<w:p><w:pPr><w:pStyle w:val=\"") + style + "\"/></w:pPr>" + content + "</w:p>";
    };
    auto text = [](const char* t) { return std::string("<w:r><w:t>") + t + "</w:t></w:r>"; };
    docx_builder b;
    // The second chapter is an empty heading. If it were dropped, the last chapter would be
    // counted as 第二章 instead of 第三章.
    b.styles(styles).numbering(numbering)
        .body(h("Heading1", text("A")) + h("Heading2", "") + h("Heading2", "<w:r><w:t xml:space=\"preserve\"> </w:t></w:r>") +
              h("Heading2", text("C")) + h("Heading1", "") + h("Heading3", "") + h("Heading1", text("E")));
    // An empty heading ends with its number, while the one holding a single space keeps that space
    // after it. Both count, so C is the third of its chapter.
    EXPECT_EQ(html_of(b), "<h1>\xE7\xAC\xAC\xE4\xB8\x80\xE7\xAB\xA0 A</h1>\n<h2>\xE4\xB8\x80.1</h2>\n"
                          "<h2>\xE4\xB8\x80.2 </h2>\n<h2>\xE4\xB8\x80.3 C</h2>\n"
                          "<h1>\xE7\xAC\xAC\xE4\xBA\x8C\xE7\xAB\xA0</h1>\n"
                          "<h1>\xE7\xAC\xAC\xE4\xB8\x89\xE7\xAB\xA0 E</h1>\n");
}

// A numbered paragraph whose mark is deleted joins the next paragraph once
// the deletion is accepted, and one whose mark is inserted once the insertion
// is rejected: its text goes on in the next item, and it is not counted.
TEST(TrackedParagraphMarks, a_mark_taken_away_joins_the_next_item_and_is_not_counted) {
    // The change mark goes into the paragraph's own rPr, where it concerns the paragraph mark and
    // not the text. The runs have to be marked separately, which lets a case delete the one and
    // keep the other.
    auto numbered = [](const std::string& mark, const std::string& runs) {
        return "<w:p><w:pPr><w:numPr><w:ilvl w:val=\"0\"/><w:numId w:val=\"1\"/></w:numPr><w:rPr>" + mark +
               "</w:rPr></w:pPr>" + runs + "</w:p>";
    };
    // Six paragraphs: a, b with a deleted mark, n with mark and text inserted, c, d with mark and
    // text deleted, and e.
    const std::string body =
        item(1, 0, "a") + numbered("<w:del w:id=\"1\" w:author=\"x\"/>", "<w:r><w:t>b</w:t></w:r>") +
        numbered("<w:ins w:id=\"2\" w:author=\"x\"/>", "<w:ins w:id=\"3\" w:author=\"x\"><w:r><w:t>n</w:t></w:r></w:ins>") +
        item(1, 0, "c") +
        // Emptied by accepting, or by rejecting: gone, and the next item is number 5 (or 4).
        numbered("<w:del w:id=\"4\" w:author=\"x\"/>", "<w:del w:id=\"5\" w:author=\"x\"><w:r><w:delText>d</w:delText></w:r></w:del>") +
        item(1, 0, "e");
    // Accepting joins b with the next paragraph to "bn" and drops d, which leaves four items.
    // Rejecting removes n and keeps b and d, which leaves five. Showing keeps all six apart, with
    // ins and del around the changed text.
    const struct {
        docx::track_changes mode;
        std::string expected;
    } cases[] = {
        {docx::track_changes::accept, "<ol>\n<li>a</li>\n<li>bn</li>\n<li>c</li>\n<li>e</li>\n</ol>\n"},
        {docx::track_changes::reject, "<ol>\n<li>a</li>\n<li>b</li>\n<li>c</li>\n<li>d</li>\n<li>e</li>\n</ol>\n"},
        {docx::track_changes::show,
         "<ol>\n<li>a</li>\n<li>b</li>\n<li><ins>n</ins></li>\n<li>c</li>\n<li><del>d</del></li>\n<li>e</li>\n</ol>\n"},
    };
    for (const auto& c : cases) {
        docx::options opts;
        opts.changes = c.mode;
        // A new builder for each mode keeps the input the same; the mode in the options is the one
        // thing that varies.
        docx_builder b;
        b.body(body).numbering(list_numbering);
        // The mode is an enum class, which has no stream output of its own, hence the cast.
        EXPECT_EQ(html_of(b, opts), c.expected) << static_cast<int>(c.mode);
    }
    // Joined text takes the next paragraph's place: before a table, or at the
    // end of a cell, it stays a paragraph of its own.
    docx_builder b;
    // Neither "alone" nor "last" has a following paragraph to flow into: one is stopped by a
    // table, the other by the end of its cell. They keep their text and lose their number, so
    // "one" is still the first item of the list.
    b.body(numbered("<w:del w:id=\"1\" w:author=\"x\"/>", "<w:r><w:t>alone</w:t></w:r>") + "<w:tbl><w:tr><w:tc>" +
           numbered("<w:del w:id=\"2\" w:author=\"x\"/>", "<w:r><w:t>last</w:t></w:r>") + "</w:tc></w:tr></w:tbl>" +
           item(1, 0, "one"))
        .numbering(list_numbering);
    EXPECT_EQ(html_of(b), "<p>alone</p>\n<table>\n<tbody>\n<tr>\n<td>last</td>\n</tr>\n</tbody>\n</table>\n"
                          "<ol>\n<li>one</li>\n</ol>\n");
}

// Editors drop an empty <span id>: a bookmark before a paragraph's text
// puts its id on the paragraph, heading, item or cell.
TEST(Bookmarks, ids_sit_on_the_element_a_bookmark_starts) {
    // Writes just the start of the bookmark, since the start is what decides where the id goes.
    auto mark = [](int id, const char* name) {
        return "<w:bookmarkStart w:id=\"" + std::to_string(id) + "\" w:name=\"" + name + "\"/>";
    };
    // The link's text is the bookmark's name, so in the expected HTML each name stands next to the
    // id it was given.
    auto go = [](const char* name) {
        return std::string("<w:hyperlink w:anchor=\"") + name + "\"><w:r><w:t>" + name + "</w:t></w:r></w:hyperlink>";
    };
    docx_builder b;
    // The links come last, after all the bookmarks they point to, so ids can't be decided from
    // links already passed. The names "a b" and "a_b" are in different places here, unlike in the
    // earlier test of one shared place.
    b.styles(heading_styles)
        .numbering(list_numbering)
        .body("<w:p><w:pPr><w:pStyle w:val=\"Heading1\"/></w:pPr>" + mark(1, "_Toc1") + "<w:r><w:t>H</w:t></w:r></w:p>" +
              "<w:p>" + mark(2, "one") + mark(3, "two") + mark(4, "unlinked") + "<w:r><w:t>both</w:t></w:r></w:p>" +
              "<w:p><w:r><w:t xml:space=\"preserve\">see </w:t></w:r>" + mark(5, "a b") +
              "<w:r><w:t>here</w:t></w:r></w:p>" +
              "<w:p><w:pPr><w:numPr><w:ilvl w:val=\"0\"/><w:numId w:val=\"1\"/></w:numPr></w:pPr>" + mark(6, "item") +
              "<w:r><w:t>i</w:t></w:r></w:p>" +
              "<w:tbl><w:tr><w:tc><w:p>" + mark(7, "a_b") + "<w:r><w:t>cell</w:t></w:r></w:p></w:tc></w:tr></w:tbl>" +
              "<w:p>" + go("_Toc1") + go("one") + go("two") + go("a b") + go("item") + go("a_b") + "</w:p>");
    // The two names for one paragraph share the id "one", and "unlinked" gets none. "a b" stands
    // in the middle of a text, so it needs a span, with the id a_b. The cell's bookmark "a_b"
    // would repeat that id and becomes a_b-2, and its link follows.
    EXPECT_EQ(html_of(b),
              "<h1 id=\"_Toc1\"><span style=\"color:#2E74B5\">H</span></h1>\n"
              "<p id=\"one\">both</p>\n"
              "<p>see <span id=\"a_b\"></span>here</p>\n"
              "<ol>\n<li id=\"item\">i</li>\n</ol>\n"
              "<table>\n<tbody>\n<tr>\n<td id=\"a_b-2\">cell</td>\n</tr>\n</tbody>\n</table>\n"
              "<p><a href=\"#_Toc1\">_Toc1</a><a href=\"#one\">one</a><a href=\"#one\">two</a><a href=\"#a_b\">a b</a>"
              "<a href=\"#item\">item</a><a href=\"#a_b-2\">a_b</a></p>\n");
}

// Bare between paragraphs an editor glues an equation to the next one.
TEST(DisplayEquations, each_in_a_paragraph_with_its_bookmark) {
    // oMathPara is Word's form for an equation on a line of its own, which the output shows as
    // display="block".
    const std::string math = "<m:oMathPara><m:oMath><m:r><m:t>x</m:t></m:r></m:oMath></m:oMathPara>";
    // Two equations in a row must stay in two paragraphs. Just the first has a bookmark, so the id
    // must not carry over to the second.
    std::string html = html_of_body(p("before") + "<w:p><w:bookmarkStart w:id=\"1\" w:name=\"eq\"/>" + math + "</w:p>" +
                                    "<w:p>" + math + "</w:p>" + p("after") +
                                    "<w:p><w:hyperlink w:anchor=\"eq\"><w:r><w:t>(1)</w:t></w:r></w:hyperlink></w:p>");
    // A single letter becomes an identifier, mi.
    const std::string eq = "<math xmlns=\"http://www.w3.org/1998/Math/MathML\" display=\"block\"><mi>x</mi></math>";
    EXPECT_EQ(html, "<p>before</p>\n<p id=\"eq\">" + eq + "</p>\n<p>" + eq + "</p>\n<p>after</p>\n"
                    "<p><a href=\"#eq\">(1)</a></p>\n");
}

TEST(Tables, cell_borders_name_every_side_only_where_a_side_is_drawn) {
    // Takes the borders as raw XML; an empty string leaves the cell with empty properties and so
    // without a style.
    auto tc = [](const std::string& borders, const char* text) {
        return "<w:tc><w:tcPr>" + borders + "</w:tcPr><w:p><w:r><w:t>" + text + "</w:t></w:r></w:p></w:tc>";
    };
    std::string html = html_of_body(
        "<w:tbl><w:tr>" +
        tc("<w:tcBorders><w:left w:val=\"single\" w:sz=\"8\" w:color=\"000000\"/>"
           "<w:bottom w:val=\"single\" w:sz=\"8\" w:color=\"000000\"/></w:tcBorders>", "a") +
        tc("", "b") + "</w:tr></w:tbl>");
    // A width of 8 eighths is 1 pt, 1.33px, rounded to 1px. border:none has to come first, because
    // a later declaration wins and it would otherwise wipe out the two sides. The sides come in a
    // fixed order, bottom before left, although the document names left first.
    EXPECT_EQ(html,
              "<table style=\"border-collapse:collapse\">\n<tbody>\n<tr>\n"
              "<td style=\"border:none;border-bottom:1px solid #000000;border-left:1px solid #000000\">a</td>\n"
              "<td>b</td>\n</tr>\n</tbody>\n</table>\n");
}

// Everything presentational dropped, nothing else: the default output
// without its style attributes, table borders and bullet glyph text.
TEST(StructureOnly, no_style_attribute_and_the_same_text_and_elements) {
    // The input has something of each presentational kind: alignment, indent, colour, a double
    // underline and strike, list markers, shading, and borders on table and cell.
    docx_builder b;
    b.styles(heading_styles)
        .numbering(list_numbering)
        .body("<w:p><w:pPr><w:jc w:val=\"center\"/><w:ind w:firstLineChars=\"200\"/></w:pPr>"
              "<w:r><w:rPr><w:b/><w:color w:val=\"FF0000\"/><w:u w:val=\"double\"/><w:dstrike/>"
              "<w:highlight w:val=\"yellow\"/></w:rPr><w:t>styled</w:t></w:r></w:p>" +
              item(1, 0, "a") + item(1, 1, "b") + item(2, 0, "dash") + item(4, 0, "paren") +
              "<w:tbl><w:tblPr><w:tblW w:w=\"5000\" w:type=\"pct\"/><w:jc w:val=\"center\"/>"
              "<w:tblBorders><w:insideH w:val=\"single\" w:sz=\"4\"/></w:tblBorders></w:tblPr>"
              "<w:tr><w:tc><w:tcPr><w:shd w:val=\"clear\" w:fill=\"FFFF00\"/><w:vAlign w:val=\"center\"/>"
              "<w:tcBorders><w:top w:val=\"double\" w:sz=\"4\"/></w:tcBorders></w:tcPr>"
              "<w:p><w:pPr><w:jc w:val=\"right\"/></w:pPr><w:r><w:t>cell</w:t></w:r></w:p></w:tc></w:tr></w:tbl>");
    docx::options plain;
    plain.structure_only = true;
    // Both outputs come from the same builder. The styled one is there to prove that the input
    // does produce styles; without that, finding none in the other would mean little.
    std::string styled = html_of(b), bare = html_of(b, plain);
    EXPECT_NE(styled.find(" style=\""), std::string::npos) << styled;
    EXPECT_EQ(bare.find("style="), std::string::npos) << bare;
    // Bold, underline and strike are elements and stay, though their double lines were styles and
    // go. type="a" stays because it's an attribute of the list. The label "1)" can't be a marker
    // without a style, so that item becomes a paragraph with the label as text.
    EXPECT_EQ(bare,
              "<p><strong><u><s>styled</s></u></strong></p>\n"
              "<ol>\n<li>a\n<ol type=\"a\">\n<li>b</li>\n</ol>\n</li>\n</ol>\n"
              "<ul>\n<li>dash</li>\n</ul>\n"
              "<p>1) paren</p>\n"
              "<table>\n<tbody>\n<tr>\n<td>cell</td>\n</tr>\n</tbody>\n</table>\n");
}

}  // namespace

// The whole page is an option of the converter: each table, nested ones
// too, in a box that scrolls sideways; the fragment otherwise unchanged.
TEST(Standalone, a_page_around_the_fragment_with_every_table_boxed) {
    // Within this test the name hides the helper function of the same name.
    const std::string cell = "<w:tc><w:p><w:r><w:t>in</w:t></w:r></w:p></w:tc>";
    // The outer cell that takes this table also has an empty paragraph after it, as Word requires
    // at the end of a cell. That paragraph must not show in the output.
    const std::string inner = "<w:tbl><w:tr>" + cell + "</w:tr></w:tbl>";
    const std::string bytes =
        docx_builder()
            .body("<w:p><w:r><w:t>before</w:t></w:r></w:p><w:tbl><w:tr><w:tc>" + inner + "<w:p/></w:tc>" + cell +
                  "</w:tr></w:tbl>")
            .build();
    // Counts occurrences by searching again one character after each hit.
    auto count = [](const std::string& s, const std::string& what) {
        std::size_t n = 0;
        for (std::size_t at = s.find(what); at != std::string::npos; at = s.find(what, at + 1)) ++n;
        return n;
    };
    for (bool structure_only : {false, true}) {
        SCOPED_TRACE(structure_only ? "structure only" : "styled");
        docx::options opts;
        opts.structure_only = structure_only;
        // The fragment has to be converted before the next lines change the same options to those
        // of a page.
        const std::string fragment = docx::convert(bytes, opts).html;
        opts.standalone = true;
        opts.page_title = "R&D \"draft\"";
        // An empty generator means that no meta element is written, which the structure-only round
        // checks.
        opts.generator = structure_only ? "" : "tool 1.0";
        const std::string page = docx::convert(bytes, opts).html;
        // The page must begin with exactly this text. The charset stands first in the head so that
        // it's known before the title's characters are read.
        ASSERT_EQ(page.rfind("<!DOCTYPE html>\n<html>\n<head>\n<meta charset=\"utf-8\">\n", 0), 0u) << page;
        EXPECT_NE(page.find("<title>R&amp;D &quot;draft&quot;</title>"), std::string::npos) << page;
        EXPECT_EQ(page.find("<meta name=\"generator\" content=\"tool 1.0\">") != std::string::npos, !structure_only);
        EXPECT_EQ(page.find("<style>") != std::string::npos, !structure_only);
        EXPECT_EQ(count(fragment, "<table"), 2u);
        // Two tables, one inside the other, give two boxes. The boxes exist for their style, so a
        // structure-only page has none.
        const std::size_t boxes = structure_only ? 0 : 2;
        EXPECT_EQ(count(page, "<div class=\"table-box\"><table"), boxes) << page;
        EXPECT_EQ(count(page, "</table></div>\n"), boxes) << page;
        // Without its boxes, the page's body is the fragment.
        std::string body = page.substr(page.find("<body>\n") + 7);
        // The last closing tag is taken, so the cut is at the page's own end.
        body = body.substr(0, body.rfind("</body>"));
        // This document's fragment has no div of its own, so taking out all closing div tags
        // removes those of the boxes and nothing else.
        for (const std::string box : {"<div class=\"table-box\">", "</div>"})
            for (std::size_t at; (at = body.find(box)) != std::string::npos;) body.erase(at, box.size());
        // Proves that standalone mode adds a frame and boxes around the same HTML instead of
        // writing the content differently.
        EXPECT_EQ(body, fragment);
    }
}

// The page sets the body text at the document's own size (a point is 4/3
// px), which the fragment's sizes are percentages of; only with its style
// sheet.
TEST(Standalone, the_page_takes_the_body_texts_size) {
    // The sizes are in half-points, so the pixels are two thirds of the number: 21 gives 14, and
    // 22 gives 14.67 after rounding to two places. Whole results have no decimals.
    const std::pair<int, const char*> sizes[] = {
        {21, "14px"}, {24, "16px"}, {22, "14.67px"}, {20, "13.33px"}, {25, "16.67px"}, {19, "12.67px"}, {15, "10px"},
    };
    for (const auto& [half_points, css] : sizes) {
        const std::string bytes =
            docx_builder()
                .styles("<w:docDefaults><w:rPrDefault><w:rPr><w:sz w:val=\"" + std::to_string(half_points) +
                        "\"/></w:rPr></w:rPrDefault></w:docDefaults>")
                .body("<w:p><w:r><w:t>x</w:t></w:r></w:p>")
                .build();
        docx::options opts;
        opts.standalone = true;
        const std::string page = docx::convert(bytes, opts).html;
        // The rule must be the last one in the style sheet, where it wins over an earlier font
        // size for the body.
        EXPECT_NE(page.find(std::string("body { font-size: ") + css + "; }\n</style>"), std::string::npos)
            << half_points << ":\n" << page;
        // Without a style sheet there's no place for the size, and the words font-size must not
        // turn up in a style attribute either.
        opts.structure_only = true;
        EXPECT_EQ(docx::convert(bytes, opts).html.find("font-size"), std::string::npos);
    }
}

// A watermark in the header stands behind the text of the standalone
// page; a fragment and a structure-only page leave it out and say so.
TEST(Standalone, a_watermark_stands_behind_the_page) {
    // The expected text is compared from the first character after the body tag, so it can be a
    // mere beginning, as in the picture case, where the image data is cut short.
    struct mark_case {
        const char* name;
        std::string shape;     // in the header
        std::string expected;  // the page's watermark, after <body>; "" for none
        bool said = true;      // a fragment's message names it
    };
    // The shape's id is what marks it as a watermark. The colour has an index in brackets after
    // it, which must not reach the CSS.
    const std::string text_mark =
        "<v:shape id=\"PowerPlusWaterMarkObject1\" o:spid=\"_x0000_s2049\" type=\"#_x0000_t136\" "
        "style=\"position:absolute;width:400pt;height:100pt;rotation:315\" fillcolor=\"#C0C0C0 [2732]\" stroked=\"f\">"
        "<v:fill opacity=\".5\"/><v:textpath style=\"font-family:&quot;SimSun&quot;\" string=\"机密 &lt;draft&gt;\"/>"
        "</v:shape>";
    // A rotation of -45 is written as 315, the same direction as in the first case. The shape's
    // opacity of .5 comes out as 0.25, and a shape that states none gets 0.5. A colour that isn't
    // one is replaced by silver, so the quotation mark in it can't end the attribute. The
    // picture's gain of 19661 is in 65536ths and gives the opacity 0.3. The last shape has text
    // but an ordinary id, so it's no watermark.
    const mark_case cases[] = {
        {"text", text_mark,
         "<div class=\"watermark\" aria-hidden=\"true\" style=\"transform:translate(-50%,-50%) rotate(315deg);"
         "opacity:0.25;font-size:10.3vw;color:#C0C0C0\">机密 &lt;draft&gt;</div>\n"},
        {"turned_back_and_a_hostile_colour",
         "<v:shape id=\"PowerPlusWaterMarkObject2\" style=\"rotation:-45\" fillcolor=\"red&quot; onload=&quot;x\">"
         "<v:textpath string=\"DRAFT\"/></v:shape>",
         "<div class=\"watermark\" aria-hidden=\"true\" style=\"transform:translate(-50%,-50%) rotate(315deg);"
         "opacity:0.5;font-size:20.0vw;color:silver\">DRAFT</div>\n"},
        {"picture",
         "<v:shape id=\"WordPictureWatermark3\" style=\"position:absolute;width:300pt;height:200pt\">"
         "<v:imagedata r:id=\"rIdMark\" o:title=\"logo\" gain=\"19661f\" blacklevel=\"22938f\"/></v:shape>",
         "<div class=\"watermark\" aria-hidden=\"true\" style=\"transform:translate(-50%,-50%) rotate(0deg);"
         "opacity:0.3\"><img alt=\"\" src=\"data:image/png;base64,iVBORw0KGgo"},
        {"an_ordinary_shape", "<v:shape id=\"_x0000_s1025\"><v:textpath string=\"Logo\"/></v:shape>", "", false},
    };
    for (const mark_case& c : cases) {
        SCOPED_TRACE(c.name);
        docx_builder b;
        // The picture's relationship belongs to the header part, so its id has to be looked up
        // there. The same files are added for the text cases, which don't use them.
        b.body("<w:p><w:r><w:t>text</w:t></w:r></w:p>")
            .part("word/header1.xml",
                  docx_test::wordml_part("hdr", "<w:p><w:r><w:pict>" + c.shape + "</w:pict></w:r></w:p>"))
            .part("word/_rels/header1.xml.rels",
                  docx_test::relationships_xml(docx_test::relationship_xml("rIdMark", "image", "media/mark.png")))
            .part("word/media/mark.png", tiny_png)
            .relationship("rIdHdr", "header", "header1.xml");
        const std::string bytes = b.build();
        docx::options opts;
        const docx::result fragment = docx::convert(bytes, opts);
        EXPECT_EQ(fragment.html, "<p>text</p>\n");
        bool said = false;
        for (const std::string& m : fragment.messages) said = said || m.find("watermark") != std::string::npos;
        // The ordinary shape expects no message, so a message on any header shape would fail as
        // well.
        EXPECT_EQ(said, c.said);
        opts.standalone = true;
        const std::string page = docx::convert(bytes, opts).html;
        // The checks start at the body because the page's head may speak of the watermark too, in
        // its style sheet.
        const std::size_t body = page.find("<body>\n");
        ASSERT_NE(body, std::string::npos) << page;
        // The 7 is the length of the body tag with its line break. The comparison must match at
        // that very place, so the watermark comes before the text.
        if (c.expected.empty()) EXPECT_EQ(page.find("class=\"watermark\"", body), std::string::npos) << page;
        else EXPECT_EQ(page.compare(body + 7, c.expected.size(), c.expected), 0) << page;
        opts.structure_only = true;
        // The whole page is searched, head included, so neither the element nor a rule for it may
        // remain.
        EXPECT_EQ(docx::convert(bytes, opts).html.find("watermark"), std::string::npos);
    }
}

// A style whose name says nothing (renamed, or in another language) is
// still a heading when its id is Word's "HeadingN".
TEST(Headings, the_level_from_the_style_id_when_the_name_is_no_heading) {
    // The id has to be "Heading" in any case followed by a single digit from 1 to 9 and nothing
    // more. So 0, 12 and a plain "s" don't count, nor does a prefix as in MyHeading1. Level 9 is
    // capped at h6.
    const std::pair<const char*, const char*> cases[] = {
        {"Heading3", "<h3>"}, {"heading2", "<h2>"}, {"HEADING9", "<h6>"},
        {"Heading0", "<p>"},  {"Heading12", "<p>"}, {"Headings", "<p>"}, {"MyHeading1", "<p>"},
    };
    for (const auto& [id, tag] : cases) {
        // The style's name is "Chapter title" in all cases, which gives no level, so the result
        // depends on the id alone.
        const std::string html = html_of(
            docx_builder()
                .styles(std::string("<w:style w:type=\"paragraph\" w:styleId=\"") + id +
                        "\"><w:name w:val=\"Chapter title\"/></w:style>")
                .body(std::string("<w:p><w:pPr><w:pStyle w:val=\"") + id + "\"/></w:pPr><w:r><w:t>t</w:t></w:r></w:p>"));
        // Searching backwards from position 0 can match just at the start, so this tests that the
        // output begins with the expected tag.
        EXPECT_EQ(html.rfind(tag, 0), 0u) << id << ": " << html;
    }
}

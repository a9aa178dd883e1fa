// How text looks: sizes against the body text, colours and caps from the
// style chain, generic font families, tabs, left and hanging indents.
#include "docx_builder.h"

#include <gtest/gtest.h>

#include <string>

using docx_test::docx_builder;
using docx_test::html_of;

namespace {

// An 11 pt body in Calibri, with a grey colour from the docDefaults.
const char* const look_styles =
    "<w:docDefaults><w:rPrDefault><w:rPr><w:rFonts w:ascii=\"Calibri\" w:hAnsi=\"Calibri\" w:eastAsia=\"SimSun\"/>"
    "<w:color w:val=\"404040\"/><w:sz w:val=\"22\"/></w:rPr></w:rPrDefault></w:docDefaults>"
    "<w:style w:type=\"paragraph\" w:default=\"1\" w:styleId=\"Normal\"><w:name w:val=\"Normal\"/></w:style>"
    "<w:style w:type=\"paragraph\" w:styleId=\"Heading1\"><w:name w:val=\"heading 1\"/><w:basedOn w:val=\"Normal\"/>"
    "<w:rPr><w:b/><w:sz w:val=\"44\"/></w:rPr></w:style>"
    "<w:style w:type=\"paragraph\" w:styleId=\"SmallHeading\"><w:name w:val=\"Small Heading\"/>"
    "<w:basedOn w:val=\"Heading1\"/><w:rPr><w:caps/><w:color w:val=\"C00000\"/><w:sz w:val=\"22\"/></w:rPr></w:style>"
    "<w:style w:type=\"paragraph\" w:styleId=\"Note\"><w:name w:val=\"Note\"/><w:basedOn w:val=\"Normal\"/>"
    "<w:rPr><w:smallCaps/><w:color w:val=\"00B050\"/></w:rPr></w:style>"
    "<w:style w:type=\"paragraph\" w:styleId=\"Code\"><w:name w:val=\"Code\"/><w:basedOn w:val=\"Normal\"/>"
    "<w:rPr><w:rFonts w:ascii=\"Consolas\" w:hAnsi=\"Consolas\"/></w:rPr></w:style>"
    "<w:style w:type=\"paragraph\" w:styleId=\"Ruled\"><w:name w:val=\"Ruled\"/><w:basedOn w:val=\"Normal\"/>"
    "<w:pPr><w:pBdr><w:bottom w:val=\"single\" w:sz=\"12\" w:space=\"1\" w:color=\"4F81BD\"/></w:pBdr></w:pPr></w:style>"
    "<w:style w:type=\"character\" w:styleId=\"Red\"><w:name w:val=\"Red\"/><w:rPr><w:color w:val=\"FF0000\"/>"
    "</w:rPr></w:style>";

// Both arguments go into the XML unescaped, so they must already be well formed.
// xml:space="preserve" keeps spaces at the ends of a run, which "big text " and " arial" rely on.
std::string run(const std::string& rpr, const std::string& text) {
    return "<w:r><w:rPr>" + rpr + "</w:rPr><w:t xml:space=\"preserve\">" + text + "</w:t></w:r>";
}
// The w:pPr element is written even when ppr is empty. Cases that need a paragraph without runs,
// or several paragraphs, write or join the XML themselves.
std::string para(const std::string& ppr, const std::string& runs) { return "<w:p><w:pPr>" + ppr + "</w:pPr>" + runs + "</w:p>"; }

struct look_case {
    const char* name;
    std::string body;
    // The whole HTML of the document, with the newline after each paragraph, so an extra attribute
    // or span fails a case just as a missing one does.
    std::string expected;
};

void PrintTo(const look_case& c, std::ostream* os) { *os << c.name; }

// One fixture for several groups of cases. Each INSTANTIATE_TEST_SUITE_P below needs its own
// prefix (Sizes, Lines and so on), which also keeps the test names apart.
class Looks : public ::testing::TestWithParam<look_case> {};

// Each case gets a new document but the same look_styles, so a change to those styles shifts the
// expected values of many cases at once.
TEST_P(Looks, converts_to_expected_html) {
    const look_case& c = GetParam();
    docx_builder b;
    b.body(c.body).styles(look_styles);
    EXPECT_EQ(html_of(b), c.expected);
}

// Just the opening tag; the case closes the span. The docDefaults colour a run that names no
// colour of its own, so a case either expects this span or sets the colour to auto to be rid of
// it.
const std::string grey = "<span style=\"color:#404040\">";

// w:sz counts half points, so 22 is the 11 pt body and 72 gives 72/22 = 327%. Runs are measured
// against their paragraph: with the paragraph at 24 (109%), a run of 12 is 50%. 21/22 is about 95%
// and close enough to be left out. A heading is compared with the size its tag already has: 44 on
// an h1 shows nothing, while 22 must be written as 100% or the browser would enlarge it. 3276/22
// would be far above the 800% limit.
INSTANTIATE_TEST_SUITE_P(
    Sizes, Looks,
    ::testing::Values(
        look_case{"body_size_shows_nothing", para("", run("<w:sz w:val=\"22\"/>", "a")), "<p>" + grey + "a</span></p>\n"},
        look_case{"a_title_of_36_pt_on_an_11_pt_body", para("<w:jc w:val=\"center\"/>", run("<w:sz w:val=\"72\"/>", "T")),
                  "<p style=\"text-align:center;font-size:327%\">" + grey + "T</span></p>\n"},
        look_case{"a_word_in_a_larger_size_is_sized_against_its_paragraph",
                  para("", run("<w:sz w:val=\"24\"/>", "big text ") + run("<w:sz w:val=\"12\"/>", "tiny")),
                  "<p style=\"font-size:109%\">" + grey + "big text </span>"
                  "<span style=\"color:#404040;font-size:50%\">tiny</span></p>\n"},
        look_case{"tiny_differences_are_ignored", para("", run("<w:sz w:val=\"21\"/>", "a")), "<p>" + grey + "a</span></p>\n"},
        look_case{"a_heading_at_its_usual_size_shows_nothing", para("<w:pStyle w:val=\"Heading1\"/>", run("", "H")),
                  "<h1>" + grey + "H</span></h1>\n"},
        look_case{"a_small_heading_1_stays_small",
                  para("<w:pStyle w:val=\"SmallHeading\"/>", run("", "h")),
                  "<h1 style=\"font-size:100%\"><span style=\"color:#C00000;text-transform:uppercase\">h</span></h1>\n"},
        look_case{"superscripts_are_left_to_their_tag",
                  para("", run("", "x") + run("<w:vertAlign w:val=\"superscript\"/><w:sz w:val=\"14\"/>", "2")),
                  "<p>" + grey + "x</span><sup><span style=\"color:#404040\">2</span></sup></p>\n"},
        look_case{"sizes_are_clamped", para("", run("<w:sz w:val=\"3276\"/>", "huge")),
                  "<p style=\"font-size:800%\">" + grey + "huge</span></p>\n"}),
    [](const auto& info) { return std::string(info.param.name); });

// Paragraph borders (w:pBdr), from the style chain and the paragraph.
const std::string auto_k = run("<w:color w:val=\"auto\"/>", "k");
// The attributes of one thin line, put into whichever side element a case needs. w:sz is in
// eighths of a point here, unlike the font size: 4 is half a point and comes out as 1px, and the
// auto colour becomes black.
const std::string single = "w:val=\"single\" w:sz=\"4\" w:space=\"1\" w:color=\"auto\"";
// Widths go from eighths of a point to pixels: the 12 of the Ruled style is 1.5 pt, or 2px. The
// double line comes out as 3px although its 6 is under a point, since CSS needs three pixels to
// show two strokes and a gap. With a hanging indent, the left indent of 840 twips (3.8em at 11 pt)
// is split into 1.9em of margin and 1.9em of padding: the border then starts where the first line
// does, not to the right of it. An empty paragraph is kept for its bottom line, but not when
// hidden or when it has just top and left lines.
INSTANTIATE_TEST_SUITE_P(
    Lines, Looks,
    ::testing::Values(
        look_case{"a_box_of_direct_lines",
                  para("<w:pBdr><w:top " + single + "/><w:left " + single + "/><w:bottom " + single + "/><w:right " + single +
                           "/></w:pBdr>",
                       auto_k),
                  "<p style=\"border-top:1px solid #000000;border-bottom:1px solid #000000;border-left:1px solid #000000;"
                  "border-right:1px solid #000000\">k</p>\n"},
        look_case{"a_rule_from_the_style", para("<w:pStyle w:val=\"Ruled\"/>", auto_k),
                  "<p style=\"border-bottom:2px solid #4F81BD\">k</p>\n"},
        look_case{"nil_takes_the_styles_line_away",
                  para("<w:pStyle w:val=\"Ruled\"/><w:pBdr><w:bottom w:val=\"nil\"/></w:pBdr>", auto_k), "<p>k</p>\n"},
        look_case{"an_empty_paragraph_with_a_line_is_a_rule",
                  "<w:p><w:pPr><w:pBdr><w:bottom w:val=\"double\" w:sz=\"6\"/></w:pBdr></w:pPr></w:p>",
                  "<p style=\"border-bottom:3px double #000000\"></p>\n"},
        look_case{"no_rule_from_a_hidden_or_boxed_empty_paragraph",
                  "<w:p><w:pPr><w:pBdr><w:bottom " + single + "/></w:pBdr><w:rPr><w:vanish/></w:rPr></w:pPr></w:p>"
                  "<w:p><w:pPr><w:pBdr><w:top " + single + "/><w:left " + single + "/></w:pBdr></w:pPr></w:p>" +
                      para("", auto_k),
                  "<p>k</p>\n"},
        look_case{"the_box_starts_at_the_hanging_first_line",
                  para("<w:ind w:left=\"840\" w:hanging=\"420\"/><w:pBdr><w:top " + single + "/></w:pBdr>", auto_k),
                  "<p style=\"margin-left:1.9em;padding-left:1.9em;text-indent:-1.9em;border-top:1px solid #000000\">k</p>\n"},
        look_case{"right_to_left_sides_swap",
                  para("<w:bidi/><w:pBdr><w:left w:val=\"single\" w:sz=\"4\" w:color=\"FF0000\"/></w:pBdr>", auto_k),
                  "<p style=\"border-right:1px solid #FF0000\" dir=\"rtl\">k</p>\n"},
        look_case{"right_to_left_sides_swap_the_other_way",
                  para("<w:bidi/><w:pBdr><w:right w:val=\"single\" w:sz=\"4\" w:color=\"0000FF\"/></w:pBdr>", auto_k),
                  "<p style=\"border-left:1px solid #0000FF\" dir=\"rtl\">k</p>\n"}),
    [](const auto& info) { return std::string(info.param.name); });

// The order of strength is direct formatting, then character style, then paragraph style, decided
// for each property alone: Red replaces the green of Note but says nothing about caps, so small
// caps stay. A direct auto colour counts as a setting of its own and removes the default grey
// instead of falling back to it.
INSTANTIATE_TEST_SUITE_P(
    StyleChain, Looks,
    ::testing::Values(
        look_case{"colour_and_small_caps_from_the_paragraph_style", para("<w:pStyle w:val=\"Note\"/>", run("", "n")),
                  "<p><span style=\"color:#00B050;font-variant:small-caps\">n</span></p>\n"},
        look_case{"character_style_over_paragraph_style_under_direct",
                  para("<w:pStyle w:val=\"Note\"/>", run("<w:rStyle w:val=\"Red\"/>", "r") +
                                                        run("<w:rStyle w:val=\"Red\"/><w:color w:val=\"0000FF\"/>", "b")),
                  "<p><span style=\"color:#FF0000;font-variant:small-caps\">r</span>"
                  "<span style=\"color:#0000FF;font-variant:small-caps\">b</span></p>\n"},
        look_case{"direct_auto_colour_overrides_the_defaults", para("", run("<w:color w:val=\"auto\"/>", "k")),
                  "<p>k</p>\n"}),
    [](const auto& info) { return std::string(info.param.name); });

// A family is written when it differs from that of the body, and as a generic name, not the font's
// own. Arial on a Calibri body is sans on sans and shows nothing. The CJK run that expects
// sans-serif is compared with the w:eastAsia face of the docDefaults, SimSun, and not with
// Calibri, which would have hidden the difference. The font name with markup in it matches no
// family and so leaves no span at all.
INSTANTIATE_TEST_SUITE_P(
    Fonts, Looks,
    ::testing::Values(
        look_case{"the_body_family_shows_nothing",
                  para("", run("<w:rFonts w:ascii=\"Arial\" w:hAnsi=\"Arial\"/><w:color w:val=\"auto\"/>", "a")),
                  "<p>a</p>\n"},
        look_case{"monospace_from_direct_fonts",
                  para("", run("<w:rFonts w:ascii=\"Courier New\"/><w:color w:val=\"auto\"/>", "c")),
                  "<p><span style=\"font-family:monospace\">c</span></p>\n"},
        look_case{"monospace_from_a_paragraph_style",
                  para("<w:pStyle w:val=\"Code\"/>", run("<w:color w:val=\"auto\"/>", "int x;")),
                  "<p><span style=\"font-family:monospace\">int x;</span></p>\n"},
        look_case{"latin_serif_on_a_sans_body",
                  para("", run("<w:rFonts w:ascii=\"Times New Roman\"/><w:color w:val=\"auto\"/>", "t")),
                  "<p><span style=\"font-family:serif\">t</span></p>\n"},
        look_case{"cjk_sans_on_a_cjk_serif_body",
                  para("", run("<w:rFonts w:eastAsia=\"\xE9\xBB\x91\xE4\xBD\x93\"/><w:color w:val=\"auto\"/>",
                               "\xE9\xBB\x91")),
                  "<p><span style=\"font-family:sans-serif\">\xE9\xBB\x91</span></p>\n"},
        look_case{"cjk_serif_like_the_body_shows_nothing",
                  para("", run("<w:rFonts w:eastAsia=\"\xE4\xBB\xBF\xE5\xAE\x8B\"/><w:color w:val=\"auto\"/>", "f")),
                  "<p>f</p>\n"},
        look_case{"a_hostile_font_name_never_reaches_the_html",
                  para("", run("<w:rFonts w:ascii=\"Mono&quot;&gt;&lt;script&gt;x\"/><w:color w:val=\"auto\"/>", "s")),
                  "<p>s</p>\n"}),
    [](const auto& info) { return std::string(info.param.name); });

// At 11 pt one em is 220 twips, so a left indent of 440 is 2em. The Chars attributes count
// hundredths of a character and win over twips: startChars of 300 gives 3em and the 9999 beside it
// is ignored. A hanging indent is limited to the left indent, so 200 against 100 becomes -1em and
// the first line does not start beyond the page edge. Left indents stop at 20em. A tab becomes two
// em spaces.
INSTANTIATE_TEST_SUITE_P(
    TabsAndIndents, Looks,
    ::testing::Values(
        look_case{"a_tab_between_words", para("", run("<w:color w:val=\"auto\"/>", "a") +
                                                      "<w:r><w:rPr><w:color w:val=\"auto\"/></w:rPr><w:tab/></w:r>" +
                                                      run("<w:color w:val=\"auto\"/>", "b")),
                  "<p>a\u2003\u2003b</p>\n"},
        look_case{"left_indent_in_twips", para("<w:ind w:left=\"440\"/>", run("<w:color w:val=\"auto\"/>", "l")),
                  "<p style=\"margin-left:2em\">l</p>\n"},
        look_case{"start_indent_in_characters", para("<w:ind w:startChars=\"300\" w:start=\"9999\"/>",
                                                     run("<w:color w:val=\"auto\"/>", "l")),
                  "<p style=\"margin-left:3em\">l</p>\n"},
        look_case{"hanging_indent_with_its_margin",
                  para("<w:ind w:left=\"660\" w:hanging=\"440\"/>", run("<w:color w:val=\"auto\"/>", "h")),
                  "<p style=\"margin-left:3em;text-indent:-2em\">h</p>\n"},
        look_case{"hanging_in_characters_past_the_margin_stops_at_the_edge",
                  para("<w:ind w:leftChars=\"100\" w:hangingChars=\"200\"/>", run("<w:color w:val=\"auto\"/>", "h")),
                  "<p style=\"margin-left:1em;text-indent:-1em\">h</p>\n"},
        look_case{"left_indent_is_bounded", para("<w:ind w:left=\"99999999\"/>", run("<w:color w:val=\"auto\"/>", "w")),
                  "<p style=\"margin-left:20em\">w</p>\n"}),
    [](const auto& info) { return std::string(info.param.name); });

// Contents lines as Word writes them: a TOC field whose result is one
// paragraph per entry, each a link with a page number after a tab (kept,
// as printed; with no stop of their own the tab is a plain gap). Their
// levels are the left indents of the TOC styles, through basedOn.
TEST(TableOfContents, levels_keep_their_style_indents) {
    // Normal is 10 pt here, which makes one em 200 twips: the 800 of "toc 3" is 4em. TOC2 gives
    // both units, and leftChars wins with 2em where 420 twips would be 2.1em. The style a5 sets no
    // indent and must inherit that 2em through basedOn.
    const std::string styles =
        "<w:style w:type=\"paragraph\" w:default=\"1\" w:styleId=\"Normal\"><w:name w:val=\"Normal\"/>"
        "<w:rPr><w:sz w:val=\"20\"/></w:rPr></w:style>"
        "<w:style w:type=\"paragraph\" w:styleId=\"TOC1\"><w:name w:val=\"toc 1\"/><w:basedOn w:val=\"Normal\"/></w:style>"
        "<w:style w:type=\"paragraph\" w:styleId=\"TOC2\"><w:name w:val=\"toc 2\"/><w:basedOn w:val=\"TOC1\"/>"
        "<w:pPr><w:ind w:leftChars=\"200\" w:left=\"420\"/></w:pPr></w:style>"
        "<w:style w:type=\"paragraph\" w:styleId=\"30\"><w:name w:val=\"toc 3\"/><w:basedOn w:val=\"Normal\"/>"
        "<w:pPr><w:ind w:left=\"800\"/></w:pPr></w:style>"
        "<w:style w:type=\"paragraph\" w:customStyle=\"1\" w:styleId=\"a5\">"
        "<w:name w:val=\"\xE7\x9B\xAE\xE5\xBD\x95\xE4\xBA\x8C\"/><w:basedOn w:val=\"TOC2\"/></w:style>";
    // The text in before and after lands outside the hyperlink but inside the paragraph, which is
    // where Word puts the two ends of the surrounding TOC field.
    auto entry = [](const std::string& ppr, const std::string& text, const std::string& before = "",
                    const std::string& after = "") {
        // The page number is itself a field, nested in the link: the PAGEREF instruction must stay
        // hidden and just its result, 3, be shown after the tab.
        return "<w:p><w:pPr>" + ppr + "</w:pPr>" + before + "<w:hyperlink w:anchor=\"_Toc1\"><w:r><w:t>" + text +
               "</w:t></w:r><w:r><w:tab/></w:r><w:r><w:fldChar w:fldCharType=\"begin\"/></w:r>"
               "<w:r><w:instrText> PAGEREF _Toc1 \\h </w:instrText></w:r><w:r><w:fldChar w:fldCharType=\"separate\"/>"
               "</w:r><w:r><w:t>3</w:t></w:r><w:r><w:fldChar w:fldCharType=\"end\"/></w:r></w:hyperlink>" + after +
               "</w:p>";
    };
    auto style = [](const char* id) { return std::string("<w:pStyle w:val=\"") + id + "\"/>"; };
    // Stops after the separator, so the field is still open, in its result, when the paragraph
    // ends. As each case is a document of its own, this start is seen without its end, and
    // field_end without its start; the entry's text must show in both.
    const std::string field_begin =
        "<w:r><w:fldChar w:fldCharType=\"begin\"/></w:r><w:r><w:instrText> TOC \\o \"1-3\" \\h </w:instrText></w:r>"
        "<w:r><w:fldChar w:fldCharType=\"separate\"/></w:r>";
    const std::string field_end = "<w:r><w:fldChar w:fldCharType=\"end\"/></w:r>";
    struct {
        const char* name;
        std::string paragraph;
        // The contents line alone; the paragraph with the bookmark is cut off before comparing.
        std::string expected;
    } cases[] = {
        {"first_line_holds_the_field_start", entry(style("TOC1"), "One", field_begin), "<p><a href=\"#_Toc1\">One\u2003\u20033</a></p>\n"},
        {"level_two_in_characters", entry(style("TOC2"), "Two"), "<p style=\"margin-left:2em\"><a href=\"#_Toc1\">Two\u2003\u20033</a></p>\n"},
        {"level_three_by_id_and_name", entry(style("30"), "Three"), "<p style=\"margin-left:4em\"><a href=\"#_Toc1\">Three\u2003\u20033</a></p>\n"},
        {"chinese_named_style_based_on_a_level", entry(style("a5"), "Four", "", field_end),
         "<p style=\"margin-left:2em\"><a href=\"#_Toc1\">Four\u2003\u20033</a></p>\n"},
        {"right_to_left_indent_on_the_right", entry(style("TOC2") + "<w:bidi/>", "Five"),
         "<p style=\"margin-right:2em\" dir=\"rtl\"><a href=\"#_Toc1\">Five\u2003\u20033</a></p>\n"},
    };
    for (const auto& c : cases) {
        docx_builder b;
        // The second paragraph gives the links a target. Its bookmark becomes the id that marks
        // where the contents line ends in the HTML.
        b.body(c.paragraph + "<w:p><w:bookmarkStart w:id=\"1\" w:name=\"_Toc1\"/><w:r><w:t>T</w:t></w:r></w:p>")
            .styles(styles);
        std::string html = html_of(b);
        // If no paragraph has an id, find returns npos and substr yields the whole HTML, so the
        // comparison fails and prints all of it.
        EXPECT_EQ(html.substr(0, html.find("<p id=")), c.expected) << c.name;
    }
}

}  // namespace

namespace {

// The body face is found through the minor font, Calibri, and the first run's through the major
// one, Cambria, so serif stands out against sans. The second run names Arial directly, which is
// sans like the body and gets no span. No colour is set in these styles, so there is no grey span
// either.
TEST(ThemeFonts, faces_named_by_the_theme_are_looked_up_in_it) {
    docx_builder b;
    b.styles("<w:docDefaults><w:rPrDefault><w:rPr><w:rFonts w:asciiTheme=\"minorHAnsi\" w:hAnsiTheme=\"minorHAnsi\"/>"
             "</w:rPr></w:rPrDefault></w:docDefaults>")
        .part("word/theme/theme1.xml",
              "<a:theme xmlns:a=\"http://schemas.openxmlformats.org/drawingml/2006/main\"><a:themeElements>"
              "<a:fontScheme><a:majorFont><a:latin typeface=\"Cambria\"/><a:ea typeface=\"\"/></a:majorFont>"
              "<a:minorFont><a:latin typeface=\"Calibri\"/><a:ea typeface=\"\"/></a:minorFont></a:fontScheme>"
              "</a:themeElements></a:theme>")
        .relationship("rIdTheme", "http://schemas.openxmlformats.org/officeDocument/2006/relationships/theme",
                      "theme/theme1.xml")
        .body(para("", run("<w:rFonts w:asciiTheme=\"majorHAnsi\"/>", "major") + run("<w:rFonts w:ascii=\"Arial\"/>", " arial")));
    EXPECT_EQ(html_of(b), "<p><span style=\"font-family:serif\">major</span> arial</p>\n");
}

}  // namespace

namespace {

// Sizes and families are measured against what most of the body text is
// set in when that is not the default style's look: otherwise every run of
// a document typed in 9 pt Times over an 11 pt Calibri default carries both.
TEST(BodyText, most_of_the_text_sets_the_look_runs_are_measured_against) {
    const std::string times = "<w:rFonts w:ascii=\"Times New Roman\" w:hAnsi=\"Times New Roman\"/>";
    // Long enough to count: the short documents in the Sizes cases are still measured against the
    // default style, even where all their text has another size.
    const std::string text(100, 'x');
    auto html = [](const std::string& body) {
        docx_builder b;
        b.body(body).styles(look_styles);
        return html_of(b);
    };
    // Three quarters of it in 9 pt Times: that is the body; the default look
    // is what now stands out.
    std::string most = para("", run(times + "<w:sz w:val=\"18\"/>", text));
    // With 9 pt as the body, the 11 pt default is 22/18 = 122%, and its Calibri needs a sans-serif
    // of its own against Times. Size and family move to the new base but colour does not, so the
    // grey span remains on each run.
    EXPECT_EQ(html(most + most + most + para("", run("", "big"))),
              "<p>" + grey + text + "</span></p>\n<p>" + grey + text + "</span></p>\n<p>" + grey + text + "</span></p>\n"
              "<p style=\"font-size:122%\"><span style=\"color:#404040;font-family:sans-serif\">big</span></p>\n");
    // No look holds more than half: the default style's stays.
    EXPECT_EQ(html(para("", run("<w:sz w:val=\"18\"/>", text)) + para("", run("<w:sz w:val=\"20\"/>", text)) +
                   para("", run("", text))),
              "<p style=\"font-size:82%\">" + grey + text + "</span></p>\n<p style=\"font-size:91%\">" + grey + text +
                  "</span></p>\n<p>" + grey + text + "</span></p>\n");
    // Headings are not body text, however long.
    EXPECT_EQ(html(para("<w:pStyle w:val=\"Heading1\"/>", run(times, text + text + text)) + para("", run("", "b"))),
              "<h1><span style=\"color:#404040;font-family:serif\">" + text + text + text + "</span></h1>\n<p>" + grey +
                  "b</span></p>\n");
}

}  // namespace

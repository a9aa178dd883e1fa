// Tab stops: which stop a tab reaches, and a line whose tab reaches a right
// or centre stop, or one with a leader, drawn as a row with a filler.
#include "docx/convert.h"
#include "docx_builder.h"

#include <gtest/gtest.h>

#include <string>

using docx_test::docx_builder;
using docx_test::html_of;

namespace {

// Letter size with one-inch margins: 9360 twips of text; the body text at
// Word's 10.5 pt, so a character is 105 twips wide and an ideograph 210.
const std::string letter_page =
    "<w:sectPr><w:pgSz w:w=\"12240\" w:h=\"15840\"/>"
    "<w:pgMar w:top=\"1440\" w:right=\"1440\" w:bottom=\"1440\" w:left=\"1440\"/></w:sectPr>";

std::string stop(const char* align, int pos, const char* leader = nullptr) {
    std::string s = std::string("<w:tab w:val=\"") + align + "\" w:pos=\"" + std::to_string(pos) + "\"";
    if (leader) s += std::string(" w:leader=\"") + leader + "\"";
    return s + "/>";
}
std::string tabs(const std::string& stops) { return "<w:tabs>" + stops + "</w:tabs>"; }
std::string r(const std::string& text) { return "<w:r><w:t xml:space=\"preserve\">" + text + "</w:t></w:r>"; }
const std::string tab = "<w:r><w:tab/></w:r>";
std::string para(const std::string& ppr, const std::string& runs) { return "<w:p><w:pPr>" + ppr + "</w:pPr>" + runs + "</w:p>"; }

const std::string row = "<p style=\"display:flex;align-items:flex-end\">";
const std::string dots = ";border-bottom:2px dotted;margin-bottom:.3em";
std::string fill(int grow, const std::string& css = "") {
    return "</span><span style=\"flex:" + std::to_string(grow) + " 1 0;min-width:1em" + css + "\">\u2003\u2003</span>";
}
// Opens a segment short enough to keep its width (five ems at the most).
const std::string keep = "<span style=\"flex-shrink:0\">";
std::string room(int grow) { return "<span style=\"flex:" + std::to_string(grow) + " 1 0\"></span>"; }

struct tab_case {
    const char* name;
    std::string body;
    std::string expected;
};

class TabLines : public ::testing::TestWithParam<tab_case> {};

TEST_P(TabLines, show_their_stops) {
    const tab_case& c = GetParam();
    EXPECT_EQ(html_of(docx_builder().body(c.body + letter_page)), c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Tabs, TabLines,
    ::testing::Values(
        // Contents lines and form lines: the stop at the margin fills the line.
        tab_case{"dot_leader_to_a_right_stop", para(tabs(stop("right", 9350, "dot")), r("Intro") + tab + r("12")),
                 row + "<span>Intro" + fill(93, dots) + keep + "12</span></p>\n"},
        tab_case{"right_stop_without_a_leader", para(tabs(stop("right", 9350)), r("Name") + tab + r("Date")),
                 row + "<span>Name" + fill(93) + keep + "Date</span></p>\n"},
        tab_case{"a_left_stop_with_a_leader_fills_too", para(tabs(stop("left", 4000, "hyphen")), r("a") + tab + r("b")),
                 row + "<span>a" + fill(40, ";border-bottom:1px dashed;margin-bottom:.3em") + keep + "b</span>" +
                     room(53) + "</p>\n"},
        // A stop well inside the line keeps the room after it empty; within
        // a twentieth of the margin it is the margin.
        tab_case{"form_line_to_the_middle_of_the_line",
                 para(tabs(stop("right", 4680, "underscore")), r("Name:") + tab),
                 row + "<span>Name:" + fill(46, ";border-bottom:1px solid;margin-bottom:.2em") + keep + "</span>" +
                     room(46) + "</p>\n"},
        tab_case{"stop_just_short_of_the_last_twentieth", para(tabs(stop("right", 8850)), r("a") + tab + r("b")),
                 row + "<span>a" + fill(88) + keep + "b</span>" + room(5) + "</p>\n"},
        tab_case{"stop_in_the_last_twentieth", para(tabs(stop("right", 8892)), r("a") + tab + r("b")),
                 row + "<span>a" + fill(88) + keep + "b</span></p>\n"},
        tab_case{"centre_stop_has_room_on_both_sides", para(tabs(stop("center", 4680)), r("a") + tab + r("Title")),
                 row + "<span>a" + fill(46) + keep + "Title</span>" + room(46) + "</p>\n"},
        // Five ems or less after a fill keep their width on a narrow
        // screen; more wraps like any text.
        tab_case{"five_ems_after_a_fill_keep_their_width", para(tabs(stop("right", 9350)), r("a") + tab + r("abcdefghij")),
                 row + "<span>a" + fill(93) + keep + "abcdefghij</span></p>\n"},
        tab_case{"more_after_a_fill_wraps", para(tabs(stop("right", 9350)), r("a") + tab + r("abcdefghijk")),
                 row + "<span>a" + fill(93) + "<span>abcdefghijk</span></p>\n"},
        // Which stop a tab reaches: the first past the text before it.
        tab_case{"short_text_reaches_the_stop", para(tabs(stop("right", 2000, "dot")), r("abcdefghij") + tab + r("1")),
                 row + "<span>abcdefghij" + fill(20, dots) + keep + "1</span>" + room(73) + "</p>\n"},
        tab_case{"text_past_the_stop_goes_to_a_default_one",
                 para(tabs(stop("right", 2000, "dot")), r("abcdefghijklmnopqrstuvwxyz") + tab + r("1")),
                 "<p>abcdefghijklmnopqrstuvwxyz\u2003\u2003" "1</p>\n"},
        tab_case{"ideographs_are_twice_as_wide",
                 para(tabs(stop("right", 2000, "dot")),
                      r("\xE7\xAC\xAC\xE4\xB8\x80\xE7\xAB\xA0\xE7\xBB\xAA\xE8\xAE\xBA\xE7\xAC\xAC\xE4\xB8\x80\xE7\xAB\xA0"
                        "\xE7\xBB\xAA\xE8\xAE\xBA") + tab + r("1")),
                 "<p>\xE7\xAC\xAC\xE4\xB8\x80\xE7\xAB\xA0\xE7\xBB\xAA\xE8\xAE\xBA\xE7\xAC\xAC\xE4\xB8\x80\xE7\xAB\xA0"
                 "\xE7\xBB\xAA\xE8\xAE\xBA\u2003\u2003" "1</p>\n"},
        tab_case{"a_left_stop_is_a_gap_as_before", para(tabs(stop("left", 2000)), r("a") + tab + r("b")),
                 "<p>a\u2003\u2003b</p>\n"},
        tab_case{"a_bar_stop_is_no_stop", para(tabs(stop("bar", 1000) + stop("right", 9350)), r("a") + tab + r("b")),
                 row + "<span>a" + fill(93) + keep + "b</span></p>\n"},
        // A tab that ends the paragraph and leads to no line shows nothing.
        tab_case{"trailing_tab_to_a_left_stop", para(tabs(stop("left", 2000)), r("Name:") + tab), "<p>Name:</p>\n"},
        tab_case{"trailing_underlined_tab_draws_the_line",
                 para(tabs(stop("right", 9350)), r("Name:") + "<w:r><w:rPr><w:u w:val=\"single\"/></w:rPr><w:tab/></w:r>"),
                 row + "<span>Name:" + fill(93, ";border-bottom:1px solid;margin-bottom:.2em") + keep + "</span></p>\n"},
        // A line to write on is a paragraph of its own; a tab that draws
        // nothing leaves an empty paragraph, which is left out.
        tab_case{"a_leader_alone_shows", para(tabs(stop("right", 9350, "underscore")), tab),
                 row + "<span>" + fill(93, ";border-bottom:1px solid;margin-bottom:.2em") + keep + "</span></p>\n"},
        tab_case{"an_underlined_tab_alone_shows",
                 para(tabs(stop("center", 4680)), "<w:r><w:rPr><w:u w:val=\"single\"/></w:rPr><w:tab/></w:r>"),
                 row + "<span>" + fill(46, ";border-bottom:1px solid;margin-bottom:.2em") + keep + "</span>" + room(46) +
                     "</p>\n"},
        // (After a paragraph: a document that shows nothing still gets one.)
        tab_case{"a_plain_tab_alone_is_empty", para("", r("x")) + para(tabs(stop("right", 9350)), tab), "<p>x</p>\n"},
        tab_case{"an_underlined_tab_alone_to_a_left_stop_is_empty",
                 para("", r("x")) +
                     para(tabs(stop("left", 4680)), "<w:r><w:rPr><w:u w:val=\"single\"/></w:rPr><w:tab/></w:r>"),
                 "<p>x</p>\n"},
        // A line break would not survive a row: the tab is a gap.
        tab_case{"line_break_keeps_the_gap",
                 para(tabs(stop("right", 9350, "dot")), r("a") + tab + r("1") + "<w:r><w:br/></w:r>" + r("b")),
                 "<p>a\u2003\u2003" "1<br>b</p>\n"},
        // A stop short of where the other lines start sets a hanging bullet.
        tab_case{"stop_inside_a_hanging_indent_places_a_label",
                 para(tabs(stop("right", 1890)) + "<w:ind w:left=\"2100\" w:hanging=\"630\"/>", tab + r("-") + tab + r("text")),
                 "<p style=\"margin-left:10em;text-indent:-3em\">\u2003\u2003-\u2003\u2003text</p>\n"},
        // Its first tab goes to where the other lines start, the next to the stop.
        tab_case{"stop_past_a_hanging_indent_fills",
                 para(tabs(stop("right", 9340)) + "<w:ind w:left=\"2100\" w:hanging=\"630\"/>",
                      r("a") + tab + r("b") + tab + r("1")),
                 "<p style=\"display:flex;align-items:flex-end;margin-left:10em;text-indent:-3em\"><span>a\u2003\u2003b"
                 "</span><span style=\"flex:78 1 0;min-width:1em;text-indent:0\">\u2003\u2003</span>"
                 "<span style=\"flex-shrink:0;text-indent:0\">1</span></p>\n"}),
    [](const auto& info) { return std::string(info.param.name); });

struct leader_case {
    const char* leader;
    std::string css;
};

class Leaders : public ::testing::TestWithParam<leader_case> {};

TEST_P(Leaders, draw_their_line) {
    const leader_case& c = GetParam();
    std::string html = html_of(docx_builder().body(para(tabs(stop("right", 9350, c.leader)), r("a") + tab + r("1")) + letter_page));
    EXPECT_EQ(html, row + "<span>a" + fill(93, c.css) + keep + "1</span></p>\n");
}

INSTANTIATE_TEST_SUITE_P(
    Tabs, Leaders,
    ::testing::Values(leader_case{"none", ""}, leader_case{"dot", dots},
                      leader_case{"hyphen", ";border-bottom:1px dashed;margin-bottom:.3em"},
                      leader_case{"underscore", ";border-bottom:1px solid;margin-bottom:.2em"},
                      leader_case{"heavy", ";border-bottom:2px solid;margin-bottom:.2em"},
                      leader_case{"middleDot", ";border-bottom:2px dotted;align-self:center;height:0"},
                      leader_case{"unknown", ""}),
    [](const auto& info) { return std::string(info.param.leader); });

// A contents line as Word writes it: the entry a link, its page number a
// PAGEREF field in the link, after a tab to the style's stop.
const std::string toc_styles =
    "<w:style w:type=\"paragraph\" w:styleId=\"TOC1\"><w:name w:val=\"toc 1\"/>"
    "<w:pPr><w:tabs><w:tab w:val=\"right\" w:leader=\"dot\" w:pos=\"9350\"/></w:tabs></w:pPr></w:style>"
    "<w:style w:type=\"paragraph\" w:styleId=\"TOC2\"><w:name w:val=\"toc 2\"/><w:basedOn w:val=\"TOC1\"/></w:style>";

std::string toc_line(const std::string& ppr) {
    return "<w:p><w:pPr>" + ppr + "</w:pPr><w:hyperlink w:anchor=\"_Toc1\"><w:r><w:t>Intro</w:t></w:r>" + tab +
           "<w:r><w:fldChar w:fldCharType=\"begin\"/></w:r><w:r><w:instrText> PAGEREF _Toc1 \\h </w:instrText></w:r>"
           "<w:r><w:fldChar w:fldCharType=\"separate\"/></w:r><w:r><w:t>3</w:t></w:r>"
           "<w:r><w:fldChar w:fldCharType=\"end\"/></w:r></w:hyperlink></w:p>"
           "<w:p><w:bookmarkStart w:id=\"1\" w:name=\"_Toc1\"/><w:r><w:t>Intro</w:t></w:r></w:p>" +
           letter_page;
}

struct toc_case {
    const char* name;
    std::string ppr;
    bool structure_only;
    std::string expected;  // the contents line
};

class ContentsLines : public ::testing::TestWithParam<toc_case> {};

TEST_P(ContentsLines, keep_their_page_numbers) {
    const toc_case& c = GetParam();
    docx::options opts;
    opts.structure_only = c.structure_only;
    std::string html = html_of(docx_builder().body(toc_line(c.ppr)).styles(toc_styles), opts);
    EXPECT_EQ(html.substr(0, html.find('\n') + 1), c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Tabs, ContentsLines,
    ::testing::Values(
        toc_case{"link_on_both_sides_of_the_leader", "<w:pStyle w:val=\"TOC1\"/>", false,
                 row + "<span><a href=\"#_Toc1\">Intro</a>" + fill(93, dots) + keep + "<a href=\"#_Toc1\">3</a></span></p>\n"},
        toc_case{"stop_from_the_style_a_level_up", "<w:pStyle w:val=\"TOC2\"/>", false,
                 row + "<span><a href=\"#_Toc1\">Intro</a>" + fill(93, dots) + keep + "<a href=\"#_Toc1\">3</a></span></p>\n"},
        toc_case{"stop_the_paragraph_clears",
                 "<w:pStyle w:val=\"TOC2\"/><w:tabs><w:tab w:val=\"clear\" w:pos=\"9350\"/></w:tabs>", false,
                 "<p><a href=\"#_Toc1\">Intro\u2003\u2003" "3</a></p>\n"},
        toc_case{"stop_the_paragraph_moves",
                 "<w:pStyle w:val=\"TOC1\"/><w:tabs><w:tab w:val=\"clear\" w:pos=\"9350\"/>"
                 "<w:tab w:val=\"right\" w:leader=\"hyphen\" w:pos=\"4680\"/></w:tabs>",
                 false,
                 row + "<span><a href=\"#_Toc1\">Intro</a>" + fill(46, ";border-bottom:1px dashed;margin-bottom:.3em") +
                     keep + "<a href=\"#_Toc1\">3</a></span>" + room(46) + "</p>\n"},
        toc_case{"structure_only_keeps_a_plain_gap", "<w:pStyle w:val=\"TOC1\"/>", true,
                 "<p><a href=\"#_Toc1\">Intro\u2003\u2003" "3</a></p>\n"}),
    [](const auto& info) { return std::string(info.param.name); });

// A paragraph keeps its first 64 stops: a right stop after 63 others still
// counts, after 64 it is gone and the tab goes to a default stop.
TEST(Tabs, stops_past_the_sixty_fourth_are_dropped) {
    for (int before : {63, 64}) {
        std::string stops;
        for (int i = 1; i <= before; ++i) stops += stop("left", i);
        std::string html =
            html_of(docx_builder().body(para(tabs(stops + stop("right", 9350, "dot")), r("abc") + tab + r("1")) + letter_page));
        if (before == 63) EXPECT_EQ(html, row + "<span>abc" + fill(93, dots) + keep + "1</span></p>\n");
        else EXPECT_EQ(html, "<p>abc\u2003\u2003" "1</p>\n");
    }
}

TEST(Tabs, first_line_indent_stays_with_the_first_segment) {
    std::string html = html_of(docx_builder().body(
        para(tabs(stop("right", 9350, "dot")) + "<w:ind w:firstLine=\"420\"/>", r("a") + tab + r("1")) + letter_page));
    EXPECT_EQ(html, "<p style=\"display:flex;align-items:flex-end;text-indent:2em\"><span>a</span><span style=\"flex:89 1 0;"
                    "min-width:1em" + dots + ";text-indent:0\">\u2003\u2003</span><span style=\"flex-shrink:0;text-indent:0\">1</span></p>\n");
}

TEST(Tabs, a_cell_line_is_a_row_of_its_own) {
    std::string cell = para(tabs(stop("right", 3000, "underscore")), r("Name:") + tab);
    std::string html = html_of(docx_builder().body("<w:tbl><w:tr><w:tc>" + cell + "</w:tc></w:tr></w:tbl>" + letter_page));
    // The cell's width is not known: the fill takes all of it.
    EXPECT_NE(html.find("<td>\n" + row + "<span>Name:" + fill(30, ";border-bottom:1px solid;margin-bottom:.2em") +
                        keep + "</span></p>\n</td>"),
              std::string::npos)
        << html;
}

TEST(Tabs, a_list_item_keeps_its_marker_and_a_gap) {
    std::string numbering =
        "<w:abstractNum w:abstractNumId=\"0\"><w:lvl w:ilvl=\"0\"><w:start w:val=\"1\"/><w:numFmt w:val=\"decimal\"/>"
        "<w:lvlText w:val=\"%1.\"/></w:lvl></w:abstractNum><w:num w:numId=\"1\"><w:abstractNumId w:val=\"0\"/></w:num>";
    std::string html = html_of(docx_builder()
                                   .body(para("<w:numPr><w:ilvl w:val=\"0\"/><w:numId w:val=\"1\"/></w:numPr>" +
                                                  tabs(stop("right", 9350, "dot")),
                                              r("a") + tab + r("1") + tab) +
                                         letter_page)
                                   .numbering(numbering));
    EXPECT_EQ(html, "<ol>\n<li>a\u2003\u2003" "1</li>\n</ol>\n");
}

}  // namespace

// Things Word places on the page rather than in the text: a positioned
// table comes among the paragraphs around its height, and the boxes one
// paragraph anchors come top to bottom, then left to right.
#include "convert_in_slices.h"
#include "docx_builder.h"
#include "arrange/page_flow.h"

#include <gtest/gtest.h>

#include <algorithm>

#include <string>

using docx_test::docx_builder;

namespace {

std::string p(const std::string& text) { return "<w:p><w:r><w:t>" + text + "</w:t></w:r></w:p>"; }

// The words of the HTML in order, one space between: where each block went.
std::string words(const std::string& html) {
    std::string out;
    bool tag = false, space = true;
    for (char c : html) {
        if (c == '<') tag = true;
        else if (c == '>') {
            tag = false;
            space = true;
        } else if (!tag) {
            if (c == '\n' || c == ' ') {
                space = true;
                continue;
            }
            if (space && !out.empty()) out += ' ';
            space = false;
            out += c;
        }
    }
    return out;
}

// Converted whole and in small slices: the order must not depend on them.
std::string order_of(const std::string& body) {
    docx_builder b;
    b.body(body);
    const std::string bytes = b.build();
    const std::string whole = docx::convert_in_slices(bytes, {}, 1u << 30).html;
    for (std::size_t slice : {1u, 40u, 300u})
        EXPECT_EQ(docx::convert_in_slices(bytes, {}, slice).html, whole) << "slices of " << slice;
    return words(whole);
}

std::string table(const std::string& text, const std::string& placement) {
    return "<w:tbl><w:tblPr>" + placement + "</w:tblPr><w:tblGrid><w:gridCol w:w=\"2000\"/></w:tblGrid><w:tr><w:tc>" +
           p(text) + "</w:tc></w:tr></w:tbl>";
}
std::string placed(const std::string& anchor, const std::string& y) {
    return "<w:tblpPr w:leftFromText=\"180\" w:rightFromText=\"180\" w:vertAnchor=\"" + anchor +
           "\" w:horzAnchor=\"page\" w:tblpX=\"1730\" " + y + "/>";
}

struct order_case {
    const char* name;
    std::string body;
    std::string expected;
};
void PrintTo(const order_case& c, std::ostream* os) { *os << c.name; }

// Each case's words in the order the page shows them.
class ReadingOrder : public ::testing::TestWithParam<order_case> {};

TEST_P(ReadingOrder, is_the_pages) { EXPECT_EQ(order_of(GetParam().body), GetParam().expected); }

// One line of 10.5 pt text is about 273 twips; the text starts at the
// 1440-twip top margin, so the fourth paragraph starts below 2000.
const std::string five = p("a") + p("b") + p("c") + p("d") + p("e");
// Paragraphs "p1" to "p30", and the words of the first n of them.
std::string thirty_words(int n) {
    std::string out;
    for (int i = 1; i <= n; ++i) out += (i > 1 ? " p" : "p") + std::to_string(i);
    return out;
}
const std::string thirty = [] {
    std::string out;
    for (int i = 1; i <= 30; ++i) out += p("p" + std::to_string(i));
    return out;
}();
const std::string page_2000 = placed("page", "w:tblpY=\"2000\"");
const std::string far_down = placed("page", "w:tblpY=\"9000\"");
// A thousand Latin letters of 10.5 pt fill 13 lines of the A4 text width
// (8306 twips), so the paragraph ends near 1440 + 13 * 273 = 4989 twips.
const std::string long_word(1000, 'x');

// Positioned tables come among the paragraphs around their height.
INSTANTIATE_TEST_SUITE_P(
    PositionedTables, ReadingOrder,
    ::testing::Values(
        order_case{"below_the_first_lines_comes_after_them", table("T", page_2000) + five, "a b c T d e"},
        order_case{"from_the_margin", table("T", placed("margin", "w:tblpY=\"560\"")) + five, "a b c T d e"},
        order_case{"above_the_text_stays_first", table("T", placed("page", "w:tblpY=\"500\"")) + five, "T a b c d e"},
        order_case{"placed_from_its_paragraph_stays", table("T", placed("text", "w:tblpY=\"2000\"")) + five,
                   "T a b c d e"},
        order_case{"in_the_text_stays", table("T", "") + five, "T a b c d e"},
        order_case{"within_a_long_paragraphs_lines",
                   table("T", placed("page", "w:tblpY=\"4000\"")) + p(long_word) + five, long_word + " T a b c d e"},
        order_case{"two_lines_after_a_long_paragraph",
                   table("T", placed("page", "w:tblpY=\"5400\"")) + p(long_word) + five, long_word + " a b T c d e"},
        order_case{"at_the_foot_of_the_page", table("T", placed("margin", "w:tblpYSpec=\"bottom\"")) + five,
                   "a b c d e T"},
        // The margin's middle is 1440 + 13958 / 2 = 8419 twips down: past 26
        // lines of 273 twips from the top margin.
        order_case{"in_the_middle_of_the_page", table("T", placed("margin", "w:tblpYSpec=\"center\"")) + thirty,
                   thirty_words(26) + " T " + thirty_words(30).substr(thirty_words(26).size() + 1)},
        order_case{"a_page_break_ends_its_page",
                   table("T", far_down) + p("a") + "<w:p><w:r><w:t>b</w:t><w:br w:type=\"page\"/></w:r></w:p>" + p("c"),
                   "a b T c"},
        order_case{"a_paragraph_starting_a_page",
                   table("T", far_down) + p("a") + "<w:p><w:pPr><w:pageBreakBefore/></w:pPr><w:r><w:t>c</w:t></w:r></w:p>",
                   "a T c"},
        order_case{"before_the_next_table", table("T", far_down) + p("a") + table("U", "") + p("b"), "a T U b"},
        order_case{"before_the_next_positioned_table",
                   table("T", far_down) + p("a") + table("U", page_2000) + p("b"), "a T U b"},
        order_case{"at_the_end_of_its_section",
                   table("T", far_down) + p("a") +
                       "<w:p><w:pPr><w:sectPr><w:type w:val=\"continuous\"/></w:sectPr></w:pPr><w:r><w:t>b</w:t></w:r></w:p>" +
                       p("c"),
                   "a b T c"},
        order_case{"at_the_end_of_the_body", table("T", far_down) + p("a") + p("b"), "a b T"},
        // Text goes on down the same page after a continuous section break,
        // from the top of a new one after any other.
        order_case{"after_a_continuous_section_break",
                   p("a") + "<w:p><w:pPr><w:sectPr><w:type w:val=\"continuous\"/></w:sectPr></w:pPr><w:r><w:t>b</w:t></w:r></w:p>" +
                       table("T", page_2000) + five,
                   "a b a T b c d e"},
        order_case{"after_a_next_page_section_break",
                   p("a") + "<w:p><w:pPr><w:sectPr/></w:pPr><w:r><w:t>b</w:t></w:r></w:p>" + table("T", page_2000) + five,
                   "a b a b c T d e"},
        order_case{"in_a_content_control", "<w:sdt><w:sdtContent>" + table("T", page_2000) + five + "</w:sdtContent></w:sdt>",
                   "a b c T d e"}));

// Imported HTML (w:altChunk) has no height to guess: a table held for a
// place further down comes before it, as boxes waiting in a run do.
TEST(ReadingOrderAroundImports, an_imported_chunk_ends_the_wait) {
    docx_builder b;
    b.body(table("T", far_down) + p("a") + "<w:altChunk r:id=\"rIdChunk\"/>" + p("b"))
        .part("word/chunk.htm", "<html><body><p>chunk</p></body></html>")
        .relationship("rIdChunk", "aFChunk", "chunk.htm");
    EXPECT_EQ(words(docx::convert(b.build()).html), "a T chunk b");
}

// A text box in a floating shape, placed as `position` says (wp:positionV
// and wp:positionH).
std::string drawn_box(const std::string& text, const std::string& position) {
    return "<w:r><w:drawing><wp:anchor>" + position +
           "<wp:extent cx=\"914400\" cy=\"457200\"/><wp:docPr id=\"1\" name=\"b\"/><a:graphic><a:graphicData>"
           "<wps:wsp><wps:txbx><w:txbxContent>" +
           p(text) + "</w:txbxContent></wps:txbx></wps:wsp></a:graphicData></a:graphic></wp:anchor></w:drawing></w:r>";
}
std::string at(const char* from, long long top_emu, long long left_emu = 0) {
    return std::string("<wp:positionH relativeFrom=\"margin\"><wp:posOffset>") + std::to_string(left_emu) +
           "</wp:posOffset></wp:positionH><wp:positionV relativeFrom=\"" + from + "\"><wp:posOffset>" +
           std::to_string(top_emu) + "</wp:posOffset></wp:positionV>";
}
std::string aligned(const char* how) {
    return std::string("<wp:positionH relativeFrom=\"column\"><wp:align>center</wp:align></wp:positionH>"
                       "<wp:positionV relativeFrom=\"margin\"><wp:align>") + how + "</wp:align></wp:positionV>";
}
std::string vml_box(const std::string& text, const std::string& style) {
    return "<w:r><w:pict><v:shape style=\"" + style + "\"><v:textbox><w:txbxContent>" + p(text) +
           "</w:txbxContent></v:textbox></v:shape></w:pict></w:r>";
}
std::string anchoring(const std::string& boxes) { return "<w:p><w:r><w:t>p</w:t></w:r>" + boxes + "</w:p>" + p("next"); }

// The boxes one paragraph anchors follow it top to bottom, then left to right.
INSTANTIATE_TEST_SUITE_P(
    AnchoredBoxes, ReadingOrder,
    ::testing::Values(
        order_case{"lower_one_saved_first",
                   anchoring(drawn_box("A", at("margin", 3000000)) + drawn_box("B", at("margin", 1000000))), "p B A next"},
        order_case{"already_in_order",
                   anchoring(drawn_box("A", at("page", 2000000)) + drawn_box("B", at("page", 3000000))), "p A B next"},
        order_case{"centre_before_foot", anchoring(drawn_box("A", aligned("bottom")) + drawn_box("B", aligned("center"))),
                   "p B A next"},
        order_case{"page_and_margin_measured_alike",
                   anchoring(drawn_box("A", at("margin", 1000000)) + drawn_box("B", at("page", 1500000))), "p B A next"},
        order_case{"side_by_side_left_to_right",
                   anchoring(drawn_box("A", at("margin", 1050000, 3000000)) + drawn_box("B", at("margin", 1000000, 0))),
                   "p B A next"},
        // 79 twips higher, within a line of the other: the same row, still read left to right.
        order_case{"side_by_side_the_higher_one_on_the_right",
                   anchoring(drawn_box("A", at("margin", 1000000, 3000000)) + drawn_box("B", at("margin", 1050000, 0))),
                   "p B A next"},
        // Placed above its paragraph on the page: before it (a sidebar from the page's top).
        order_case{"above_its_paragraph", p("one") + p("two") + anchoring(drawn_box("A", at("margin", 0))),
                   "one two A p next"},
        order_case{"at_the_top_beside_the_first_paragraph", anchoring(drawn_box("A", at("margin", 0))), "A p next"},
        order_case{"one_above_one_below",
                   p("one") + p("two") + anchoring(drawn_box("A", at("margin", 3000000)) + drawn_box("B", at("page", 0))),
                   "one two B p A next"},
        order_case{"from_the_paragraph_among_themselves",
                   anchoring(drawn_box("A", at("paragraph", 900000)) + drawn_box("B", at("paragraph", 0))), "p B A next"},
        order_case{"paragraph_and_page_not_compared",
                   anchoring(drawn_box("A", at("paragraph", 900000)) + drawn_box("B", at("page", 0))), "p A B next"},
        order_case{"vml_by_margin_top",
                   anchoring(vml_box("A", "position:absolute;margin-top:200pt;mso-position-vertical-relative:margin;"
                                          "width:100pt;height:50pt") +
                             vml_box("B", "position:absolute;margin-top:10pt;mso-position-vertical-relative:margin;"
                                          "width:100pt;height:50pt")),
                   "p B A next"},
        order_case{"one_in_the_line_keeps_the_order",
                   anchoring(vml_box("A", "width:100pt;height:50pt") +
                             vml_box("B", "position:absolute;margin-top:10pt;mso-position-vertical-relative:margin")),
                   "p A B next"}));

// Each box anchored in an empty paragraph of its own, as covers are often built.
std::string alone(const std::string& box) { return "<w:p>" + box + "</w:p>"; }

// The boxes of a run of empty paragraphs are read together.
INSTANTIATE_TEST_SUITE_P(
    BoxesOfEmptyParagraphs, ReadingOrder,
    ::testing::Values(
        order_case{"a_cover_drawn_bottom_up",
                   alone(drawn_box("C", at("page", 4000000))) + alone(drawn_box("B", at("page", 2000000))) +
                       alone(drawn_box("A", at("page", 0))) + p("next"),
                   "A B C next"},
        order_case{"boxes_of_several_paragraphs_from_one",
                   alone(drawn_box("C", at("page", 4000000)) + "<w:r><w:drawing><wp:anchor>" + at("page", 0) +
                         "<wp:extent cx=\"914400\" cy=\"457200\"/><wp:docPr id=\"2\" name=\"b\"/><a:graphic><a:graphicData>"
                         "<wps:wsp><wps:txbx><w:txbxContent>" + p("A1") + p("A2") +
                         "</w:txbxContent></wps:txbx></wps:wsp></a:graphicData></a:graphic></wp:anchor></w:drawing></w:r>") +
                       alone(drawn_box("B", at("page", 2000000))) + p("next"),
                   "A1 A2 B C next"},
        order_case{"text_between_ends_the_run",
                   alone(drawn_box("B", at("page", 2000000))) + p("text") + alone(drawn_box("A", at("page", 0))) + p("next"),
                   "B text A next"},
        order_case{"the_body_ends_the_run",
                   p("start") + alone(drawn_box("B", at("margin", 2000000))) + alone(drawn_box("A", at("margin", 0))),
                   "start A B"},
        order_case{"a_table_ends_the_run",
                   alone(drawn_box("B", at("page", 2000000))) + alone(drawn_box("A", at("page", 0))) + table("T", "") +
                       alone(drawn_box("C", at("page", 0))),
                   "A B T C"},
        order_case{"one_placed_from_its_paragraph_ends_the_run",
                   alone(drawn_box("B", at("page", 2000000))) + alone(drawn_box("A", at("paragraph", 0))) + p("next"),
                   "B A next"},
        order_case{"a_page_break_ends_the_run",
                   alone(drawn_box("B", at("page", 2000000))) +
                       "<w:p><w:pPr><w:pageBreakBefore/></w:pPr>" + drawn_box("A", at("page", 0)) + "</w:p>",
                   "B A"}));

// The width the page flow guesses for a line of text, in tenths of an em:
// half an em for ASCII, a whole em for a character of three or four bytes,
// 0.6 for one of two. One twip of width makes every unit its own line, so
// the height gives the width back: lines * 13 * size with lines = width * size.
struct width_case {
    const char* name;
    std::string text;
    long long em10;
};

class TextWidth : public ::testing::TestWithParam<width_case> {};

TEST_P(TextWidth, is_counted_by_character_kind_at_any_length) {
    const width_case& c = GetParam();
    docx::paragraph para;
    para.size = 10;
    para.content.emplace_back(docx::text_inline{std::pmr::string(c.text)});
    const long long height = docx::estimated_height(para, 10, 1, {});
    EXPECT_EQ(height, std::max(1LL, c.em10 * 10) * 130) << c.text;
}

std::string times(const std::string& s, int n) {
    std::string out;
    for (int i = 0; i < n; ++i) out += s;
    return out;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, TextWidth,
    ::testing::Values(width_case{"empty", "", 0}, width_case{"ascii_short", "abc", 15},
                      width_case{"ascii_eight", "abcdefgh", 40}, width_case{"ascii_seventeen", times("a", 17), 85},
                      width_case{"cjk_three", "\xE4\xB8\xAD\xE6\x96\x87\xE5\xAD\x97", 30},
                      width_case{"cjk_across_steps", "a" + times("\xE4\xB8\xAD", 7) + "bc", 85},
                      width_case{"two_byte", times("\xC3\xA9", 5), 30},
                      width_case{"lowest_continuation_bytes", "\xC3\x80\xE0\x80\x80", 16},
                      width_case{"four_byte_and_two_byte", times("\xF0\x9F\x98\x80\xC3\xA9", 3) + "x", 53},
                      width_case{"highest_lead_bytes", times("\xDF\xBF\xEF\xBF\xBD", 4), 64}),
    [](const ::testing::TestParamInfo<width_case>& info) { return std::string(info.param.name); });

}  // namespace

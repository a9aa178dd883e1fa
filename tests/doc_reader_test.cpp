// The .doc reader on small documents the tests write themselves (see
// support/doc_builder.h): text from 8-bit and UTF-16 pieces, paragraph and
// cell marks, fields, formatting and styles, and the files it must refuse.
#include "cfb_writer.h"
#include "doc_builder.h"
#include "wordml.h"

#include "docx/convert.h"

#include <gtest/gtest.h>

#include <functional>
#include <ostream>
#include <string>
#include <vector>

using namespace docx_test;

namespace {

// Starts a document from its text alone; the builders below add properties by character position.
// A piece is 8-bit unless its second value is false.
doc_contents text_doc(std::vector<doc_piece> pieces) {
    doc_contents s;
    s.pieces = std::move(pieces);
    return s;
}

// Paragraph properties: in a table, and (for a row's end) the row mark.
const std::string in_table = sprm(0x2416, 1);
// The mark that ends a row is itself a paragraph of the table, so it carries both properties.
const std::string row_end = sprm(0x2416, 1) + sprm(0x2417, 1);

// The pieces in html_has may stand anywhere and in any order; a case that depends on order has to
// put it into a single piece.
struct doc_case {
    const char* name;
    doc_contents contents;
    std::vector<std::string> html_has;
    std::vector<std::string> html_lacks;
};

class DocReader : public ::testing::TestWithParam<doc_case> {};

// Every search runs over the whole HTML from its start, and a failure prints that HTML, which is
// short for these documents.
TEST_P(DocReader, WritesWhatTheDocumentSays) {
    const doc_case& c = GetParam();
    docx::result r = docx::convert(doc_file(c.contents));
    ASSERT_TRUE(r.ok()) << r.error_message;
    for (const std::string& s : c.html_has) EXPECT_NE(r.html.find(s), std::string::npos) << s << "\n" << r.html;
    for (const std::string& s : c.html_lacks) EXPECT_EQ(r.html.find(s), std::string::npos) << s << "\n" << r.html;
}

// Style 2 has a name and number that say nothing of a heading level; it can become one solely
// through its base, style 1. "Title" and its mark take 0 to 5, "Body" and its mark 6 to 10.
doc_contents styled_heading() {
    doc_contents s = text_doc({{u"Title\rBody\r"}});
    s.styles = {{"Normal", 0x0FFF, 1, 0, "", ""}, {"heading 1", 0, 1, 1, "", ""}, {"My Heading", 1, 1, 0x0FFE, "", ""}};
    s.paragraphs = {{0, 6, "", 2}, {6, 11, "", 0}};
    return s;
}

doc_contents styles_based_on_each_other() {
    // 1 is based on 2 and 2 on 1: the chain stops, the text stays.
    doc_contents s = text_doc({{u"Loop\r"}});
    // The second value of a style is its base. The bold in style 1 gives the chain a property to
    // collect while it goes round.
    s.styles = {{"Normal", 0x0FFF, 1, 0, "", ""}, {"A", 2, 1, 0x0FFE, "", sprm(0x0835, 1)}, {"B", 1, 1, 0x0FFE, "", ""}};
    s.paragraphs = {{0, 5, "", 1}};
    return s;
}

doc_contents bold_run() {
    doc_contents s = text_doc({{u"plain bold\r"}});
    // End positions are exclusive: 6 to 10 covers "bold" and leaves out the paragraph mark.
    s.chars = {{6, 10, sprm(0x0835, 1)}};
    return s;
}

doc_contents two_by_one_table() {
    // A 0x07 ends a cell, and one more after the last cell ends the row. Here the cells are 7 to 8
    // and 9 to 10, the row's end 11. The literals are split because "b" and "a" are hex digits and
    // would join the escape before them.
    doc_contents s = text_doc({{u"before\ra\x07" u"b\x07\x07" u"after\r"}});
    s.paragraphs = {{7, 9, in_table}, {9, 11, in_table}, {11, 12, row_end}};
    return s;
}

doc_contents centred() {
    doc_contents s = text_doc({{u"middle\r"}});
    // The value 1 of this paragraph property means centred.
    s.paragraphs = {{0, 7, sprm(0x2403, 1)}};
    return s;
}

doc_contents hidden_text() {
    doc_contents s = text_doc({{u"shown secret\r"}});
    // Hides the space and "secret", 5 to 11, but not the paragraph mark at 12, so the paragraph
    // itself still shows.
    s.chars = {{5, 12, sprm(0x083C, 1)}};
    return s;
}

// Three paragraphs, the first two in list 1, the third in list 2.
doc_contents two_lists(doc_list first, doc_list second) {
    // The property 0x460B names a list by its number, counted from 1, so 1 picks the first entry
    // of s.lists and 2 the second.
    doc_contents s = text_doc({{u"one\rtwo\rthree\r"}});
    s.lists = {first, second};
    s.paragraphs = {{0, 4, sprm(0x460B, 1)}, {4, 8, sprm(0x460B, 1)}, {8, 14, sprm(0x460B, 2)}};
    return s;
}

// A wide cell over two narrow ones: the first spans the two columns the
// second row's edges make.
doc_contents cell_over_two() {
    // The wide row is 0 to 5, its end mark at 5, the narrow row 6 to 10, its end mark at 10.
    doc_contents s = text_doc({{u"wide\x07\x07" u"a\x07" u"b\x07\x07"}});
    // The table definition goes on the row's end mark and lists edges in twips, one more than
    // there are cells. Row one has 0 and 2000, row two 0, 1000 and 2000; the edge at 1000 falls
    // inside the wide cell, which therefore spans two columns.
    s.paragraphs = {{0, 5, in_table},
                    {5, 6, row_end + sprm_table_definition({0, 2000})},
                    {6, 8, in_table},
                    {8, 10, in_table},
                    {10, 11, row_end + sprm_table_definition({0, 1000, 2000})}};
    return s;
}

// "Name:" and a tab to a stop: its style sets a dotted one at 2000 that
// the paragraph clears, setting a right one with a line at 4000.
doc_contents form_line() {
    doc_contents s = text_doc({{u"Name:\t\r"}});
    // A count of the 5 bytes that follow, no stops cleared, one set: 0xD0 0x07 is 2000, low byte
    // first, and 0x08 says left-aligned with dots. The length is given because of the zero byte.
    const std::string style_tabs = sprm_bytes(0xC60D, std::string("\x05\x00\x01\xD0\x07\x08", 6));
    // Seven bytes follow: one stop cleared, at 2000, and one set, at 0x0FA0 = 4000, where 0x1A
    // says right-aligned with a line. If clearing failed, the dotted stop would still be the first
    // one after the text.
    const std::string own_tabs = sprm_bytes(0xC60D, std::string("\x07\x01\xD0\x07\x01\xA0\x0F\x1A", 8));
    s.styles = {{"Normal", 0x0FFF, 1, 0, "", ""}, {"Form", 0, 1, 0x0FFE, style_tabs, ""}};
    // The tabs of style 1 apply first and the paragraph's own after them, so the paragraph can
    // clear what the style set.
    s.paragraphs = {{0, 7, own_tabs, 1}};
    return s;
}

// Two rows of two cells whose middle edges lie `apart` twips from each other.
doc_contents rows_with_edges_apart(std::int16_t apart) {
    doc_contents s = text_doc({{u"a\x07" u"b\x07\x07" u"c\x07" u"d\x07\x07"}});
    // Both rows run from 0 to 2000 and differ in the middle edge alone: with `apart` 20 it is 1000
    // in the first row and 1020 in the second. The sum is cast back because adding makes it an
    // int, which braces would refuse to narrow.
    s.paragraphs = {{0, 2, in_table},
                    {2, 4, in_table},
                    {4, 5, row_end + sprm_table_definition({0, 1000, 2000})},
                    {5, 7, in_table},
                    {7, 9, in_table},
                    {9, 10, row_end + sprm_table_definition({0, static_cast<std::int16_t>(1000 + apart), 2000})}};
    return s;
}

doc_contents link_to_a_bookmark() {
    doc_contents s = text_doc({{u"\x13 HYPERLINK \\l \"there\" \x14go\x15\rtarget\r"}});
    // The bookmark's position counts the field's marks and code too: the separator 0x14 is at 23,
    // "go" at 24 and 25, the end 0x15 at 26, the paragraph mark at 27, so "target" starts at 28.
    // Changing the link's text means counting again.
    s.bookmarks = {{"there", 28}};
    return s;
}

// A 1x2 table whose row end carries `row_lines`: the table's lines from
// the row (Word 97's or Word 2000's form) and its cells' own.
doc_contents lined_table(const std::string& row_lines) {
    doc_contents s = text_doc({{u"a\x07" u"b\x07\x07"}});
    // The lines go on the row's end mark at 4, after the row mark; in this format that paragraph
    // carries what applies to the row as a whole.
    s.paragraphs = {{0, 2, in_table}, {2, 4, in_table}, {4, 5, row_end + row_lines}};
    return s;
}
// Writes the low byte first, as the format stores its numbers: 0x0104 becomes 04 01 00 00.
std::string le32(std::uint32_t v) {
    std::string s;
    for (int i = 0; i < 4; ++i) s += static_cast<char>(v >> (8 * i) & 0xFF);
    return s;
}
// Six half-point single lines around and between the cells.
std::string table_lines_97() {
    // The operand starts with its own length: 0x18 is 24 bytes, six lines of 4.
    std::string op(1, '\x18');
    // The low byte is the width in eighths of a point, 4 for half a point, and the next byte the
    // kind, 1 for a single line.
    for (int k = 0; k < 6; ++k) op += le32(0x0104);
    return sprm_bytes(0xD605, op);
}
// Six 1.5-point red lines, each a colour, then width and kind.
std::string table_lines_2000() {
    // 0x30 is 48 bytes, six lines of 8.
    std::string op(1, '\x30');
    // Red is the colour's lowest byte, so 0x0000FF must come out as #FF0000. The width 0x0C is 12
    // eighths, 1.5 points, which is 2 pixels.
    for (int k = 0; k < 6; ++k) op += le32(0x0000FF) + le32(0x010C);
    return sprm_bytes(0xD613, op);
}

// Check box form fields: "\x13 FORMCHECKBOX \x01\x15" with the mark's
// data in the Data stream (a 0x44-byte header, then the field's data:
// version, bits whose state is 0 off, 1 on, 25 its default, the name, the
// default). `header` 0 spoils the data.
std::string check_box_data(unsigned state, bool default_on, std::uint16_t header = 0x44) {
    // The header's size is in bytes 4 and 5, low byte first. A `header` of 0 changes this field
    // and nothing else; the data after it is laid out as usual.
    std::string d = le32(0) + std::string(1, static_cast<char>(header & 0xFF)) + std::string(1, static_cast<char>(header >> 8));
    // Fills the header up to 0x44 bytes, so the field's data starts where the size says.
    d.resize(0x44, '\0');
    // The state sits above the two lowest bits: 1 gives 5, and 25 gives 1 + 100 = 101.
    const std::uint16_t bits = static_cast<std::uint16_t>(1 | state << 2);
    d += le32(0xFFFFFFFFu) + std::string{static_cast<char>(bits & 0xFF), static_cast<char>(bits >> 8)} + std::string(4, '\0');
    // A length of 1, the letter and a closing zero, two bytes each. The literal is split so that
    // "b", a hex digit, stays out of the escape before it.
    d += std::string("\x01\x00" "b\x00" "\x00\x00", 6);  // the name "b"
    // The default is a 16-bit number too, 1 for on.
    d += default_on ? std::string("\x01\x00", 2) : std::string(2, '\0');
    return d;
}
doc_contents check_boxes() {
    doc_contents s = text_doc({{u"\x13 FORMCHECKBOX \x01\x15on \x13 FORMCHECKBOX \x01\x15" u"default \x13 FORMCHECKBOX \x01\x15unset "
                                u"\x13 FORMCHECKBOX \x01\x15off \x13 FORMCHECKBOX \x01\x15spoilt\r"}});
    // In the order of the text: on by its state; on by its default; off by its default; off by its
    // state although the default is on, so the state must win; and spoilt data, which still has to
    // leave an empty box.
    const std::vector<std::string> data = {check_box_data(1, false), check_box_data(25, true), check_box_data(25, false),
                                           check_box_data(0, true), check_box_data(1, false, 0)};
    // Each mark is 15 characters after its field's 0x13, and the fields start at 0, 20, 45, 68 and
    // 89. A change to any word in the text moves every mark after it.
    const std::uint32_t marks[5] = {15, 35, 60, 83, 104};
    for (std::size_t k = 0; k < 5; ++k) {
        // Taken before the data is appended, so it is the offset where this box's record begins.
        const auto at = static_cast<std::uint32_t>(s.data.size());
        // The three properties make the character special, say that it stands for field data and
        // give the offset of that data. The offset has to be there for each mark, since all five
        // boxes share one stream.
        s.chars.push_back({marks[k], marks[k] + 1, sprm(0x0855, 1) + sprm(0x0806, 1) + sprm(0x6A03, at)});
        s.data += data[k];
    }
    return s;
}

// Links to two bookmarks further on: each id is found where it starts.
doc_contents links_to_two_bookmarks() {
    doc_contents s = text_doc({{u"\x13 HYPERLINK \\l \"one\" \x14" u"a\x15\x13 HYPERLINK \\l \"two\" \x14" u"b\x15\rfirst\rsecond\r"}});
    // The first field takes 0 to 23 and the second 24 to 47, the paragraph mark is at 48, "first"
    // starts at 49 and "second" at 55.
    s.bookmarks = {{"one", 49}, {"two", 55}};
    return s;
}

// Word puts a mark for the field's data (0x01) in a link's code: the link
// goes to the bookmark, not to that mark.
doc_contents link_with_its_data_mark() {
    doc_contents s = text_doc({{u"\x13 HYPERLINK \\l \"there\" \x01\x14go\x15\rtarget\r"}});
    // One more than in link_to_a_bookmark, because the data mark takes a position of its own.
    s.bookmarks = {{"there", 29}};
    return s;
}

// Styles that are headings by their outline level or name, as in .docx.
doc_contents headings_by_outline_level() {
    doc_contents s = text_doc({{u"Sub\rTitle\rNear\rBody\r"}});
    // Unreachable
    s.styles = {{"Normal", 0x0FFF, 1, 0, "", ""},
                {"Subtitle", 0, 1, 0x0FFE, sprm(0x2640, 1), ""},
                {"Title", 0, 1, 0x0FFE, "", ""},
                {"heading 3", 0, 1, 3, "", ""},
                {"Outlined", 3, 1, 0x0FFE, sprm(0x2640, 0), ""},
                {"Body outline", 0, 1, 0x0FFE, sprm(0x2640, 9), ""}};
    // Levels count from 0, so level 1 gives h2, while 9 means body text and no heading. "Title" is
    // a heading by name alone. "Near" uses style 4, based on heading 3 but with level 0 of its
    // own: the expected h3 shows that the heading it is based on goes before the level.
    s.paragraphs = {{0, 4, "", 1}, {4, 10, "", 2}, {10, 15, "", 4}, {15, 20, "", 5}};
    return s;
}

// Paragraphs marked as in a table with no cell mark after them, and cells
// whose row never ends: no row says how to lay them out.
doc_contents in_table_without_cells() {
    doc_contents s = text_doc({{u"before\rinside\ralso\rafter\r"}});
    // Both paragraphs say they are in a table, yet they end in plain paragraph marks, so there is
    // no cell to put them in. They must come out as paragraphs in their old order.
    s.paragraphs = {{7, 14, in_table}, {14, 19, in_table}};
    return s;
}
doc_contents cells_without_a_row_end() {
    doc_contents s = text_doc({{u"before\ra\x07" u"b\x07" u"after\r"}});
    // Here the cell marks are present, at 8 and 10, but no row mark follows to close the row. The
    // text must not wait for one and be lost.
    s.paragraphs = {{7, 9, in_table}, {9, 11, in_table}};
    return s;
}

// A page reference under a French name: the field table says what it is.
doc_contents page_reference_in_french(bool with_field_table) {
    doc_contents s = text_doc({{u"\x13 RENVOIPAGE there \\h \x14" u"5\x15\rtarget\r"}});
    // The code runs up to the separator at 22, the result "5" is at 23, the end at 24 and the
    // paragraph mark at 25, so "target" starts at 26.
    s.bookmarks = {{"there", 26}};
    // Gives the field that starts at position 0 the kind 37, a page reference. Without it the
    // unknown name makes no link, and the result "5" stays as plain text.
    if (with_field_table) s.field_types = {{0, 37}};
    return s;
}

// Many cases list in html_lacks what would leak if a step were skipped: field codes, raw marks, a
// dotted tab. For the row edges, 20 twips are one point, so 1000 and 1020 count as one line and
// give two columns of 50%, while 1000 and 1040 make a narrow column between them and so a colspan.
// In a list's label the zero character is the place of the number, so the Chinese list starting at
// 3 must show the character for three and then its comma.
INSTANTIATE_TEST_SUITE_P(
    Cases, DocReader,
    ::testing::Values(
        doc_case{"eight_bit_piece", text_doc({{u"Hello\rWorld\r"}}), {"<p>Hello</p>", "<p>World</p>"}, {}},
        // 0x93/0x94 are cp1252's curly quotes, not C1 controls.
        doc_case{"cp1252_quotes", text_doc({{u"\x93q\x94\r"}}), {"\u201Cq\u201D"}, {"\u0093"}},
        doc_case{"utf16_piece", text_doc({{u"\u4E2D\u6587\r", false}}), {"<p>\u4E2D\u6587</p>"}, {}},
        doc_case{"pieces_of_both_kinds", text_doc({{u"ab", true}, {u"\u00E9\u4E2D", false}, {u"cd\r", true}}),
                 {"<p>ab\u00E9\u4E2Dcd</p>"}, {}},
        doc_case{"line_break_and_hyphens", text_doc({{u"a\x0B" u"b\x1E" u"c\x1F" u"d\r"}}), {"a<br>", "b\u2011c\u00ADd"}, {}},
        doc_case{"hyperlink_field",
                 text_doc({{u"go \x13 HYPERLINK \"http://example.com/\" \x14site\x15 now\r"}}),
                 {"href=\"http://example.com/\"", ">site</a>", " now"}, {"HYPERLINK"}},
        doc_case{"link_to_a_bookmark", link_to_a_bookmark(), {"href=\"#there\"", "id=\"there\"", ">go</a>"}, {}},
        doc_case{"links_to_two_bookmarks", links_to_two_bookmarks(),
                 {"href=\"#one\"", "href=\"#two\"", "<p id=\"one\">first</p>", "<p id=\"two\">second</p>"}, {}},
        doc_case{"table_lines_of_the_row", lined_table(table_lines_97() + sprm_table_definition({0, 1000, 2000})),
                 {"<table border=\"1\""}, {"border:none"}},
        doc_case{"cell_side_said_to_have_no_line",
                 lined_table(table_lines_97() + sprm_table_definition({0, 1000, 2000}, {{0xFFFFFFFFu}})),
                 {"border:none;border-right:1px solid #000000;border-bottom:1px solid #000000;border-left:1px solid #000000"},
                 {"<table border"}},
        doc_case{"table_lines_of_word_2000", lined_table(table_lines_2000() + sprm_table_definition({0, 1000, 2000})),
                 {"border:2px solid #FF0000"}, {}},
        doc_case{"table_without_lines", two_by_one_table(), {"<table>"}, {"border"}},
        doc_case{"link_with_its_data_mark_in_the_code", link_with_its_data_mark(), {"href=\"#there\"", ">go</a>"}, {"\x01"}},
        doc_case{"headings_by_outline_level_or_title", headings_by_outline_level(),
                 {">Sub</h2>", ">Title</h1>", ">Near</h3>", "<p>Body</p>"}, {}},
        doc_case{"in_table_without_a_cell_mark", in_table_without_cells(),
                 {"<p>before</p>\n<p>inside</p>\n<p>also</p>\n<p>after</p>"}, {"<table", "<td"}},
        doc_case{"cells_without_a_row_end", cells_without_a_row_end(), {"<p>before</p>\n<p>a</p>\n<p>b</p>\n<p>after</p>"},
                 {"<table", "<td"}},
        doc_case{"page_reference_by_its_kind", page_reference_in_french(true), {"href=\"#there\"", ">5</a>"}, {"RENVOIPAGE"}},
        doc_case{"unknown_field_name_without_its_kind", page_reference_in_french(false), {">5<"}, {"href=", "RENVOIPAGE"}},
        doc_case{"field_keeps_its_result_only", text_doc({{u"page \x13PAGE\x14" u"7\x15\r"}}), {"page 7"}, {"PAGE"}},
        doc_case{"nested_field_in_the_code", text_doc({{u"\x13IF \x13PAGE\x14" u"1\x15 = 1 \"yes\"\x14yes\x15\r"}}),
                 {"<p>yes</p>"}, {"IF", "PAGE"}},
        doc_case{"field_never_closed", text_doc({{u"text \x13PAGE\r"}}), {"text"}, {"PAGE"}},
        doc_case{"bold_run", bold_run(), {"plain <strong>bold</strong>"}, {}},
        doc_case{"hidden_run", hidden_text(), {"shown"}, {"secret"}},
        doc_case{"centred_paragraph", centred(), {"center"}, {}},
        doc_case{"table_cells_and_row", two_by_one_table(), {"<table>", "<td>a</td>", "<td>b</td>", "<p>after</p>"}, {"\x07"}},
        doc_case{"cell_spanning_the_columns_below", cell_over_two(), {"<td colspan=\"2\"", ">wide</td>", ">a</td>", ">b</td>"}, {}},
        // A point or less apart: one line drawn twice; more: two columns.
        doc_case{"edges_a_point_apart_are_one_line", rows_with_edges_apart(20),
                 {"<colgroup><col style=\"width:50%\"><col style=\"width:50%\"></colgroup>", ">c</td>"}, {"colspan"}},
        doc_case{"edges_further_apart_make_columns", rows_with_edges_apart(40), {"colspan=\"2\""}, {}},
        doc_case{"tab_stops_of_the_style_and_the_paragraph", form_line(), {"<span>Name:</span>", "border-bottom:1px solid"}, {"dotted"}},
        doc_case{"check_box_form_fields", check_boxes(), {"\u2612on \u2612" "default \u2610unset \u2610off \u2610spoilt"}, {"FORMCHECKBOX"}},
        doc_case{"heading_style_and_one_based_on_it", styled_heading(), {"<h1", ">Title</h1>", "<p>Body</p>"}, {}},
        doc_case{"numbered_and_bulleted_lists", two_lists({0, std::u16string(1, u'\0') + u".", 1}, {23, u"\u2022", 1}),
                 {"<ol>", "<li>one</li>", "<li>two</li>", "<ul>", "<li>three</li>"}, {}},
        // The label as .docx lists give it: 三、 after starting at 3.
        doc_case{"chinese_counting_list", two_lists({37, std::u16string(1, u'\0') + u"\u3001", 3}, {23, u"\u2022", 1}),
                 {"\u4E09\u3001"}, {}},
        doc_case{"style_chain_that_loops", styles_based_on_each_other(), {"Loop"}, {}}),
    [](const ::testing::TestParamInfo<doc_case>& info) { return std::string(info.param.name); });

// Tracked changes and hidden text, under each way of taking the changes.
struct changes_case {
    const char* name;
    doc_contents contents;
    // Goes into the options as it is; the same contents appear under several values to show that
    // the choice alone changes the HTML.
    docx::track_changes changes;
    std::vector<std::string> html_has;
    std::vector<std::string> html_lacks;
};

// Names the case in failures, in place of a dump of its bytes.
void PrintTo(const changes_case& c, std::ostream* os) { *os << c.name; }

class DocChanges : public ::testing::TestWithParam<changes_case> {};

// The same checks as in DocReader, but with options, since the plain call would test just the
// default way of taking changes.
TEST_P(DocChanges, FollowTheOption) {
    const changes_case& c = GetParam();
    docx::options opts;
    opts.changes = c.changes;
    docx::result r = docx::convert(doc_file(c.contents), opts);
    ASSERT_TRUE(r.ok()) << r.error_message;
    for (const std::string& s : c.html_has) EXPECT_NE(r.html.find(s), std::string::npos) << s << "\n" << r.html;
    for (const std::string& s : c.html_lacks) EXPECT_EQ(r.html.find(s), std::string::npos) << s << "\n" << r.html;
}

doc_contents changed_runs() {
    doc_contents s = text_doc({{u"keep gone new\r"}});
    // Each change includes the space before its word: " gone" is 4 to 8, deleted, and " new" 9 to
    // 12, inserted. Dropping either run therefore leaves a single space between the words that
    // remain.
    s.chars = {{4, 9, sprm(0x0800, 1)}, {9, 13, sprm(0x0801, 1)}};
    return s;
}

// Two list items; the first one's mark deleted (0x0800) or inserted (0x0801).
doc_contents changed_mark(std::uint16_t change) {
    doc_contents s = text_doc({{u"one\rtwo\r"}});
    s.lists = {{}};
    // Position 3 is the first item's paragraph mark, and its text is left alone. When that mark
    // goes, by an accepted deletion or a rejected insertion, nothing divides the two items and
    // "one" and "two" become one.
    s.chars = {{3, 4, sprm(change, 1)}};
    s.paragraphs = {{0, 4, sprm(0x460B, 1)}, {4, 8, sprm(0x460B, 1)}};
    return s;
}

// A list item whose text and mark are hidden, then one that shows.
doc_contents hidden_item() {
    doc_contents s = text_doc({{u"secret\rtwo\r"}});
    s.lists = {{}};
    // Covers 0 to 6, the mark as well as the word; compare hidden_text, where the mark stays and
    // with it the paragraph.
    s.chars = {{0, 7, sprm(0x083C, 1)}};
    s.paragraphs = {{0, 7, sprm(0x460B, 1)}, {7, 11, sprm(0x460B, 1)}};
    return s;
}

using docx::track_changes;
// Accepting a deletion and rejecting an insertion have to give the same joined item. Showing the
// changes keeps both items, because a reader must see where the deleted mark stood. The hidden
// item still uses up number 1, hence the list that starts at 2.
INSTANTIATE_TEST_SUITE_P(
    Cases, DocChanges,
    ::testing::Values(
        changes_case{"accepted_runs", changed_runs(), track_changes::accept, {"<p>keep new</p>"}, {"gone", "<ins>", "<del>"}},
        changes_case{"rejected_runs", changed_runs(), track_changes::reject, {"<p>keep gone</p>"}, {"new", "<ins>", "<del>"}},
        changes_case{"shown_runs", changed_runs(), track_changes::show, {"keep<del> gone</del><ins> new</ins>"}, {}},
        changes_case{"deleted_mark_accepted_joins_the_items", changed_mark(0x0800), track_changes::accept,
                     {"<ol>\n<li>onetwo</li>"}, {"<li>one</li>"}},
        changes_case{"deleted_mark_rejected_keeps_two_items", changed_mark(0x0800), track_changes::reject,
                     {"<li>one</li>", "<li>two</li>"}, {"onetwo"}},
        changes_case{"deleted_mark_shown_keeps_two_items", changed_mark(0x0800), track_changes::show,
                     {"<li>one</li>", "<li>two</li>"}, {"onetwo"}},
        changes_case{"inserted_mark_rejected_joins_the_items", changed_mark(0x0801), track_changes::reject,
                     {"<ol>\n<li>onetwo</li>"}, {"<li>one</li>"}},
        // Its number counts, as in .docx, but shows nowhere.
        changes_case{"hidden_item_leaves_no_empty_number", hidden_item(), track_changes::accept,
                     {"<ol start=\"2\">\n<li>two</li>"}, {"secret"}}),
    [](const ::testing::TestParamInfo<changes_case>& info) { return std::string(info.param.name); });

// Text columns a section sets (sprm 0x500B: columns - 1), as the .docx
// reader takes them: a section in columns is a block of its own, and the
// document's last one only when its text fills more than a column.
doc_contents sections(std::uint32_t first_columns, std::uint32_t last_columns, int last_paragraphs) {
    // The 0x0C ends the first section and belongs to it, so that section is four characters long,
    // which is the boundary given below.
    std::u16string text = u"one\x0C";
    for (int i = 0; i < last_paragraphs; ++i) text += u"A paragraph of the last section, long enough to take a line or two.\r";
    doc_contents s = text_doc({{text}});
    // A section is given by the position where it ends and its properties. Column counts must be
    // at least 1, as one less is stored and 0 would wrap round. The second property of the first
    // section is the gap between its columns, 720 twips or half an inch.
    s.sections = {{4, sprm(0x500B, first_columns - 1) + sprm(0x900C, 720)},
                  {static_cast<std::uint32_t>(text.size()), sprm(0x500B, last_columns - 1)}};
    return s;
}

// The count covers the whole document, so it tells whether the last section became a block in
// addition to the first.
struct sections_case {
    const char* name;
    doc_contents contents;
    int column_blocks;  // blocks in text columns
};

void PrintTo(const sections_case& c, std::ostream* os) { *os << c.name; }

class DocSections : public ::testing::TestWithParam<sections_case> {};

// Counts the blocks by their style, then looks closely at the first one.
TEST_P(DocSections, SetTheirTextInColumns) {
    docx::result r = docx::convert(doc_file(GetParam().contents));
    ASSERT_TRUE(r.ok()) << r.error_message;
    int found = 0;
    // Steps on by one from each match, so the search moves forward and ends at the last block.
    for (std::size_t at = r.html.find("column-count:"); at != std::string::npos; at = r.html.find("column-count:", at + 1)) ++found;
    EXPECT_EQ(found, GetParam().column_blocks) << r.html.substr(0, 600);
    // The first section's text, alone in its block.
    if (found) {
        // rfind with position 0 can match nowhere but at the start, so this asks whether the HTML
        // begins with the block.
        EXPECT_EQ(r.html.rfind("<div style=\"column-count:2;", 0), 0u) << r.html.substr(0, 300);
        // The closing tag right after the paragraph shows that the text of the last section did
        // not get into the first block.
        EXPECT_NE(r.html.find("\">\n<p>one</p>\n</div>\n"), std::string::npos) << r.html.substr(0, 300);
    }
}

// The middle two cases differ in length alone: with one paragraph the three columns of the last
// section are dropped and one block is left, with 80 they are kept and there are two.
INSTANTIATE_TEST_SUITE_P(
    Cases, DocSections,
    ::testing::Values(sections_case{"first_in_two_columns", sections(2, 1, 1), 1},
                      sections_case{"short_last_section_stays_one_column", sections(2, 3, 1), 1},
                      sections_case{"last_section_longer_than_a_column", sections(2, 3, 80), 2},
                      sections_case{"one_column_each", sections(1, 1, 80), 0}),
    [](const ::testing::TestParamInfo<sections_case>& info) { return std::string(info.param.name); });

// `says` is part of the message, enough to tell one cause from another where the kinds are equal.
struct refused_case {
    const char* name;
    std::string bytes;
    docx::error_kind kind;
    const char* says;
};

class DocReaderRefuses : public ::testing::TestWithParam<refused_case> {};

// A refusal must leave the HTML empty, so a caller can't take half a document for a whole one.
TEST_P(DocReaderRefuses, WithTheKindAndAMessage) {
    docx::result r = docx::convert(GetParam().bytes);
    EXPECT_EQ(r.error, GetParam().kind) << r.error_message;
    EXPECT_NE(r.error_message.find(GetParam().says), std::string::npos) << r.error_message;
    EXPECT_TRUE(r.html.empty());
}

doc_contents word95() {
    doc_contents s = text_doc({{u"old\r"}});
    // The version number in the file's header is what tells a Word 95 file from the later ones.
    s.nfib = 0x0065;
    return s;
}
doc_contents flagged(std::uint16_t flags) {
    doc_contents s = text_doc({{u"secret\r"}});
    // Used with 0x0100 and with 0x8000, two ways of protecting a file that both have to be
    // reported as needing a password.
    s.flags = flags;
    return s;
}

// The streams of a good document with one structure broken.
std::string broken(const std::function<void(doc_streams&)>& damage) {
    // The damage is done to the finished streams, before they are packed, so the compound file
    // round them stays sound and the error has to come from the Word structures.
    doc_streams s = doc_stream_bytes(text_doc({{u"text\r"}}));
    damage(s);
    return compound_file_bytes({{"WordDocument", s.word_document}, {"1Table", s.table}});
}

// The header's table of offset and length pairs starts at byte 154, 8 bytes a pair, so the piece
// table, pair 33, has its offset at 418. In the table stream its length follows one marker byte,
// hence position 1; n pieces take 12n + 4 bytes, 16 for one, and 7 fits no n. Cutting at 520 bytes
// leaves the compound file's 512-byte header and 8 bytes more.
INSTANTIATE_TEST_SUITE_P(
    Cases, DocReaderRefuses,
    ::testing::Values(
        refused_case{"word_95", doc_file(word95()), docx::error_kind::legacy_doc, "Word 95"},
        refused_case{"encrypted", doc_file(flagged(0x0100)), docx::error_kind::encrypted, "password"},
        refused_case{"obfuscated", doc_file(flagged(0x8000)), docx::error_kind::encrypted, "password"},
        refused_case{"no_word_document_stream", compound_file_bytes({{"Workbook", "cells"}}), docx::error_kind::legacy_doc,
                     "no Word document"},
        refused_case{"encrypted_package", compound_file_bytes({{"EncryptionInfo", "x"}, {"EncryptedPackage", "y"}}),
                     docx::error_kind::encrypted, "password"},
        refused_case{"not_a_fib", compound_file_bytes({{"WordDocument", std::string(2000, 'x')}, {"1Table", "t"}}),
                     docx::error_kind::damaged, "file information block"},
        refused_case{"no_table_stream", compound_file_bytes({{"WordDocument", doc_stream_bytes(text_doc({{u"t\r"}})).word_document}}),
                     docx::error_kind::damaged, "1Table"},
        refused_case{"piece_table_outside_its_stream",
                     broken([](doc_streams& s) { put_u32(s.word_document, 154 + 8 * 33, 1u << 30); }), docx::error_kind::damaged,
                     "piece table"},
        refused_case{"piece_table_of_a_size_that_fits_nothing",
                     broken([](doc_streams& s) { put_u32(s.table, 1, 7); }), docx::error_kind::damaged, "piece table"},
        refused_case{"damaged_compound_file", compound_file_bytes({{"WordDocument", "x"}}).substr(0, 520),
                     docx::error_kind::damaged, "compound file is damaged"}),
    [](const ::testing::TestParamInfo<refused_case>& info) { return std::string(info.param.name); });

TEST(DocReader, PiecePointingPastItsStreamLosesOnlyItsText) {
    doc_streams s = doc_stream_bytes(text_doc({{u"kept\r"}, {u"lost\r"}}));
    // The second piece's descriptor: after the 3 positions, 8 bytes each.
    const std::size_t pcd = 5 + 3 * 4 + 8;
    // The piece's place in the stream is 2 bytes into its descriptor. The value keeps bit 30
    // clear, which means UTF-16 text, at an offset of about 1 GiB.
    put_u32(s.table, pcd + 2, 0x3FFFFFF0u);
    docx::result r = docx::convert(compound_file_bytes({{"WordDocument", s.word_document}, {"1Table", s.table}}));
    ASSERT_TRUE(r.ok()) << r.error_message;
    EXPECT_NE(r.html.find("kept"), std::string::npos);
    EXPECT_EQ(r.html.find("lost"), std::string::npos);
}

TEST(DocReader, SectionTableOutsideItsStreamCostsOnlyTheColumns) {
    doc_streams s = doc_stream_bytes(sections(2, 1, 1));
    // Pair 6 of the same table, at 154 + 48 = 202, holds the offset of the section table.
    put_u32(s.word_document, 154 + 8 * 6, 1u << 30);
    docx::result r = docx::convert(compound_file_bytes({{"WordDocument", s.word_document}, {"1Table", s.table}}));
    ASSERT_TRUE(r.ok()) << r.error_message;
    // The text does not depend on the section table, so it must survive; what is lost is the
    // layout, and a message has to say so.
    EXPECT_NE(r.html.find("<p>one</p>"), std::string::npos) << r.html.substr(0, 300);
    EXPECT_EQ(r.html.find("column-count"), std::string::npos) << r.html.substr(0, 300);
    bool said = false;
    for (const std::string& m : r.messages) said = said || m.find("text columns left out") != std::string::npos;
    EXPECT_TRUE(said);
}

TEST(DocReader, InlinePictureIsShownAtItsSize) {
    doc_contents s = text_doc({{u"see \x01 here\r"}});
    const std::string png = docx_test::noise_png(200);
    // Eight bytes of padding put the record at offset 8, so a reader that ignored the offset and
    // began at 0 would find no picture.
    s.data = std::string(8, '\0') + png_picture_record(png, 1500, 750);
    // The second property is the picture's offset in the data stream and has to match the padding.
    s.chars = {{4, 5, sprm(0x0855, 1) + sprm(0x6A03, 8)}};
    docx::result r = docx::convert(doc_file(s));
    ASSERT_TRUE(r.ok()) << r.error_message;
    EXPECT_NE(r.html.find("<img src=\"data:image/png;base64,"), std::string::npos) << r.html.substr(0, 300);
    // 1500 and 750 twips at 15 to the pixel; the size comes from the record and not from the
    // pixels of the PNG.
    EXPECT_NE(r.html.find("width=\"100\" height=\"50\""), std::string::npos) << r.html.substr(0, 300);
    EXPECT_TRUE(r.messages.empty());
}

TEST(DocReader, InlinePicturesDescriptionIsItsAlternativeText) {
    doc_contents s = text_doc({{u"see \x01 here\r"}});
    // The record holds both a description and a name, "Picture 1"; the alternative text must be
    // the description.
    s.data = png_picture_record(docx_test::noise_png(200), 1500, 750, art_properties_record(0, u"a \u4E2D chart", u"Picture 1"));
    s.chars = {{4, 5, sprm(0x0855, 1) + sprm(0x6A03, 0)}};
    docx::result r = docx::convert(doc_file(s));
    ASSERT_TRUE(r.ok()) << r.error_message;
    EXPECT_NE(r.html.find("alt=\"a \u4E2D chart\""), std::string::npos) << r.html.substr(0, 300);
}

TEST(DocReader, PictureShownTwiceIsOneFile) {
    // Many characters may name one picture: it is read, and written, once.
    doc_contents s = text_doc({{u"\x01 and \x01\r"}});
    s.data = png_picture_record(docx_test::noise_png(200), 1500, 750);
    // Both marks, at 0 and 6, give offset 0 and so the same record.
    s.chars = {{0, 1, sprm(0x0855, 1) + sprm(0x6A03, 0)}, {6, 7, sprm(0x0855, 1) + sprm(0x6A03, 0)}};
    docx::options opts;
    opts.image_prefix = "pics/";
    docx::result r = docx::convert(doc_file(s), opts);
    ASSERT_TRUE(r.ok()) << r.error_message;
    // One file, yet two tags below: sharing must not drop the second showing.
    EXPECT_EQ(r.files.size(), 1u);
    const std::size_t first = r.html.find("<img");
    ASSERT_NE(first, std::string::npos) << r.html;
    EXPECT_NE(r.html.find("<img", first + 1), std::string::npos) << r.html;
}

TEST(DocReader, PictureOutsideTheDataStreamIsLeftOutWithAMessage) {
    doc_contents s = text_doc({{u"see \x01 here\r"}});
    s.data = png_picture_record(docx_test::noise_png(200), 1500, 750);
    // An offset of 1 MiB, past the end of the data.
    s.chars = {{4, 5, sprm(0x0855, 1) + sprm(0x6A03, 1u << 20)}};
    docx::result r = docx::convert(doc_file(s));
    ASSERT_TRUE(r.ok()) << r.error_message;
    EXPECT_EQ(r.html.find("<img"), std::string::npos);
    // Any message will do here; the wording is left open.
    ASSERT_FALSE(r.messages.empty());
}

// Each piece is in the HTML, after the one before it.
void expect_in_order(const std::string& html, const std::vector<std::string>& pieces) {
    std::size_t at = 0;
    for (const std::string& piece : pieces) {
        const std::size_t found = html.find(piece, at);
        // A fatal failure returns from this helper alone, so the checks after the call in the test
        // still run.
        ASSERT_NE(found, std::string::npos) << piece << " after byte " << at << "\n" << html;
        at = found + piece.size();
    }
}

TEST(DocReader, TextBoxFollowsItsAnchorsParagraph) {
    doc_contents s = text_doc({{u"before \x08" u"after\rnext\r"}});
    s.chars = {{7, 8, sprm(0x0855, 1)}};
    s.box_text = u"in the box\r";
    // The anchor's position in the main text, then the start and end of the box's text within
    // box_text, whose 11 characters include the paragraph mark.
    s.boxes = {{7, 0, 11}};
    docx::result r = docx::convert(doc_file(s));
    ASSERT_TRUE(r.ok()) << r.error_message;
    // The anchor is in the middle of a paragraph, but a box holds paragraphs of its own and can't
    // stand inside one, so it comes after "after" and before "next".
    expect_in_order(r.html, {"after</p>", "<p>in the box</p>", "<p>next</p>"});
    // The box's text shows once, not also after the main text.
    EXPECT_EQ(r.html.find("in the box", r.html.find("in the box") + 1), std::string::npos) << r.html;
}

TEST(DocReader, TextBoxesOfAGroupFollowTheGroupsAnchor) {
    doc_contents s = text_doc({{u"group \x08\rnext\r"}});
    s.chars = {{6, 7, sprm(0x0855, 1)}};
    s.box_text = u"first\rsecond\r";
    // The second box has no anchor of its own, as for a further box in a group, and must follow
    // the box before it. The ranges 0 to 6 and 6 to 13 split box_text between them.
    s.boxes = {{6, 0, 6}, {doc_contents::no_anchor, 6, 13}};
    docx::result r = docx::convert(doc_file(s));
    ASSERT_TRUE(r.ok()) << r.error_message;
    expect_in_order(r.html, {"group", "<p>first</p>", "<p>second</p>", "<p>next</p>"});
}

TEST(DocReader, LeftOutContentIsNamedInTheMessages) {
    doc_contents s = text_doc({{u"pic \x01 end\r"}});
    // The mark is special but has no offset to a picture, so there is nothing to show; the text on
    // both sides must stay.
    s.chars = {{4, 5, sprm(0x0855, 1)}};
    docx::result r = docx::convert(doc_file(s));
    ASSERT_TRUE(r.ok()) << r.error_message;
    bool said = false;
    for (const std::string& m : r.messages) said = said || m.find("picture") != std::string::npos;
    EXPECT_TRUE(said);
    EXPECT_NE(r.html.find("pic"), std::string::npos) << r.html;
    EXPECT_NE(r.html.find("end"), std::string::npos) << r.html;
}

}  // namespace

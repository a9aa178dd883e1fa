// Sections of the body: text columns (w:cols) as CSS columns around the
// section's text, known only at the section's end.
#include "convert_in_slices.h"
#include "docx_builder.h"

#include <gtest/gtest.h>

#include <string>

using docx_test::docx_builder;
using docx_test::html_of;

namespace {

std::string p(const std::string& text) { return "<w:p><w:r><w:t>" + text + "</w:t></w:r></w:p>"; }

// A paragraph ending a section set in these columns.
std::string last_of_section(const std::string& text, const std::string& cols) {
    return "<w:p><w:pPr><w:sectPr>" + cols + "</w:sectPr></w:pPr>" + (text.empty() ? "" : "<w:r><w:t>" + text + "</w:t></w:r>") +
           "</w:p>";
}
std::string final_section(const std::string& cols) { return "<w:sectPr><w:pgSz w:w=\"11906\"/>" + cols + "</w:sectPr>"; }
// A section in these columns ended by a break: Word fills a last section's
// first column first, so a short one shows in one.
std::string in_columns(const std::string& cols) { return last_of_section("", cols) + final_section(""); }

const std::string two = "<w:cols w:num=\"2\"/>";
// Word's default gap of half an inch on a 10.5 pt body.
const std::string div2 = "<div style=\"column-count:2;column-width:12em;column-gap:3.4em\">\n";

// Paragraphs of one line each, and their HTML.
std::string lines(int n) {
    std::string out;
    for (int i = 1; i <= n; ++i) out += p("p" + std::to_string(i));
    return out;
}
std::string lines_html(int n) {
    std::string out;
    for (int i = 1; i <= n; ++i) out += "<p>p" + std::to_string(i) + "</p>\n";
    return out;
}

std::string table_of_lines(int rows) {
    std::string out = "<w:tbl><w:tblGrid><w:gridCol w:w=\"4000\"/></w:tblGrid>";
    for (int i = 1; i <= rows; ++i) out += "<w:tr><w:tc>" + p("r" + std::to_string(i)) + "</w:tc></w:tr>";
    return out + "</w:tbl>";
}
std::string table_html(int rows) {
    std::string out = "<table style=\"width:34%\">\n<tbody>\n";
    for (int i = 1; i <= rows; ++i) out += "<tr>\n<td>r" + std::to_string(i) + "</td>\n</tr>\n";
    return out + "</tbody>\n</table>\n";
}

struct section_case {
    const char* name;
    std::string body;
    std::string expected;
};

void PrintTo(const section_case& c, std::ostream* os) { *os << c.name; }

class Sections : public ::testing::TestWithParam<section_case> {};

TEST_P(Sections, columns_wrap_the_section_text) {
    docx_builder b;
    b.body(GetParam().body)
        .numbering("<w:abstractNum w:abstractNumId=\"0\"><w:lvl w:ilvl=\"0\"><w:start w:val=\"1\"/>"
                   "<w:numFmt w:val=\"decimal\"/><w:lvlText w:val=\"%1.\"/></w:lvl></w:abstractNum>"
                   "<w:num w:numId=\"1\"><w:abstractNumId w:val=\"0\"/></w:num>");
    EXPECT_EQ(html_of(b), GetParam().expected);
}

std::string item(const std::string& text) {
    return "<w:p><w:pPr><w:numPr><w:ilvl w:val=\"0\"/><w:numId w:val=\"1\"/></w:numPr></w:pPr><w:r><w:t>" + text +
           "</w:t></w:r></w:p>";
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Sections,
    ::testing::Values(
        section_case{"one_column_adds_nothing", p("a") + final_section("<w:cols w:num=\"1\" w:space=\"425\"/>"), "<p>a</p>\n"},
        section_case{"no_cols_adds_nothing", p("a") + final_section(""), "<p>a</p>\n"},
        section_case{"the_whole_body_in_two_columns", p("a") + p("b") + in_columns(two), div2 + "<p>a</p>\n<p>b</p>\n</div>\n"},
        section_case{"gap_and_line_between",
                     p("a") + in_columns("<w:cols w:num=\"3\" w:space=\"210\" w:sep=\"1\"/>"),
                     "<div style=\"column-count:3;column-width:12em;column-rule:1px solid\">\n<p>a</p>\n</div>\n"},
        section_case{"sep_off_draws_no_line", p("a") + in_columns("<w:cols w:num=\"2\" w:sep=\"0\"/>"),
                     div2 + "<p>a</p>\n</div>\n"},
        // Columns of their own widths: their count, and the mean gap.
        section_case{"unequal_columns",
                     p("a") + in_columns("<w:cols w:num=\"5\" w:equalWidth=\"0\"><w:col w:w=\"3000\" w:space=\"420\"/>"
                                            "<w:col w:w=\"2000\" w:space=\"0\"/><w:col w:w=\"2000\"/></w:cols>"),
                     "<div style=\"column-count:3;column-width:12em\">\n<p>a</p>\n</div>\n"},
        section_case{"columns_are_bounded", p("a") + in_columns("<w:cols w:num=\"1000\" w:space=\"99999999\"/>"),
                     "<div style=\"column-count:45;column-width:12em;column-gap:10em\">\n<p>a</p>\n</div>\n"},
        section_case{"a_short_last_section_fills_one_column", p("a") + p("b") + final_section(two), "<p>a</p>\n<p>b</p>\n"},
        // Lines of 273 twips against the A4 text height of 13958: 24 lines
        // fill less than two columns' worth of half the page, 28 more.
        section_case{"a_last_section_just_short_of_two_columns", lines(24) + final_section(two), lines_html(24)},
        section_case{"a_last_section_long_enough_for_two_columns", lines(28) + final_section(two),
                     div2 + lines_html(28) + "</div>\n"},
        // A table's lines count once, as the table's: 18 rows of one line.
        section_case{"a_tables_lines_count_once", table_of_lines(18) + final_section(two), table_html(18)},
        // The paragraph holding the sectPr is the section's last, even empty.
        section_case{"a_section_in_the_middle",
                     p("a") + last_of_section("b", two) + p("c") + final_section(""),
                     div2 + "<p>a</p>\n<p>b</p>\n</div>\n<p>c</p>\n"},
        section_case{"an_empty_section_break_paragraph",
                     p("a") + last_of_section("", "") + p("b") + last_of_section("", two) + p("c") + in_columns(two),
                     "<p>a</p>\n" + div2 + "<p>b</p>\n</div>\n" + div2 + "<p>c</p>\n</div>\n"},
        // A list never runs out of its section's block; its numbers go on.
        section_case{"a_list_across_sections",
                     item("one") + last_of_section("", two) + item("two") + final_section(""),
                     div2 + "<ol>\n<li>one</li>\n</ol>\n</div>\n<ol start=\"2\">\n<li>two</li>\n</ol>\n"},
        // Only the body's own paragraphs end sections.
        section_case{"a_sect_pr_in_a_cell_is_no_section",
                     "<w:tbl><w:tr><w:tc>" + last_of_section("in", two) + "</w:tc></w:tr></w:tbl>" + p("a") +
                         final_section(""),
                     "<table>\n<tbody>\n<tr>\n<td>in</td>\n</tr>\n</tbody>\n</table>\n<p>a</p>\n"}),
    [](const auto& info) { return std::string(info.param.name); });

// Structure only: no block for the columns, and lists go on across sections.
TEST(Sections, structure_only_leaves_columns_out) {
    docx::options opts;
    opts.structure_only = true;
    docx_builder b;
    b.body(p("a") + last_of_section("b", two) + p("c") + final_section(two));
    EXPECT_EQ(html_of(b, opts), "<p>a</p>\n<p>b</p>\n<p>c</p>\n");
}

// The section's start is written before its end is read: however the body
// is sliced, the block opens where the section starts.
TEST(Sections, columns_do_not_depend_on_where_slices_fall) {
    std::string body;
    for (int i = 0; i < 20; ++i) body += p("first " + std::to_string(i));
    body += last_of_section("end of one", "");
    // Longer than a column: the last section keeps its columns.
    for (int i = 0; i < 40; ++i) body += p("second " + std::to_string(i));
    body += final_section("<w:cols w:num=\"2\" w:space=\"420\" w:sep=\"1\"/>");
    const std::string bytes = docx_builder().body(body).build();
    const docx::result whole = docx::convert_in_slices(bytes, docx::options(), std::size_t(-1));
    ASSERT_TRUE(whole.ok());
    const std::size_t open = whole.html.find("<div style=\"column-count:2;column-width:12em;column-gap:2em;column-rule:1px solid\">\n<p>second 0</p>");
    EXPECT_NE(open, std::string::npos) << whole.html;
    const std::string end = "<p>second 39</p>\n</div>\n";
    ASSERT_GT(whole.html.size(), end.size());
    EXPECT_EQ(whole.html.substr(whole.html.size() - end.size()), end);
    for (std::size_t slice : {std::size_t(1), std::size_t(100), std::size_t(1000)}) {
        const docx::result sliced = docx::convert_in_slices(bytes, docx::options(), slice);
        ASSERT_TRUE(sliced.ok()) << slice;
        EXPECT_EQ(sliced.html, whole.html) << slice;
    }
}

}  // namespace

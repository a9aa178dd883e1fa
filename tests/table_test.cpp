// Tables: sizes as shares of the page, row heights, the table style's
// conditional formats, shading patterns, tracked rows.
#include "docx/convert.h"
#include "docx_builder.h"

#include <gtest/gtest.h>

#include <regex>
#include <string>

using docx_test::docx_builder;
using docx_test::html_of;

namespace {

// Both arguments go into the XML unescaped: tc_pr must be child elements of w:tcPr, and text must
// hold no angle bracket or ampersand. The cell has one paragraph with one run. An empty tc_pr
// still leaves an empty w:tcPr element, and an empty text an empty w:t.
std::string tc(const std::string& tc_pr, const std::string& text) {
    return "<w:tc><w:tcPr>" + tc_pr + "</w:tcPr><w:p><w:r><w:t>" + text + "</w:t></w:r></w:p></w:tc>";
}

// Takes column widths in twips and writes one w:gridCol for each, in order. Cases that want a
// table without a grid pass an empty string instead of calling this with no widths, since that
// would still write a w:tblGrid element.
std::string grid(std::initializer_list<int> cols) {
    std::string g = "<w:tblGrid>";
    for (int c : cols) g += "<w:gridCol w:w=\"" + std::to_string(c) + "\"/>";
    return g + "</w:tblGrid>";
}

// Letter size with one-inch margins: 9360 twips of text.
const std::string letter_page =
    "<w:sectPr><w:pgSz w:w=\"12240\" w:h=\"15840\"/>"
    "<w:pgMar w:top=\"1440\" w:right=\"1440\" w:bottom=\"1440\" w:left=\"1440\"/></w:sectPr>";

// The table's opening tags up to its first row group.
std::string table_head(const std::string& html) {
    // With no table in the page start is npos, and find returns npos for a search that begins
    // there instead of throwing. The check below therefore catches both a missing table and one
    // with no row after it, and it must stay ahead of substr, which throws for a start past the
    // end.
    std::size_t start = html.find("<table");
    // Starting at the end of the table tag keeps the search from finding that tag again. The next
    // tag beginning with t opens the rows (thead, tbody or tr), while colgroup and col begin with
    // c and so stay inside the returned piece.
    std::size_t end = html.find("<t", html.find('>', start));
    // The message is returned as the result, so a failing EXPECT_EQ prints the whole page next to
    // the expected opening tags.
    if (start == std::string::npos || end == std::string::npos) return "no table in: " + html;
    return html.substr(start, end - start);
}

// What `of_cell` tells of each cell (given its tag name and attributes):
// rows split by '|', cells by ','.
template <typename F>
std::string per_cell(const std::string& html, F&& of_cell) {
    // Cells are told apart by position alone, so a cell for which of_cell returns nothing still
    // takes its place: two rows of two such cells give ",|,".
    std::string out;
    // The word boundary keeps thead from matching as th, and closing tags fail on their slash. An
    // attribute value must hold no closing angle bracket, or the match would end inside it.
    // Nesting is not followed: the rows of a table inside a cell would be listed as further rows.
    static const std::regex tag(R"(<(tr|td|th)\b([^>]*)>)");
    bool first_row = true, first_cell = true;
    for (auto it = std::sregex_iterator(html.begin(), html.end(), tag); it != std::sregex_iterator(); ++it) {
        if ((*it)[1] == "tr") {
            if (!first_row) out += '|';
            first_row = false;
            // The comma is written ahead of a cell, so the flag has to be set again for each row;
            // otherwise every row after the first would begin with a comma.
            first_cell = true;
            continue;
        }
        if (!first_cell) out += ',';
        first_cell = false;
        out += of_cell(std::string((*it)[1]), std::string((*it)[2]));
    }
    return out;
}

// Each cell's style attribute, "" for none.
std::string cell_styles(const std::string& html) {
    return per_cell(html, [](const std::string&, const std::string& attrs) {
        // The backslash before the last quote is there for C++, not for the pattern: without it
        // the bracket and quote together would end the raw string early. The regex reads it as a
        // plain quote.
        static const std::regex style(R"(style="([^"]*)\")");
        std::smatch m;
        // A cell without a style attribute and a cell with an empty one both give an empty string,
        // so these tests can't tell the two apart.
        return std::regex_search(attrs, m, style) ? std::string(m[1]) : std::string();
    });
}

// Each cell's tag and spans ("td c2", "th r3").
std::string cell_shapes(const std::string& html) {
    return per_cell(html, [](const std::string& name, const std::string& attrs) {
        // The backslash before the closing quote again keeps the raw string from ending there.
        // Both this regex and attrs must outlive the iterator below, which refers to them and does
        // not copy them.
        static const std::regex span(R"((colspan|rowspan)="(\d+)\")");
        std::string out = name;
        // Spans follow the order of the attributes in the tag. A td with colspan 2 gives "td c2",
        // and a cell with no span gives its bare tag name.
        for (auto s = std::sregex_iterator(attrs.begin(), attrs.end(), span); s != std::sregex_iterator(); ++s)
            out += std::string(" ") + ((*s)[1] == "colspan" ? "c" : "r") + std::string((*s)[2]);
        return out;
    });
}

// One table to convert. The three XML pieces are put into the body as they stand, and an empty
// grid or section leaves that element out altogether.
struct width_case {
    // Becomes the last part of the test's name, so it must be unique among the cases of its suite
    // and use letters, digits and underscores alone, as GoogleTest requires of parameter names.
    // The other case structs follow the same rule.
    const char* name;
    std::string tbl_pr, grid, section;
    std::string expected;  // <table ...> and its <colgroup>
};

class TableWidths : public ::testing::TestWithParam<width_case> {};

// Puts the case's properties, grid and section around one row of two cells and compares the
// opening tags exactly, so a property that is added, dropped or moved within the style attribute
// fails the case. The row has two cells whatever the grid says, even in the cases with one or
// twelve columns.
TEST_P(TableWidths, become_shares_of_the_text_width) {
    const width_case& c = GetParam();
    // The section properties have to be the last element of the body, which is where
    // WordprocessingML keeps those of the final section. The empty paragraph stands between them
    // and the table.
    std::string body = "<w:tbl><w:tblPr>" + c.tbl_pr + "</w:tblPr>" + c.grid + "<w:tr>" + tc("", "a") + tc("", "b") +
                       "</w:tr></w:tbl><w:p/>" + c.section;
    EXPECT_EQ(table_head(html_of(docx_builder().body(body))), c.expected);
}

// Shares are taken of the 9360 twips of text and rounded to whole percents: a grid of 2000 and
// 1000 gives 3000 / 9360 = 32%, its columns 67% and 33% of the table. A width of 9000, about 96%,
// is widened to 100%. A pct width counts fiftieths of a percent, so 4000 is 80%. An indent of 936
// becomes a 10% margin and leaves 90% for the table. Without a section the grid's own sum, 3000,
// is the measure. The floor is 3em times the columns: 6em for two, 36em for twelve.
INSTANTIATE_TEST_SUITE_P(
    Tables, TableWidths,
    ::testing::Values(
        width_case{"fixed_grid_filling_the_page", "<w:tblW w:w=\"9360\" w:type=\"dxa\"/>", grid({6240, 3120}),
                   letter_page,
                   "<table style=\"width:100%;table-layout:fixed;min-width:6em\">\n<colgroup><col style=\"width:67%\"><col style=\"width:33%\">"
                   "</colgroup>\n"},
        width_case{"nearly_the_text_width_fills_it", "<w:tblW w:w=\"9000\" w:type=\"dxa\"/>", grid({4500, 4500}),
                   letter_page,
                   "<table style=\"width:100%;table-layout:fixed;min-width:6em\">\n<colgroup><col style=\"width:50%\"><col style=\"width:50%\">"
                   "</colgroup>\n"},
        width_case{"half_the_page", "<w:tblW w:w=\"4680\" w:type=\"dxa\"/>", grid({2340, 2340}), letter_page,
                   "<table style=\"width:50%;table-layout:fixed;min-width:6em\">\n<colgroup><col style=\"width:50%\"><col style=\"width:50%\">"
                   "</colgroup>\n"},
        width_case{"auto_width_measured_by_its_grid", "<w:tblW w:w=\"0\" w:type=\"auto\"/>", grid({2000, 1000}),
                   letter_page,
                   "<table style=\"width:32%\">\n<colgroup><col style=\"width:67%\"><col style=\"width:33%\">"
                   "</colgroup>\n"},
        width_case{"percent_kept", "<w:tblW w:w=\"4000\" w:type=\"pct\"/>", grid({1000, 3000}), letter_page,
                   "<table style=\"width:80%\">\n<colgroup><col style=\"width:25%\"><col style=\"width:75%\">"
                   "</colgroup>\n"},
        width_case{"no_section_measures_by_the_grid", "<w:tblW w:w=\"3000\" w:type=\"dxa\"/>", grid({1000, 2000}),
                   "",
                   "<table style=\"width:100%;table-layout:fixed;min-width:6em\">\n<colgroup><col style=\"width:33%\"><col style=\"width:67%\">"
                   "</colgroup>\n"},
        width_case{"no_grid_no_sizes", "", "", letter_page, "<table>\n"},
        width_case{"indent_as_a_share_and_the_width_stays_inside",
                   "<w:tblW w:w=\"9360\" w:type=\"dxa\"/><w:tblInd w:w=\"936\" w:type=\"dxa\"/>", grid({4680, 4680}),
                   letter_page,
                   "<table style=\"width:90%;table-layout:fixed;min-width:6em;margin-left:10%\">\n<colgroup><col style=\"width:50%\">"
                   "<col style=\"width:50%\"></colgroup>\n"},
        width_case{"centred", "<w:tblW w:w=\"4680\" w:type=\"dxa\"/><w:jc w:val=\"center\"/>", grid({2340, 2340}),
                   letter_page,
                   "<table style=\"width:50%;table-layout:fixed;min-width:6em;margin-left:auto;margin-right:auto\">\n<colgroup><col style=\"width:50%\">"
                   "<col style=\"width:50%\"></colgroup>\n"},
        width_case{"right_aligned_ignores_indent",
                   "<w:tblW w:w=\"4680\" w:type=\"dxa\"/><w:jc w:val=\"right\"/><w:tblInd w:w=\"900\" w:type=\"dxa\"/>",
                   grid({2340, 2340}), letter_page,
                   "<table style=\"width:50%;table-layout:fixed;min-width:6em;margin-left:auto\">\n<colgroup><col style=\"width:50%\">"
                   "<col style=\"width:50%\"></colgroup>\n"},
        width_case{"wider_than_the_text_is_held_to_it", "<w:tblW w:w=\"12000\" w:type=\"dxa\"/>",
                   grid({6000, 6000}), letter_page,
                   "<table style=\"width:100%;table-layout:fixed;min-width:6em\">\n<colgroup><col style=\"width:50%\"><col style=\"width:50%\">"
                   "</colgroup>\n"},
        width_case{"grid_wider_than_the_text_is_held_to_it", "<w:tblW w:w=\"0\" w:type=\"auto\"/>",
                   grid({9000, 3000}), letter_page,
                   "<table style=\"width:100%\">\n<colgroup><col style=\"width:75%\"><col style=\"width:25%\">"
                   "</colgroup>\n"},
        width_case{"wider_and_indented_stays_inside",
                   "<w:tblW w:w=\"12000\" w:type=\"dxa\"/><w:tblInd w:w=\"936\" w:type=\"dxa\"/>",
                   grid({6000, 6000}), letter_page,
                   "<table style=\"width:90%;table-layout:fixed;min-width:6em;margin-left:10%\">\n<colgroup><col style=\"width:50%\">"
                   "<col style=\"width:50%\"></colgroup>\n"},
        width_case{"right_to_left", "<w:bidiVisual/>", "", letter_page, "<table dir=\"rtl\">\n"},
        // A fixed layout, or a width in twips (the cases above), keeps its
        // columns whatever the text in them; a width left to the text
        // (auto or a share) lets them move, also with "autofit" said outright.
        width_case{"fixed_layout_keeps_its_columns",
                   "<w:tblW w:w=\"5000\" w:type=\"dxa\"/><w:tblLayout w:type=\"fixed\"/>", grid({1000, 4000}),
                   letter_page,
                   "<table style=\"width:53%;table-layout:fixed;min-width:6em\">\n<colgroup><col style=\"width:20%\">"
                   "<col style=\"width:80%\"></colgroup>\n"},
        width_case{"fixed_layout_measured_by_its_grid",
                   "<w:tblW w:w=\"0\" w:type=\"auto\"/><w:tblLayout w:type=\"fixed\"/>", grid({2000, 1000}),
                   letter_page,
                   "<table style=\"width:32%;table-layout:fixed;min-width:6em\">\n<colgroup><col style=\"width:67%\">"
                   "<col style=\"width:33%\"></colgroup>\n"},
        width_case{"fixed_layout_wider_than_the_text_is_held_to_it",
                   "<w:tblW w:w=\"14000\" w:type=\"dxa\"/><w:tblLayout w:type=\"fixed\"/>", grid({7000, 7000}),
                   letter_page,
                   "<table style=\"width:100%;table-layout:fixed;min-width:6em\">\n<colgroup><col style=\"width:50%\">"
                   "<col style=\"width:50%\"></colgroup>\n"},
        width_case{"fixed_layout_without_any_width_says_nothing", "<w:tblLayout w:type=\"fixed\"/>", "",
                   letter_page, "<table>\n"},
        width_case{"autofit_said_outright", "<w:tblW w:w=\"0\" w:type=\"auto\"/><w:tblLayout w:type=\"autofit\"/>",
                   grid({1000, 4000}), letter_page,
                   "<table style=\"width:53%\">\n<colgroup><col style=\"width:20%\"><col style=\"width:80%\">"
                   "</colgroup>\n"},
        // Each column at least 3em, so a phone scrolls a wide table.
        width_case{"many_columns_at_least_3em_each", "<w:tblW w:w=\"9360\" w:type=\"dxa\"/>",
                   grid({780, 780, 780, 780, 780, 780, 780, 780, 780, 780, 780, 780}), letter_page,
                   "<table style=\"width:100%;table-layout:fixed;min-width:36em\">\n<colgroup>" +
                       docx_test::repeat("<col style=\"width:8%\">", 12) + "</colgroup>\n"},
        width_case{"one_column_needs_no_floor", "<w:tblW w:w=\"4680\" w:type=\"dxa\"/>", grid({4680}), letter_page,
                   "<table style=\"width:50%;table-layout:fixed\">\n"},
        width_case{"a_width_in_twips_keeps_its_columns_without_a_layout", "<w:tblW w:w=\"5000\"/>",
                   grid({1000, 4000}), letter_page,
                   "<table style=\"width:53%;table-layout:fixed;min-width:6em\">\n<colgroup><col style=\"width:20%\">"
                   "<col style=\"width:80%\"></colgroup>\n"}),
    [](const auto& info) { return std::string(info.param.name); });

// The outer table has no w:tblW, so its grid of 2200 twips gives 2200 / 9360, rounded to 24%, and
// its columns are not fixed. The inner table asks for 2000, but with margins of 108 on both sides
// the cell has 2200 - 216 = 1984 twips of text, so the table is held to 100%.
TEST(Tables, nested_table_fills_its_cell_by_its_own_grid) {
    std::string inner = "<w:tbl><w:tblPr><w:tblW w:w=\"2000\" w:type=\"dxa\"/></w:tblPr>" + grid({1000, 1000}) +
                        "<w:tr>" + tc("", "x") + tc("", "y") + "</w:tr></w:tbl>";
    // The empty paragraph after the inner table is needed for a valid document: a w:tc must end
    // with a paragraph, even when it holds a table.
    std::string body = "<w:tbl>" + grid({2200}) + "<w:tr><w:tc>" + inner + "<w:p/></w:tc></w:tr></w:tbl>" + letter_page;
    std::string html = html_of(docx_builder().body(body));
    EXPECT_NE(html.find("<table style=\"width:24%\">"), std::string::npos) << html;
    EXPECT_NE(html.find("<td>\n<table style=\"width:100%;table-layout:fixed;min-width:6em\">"), std::string::npos) << html;
}

// A nested table of a set width is a share of its cell's text width (the
// cell's grid columns less its margins), not stretched across it.
TEST(Tables, nested_table_is_a_share_of_its_cell) {
    // The inner table is 2000 twips wide in each case. A cell of 6216 less 216 of margins leaves
    // 6000, hence 33%, and two spanned columns of 3000 and 3216 add up to the same. With the
    // margins set to 0 it is 2000 / 4000 = 50%. A cell of 1500 leaves 1284, so the table is held
    // to 100%. Without a grid the cell's w:tcW counts: 4216 - 216 = 4000, again 50%.
    struct {
        const char* name;
        std::string outer_grid, cell_props;
        // A piece of the page to look for, not the whole of it. The case without margins leaves
        // out the td, because zero margins give that cell a padding style of its own.
        const char* expected;
    } cases[] = {
        {"narrower_than_its_cell", grid({6216, 2000}), "", "<td>\n<table style=\"width:33%;table-layout:fixed;min-width:6em\">"},
        {"cell_spanning_two_columns", grid({3000, 3216}), "<w:gridSpan w:val=\"2\"/>",
         "<td colspan=\"2\">\n<table style=\"width:33%;table-layout:fixed;min-width:6em\">"},
        {"no_margins_nothing_taken_off", grid({4000, 2000}),
         "<w:tcMar><w:left w:w=\"0\" w:type=\"dxa\"/><w:right w:w=\"0\" w:type=\"dxa\"/></w:tcMar>",
         "<table style=\"width:50%;table-layout:fixed;min-width:6em\">"},
        {"wider_than_its_cell_is_held_to_it", grid({1500, 2000}), "", "<td>\n<table style=\"width:100%;table-layout:fixed;min-width:6em\">"},
        {"no_grid_takes_the_cells_own_width", "", "<w:tcW w:w=\"4216\" w:type=\"dxa\"/>",
         "<td>\n<table style=\"width:50%;table-layout:fixed;min-width:6em\">"},
    };
    // All cases run inside one test, so the check is an EXPECT, which lets the later cases run
    // after a failure, and the message begins with the case's name to tell which one failed.
    for (const auto& c : cases) {
        std::string inner = "<w:tbl><w:tblPr><w:tblW w:w=\"2000\" w:type=\"dxa\"/></w:tblPr>" + grid({1000, 1000}) +
                            "<w:tr>" + tc("", "x") + tc("", "y") + "</w:tr></w:tbl>";
        std::string body = "<w:tbl>" + c.outer_grid + "<w:tr><w:tc><w:tcPr>" + c.cell_props + "</w:tcPr>" + inner +
                           "<w:p/></w:tc></w:tr></w:tbl>" + letter_page;
        std::string html = html_of(docx_builder().body(body));
        EXPECT_NE(html.find(c.expected), std::string::npos) << c.name << "\n" << html;
    }
}

// Twips become pixels at 15 to one, since 1440 twips and 96 CSS pixels both make an inch: 600
// gives 40px and 300 gives 20px. An exact height is written just like a least height, and CSS lets
// a table row grow past its height when the text needs it. A height with the rule "auto" is
// dropped, as if the row had none.
TEST(Tables, row_heights_as_minimum_heights) {
    std::string body = "<w:tbl>"
                       "<w:tr><w:trPr><w:trHeight w:val=\"600\"/></w:trPr>" + tc("", "least") + "</w:tr>"
                       "<w:tr><w:trPr><w:trHeight w:val=\"300\" w:hRule=\"exact\"/></w:trPr>" + tc("", "exact") + "</w:tr>"
                       "<w:tr><w:trPr><w:trHeight w:val=\"900\" w:hRule=\"auto\"/></w:trPr>" + tc("", "auto") + "</w:tr>"
                       "<w:tr>" + tc("", "none") + "</w:tr></w:tbl>";
    std::string html = html_of(docx_builder().body(body));
    EXPECT_NE(html.find("<tr style=\"height:40px\">\n<td>least"), std::string::npos) << html;
    EXPECT_NE(html.find("<tr style=\"height:20px\">\n<td>exact"), std::string::npos) << html;
    EXPECT_NE(html.find("<tr>\n<td>auto"), std::string::npos) << html;
    EXPECT_NE(html.find("<tr>\n<td>none"), std::string::npos) << html;
}

// A style whose every conditional format has its own shading, to see
// which one wins in each cell.
const std::string shaded_parts_style =
    "<w:style w:type=\"table\" w:styleId=\"Parts\"><w:name w:val=\"Parts\"/>"
    "<w:tblPr><w:tblStyleRowBandSize w:val=\"2\"/></w:tblPr>"
    "<w:tblStylePr w:type=\"band1Horz\"><w:tcPr><w:shd w:val=\"clear\" w:fill=\"000001\"/></w:tcPr></w:tblStylePr>"
    "<w:tblStylePr w:type=\"band2Horz\"><w:tcPr><w:shd w:val=\"clear\" w:fill=\"000002\"/></w:tcPr></w:tblStylePr>"
    "<w:tblStylePr w:type=\"band1Vert\"><w:tcPr><w:shd w:val=\"clear\" w:fill=\"000003\"/></w:tcPr></w:tblStylePr>"
    "<w:tblStylePr w:type=\"firstRow\"><w:tcPr><w:shd w:val=\"clear\" w:fill=\"00000A\"/></w:tcPr></w:tblStylePr>"
    "<w:tblStylePr w:type=\"lastRow\"><w:tcPr><w:shd w:val=\"clear\" w:fill=\"00000B\"/></w:tcPr></w:tblStylePr>"
    "<w:tblStylePr w:type=\"firstCol\"><w:tcPr><w:shd w:val=\"clear\" w:fill=\"00000C\"/></w:tcPr></w:tblStylePr>"
    "<w:tblStylePr w:type=\"nwCell\"><w:tcPr><w:shd w:val=\"clear\" w:fill=\"00000D\"/></w:tcPr></w:tblStylePr>"
    "</w:style>";

// The style above gives each part a fill that differs in its last two digits, so those digits name
// the part that won: 01 and 02 for the horizontal bands, 03 for the first vertical band, 0A and 0B
// for the first and last row, 0C for the first column, 0D for the top left cell. An empty entry
// means that no part applied.
struct look_case {
    const char* name;
    std::string look;
    std::string expected;  // background per cell, rows by '|'
};

class TableLook : public ::testing::TestWithParam<look_case> {};

// Builds six rows of two cells in the style and lets the case's w:tblLook switch the parts on and
// off. Six rows are enough to show a header, two full bands of two rows and the start of a third.
TEST_P(TableLook, chooses_the_conditional_formats) {
    const look_case& c = GetParam();
    std::string rows;
    for (int r = 0; r < 6; ++r) rows += "<w:tr>" + tc("", "x") + tc("", "y") + "</w:tr>";
    std::string body = "<w:tbl><w:tblPr><w:tblStyle w:val=\"Parts\"/>" + c.look + "</w:tblPr>" + rows + "</w:tbl>";
    std::string styles = cell_styles(html_of(docx_builder().body(body).styles(shaded_parts_style)));
    // Cuts each style down to the two digits that name the part. This works because every fill in
    // the style begins with four zeros; a cell with any other property or fill would keep its
    // longer text and fail the comparison.
    EXPECT_EQ(std::regex_replace(styles, std::regex("background-color:#0000"), ""), c.expected);
}

// 04A0 is the sum of 0020 for the first row, 0080 for the first column and 0400 for no vertical
// bands. Row 0 is the header, where the corner's 0D beats the row's 0A. Rows 1 and 2 are then the
// first band, 3 and 4 the second, and 5 the first again, while the first column's 0C covers the
// bands. With the header off the bands start at row 0, and the last row's 0B replaces the band
// there. With vertical bands the second column stays empty, as the style has no band2Vert.
INSTANTIATE_TEST_SUITE_P(
    Tables, TableLook,
    ::testing::Values(
        // Header row and first column, no vertical bands; rows banded two by two below the header.
        look_case{"hex_value", "<w:tblLook w:val=\"04A0\"/>", "0D,0A|0C,01|0C,01|0C,02|0C,02|0C,01"},
        look_case{"attributes_win_over_the_value",
                  "<w:tblLook w:val=\"04A0\" w:firstRow=\"0\" w:lastRow=\"1\" w:firstColumn=\"0\" w:noHBand=\"0\" "
                  "w:noVBand=\"1\"/>",
                  "01,01|01,01|02,02|02,02|01,01|0B,0B"},
        look_case{"vertical_bands_under_horizontal_ones",
                  "<w:tblLook w:firstRow=\"0\" w:lastRow=\"0\" w:firstColumn=\"0\" w:lastColumn=\"0\" "
                  "w:noHBand=\"1\" w:noVBand=\"0\"/>",
                  "03,|03,|03,|03,|03,|03,"},
        look_case{"nothing_when_everything_is_off",
                  "<w:tblLook w:firstRow=\"0\" w:lastRow=\"0\" w:firstColumn=\"0\" w:lastColumn=\"0\" "
                  "w:noHBand=\"1\" w:noVBand=\"1\"/>",
                  ",|,|,|,|,|,"}),
    [](const auto& info) { return std::string(info.param.name); });

// Line widths count eighths of a point: 12 is 1.5pt or 2px, and 6 is 0.75pt or 1px. The table's
// own borders lie on its outer edge, so they reach the first row's top and the last row's bottom
// alone, and the line under the header comes from the firstRow part, which 04A0 switches on.
TEST(Tables, three_line_table_is_three_lines) {
    std::string style =
        "<w:style w:type=\"table\" w:styleId=\"ThreeLine\"><w:name w:val=\"Three line\"/>"
        "<w:tblPr><w:tblBorders><w:top w:val=\"single\" w:sz=\"12\"/><w:bottom w:val=\"single\" w:sz=\"12\"/>"
        "</w:tblBorders></w:tblPr>"
        "<w:tblStylePr w:type=\"firstRow\"><w:tcPr><w:tcBorders><w:bottom w:val=\"single\" w:sz=\"6\"/>"
        "</w:tcBorders></w:tcPr></w:tblStylePr></w:style>";
    std::string rows;
    // Three rows are the fewest that leave one touching neither the header line nor the outer
    // edge, so that its cells can be seen to have no style.
    for (int r = 0; r < 3; ++r) rows += "<w:tr>" + tc("", "a") + tc("", "b") + "</w:tr>";
    std::string body = "<w:tbl><w:tblPr><w:tblStyle w:val=\"ThreeLine\"/><w:tblLook w:val=\"04A0\"/></w:tblPr>" + rows +
                       "</w:tbl>";
    std::string html = html_of(docx_builder().body(body).styles(style));
    EXPECT_EQ(table_head(html), "<table style=\"border-collapse:collapse\">\n");
    // In each cell border:none stands ahead of the sides. The order matters, because the border
    // shorthand resets all four sides and would wipe out a border-top written before it.
    EXPECT_EQ(cell_styles(html),
              "border:none;border-top:2px solid #000000;border-bottom:1px solid #000000,"
              "border:none;border-top:2px solid #000000;border-bottom:1px solid #000000|"
              ",|"
              "border:none;border-bottom:2px solid #000000,border:none;border-bottom:2px solid #000000");
}

// With two of the six borders set there is no full grid, so the table must not have the border
// attribute, which would make browsers draw lines around every cell. The single row is both first
// and last, so each of its cells carries the top and the bottom line. A border without w:sz comes
// out as 1px.
TEST(Tables, standalone_page_draws_no_grid_of_its_own) {
    std::string body = "<w:tbl><w:tblPr><w:tblBorders><w:top w:val=\"single\"/><w:bottom w:val=\"single\"/>"
                       "</w:tblBorders></w:tblPr><w:tr>" + tc("", "a") + tc("", "b") + "</w:tr></w:tbl>";
    std::string html = html_of(docx_builder().body(body));
    EXPECT_EQ(html.find("border=\"1\""), std::string::npos) << html;
    EXPECT_EQ(cell_styles(html), "border:none;border-top:1px solid #000000;border-bottom:1px solid #000000,"
                                 "border:none;border-top:1px solid #000000;border-bottom:1px solid #000000");
}

// Direct properties after the style: the table's, the row's, then the cell's.
TEST(Tables, direct_borders_over_the_style_and_the_cell_last) {
    std::string style =
        "<w:style w:type=\"table\" w:styleId=\"Grid\"><w:name w:val=\"Table Grid\"/><w:tblPr><w:tblBorders>"
        "<w:top w:val=\"single\"/><w:left w:val=\"single\"/><w:bottom w:val=\"single\"/><w:right w:val=\"single\"/>"
        "<w:insideH w:val=\"single\"/><w:insideV w:val=\"single\"/></w:tblBorders></w:tblPr></w:style>";
    std::string body =
        "<w:tbl><w:tblPr><w:tblStyle w:val=\"Grid\"/><w:tblBorders><w:insideV w:val=\"nil\"/></w:tblBorders></w:tblPr>"
        "<w:tr>" + tc("<w:tcBorders><w:bottom w:val=\"nil\"/></w:tcBorders>", "a") + tc("", "b") + "</w:tr>"
        "<w:tr>" + tc("", "c") + tc("<w:tcBorders><w:left w:val=\"double\" w:sz=\"4\"/></w:tcBorders>", "d") +
        "</w:tr></w:tbl>";
    std::string html = html_of(docx_builder().body(body).styles(style));
    EXPECT_EQ(table_head(html), "<table border=\"1\" style=\"border-collapse:collapse\">\n");
    // The double line has w:sz 4, which is half a point, yet it is written as 3px: CSS needs that
    // much to show two lines with a gap between them.
    EXPECT_EQ(cell_styles(html), "border-right:none;border-bottom:none,border-left:none|"
                                 "border-right:none,border-left:3px double #000000");
}

// One w:shd element, which goes directly into the cell's properties. With the table unstyled, the
// cell's style holds nothing but the blended colour.
struct shading_case {
    const char* name;
    std::string shd;
    std::string expected;  // the cell's style
};

class TableShading : public ::testing::TestWithParam<shading_case> {};

// HTML has no shading patterns, so the pattern's colour is mixed into the fill by its share,
// channel by channel. pct25 of black on white leaves 75% of 255, which is 191 or BF, and pct10
// leaves 229.5, rounded up to E6.
TEST_P(TableShading, patterns_blend_into_one_colour) {
    std::string body = "<w:tbl><w:tr>" + tc(GetParam().shd, "x") + "</w:tr></w:tbl>";
    EXPECT_EQ(cell_styles(html_of(docx_builder().body(body))), GetParam().expected);
}

// An "auto" colour counts as black and an "auto" fill as white. At half blue on yellow each
// channel is 127.5, rounded to 80 in hex, and the stripes give the same grey because they count as
// half. "solid" uses w:color alone and "clear" uses w:fill alone, while "nil" gives no background
// even with a fill beside it.
INSTANTIATE_TEST_SUITE_P(
    Tables, TableShading,
    ::testing::Values(
        shading_case{"percent_of_black_on_white", "<w:shd w:val=\"pct25\" w:color=\"000000\" w:fill=\"FFFFFF\"/>",
                     "background-color:#BFBFBF"},
        shading_case{"percent_with_auto_colours", "<w:shd w:val=\"pct10\" w:color=\"auto\" w:fill=\"auto\"/>",
                     "background-color:#E6E6E6"},
        shading_case{"percent_of_a_colour_on_a_fill", "<w:shd w:val=\"pct50\" w:color=\"0000FF\" w:fill=\"FFFF00\"/>",
                     "background-color:#808080"},
        shading_case{"solid_is_the_colour", "<w:shd w:val=\"solid\" w:color=\"FF0000\" w:fill=\"FFFFFF\"/>",
                     "background-color:#FF0000"},
        shading_case{"stripes_about_half", "<w:shd w:val=\"horzStripe\" w:color=\"000000\" w:fill=\"FFFFFF\"/>",
                     "background-color:#808080"},
        shading_case{"clear_is_the_fill", "<w:shd w:val=\"clear\" w:color=\"FF0000\" w:fill=\"00FF00\"/>",
                     "background-color:#00FF00"},
        shading_case{"nil_is_nothing", "<w:shd w:val=\"nil\" w:fill=\"00FF00\"/>", ""}),
    [](const auto& info) { return std::string(info.param.name); });

// An empty cell keeps a line, as Word shows it: a row of them must not collapse.
TEST(Tables, empty_cells_keep_a_line) {
    // The two empty cells differ: one has a paragraph with no run, the other a run of a single
    // space. xml:space="preserve" keeps that space in the text, so the second shows that a cell
    // with nothing but white space gets its line break too.
    std::string body = "<w:tbl><w:tr>" + tc("", "x") + "<w:tc><w:p/></w:tc><w:tc><w:p><w:r><w:t xml:space=\"preserve\"> </w:t>"
                       "</w:r></w:p></w:tc></w:tr></w:tbl>";
    std::string html = html_of(docx_builder().body(body));
    EXPECT_NE(html.find("<td>x</td>\n<td><br></td>\n<td><br></td>"), std::string::npos) << html;
}

// Text of the automatic colour shows white on a dark fill, as Word draws it.
TEST(Tables, automatic_text_colour_on_dark_fills) {
    // Returns what stands between the first td tag and the first closing td, so it suits a page
    // with one cell and no nested table. If the page had no cell, the npos arithmetic would give
    // start 0 and length npos, and the whole page would show in the failed comparison.
    auto cell = [](const std::string& fill, const std::string& run_props) {
        std::string body = "<w:tbl><w:tr><w:tc><w:tcPr><w:shd w:val=\"clear\" w:fill=\"" + fill +
                           "\"/></w:tcPr><w:p><w:r><w:rPr>" + run_props + "</w:rPr><w:t>x</w:t></w:r></w:p></w:tc></w:tr></w:tbl>";
        std::string html = html_of(docx_builder().body(body));
        std::size_t td = html.find("<td");
        return html.substr(html.find('>', td) + 1, html.find("</td>") - html.find('>', td) - 1);
    };
    const std::string red = "<w:color w:val=\"FF0000\"/>";
    // No colour at all and w:color "auto" both count as automatic and turn white on a dark fill,
    // while red is a direct choice and stays. BFBFBF and 4F81BD are light enough to leave the text
    // as it is, without a span, so the limit lies somewhere between 1F3864 and 4F81BD.
    EXPECT_EQ(cell("000000", ""), "<span style=\"color:#FFFFFF\">x</span>");
    EXPECT_EQ(cell("1F3864", "<w:color w:val=\"auto\"/>"), "<span style=\"color:#FFFFFF\">x</span>");
    EXPECT_EQ(cell("000000", red), "<span style=\"color:#FF0000\">x</span>");
    EXPECT_EQ(cell("BFBFBF", ""), "x");
    EXPECT_EQ(cell("4F81BD", ""), "x");
    // A run with a light ground of its own keeps its automatic (black) text.
    for (const char* own : {"<w:shd w:val=\"clear\" w:fill=\"FFFF00\"/>", "<w:highlight w:val=\"yellow\"/>"})
        EXPECT_EQ(cell("000000", own).find("#FFFFFF"), std::string::npos) << own << ": " << cell("000000", own);
}

// A look of 0000 sets no flags, and as the band flags are negative ones ("no bands"), both kinds
// of band are on. The first cell would take a band's fill but has its own, 123456. The second
// shows the first horizontal band's 000001, as the row is the first and no header comes before it.
TEST(Tables, cell_shading_over_the_style_band) {
    std::string body = "<w:tbl><w:tblPr><w:tblStyle w:val=\"Parts\"/><w:tblLook w:val=\"0000\"/></w:tblPr><w:tr>" +
                       tc("<w:shd w:val=\"clear\" w:fill=\"123456\"/>", "x") + tc("", "y") + "</w:tr></w:tbl>";
    EXPECT_EQ(cell_styles(html_of(docx_builder().body(body).styles(shaded_parts_style))),
              "background-color:#123456,background-color:#000001");
}

// The expected string has one "r" for each row that remains in the page.
struct tracked_row_case {
    const char* name;
    docx::track_changes changes;
    std::string expected;
};

class TrackedRows : public ::testing::TestWithParam<tracked_row_case> {};

// The table has one plain row, one deleted and one inserted. Accepting drops the deleted row and
// rejecting drops the inserted one, so both leave two, and showing the changes keeps all three.
// The count alone is compared, so the first two cases don't say which row went.
TEST_P(TrackedRows, follow_the_changes) {
    // A row is marked as deleted or inserted inside its w:trPr. The deleted row's text also sits
    // in a w:del of its own and uses w:delText, the element for deleted text, where a normal run
    // has w:t.
    std::string body = "<w:tbl><w:tr>" + tc("", "kept") + "</w:tr>"
                       "<w:tr><w:trPr><w:del w:id=\"1\" w:author=\"a\"/></w:trPr><w:tc><w:p><w:del w:id=\"2\" w:author=\"a\">"
                       "<w:r><w:delText>gone</w:delText></w:r></w:del></w:p></w:tc></w:tr>"
                       "<w:tr><w:trPr><w:ins w:id=\"3\" w:author=\"a\"/></w:trPr>" + tc("", "new") + "</w:tr></w:tbl>";
    docx::options opts;
    opts.changes = GetParam().changes;
    std::string html = html_of(docx_builder().body(body), opts);
    std::string rows;
    // This counts row tags without attributes, which holds here because no row has a height or
    // other style. Going on from at + 1 steps past the match just found; without it the loop would
    // never end.
    for (std::size_t at = html.find("<tr>"); at != std::string::npos; at = html.find("<tr>", at + 1)) rows += "r";
    EXPECT_EQ(rows, GetParam().expected) << html;
}

INSTANTIATE_TEST_SUITE_P(Tables, TrackedRows,
                         ::testing::Values(tracked_row_case{"accepted", docx::track_changes::accept, "rr"},
                                           tracked_row_case{"rejected", docx::track_changes::reject, "rr"},
                                           tracked_row_case{"shown", docx::track_changes::show, "rrr"}),
                         [](const auto& info) { return std::string(info.param.name); });

// With no options given the deleted row is left out, as when changes are accepted. A table that
// loses its last row this way must leave nothing behind, not even an empty table element, and the
// paragraph ahead of it shows that the rest of the page is still written.
TEST(Tables, table_of_deleted_rows_only_is_gone) {
    std::string body = "<w:p><w:r><w:t>before</w:t></w:r></w:p><w:tbl><w:tr><w:trPr><w:del w:id=\"1\" w:author=\"a\"/>"
                       "</w:trPr>" + tc("", "") + "</w:tr></w:tbl>";
    EXPECT_EQ(html_of(docx_builder().body(body)), "<p>before</p>\n");
}

}  // namespace

namespace {

// The firstRow part sets alignment, bold, text colour and shading together. The "head" cell sets
// none of them and takes them all. The "red" cell has its own alignment and colour, which win, but
// it still gets the bold and the fill, so each property is decided by itself. The second row must
// show nothing of the header part.
TEST(Tables, header_part_formats_the_text_its_runs_leave_unset) {
    std::string style =
        "<w:style w:type=\"table\" w:styleId=\"Dark\"><w:name w:val=\"Dark\"/>"
        "<w:tblStylePr w:type=\"firstRow\"><w:pPr><w:jc w:val=\"center\"/></w:pPr>"
        "<w:rPr><w:b/><w:color w:val=\"FFFFFF\"/></w:rPr>"
        "<w:tcPr><w:shd w:val=\"clear\" w:fill=\"1F3864\"/></w:tcPr></w:tblStylePr></w:style>";
    std::string body = "<w:tbl><w:tblPr><w:tblStyle w:val=\"Dark\"/><w:tblLook w:firstRow=\"1\"/></w:tblPr>"
                       "<w:tr>" + tc("", "head") +
                       "<w:tc><w:p><w:pPr><w:jc w:val=\"right\"/></w:pPr><w:r><w:rPr><w:color w:val=\"FF0000\"/></w:rPr>"
                       "<w:t>red</w:t></w:r></w:p></w:tc></w:tr>"
                       "<w:tr>" + tc("", "body") + tc("", "x") + "</w:tr></w:tbl>";
    std::string html = html_of(docx_builder().body(body).styles(style));
    // The searched text stops at the cell's word, so the closing tags are not checked. The
    // alignment is expected on the td itself, as a cell's single paragraph is written without a p
    // element.
    EXPECT_NE(html.find("<td style=\"background-color:#1F3864;text-align:center\"><strong><span style=\"color:#FFFFFF\">head"),
              std::string::npos) << html;
    EXPECT_NE(html.find("<td style=\"background-color:#1F3864;text-align:right\"><strong><span style=\"color:#FF0000\">red"),
              std::string::npos) << html;
    EXPECT_NE(html.find("<td>body</td>"), std::string::npos) << html;
}

}  // namespace

namespace {

// The rows may hold several w:tr elements. The expected string lists the cells as cell_shapes
// does, so a filler cell shows up like any other.
struct short_row_case {
    const char* name;
    std::string rows;
    std::string expected;  // cell_shapes
};

class ShortRows : public ::testing::TestWithParam<short_row_case> {};

// The grid has three columns, and each row of the page has to cover all three, counting cells that
// reach down from the row above. Columns that a row skips or lacks are filled with one empty cell
// that spans them.
TEST_P(ShortRows, still_span_the_grid) {
    std::string body = "<w:tbl>" + grid({1000, 1000, 1000}) + GetParam().rows + "</w:tbl>";
    EXPECT_EQ(cell_shapes(html_of(docx_builder().body(body))), GetParam().expected);
}

// Fills the three grid columns with a cell each, as a complete row to set beside the short one.
const std::string full_row = "<w:tr>" + tc("", "a") + tc("", "b") + tc("", "c") + "</w:tr>";

// Skipping two columns before the cell gives "td c2,td", and skipping or simply lacking two after
// it gives "td,td c2". In the vMerge case the first cell becomes "td r2" and the second row writes
// two cells: column one is already covered, so a filler there would push the row one column too
// wide. In a header row the filler is a th.
INSTANTIATE_TEST_SUITE_P(
    Tables, ShortRows,
    ::testing::Values(
        short_row_case{"grid_before", full_row + "<w:tr><w:trPr><w:gridBefore w:val=\"2\"/></w:trPr>" + tc("", "z") +
                                          "</w:tr>",
                       "td,td,td|td c2,td"},
        short_row_case{"grid_after", full_row + "<w:tr><w:trPr><w:gridAfter w:val=\"2\"/></w:trPr>" + tc("", "z") +
                                         "</w:tr>",
                       "td,td,td|td,td c2"},
        short_row_case{"grid_after_widest_row_pads_the_others",
                       "<w:tr><w:trPr><w:gridAfter w:val=\"1\"/></w:trPr>" + tc("", "a") + tc("", "b") + "</w:tr>" +
                           "<w:tr>" + tc("", "y") + "</w:tr>",
                       "td,td,td|td,td c2"},
        short_row_case{"cells_missing_at_the_end", full_row + "<w:tr>" + tc("", "y") + "</w:tr>",
                       "td,td,td|td,td c2"},
        short_row_case{"cell_merged_down_fills_its_column",
                       "<w:tr>" + tc("<w:vMerge w:val=\"restart\"/>", "a") + tc("", "b") + tc("", "c") + "</w:tr>" +
                           "<w:tr>" + tc("<w:vMerge/>", "") + tc("", "y") + tc("", "z") + "</w:tr>",
                       "td r2,td,td|td,td"},
        short_row_case{"header_row_padded_with_a_header_cell",
                       "<w:tr><w:trPr><w:tblHeader/><w:gridAfter w:val=\"1\"/></w:trPr>" + tc("", "h") + tc("", "i") +
                           "</w:tr>" + full_row,
                       "th,th,th|td,td,td"}),
    [](const auto& info) { return std::string(info.param.name); });

struct header_align_case {
    const char* name;
    std::string paragraphs;  // the header cell's content
    std::string expected;    // the <th> up to its text
};

class HeaderCells : public ::testing::TestWithParam<header_align_case> {};

// Browsers centre a th by default, so a header cell has to say its alignment even when that is
// plain left. A td starts out left, which is why the body cell below is expected with no style.
TEST_P(HeaderCells, keep_their_paragraphs_alignment) {
    std::string body = "<w:tbl><w:tr><w:trPr><w:tblHeader/></w:trPr><w:tc>" + GetParam().paragraphs +
                       "</w:tc></w:tr><w:tr>" + tc("", "body") + "</w:tr></w:tbl>";
    std::string html = html_of(docx_builder().body(body));
    std::size_t at = html.find("<tr>\n<th");
    // ASSERT ends the test here. Adding 5 to npos would wrap round to a small number, and the
    // comparison would then look at the wrong part of the page.
    ASSERT_NE(at, std::string::npos) << html;
    // Steps over the row tag and its line break, five characters, so that at points to the th.
    at += 5;
    // Compares just as many characters as the case expects, so the case with several paragraphs
    // can stop ahead of the closing th.
    EXPECT_EQ(html.substr(at, GetParam().expected.size()), GetParam().expected) << html;
    EXPECT_NE(html.find("<td>body</td>"), std::string::npos) << html;
}

// A null jc leaves out the paragraph properties altogether, which is not the same input as an
// explicit "left", though both must end up as text-align:left. Text is not escaped, as in tc.
std::string aligned(const char* jc, const char* text) {
    std::string ppr = jc ? std::string("<w:pPr><w:jc w:val=\"") + jc + "\"/></w:pPr>" : "";
    return "<w:p>" + ppr + "<w:r><w:t>" + text + "</w:t></w:r></w:p>";
}

// With one paragraph its alignment moves to the th. With several, the th starts at left and each
// paragraph keeps its own p, where the centred one says so itself and the unaligned one relies on
// the th.
INSTANTIATE_TEST_SUITE_P(
    Tables, HeaderCells,
    ::testing::Values(
        header_align_case{"unaligned_is_left", aligned(nullptr, "h"), "<th style=\"text-align:left\">h</th>"},
        header_align_case{"left_stays_left", aligned("left", "h"), "<th style=\"text-align:left\">h</th>"},
        header_align_case{"centred_stays_centred", aligned("center", "h"), "<th style=\"text-align:center\">h</th>"},
        header_align_case{"right_stays_right", aligned("right", "h"), "<th style=\"text-align:right\">h</th>"},
        header_align_case{"several_paragraphs_start_left_each_their_own",
                          aligned(nullptr, "a") + aligned("center", "b"),
                          "<th style=\"text-align:left\">\n<p>a</p>\n<p style=\"text-align:center\">b</p>"}),
    [](const auto& info) { return std::string(info.param.name); });

// With structure_only the page carries no styling, so even the left alignment that header cells
// otherwise always state has to go, leaving a bare th.
TEST(Tables, header_cells_say_no_alignment_with_structure_only) {
    std::string body = "<w:tbl><w:tr><w:trPr><w:tblHeader/></w:trPr>" + tc("", "h") + "</w:tr><w:tr>" + tc("", "b") +
                       "</w:tr></w:tbl>";
    docx::options opts;
    opts.structure_only = true;
    std::string html = html_of(docx_builder().body(body), opts);
    EXPECT_NE(html.find("<th>h</th>"), std::string::npos) << html;
}

// The three levels at which margins can be set, from weakest to strongest: the table style, the
// table and the cell. An empty string sets nothing at that level.
struct margin_case {
    const char* name;
    std::string style_pr, tbl_pr, tc_pr;
    std::string expected;  // the cell's style
};

class CellMargins : public ::testing::TestWithParam<margin_case> {};

// Margins are settled side by side through the three levels and written as CSS padding in points,
// 20 twips to one. When the result equals Word's default of 0 above and below and 108 twips
// (5.4pt) at the sides, no padding is written.
TEST_P(CellMargins, become_padding_where_they_differ_from_words) {
    const margin_case& c = GetParam();
    std::string style = "<w:style w:type=\"table\" w:styleId=\"M\"><w:name w:val=\"M\"/><w:tblPr>" + c.style_pr +
                        "</w:tblPr></w:style>";
    std::string body = "<w:tbl><w:tblPr><w:tblStyle w:val=\"M\"/>" + c.tbl_pr + "</w:tblPr><w:tr>" +
                       tc(c.tc_pr, "x") + "</w:tr></w:tbl>";
    EXPECT_EQ(cell_styles(html_of(docx_builder().body(body).styles(style))), c.expected);
}

// Wraps the sides in a tblCellMar element for a style or table, or in tcMar for a cell. The sides
// must be complete XML elements.
std::string margins(const char* element, const std::string& sides) {
    return std::string("<w:") + element + ">" + sides + "</w:" + element + ">";
}

// Padding uses the shortest CSS form, in the order top, right, bottom, left. A top of 57 twips and
// a left of 0 give "2.8pt 5.4pt 0 0", where the right keeps its default. A bottom of 100 gives
// three values, "0 5.4pt 5pt", because left equals right. In cell_over_table the cell sets its
// left to 288, or 14.4pt, and the right still comes from the table's 0. Margins of type nil or pct
// are passed over, so the defaults stand.
INSTANTIATE_TEST_SUITE_P(
    Tables, CellMargins,
    ::testing::Values(
        margin_case{"words_own_say_nothing", "",
                    margins("tblCellMar", "<w:left w:w=\"108\" w:type=\"dxa\"/><w:right w:w=\"108\" w:type=\"dxa\"/>"),
                    "", ""},
        margin_case{"table_margins", "",
                    margins("tblCellMar", "<w:top w:w=\"57\" w:type=\"dxa\"/><w:left w:w=\"0\" w:type=\"dxa\"/>"),
                    "", "padding:2.8pt 5.4pt 0 0"},
        margin_case{"start_and_end_are_the_sides", "",
                    margins("tblCellMar", "<w:start w:w=\"200\" w:type=\"dxa\"/><w:end w:w=\"40\" w:type=\"dxa\"/>"),
                    "", "padding:0 2pt 0 10pt"},
        margin_case{"style_margins", margins("tblCellMar", "<w:bottom w:w=\"100\" w:type=\"dxa\"/>"), "", "",
                    "padding:0 5.4pt 5pt"},
        margin_case{"table_over_style",
                    margins("tblCellMar", "<w:bottom w:w=\"100\" w:type=\"dxa\"/>"),
                    margins("tblCellMar", "<w:bottom w:w=\"0\" w:type=\"dxa\"/>"), "", ""},
        margin_case{"cell_over_table", "",
                    margins("tblCellMar", "<w:left w:w=\"0\" w:type=\"dxa\"/><w:right w:w=\"0\" w:type=\"dxa\"/>"),
                    margins("tcMar", "<w:left w:w=\"288\" w:type=\"dxa\"/>"), "padding:0 0 0 14.4pt"},
        margin_case{"all_sides_alike_said_once", "",
                    margins("tblCellMar", "<w:left w:w=\"0\" w:type=\"dxa\"/><w:right w:w=\"0\" w:type=\"dxa\"/>"),
                    "", "padding:0"},
        margin_case{"top_and_bottom_alike_as_sides_alike", "",
                    margins("tblCellMar", "<w:top w:w=\"40\" w:type=\"dxa\"/><w:bottom w:w=\"40\" w:type=\"dxa\"/>"),
                    "", "padding:2pt 5.4pt"},
        margin_case{"nil_and_percent_say_nothing", "",
                    margins("tblCellMar", "<w:left w:w=\"0\" w:type=\"nil\"/><w:right w:w=\"50\" w:type=\"pct\"/>"),
                    "", ""}),
    [](const auto& info) { return std::string(info.param.name); });

// The zero left margin would give the cell a padding in a normal conversion, as the cases above
// show, so its absence here comes from structure_only.
TEST(Tables, cell_margins_leave_structure_alone) {
    std::string body = "<w:tbl><w:tblPr><w:tblCellMar><w:left w:w=\"0\" w:type=\"dxa\"/></w:tblCellMar></w:tblPr><w:tr>" +
                       tc("", "x") + "</w:tr></w:tbl>";
    docx::options opts;
    opts.structure_only = true;
    std::string html = html_of(docx_builder().body(body), opts);
    EXPECT_EQ(html.find("padding"), std::string::npos) << html;
    EXPECT_NE(html.find("<td>x</td>"), std::string::npos) << html;
}

struct merge_border_case {
    const char* name;
    // Both are whole w:tcBorders elements, or empty for a cell with no borders of its own.
    std::string first, last;  // tcBorders of the merge's first and last cell
    std::string expected;     // the merged cell's style
};

class MergedCellBorders : public ::testing::TestWithParam<merge_border_case> {};

// The merged pair becomes one td written from its first cell, but its lower edge lies where the
// last cell ends, so the bottom line has to be taken from there.
TEST_P(MergedCellBorders, bottom_line_from_the_last_cell) {
    const merge_border_case& c = GetParam();
    std::string body = "<w:tbl>" + grid({1000, 1000}) + "<w:tr>" +
                       tc("<w:vMerge w:val=\"restart\"/>" + c.first, "m") + tc("", "a") + "</w:tr><w:tr>" +
                       tc("<w:vMerge/>" + c.last, "") + tc("", "b") + "</w:tr></w:tbl>";
    std::string styles = cell_styles(html_of(docx_builder().body(body)));
    // The merged cell comes first in the page, so its style is the part ahead of the first comma.
    // If there were no comma, find would return npos and substr would give the whole string.
    EXPECT_EQ(styles.substr(0, styles.find(',')), c.expected);
}

const std::string thick_bottom = "<w:tcBorders><w:bottom w:val=\"single\" w:sz=\"18\" w:color=\"FF0000\"/></w:tcBorders>";

// A size of 18 eighths is 2.25pt, or 3px. A bottom line on the first cell falls inside the merge
// and must vanish, which is why that case expects no style at all. The first cell's top line is
// still kept next to the last cell's bottom.
INSTANTIATE_TEST_SUITE_P(
    Tables, MergedCellBorders,
    ::testing::Values(
        merge_border_case{"last_cell_draws_it", "", thick_bottom, "border:none;border-bottom:3px solid #FF0000"},
        merge_border_case{"first_cells_bottom_is_not_the_merges", thick_bottom, "", ""},
        merge_border_case{"other_sides_stay_the_first_cells",
                          "<w:tcBorders><w:top w:val=\"single\" w:sz=\"4\"/></w:tcBorders>", thick_bottom,
                          "border:none;border-top:1px solid #000000;border-bottom:3px solid #FF0000"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace

// A table style's cell properties (whole table, then its conditional
// parts) set the cells' vertical alignment; the cell's own vAlign wins.
struct valign_case {
    const char* name;
    std::string style_tc_pr;   // the style's whole-table tcPr
    std::string header_tc_pr;  // its firstRow part's tcPr
    std::string cell_tc_pr;    // the first cell's own tcPr
    std::string expected;      // style per cell, rows by '|'
};

class TableStyleAlignment : public ::testing::TestWithParam<valign_case> {};

// Builds two rows of two cells with a look of 0020, which switches on the first row part and no
// other flag. The first cell alone has properties of its own, so the other three show what the
// style gives by itself.
TEST_P(TableStyleAlignment, sets_cells_vertical_alignment) {
    const valign_case& c = GetParam();
    std::string style = "<w:style w:type=\"table\" w:styleId=\"Mid\"><w:name w:val=\"Mid\"/><w:tcPr>" + c.style_tc_pr +
                        "</w:tcPr><w:tblStylePr w:type=\"firstRow\"><w:tcPr>" + c.header_tc_pr +
                        "</w:tcPr></w:tblStylePr></w:style>";
    std::string body = "<w:tbl><w:tblPr><w:tblStyle w:val=\"Mid\"/><w:tblLook w:val=\"0020\"/></w:tblPr>"
                       "<w:tr>" + tc(c.cell_tc_pr, "a") + tc("", "b") + "</w:tr><w:tr>" + tc("", "c") + tc("", "d") +
                       "</w:tr></w:tbl>";
    EXPECT_EQ(cell_styles(html_of(docx_builder().body(body).styles(style))), c.expected);
}

// Word's "center" is written as "middle" in CSS. In the second case the header's bottom replaces
// the whole table's center in row one, and row two keeps middle. A cell set to "top" gets no
// style, the same as when nothing is set, so in cell_over_style the empty first entry is the sign
// that the style was overruled.
INSTANTIATE_TEST_SUITE_P(
    Tables, TableStyleAlignment,
    ::testing::Values(
        valign_case{"whole_table", "<w:vAlign w:val=\"center\"/>", "", "",
                    "vertical-align:middle,vertical-align:middle|vertical-align:middle,vertical-align:middle"},
        valign_case{"header_part_over_whole_table", "<w:vAlign w:val=\"center\"/>", "<w:vAlign w:val=\"bottom\"/>", "",
                    "vertical-align:bottom,vertical-align:bottom|vertical-align:middle,vertical-align:middle"},
        valign_case{"cell_over_style", "<w:vAlign w:val=\"center\"/>", "", "<w:vAlign w:val=\"top\"/>",
                    ",vertical-align:middle|vertical-align:middle,vertical-align:middle"},
        valign_case{"nothing_said_is_top", "", "", "", ",|,"}),
    [](const auto& info) { return std::string(info.param.name); });

// A grid of one line everywhere is border="1"; the page draws that thin and
// in the text's colour, so any other line is said on each cell.
struct grid_line_case {
    const char* name;
    std::string line;           // attributes of every w:tblBorders side
    std::string expected_cell;  // each of the four cells' style
};

class GridLines : public ::testing::TestWithParam<grid_line_case> {};

// Gives all six borders the same line and expects two things together: the border attribute on the
// table, whatever the line looks like, and the line itself on every cell when it isn't the plain
// one.
TEST_P(GridLines, keep_their_colour_and_width) {
    const grid_line_case& c = GetParam();
    std::string sides;
    for (const char* side : {"top", "left", "bottom", "right", "insideH", "insideV"})
        sides += std::string("<w:") + side + " w:val=\"single\" " + c.line + "/>";
    std::string body = "<w:tbl><w:tblPr><w:tblBorders>" + sides + "</w:tblBorders></w:tblPr><w:tr>" + tc("", "a") +
                       tc("", "b") + "</w:tr><w:tr>" + tc("", "c") + tc("", "d") + "</w:tr></w:tbl>";
    std::string html = html_of(docx_builder().body(body));
    EXPECT_EQ(table_head(html), "<table border=\"1\" style=\"border-collapse:collapse\">\n");
    const std::string& e = c.expected_cell;
    // Each of the four cells must carry the same style, so the one expected text is repeated in
    // the layout of per_cell, two cells to a row.
    EXPECT_EQ(cell_styles(html), e + "," + e + "|" + e + "," + e);
}

// A size of 4 is half a point and counts as the thin line, so with an automatic colour nothing is
// added. 000001 is close enough to black to be treated the same. Grey needs its colour named, and
// a size of 18, or 2.25pt, becomes 3px, with the automatic colour written out as #000000.
INSTANTIATE_TEST_SUITE_P(
    Tables, GridLines,
    ::testing::Values(grid_line_case{"auto_thin", "w:sz=\"4\" w:color=\"auto\"", ""},
                      grid_line_case{"near_black", "w:sz=\"4\" w:color=\"000001\"", ""},
                      grid_line_case{"grey", "w:sz=\"4\" w:color=\"C0C0C0\"", "border:1px solid #C0C0C0"},
                      grid_line_case{"thick", "w:sz=\"18\" w:color=\"auto\"", "border:3px solid #000000"}),
    [](const auto& info) { return std::string(info.param.name); });

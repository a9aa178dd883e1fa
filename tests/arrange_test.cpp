// The page arrangement on its own: what the reader tells it, in order,
// and the blocks it hands on. A4 page, text 8306 twips wide and 13958
// tall from 1440 down; body text of 10 pt, so a short line is 260 twips.
#include "arrange/page_arranger.h"
#include "model/model.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace {

using docx::anchored_boxes;
using docx::block;
using docx::paragraph_facts;

docx::paragraph para(const std::string& text) {
    docx::paragraph p;
    p.content.emplace_back(docx::text_inline{std::pmr::string(text)});
    return p;
}

// A table `height` twips tall (its one row's least height), named by its cell's text.
docx::table table(const std::string& name, int height) {
    docx::cell c;
    c.blocks.emplace_back(para(name));
    docx::row r;
    r.min_height_twips = height;
    r.cells.push_back(std::move(c));
    docx::table t;
    t.rows.push_back(std::move(r));
    return t;
}

docx::float_place on_page(double top, double left = 0) { return {true, true, top, left}; }

// What the blocks read as: each paragraph's text, a table's cell text, "|" for a section end.
std::string order_of(const std::vector<block>& blocks) {
    std::string out;
    for (const block& b : blocks) {
        std::string name = "|";
        if (const docx::paragraph* p = b.as<docx::paragraph>())
            name = p->content.empty() ? "?" : std::string(p->content[0].as<docx::text_inline>()->text);
        else if (const docx::table* t = b.as<docx::table>())
            name = order_of(t->rows[0].cells[0].blocks);
        out += (out.empty() ? "" : " ") + name;
    }
    return out;
}

// The reader's side of the conversation, as read/blocks.cpp holds it.
struct reading {
    docx::document doc;
    docx::page_arranger arrangement{doc};
    std::vector<block> out;

    reading() { doc.body_size = 20; }

    void paragraph(const std::string& text, anchored_boxes boxes = {}, paragraph_facts facts = {}) {
        docx::paragraph p = para(text);
        arrangement.order_boxes(boxes);
        if (arrangement.paragraph_ends(p, facts, boxes, out)) return;
        out.emplace_back(std::move(p));
        for (block& b : boxes.blocks) out.push_back(std::move(b));
        arrangement.paragraph_passed(facts, out);
    }
    // An empty paragraph anchoring one box placed on the page.
    void box_alone(const std::string& name, double top) {
        anchored_boxes boxes;
        boxes.starts.emplace_back(0, on_page(top));
        boxes.blocks.emplace_back(para(name));
        paragraph_facts facts;
        facts.shows_nothing = true;
        paragraph("", std::move(boxes), facts);
    }
    void placed_table(const std::string& name, int height, long long page_top) {
        arrangement.table_ends(table(name, height), page_top, out);
    }
    std::string end() {
        arrangement.release(out);
        return order_of(out);
    }
};

struct box_spec {
    std::vector<std::string> blocks;
    docx::float_place place;
};

struct box_order_case {
    const char* name;
    std::vector<box_spec> boxes;
    std::string expected;
};

class BoxOrder : public ::testing::TestWithParam<box_order_case> {};

TEST_P(BoxOrder, is_top_down_then_left_to_right_within_a_line) {
    docx::document doc;
    docx::page_arranger arrangement(doc);
    anchored_boxes boxes;
    for (const box_spec& b : GetParam().boxes) {
        boxes.starts.emplace_back(boxes.blocks.size(), b.place);
        for (const std::string& text : b.blocks) boxes.blocks.emplace_back(para(text));
    }
    arrangement.order_boxes(boxes);
    EXPECT_EQ(order_of(boxes.blocks), GetParam().expected);
    // The starts follow their boxes.
    ASSERT_EQ(boxes.starts.size(), GetParam().boxes.size());
    EXPECT_EQ(boxes.starts.front().first, 0u);
    for (std::size_t i = 1; i < boxes.starts.size(); ++i) EXPECT_GT(boxes.starts[i].first, boxes.starts[i - 1].first);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, BoxOrder,
    ::testing::Values(
        box_order_case{"lower_one_saved_first", {{{"A"}, on_page(1000)}, {{"B"}, on_page(0)}}, "B A"},
        box_order_case{"just_under_a_line_apart_is_one_line", {{{"A"}, on_page(0, 500)}, {{"B"}, on_page(239, 100)}},
                       "B A"},
        box_order_case{"a_line_apart_is_two_lines", {{{"A"}, on_page(0, 500)}, {{"B"}, on_page(240, 100)}}, "A B"},
        box_order_case{"boxes_of_several_blocks_move_whole",
                       {{{"A1", "A2"}, on_page(900)}, {{"B1", "B2"}, on_page(500)}, {{"C1"}, on_page(100)}},
                       "C1 B1 B2 A1 A2"},
        box_order_case{"places_from_different_things_stay_as_saved",
                       {{{"A"}, on_page(1000)}, {{"B"}, docx::float_place{true, false, 0, 0}}}, "A B"},
        box_order_case{"an_unknown_place_leaves_them_as_saved",
                       {{{"A"}, on_page(1000)}, {{"B"}, docx::float_place{}}}, "A B"}),
    [](const ::testing::TestParamInfo<box_order_case>& info) { return std::string(info.param.name); });

TEST(PageArranger, each_run_of_boxes_is_ordered_on_its_own) {
    reading r;
    r.box_alone("X", 500);
    r.box_alone("W", 100);
    r.paragraph("p");
    r.box_alone("Z", 900);
    r.box_alone("Y", 200);
    EXPECT_EQ(r.end(), "W X p Y Z");
}

TEST(PageArranger, a_paragraph_of_boxes_breaks_no_page_for_a_held_table) {
    reading r;
    r.placed_table("T", 1000, 5000);
    r.box_alone("B", 100);
    EXPECT_EQ(r.end(), "B T");
}

TEST(PageArranger, a_table_at_the_pages_top_pushes_the_text_below_it_not_down_by_its_height) {
    // T0 ends 3000 down the page; T1 at 3500 waits for the text to get there.
    reading r;
    r.placed_table("T0", 3000, 0);
    r.placed_table("T1", 1000, 3500);
    r.paragraph("p1");
    r.paragraph("p2");
    r.paragraph("p3");
    EXPECT_EQ(r.end(), "T0 p1 p2 T1 p3");
}

TEST(PageArranger, what_is_released_for_an_import_does_not_move_the_text) {
    reading r;
    r.placed_table("T1", 3000, 5000);
    r.arrangement.release(r.out);
    r.placed_table("T2", 1000, 2000);
    r.paragraph("p");
    EXPECT_EQ(r.end(), "T1 p T2");
}

struct columns_case {
    const char* name;
    int earlier_section;  // height of a table in the section before; 0: none
    int last_section;     // height of the table in the last section
    int columns;          // as many as the last section shows
};

class LastSectionColumns : public ::testing::TestWithParam<columns_case> {};

// Text shorter than one of its columns is one column: 13958 twips of text
// height make two columns of 6979.
TEST_P(LastSectionColumns, are_one_for_text_shorter_than_a_column) {
    const columns_case& c = GetParam();
    reading r;
    if (c.earlier_section) {
        r.placed_table("E", c.earlier_section, -1);
        r.arrangement.section_ends(docx::section_end{}, docx::page_geometry{}, true, r.out);
    }
    r.placed_table("L", c.last_section, -1);
    docx::section_end two;
    two.columns = 2;
    EXPECT_EQ(r.arrangement.last_section(two).columns, c.columns);

    // A body read whole gives the same for the same blocks.
    std::vector<block> blocks;
    blocks.emplace_back(table("L", c.last_section));
    EXPECT_EQ(r.arrangement.last_section(two, docx::page_geometry{}, blocks, 0).columns, c.columns);
}

INSTANTIATE_TEST_SUITE_P(Cases, LastSectionColumns,
                         ::testing::Values(columns_case{"short", 0, 6978, 1}, columns_case{"exactly_a_column", 0, 6979, 2},
                                           columns_case{"longer", 0, 6980, 2},
                                           columns_case{"an_earlier_section_counts_not", 10000, 260, 1}),
                         [](const ::testing::TestParamInfo<columns_case>& info) { return std::string(info.param.name); });


// Heights the page flow guesses, in twips, at 10 pt: a line is 260.
TEST(EstimatedHeight, of_pictures_equations_and_table_rows) {
    std::vector<docx::image> images(2);
    images[0].height_px = 150;
    auto with_picture = [&](double height_px, int index) {
        images[1].height_px = height_px;
        docx::paragraph p = para("a");
        p.content.emplace_back(docx::image_inline{index});
        return docx::estimated_height(p, 20, 8306, images);
    };
    struct row {
        const char* name;
        long long height;
        long long expected;
    };
    docx::paragraph equation = para("a");
    equation.content.emplace_back(docx::math_inline{});
    docx::paragraph two_lines = para("a");
    two_lines.content.emplace_back(docx::line_break_inline{});
    two_lines.content.emplace_back(docx::text_inline{std::pmr::string("b")});

    docx::table t = table("x", 0);  // one line: the row's text
    docx::row tall;
    tall.min_height_twips = 500;
    docx::cell margined;
    margined.margins.top = 100;
    margined.margins.bottom = 50;
    margined.blocks.emplace_back(para("y"));
    tall.cells.push_back(std::move(margined));
    tall.cells.emplace_back();
    t.rows.push_back(std::move(tall));
    docx::row empty;  // a row of no text is a line high
    empty.cells.emplace_back();
    t.rows.push_back(std::move(empty));

    const row rows[] = {
        {"the first picture", with_picture(0, 0), 150 * 15},
        {"a picture", with_picture(100, 1), 100 * 15},
        {"a picture of a fraction of a pixel more", with_picture(100.75, 1), 100 * 15},
        {"a picture shorter than the line", with_picture(10, 1), 260},
        {"a picture taller than a page", with_picture(2500, 1), 2000 * 15},
        {"a picture of no height", with_picture(-5, 1), 260},
        {"a picture the document does not have", with_picture(100, 2), 260},
        {"an equation", docx::estimated_height(equation, 20, 8306, images), 520},
        {"a line break", docx::estimated_height(two_lines, 20, 8306, images), 520},
        {"table rows", docx::estimated_height(t, 20, 8306, images), 260 + 500 + 260},
    };
    for (const row& r : rows) EXPECT_EQ(r.height, r.expected) << r.name;
    // The margins count with the text they hold.
    t.rows[1].min_height_twips = 0;
    t.rows[1].cells[0].blocks.emplace_back(para("z"));
    EXPECT_EQ(docx::estimated_height(t, 20, 8306, images), 260 + (520 + 150) + 260);
}

}  // namespace

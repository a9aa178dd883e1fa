// Small documents built to cost far more than their size: each ends in its
// HTML or in the typed too_large error, and whatever is shown many times
// counts every time against the HTML's budget.
#include "docx/convert.h"
#include "docx_builder.h"
#include "read/field_stack.h"
#include "fuzz_support.h"
#include "hostile.h"
#include "input_limits.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

using docx::error_kind;
using docx_test::docx_builder;

namespace {

using docx_test::noise_png;
using docx_test::repeat;

const char* const drawing =
    "<w:r><w:drawing><wp:inline><wp:extent cx=\"95250\" cy=\"95250\"/><a:graphic><a:graphicData><pic:pic>"
    "<pic:blipFill><a:blip r:embed=\"img\"/></pic:blipFill></pic:pic></a:graphicData></a:graphic></wp:inline>"
    "</w:drawing></w:r>";

// One part, mark, chunk or link target of about 200 KB, shown `times`.
struct repeated_case {
    const char* name;
    docx_builder (*build)(int times);
};

docx_builder repeated_picture(int times) {
    docx_builder b;
    b.part("word/media/p.png", noise_png(200000)).relationship("img", "image", "media/p.png");
    return b.body("<w:p>" + repeat(drawing, times) + "</w:p>");
}

docx_builder repeated_mark(int times) {
    docx_builder b;
    b.footnotes("<w:footnote w:id=\"1\"><w:p><w:r><w:t>note</w:t></w:r></w:p></w:footnote>");
    return b.body("<w:p><w:r><w:footnoteReference w:customMarkFollows=\"1\" w:id=\"1\"/><w:t>" +
                  std::string(200000, 'm') + "</w:t></w:r>" +
                  repeat("<w:r><w:footnoteReference w:id=\"1\"/></w:r>", times) + "</w:p>");
}

docx_builder repeated_chunk(int times) {
    docx_builder b;
    b.part("word/chunk.html", "<html><body><p>" + std::string(200000, 'c') + "</p></body></html>");
    b.relationship("chunk", "aFChunk", "chunk.html");
    return b.body(repeat("<w:altChunk r:id=\"chunk\"/>", times));
}

docx_builder repeated_link(int times) {
    docx_builder b;
    b.relationship("far", "hyperlink", "http://example.com/" + std::string(200000, 'u'), true);
    return b.body("<w:p>" + repeat("<w:hyperlink r:id=\"far\"><w:r><w:t>a</w:t></w:r></w:hyperlink><w:r><w:t>b</w:t></w:r>",
                                   times) +
                  "</w:p>");
}

const repeated_case repeated_cases[] = {
    {"picture", repeated_picture},
    {"note_mark", repeated_mark},
    {"chunk", repeated_chunk},
    {"link_target", repeated_link},
};

void PrintTo(const repeated_case& c, std::ostream* os) { *os << c.name; }

class RepeatedParts : public ::testing::TestWithParam<repeated_case> {};

TEST_P(RepeatedParts, a_few_uses_convert_and_hundreds_are_refused_as_too_large) {
    const repeated_case& c = GetParam();
    docx::result few = docx::convert(c.build(5).build());
    EXPECT_TRUE(few.ok()) << few.error_message;
    // 300 × 200 KB is 60 MB of HTML from a package of a few hundred KB.
    docx::result many = docx::convert(c.build(300).build());
    EXPECT_EQ(many.error, error_kind::too_large) << many.html.size() << " bytes of HTML";
    EXPECT_TRUE(many.html.empty());
    EXPECT_NE(many.error_message.find("too large or too complex"), std::string::npos) << many.error_message;
}

INSTANTIATE_TEST_SUITE_P(Hostile, RepeatedParts, ::testing::ValuesIn(repeated_cases),
                         [](const auto& info) { return std::string(info.param.name); });

// The generated shapes at a tenth of the counts that once took minutes:
// HTML or too_large (damaged for the ones made so), never a crash, and what comes out keeps every
// invariant. Under the sanitizers in CI too.
TEST(HostileShapes, each_ends_in_html_or_too_large) {
    for (const fuzz::hostile_shape& s : fuzz::hostile_shapes()) {
        SCOPED_TRACE(s.name);
        docx::options opts;
        docx::result r = docx::convert(s.build(s.repeats / 10), opts);
        if (s.damaged) EXPECT_EQ(r.error, error_kind::damaged) << r.error_message;
        else EXPECT_TRUE(r.ok() || r.error == error_kind::too_large) << r.error_message;
        EXPECT_EQ(fuzz::result_problem(r, opts), "");
    }
}

TEST(HostileShapes, masked_bitmaps_share_one_allowance_per_document) {
    // Each picture spells out 2 × 2048 × 2048 + 16 × 16 pixels: seven fit
    // the document's allowance, the rest are left out unexpanded.
    const std::uint64_t each = 2ull * 2048 * 2048 + 16 * 16;
    const std::size_t fit = static_cast<std::size_t>(docx::limits::max_mask_pixels_per_document / each);
    const fuzz::hostile_shape* shape = nullptr;
    for (const fuzz::hostile_shape& s : fuzz::hostile_shapes())
        if (std::string(s.name) == "masked_bitmaps") shape = &s;
    ASSERT_NE(shape, nullptr);
    docx::result r = docx::convert(shape->build(static_cast<int>(fit) + 2));
    ASSERT_TRUE(r.ok()) << r.error_message;
    std::size_t refused = 0;
    for (const std::string& m : r.messages)
        refused += m.find("EMF image left out: its masked bitmaps are too large to draw") != std::string::npos;
    EXPECT_EQ(refused, 2u);
    std::size_t images = 0;
    for (std::size_t at = r.html.find("<img"); at != std::string::npos; at = r.html.find("<img", at + 1)) ++images;
    EXPECT_EQ(images, fit);
}

TEST(HostileShapes, a_large_body_of_small_paragraphs_converts_whole) {
    // The HTML's budget grows with the body as it is read: written slice by
    // slice, the body must not be judged against the parts read before it
    // (its HTML here is past the fixed allowance).
    const int n = 200000;
    const std::string text(100, 'a');
    const std::string html_of_one = "<p>" + text + "</p>\n";
    docx::result r = docx::convert(docx_builder().body(repeat("<w:p><w:r><w:t>" + text + "</w:t></w:r></w:p>", n)).build());
    ASSERT_TRUE(r.ok()) << r.error_message;
    ASSERT_GT(r.html.size(), docx::limits::html_allowance);
    EXPECT_EQ(r.html, repeat(html_of_one, n));
}

TEST(HostileShapes, rows_wider_than_any_word_table_keep_their_text) {
    std::string cells;
    for (int i = 0; i < 3; ++i)
        cells += "<w:tc><w:tcPr><w:gridSpan w:val=\"600\"/><w:vMerge w:val=\"restart\"/></w:tcPr><w:p><w:r><w:t>cell" +
                 std::to_string(i) + "</w:t></w:r></w:p></w:tc>";
    std::string cont = "<w:tr>" + repeat("<w:tc><w:tcPr><w:gridSpan w:val=\"600\"/><w:vMerge/></w:tcPr><w:p/></w:tc>", 3) +
                       "</w:tr>";
    std::string html = docx_test::html_of_body("<w:tbl><w:tr>" + cells + "</w:tr>" + cont + "</w:tbl>");
    for (const char* text : {"cell0", "cell1", "cell2"}) EXPECT_NE(html.find(text), std::string::npos) << html;
    // The first cell spans its 600 columns and merges down; the second is
    // cut at the row's limit, the third gets one column; neither merges.
    EXPECT_NE(html.find("<td colspan=\"600\" rowspan=\"2\">cell0"), std::string::npos) << html;
    EXPECT_NE(html.find("<td colspan=\"400\">cell1"), std::string::npos) << html;
    EXPECT_NE(html.find("<td>cell2"), std::string::npos) << html;
}

TEST(Notes, a_custom_mark_is_the_runs_next_text_only) {
    docx_builder b;
    b.footnotes("<w:footnote w:id=\"1\"><w:p><w:r><w:t>note</w:t></w:r></w:p></w:footnote>");
    std::string html = docx_test::html_of(
        b.body("<w:p><w:r><w:footnoteReference w:customMarkFollows=\"1\" w:id=\"1\"/><w:t>*</w:t><w:t>after</w:t>"
               "</w:r></w:p>"));
    EXPECT_NE(html.find("class=\"note-ref\">*</a></sup>after</p>"), std::string::npos) << html;
}

// ------------------------------------------------------------ fields

TEST(FieldStack, links_and_hiding_follow_the_innermost_open_field) {
    docx::field_stack s;
    EXPECT_FALSE(s.hides_text());
    EXPECT_EQ(s.link(7), 7);

    docx::field outer;
    outer.link = 1;
    s.push(outer);
    EXPECT_TRUE(s.hides_text()) << "an instruction is never shown";
    EXPECT_EQ(s.link(7), 7) << "no result yet, so no link";
    s.enter_result();
    EXPECT_FALSE(s.hides_text());
    EXPECT_EQ(s.link(7), 1);

    s.push({});  // a field without a link inside the link
    s.enter_result();
    EXPECT_EQ(s.link(7), 1);

    docx::field hidden;
    hidden.hide_result = true;
    hidden.link = 2;
    s.push(hidden);
    s.enter_result();
    EXPECT_TRUE(s.hides_text());
    EXPECT_EQ(s.link(7), 2);
    EXPECT_EQ(s.pop().link, 2);
    EXPECT_FALSE(s.hides_text());
    EXPECT_EQ(s.link(7), 1);

    s.pop();
    EXPECT_EQ(s.pop().link, 1);
    EXPECT_TRUE(s.empty());
    EXPECT_EQ(s.link(7), 7);
}

TEST(FieldStack, unfinished_instructions_close_at_the_paragraphs_end) {
    docx::field_stack s;
    s.push({});
    s.enter_result();
    s.push({});
    s.push({});
    ASSERT_NE(s.in_instruction(), nullptr);
    EXPECT_TRUE(s.hides_text());
    EXPECT_TRUE(s.close_unfinished());
    EXPECT_FALSE(s.hides_text());
    EXPECT_EQ(s.in_instruction(), nullptr);
    EXPECT_FALSE(s.close_unfinished()) << "nothing new since the last paragraph";
    s.pop();
    s.push({});
    EXPECT_TRUE(s.hides_text());
    EXPECT_TRUE(s.close_unfinished());
    EXPECT_FALSE(s.hides_text());
}

}  // namespace

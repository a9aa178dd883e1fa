// Pictures floating on the page in .doc files (see support/doc_builder.h
// for the drawing records the tests write): each shown at its anchor at the
// size the page gives it, and drawings that point outside their streams
// cost only their pictures.
#include "cfb_writer.h"
#include "doc_builder.h"
#include "wordml.h"

#include "docx/convert.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

using namespace docx_test;

namespace {

// Shared by the cases, so a file further on in the stream and one inside the store entry hold the
// same picture.
const std::string png = noise_png(120);

// "before \x08after": one floating picture anchored at position 7, its file
// in the WordDocument stream, 1500 × 750 twips on the page.
doc_contents one_picture() {
    // The base the other builders copy and then change in one respect, so a failing case points at
    // that change. Positions count characters from 0: "before " takes 0 to 6, the anchor mark 7,
    // "after" 8 to 12 and its paragraph mark 13.
    doc_contents s;
    // The literal is split after \x08 because a hex escape takes every hex digit that follows, and
    // the "af" of "after" would become part of it.
    s.pieces = {{u"before \x08" u"after\rnext\r"}};
    // Marks the character at 7 as a special one, an anchor and not text.
    s.chars = {{7, 8, sprm(0x0855, 1)}};
    s.delayed = art_png_blip(png);
    // The entry holds no file of its own, just the place in the stream where the file starts. The
    // shape has id 1026 and shows picture 1; pictures are numbered from 1.
    s.drawings = art_drawings(art_store_entry("", doc_contents::delayed_at), art_picture_shape(1026, 1));
    // Position 7 ties the anchor to shape 1026, so this id and the one in the drawing must stay
    // equal.
    s.shapes = {{7, 1026, 1500, 750}};
    return s;
}

// Clears the bytes in the stream, so the picture can come from nowhere but the store entry.
doc_contents embedded_in_the_store() {
    doc_contents s = one_picture();
    s.delayed.clear();
    s.drawings = art_drawings(art_store_entry(art_png_blip(png)), art_picture_shape(1026, 1));
    return s;
}

// A group 3000 × 1500 twips on the page whose coordinates run 0..1000 and
// 0..500: a picture taking half of each is 1500 × 750 twips.
doc_contents picture_in_a_group() {
    doc_contents s = one_picture();
    // 3000 twips over 1000 units is 3 twips a unit, so the child's 500 × 250 units come to 1500 ×
    // 750 twips. The anchor names the group 1026, and the picture inside has an id of its own,
    // 1027.
    const std::string picture = art_picture_shape(1027, 1, art(0xF00F, 0, 0, art_rect(500, 0, 1000, 250)));
    s.drawings = art_drawings(art_store_entry("", doc_contents::delayed_at), art_group(1026, {0, 0, 1000, 500}, "", picture));
    s.shapes = {{7, 1026, 3000, 1500}};
    return s;
}

// Writes the shape by hand to put a description beside the picture number. The header is the id
// 1026 (0x0402, low byte first) and then the flags; both strings need their explicit lengths
// because they contain zero bytes.
doc_contents with_description() {
    doc_contents s = one_picture();
    std::string header;
    header += std::string("\x02\x04\0\0", 4) + std::string("\0\x0A\0\0", 4);
    const std::string shape = art(0xF004, 0, 0xF, art(0xF00A, 75, 2, header) + art_properties_record(1, u"a\u00E9b"));
    s.drawings = art_drawings(art_store_entry("", doc_contents::delayed_at), shape);
    return s;
}

// The heading covers characters 0 to 13, that is the whole first paragraph with its mark and the
// anchor in it. Style 1 is based on style 0, and 0x0FFF in Normal means no base.
doc_contents in_a_heading() {
    doc_contents s = one_picture();
    s.styles = {{"Normal", 0x0FFF, 1, 0, "", ""}, {"heading 1", 0, 1, 1, "", ""}};
    s.paragraphs = {{0, 14, "", 1}};
    return s;
}

// The name becomes the end of the test's name, so it must be unique in its suite and made of
// letters, digits and underscores.
struct floating_case {
    const char* name;
    doc_contents contents;
    std::vector<std::string> in_order;  // pieces of the HTML, each after the one before
};

// GoogleTest finds this by argument lookup; without it a failure would print the struct's raw
// bytes.
void PrintTo(const floating_case& c, std::ostream* os) { *os << c.name; }

class DocFloatingPictures : public ::testing::TestWithParam<floating_case> {};

// Each search starts where the last match ended, so a picture that moved before its anchor's text
// fails even though every piece is present.
TEST_P(DocFloatingPictures, ShowAtTheirAnchorAtTheirSize) {
    const floating_case& c = GetParam();
    docx::result r = docx::convert(doc_file(c.contents));
    ASSERT_TRUE(r.ok()) << r.error_message;
    std::size_t at = 0;
    for (const std::string& piece : c.in_order) {
        const std::size_t found = r.html.find(piece, at);
        ASSERT_NE(found, std::string::npos) << piece << " after byte " << at << "\n" << r.html.substr(0, 400);
        at = found + piece.size();
    }
    // front() is evaluated only when the expectation fails, that is when there is a message, so an
    // empty list is no problem here.
    EXPECT_TRUE(r.messages.empty()) << r.messages.front();
}

const std::string img = "<img src=\"data:image/png;base64,";

// A pixel is 15 twips (1440 to the inch, 96 pixels to the inch), so 1500 × 750 twips must come out
// as 100 × 50.
INSTANTIATE_TEST_SUITE_P(
    Cases, DocFloatingPictures,
    ::testing::Values(
        floating_case{"file_further_on_in_the_word_document_stream", one_picture(),
                      {"before ", img, "width=\"100\" height=\"50\"", "after</p>", "<p>next</p>"}},
        floating_case{"file_inside_the_store_entry", embedded_in_the_store(), {"before ", img, "width=\"100\" height=\"50\"", "after"}},
        floating_case{"picture_in_a_group_scaled_to_the_groups_place", picture_in_a_group(),
                      {"before ", img, "width=\"100\" height=\"50\"", "after"}},
        floating_case{"description_as_its_alternative_text", with_description(), {"alt=\"a\u00E9b\""}},
        floating_case{"in_a_heading_it_follows_as_a_paragraph_of_its_own", in_a_heading(),
                      {"<h1", "before after</h1>", "<p>" + img}}),
    [](const ::testing::TestParamInfo<floating_case>& info) { return std::string(info.param.name); });

struct damaged_case {
    const char* name;
    doc_contents contents;
    const char* message;
};

void PrintTo(const damaged_case& c, std::ostream* os) { *os << c.name; }

class DocFloatingPicturesDamaged : public ::testing::TestWithParam<damaged_case> {};

// "before" stands in the anchor's own paragraph and "next" in the one after, so the two show that
// text survives on both sides of the lost picture. The message may be any of those reported.
TEST_P(DocFloatingPicturesDamaged, KeepTheTextAndSaySo) {
    const damaged_case& c = GetParam();
    docx::result r = docx::convert(doc_file(c.contents));
    ASSERT_TRUE(r.ok()) << r.error_message;
    EXPECT_NE(r.html.find("before"), std::string::npos) << r.html;
    EXPECT_NE(r.html.find("next"), std::string::npos) << r.html;
    EXPECT_EQ(r.html.find("<img"), std::string::npos) << r.html;
    bool said = false;
    for (const std::string& m : r.messages) said = said || m.find(c.message) != std::string::npos;
    EXPECT_TRUE(said) << c.message;
}

doc_contents file_past_the_stream() {
    doc_contents s = one_picture();
    s.drawings = art_drawings(art_store_entry("", 1u << 30), art_picture_shape(1026, 1));
    return s;
}

doc_contents number_past_the_store() {
    doc_contents s = one_picture();
    s.drawings = art_drawings(art_store_entry("", doc_contents::delayed_at), art_picture_shape(1026, 7));
    return s;
}

doc_contents drawing_longer_than_its_table() {
    doc_contents s = one_picture();
    // The main drawing's record, after the group's and a byte, claims more
    // bytes than follow it.
    const std::size_t group = 8 + (static_cast<unsigned char>(s.drawings[4]) | static_cast<unsigned char>(s.drawings[5]) << 8);
    // Skips the one byte between the records, then the 4 bytes before the length field.
    put_u32(s.drawings, group + 1 + 4, 1u << 24);
    return s;
}

doc_contents shape_not_in_the_drawing() {
    doc_contents s = one_picture();
    // The drawing holds shape 1026 alone, so 4000 leads nowhere.
    s.shapes = {{7, 4000, 1500, 750}};
    return s;
}

doc_contents groups_nested_without_end() {
    doc_contents s = one_picture();
    std::string inner = art_picture_shape(1027, 1, art(0xF00F, 0, 0, art_rect(0, 0, 10, 10)));
    // With the outer group this makes 41 levels. Every level maps 0..10 onto 0..10, so the depth
    // is what is wrong with the drawing and not a size.
    for (int i = 0; i < 40; ++i)
        inner = art_group(2000 + i, {0, 0, 10, 10}, art(0xF00F, 0, 0, art_rect(0, 0, 10, 10)), inner);
    s.drawings = art_drawings(art_store_entry("", doc_contents::delayed_at), art_group(1026, {0, 0, 10, 10}, "", inner));
    return s;
}

// The singular "picture left out" is about one file, the plural "pictures left out" about the
// whole drawing table; neither text contains the other, so the cases can't pass on each other's
// message.
INSTANTIATE_TEST_SUITE_P(
    Cases, DocFloatingPicturesDamaged,
    ::testing::Values(damaged_case{"file_past_the_word_document_stream", file_past_the_stream(), "floating picture left out"},
                      damaged_case{"picture_number_past_the_store", number_past_the_store(), "not in the picture store"},
                      damaged_case{"drawing_longer_than_its_table", drawing_longer_than_its_table(), "floating pictures left out"},
                      damaged_case{"anchor_naming_no_shape", shape_not_in_the_drawing(), "drawing(s) or shape(s) left out"},
                      damaged_case{"groups_nested_past_the_bound", groups_nested_without_end(), "drawing(s) or shape(s) left out"}),
    [](const ::testing::TestParamInfo<damaged_case>& info) { return std::string(info.param.name); });

TEST(DocFloatingPictures, OneFileForPicturesThatShareIt) {
    doc_contents s = one_picture();
    s.pieces = {{u"a \x08 b \x08\rnext\r"}};
    s.chars = {{2, 3, sprm(0x0855, 1)}, {6, 7, sprm(0x0855, 1)}};
    // Two shapes with their own ids name the same picture 1.
    s.drawings = art_drawings(art_store_entry("", doc_contents::delayed_at), art_picture_shape(1026, 1) + art_picture_shape(1027, 1));
    s.shapes = {{2, 1026, 1500, 750}, {6, 1027, 3000, 1500}};
    docx::options opts;
    // With a prefix the pictures come back in r.files instead of inside the HTML, which lets the
    // test count them.
    opts.image_prefix = "pics/";
    docx::result r = docx::convert(doc_file(s), opts);
    ASSERT_TRUE(r.ok()) << r.error_message;
    EXPECT_EQ(r.files.size(), 1u);
    const std::size_t first = r.html.find("width=\"100\" height=\"50\"");
    ASSERT_NE(first, std::string::npos) << r.html;
    EXPECT_NE(r.html.find("width=\"200\" height=\"100\"", first), std::string::npos) << r.html;
}

TEST(DocFloatingPictures, ShapeNamedByTwoAnchorsShowsOnce) {
    // A small table naming one group many times must not repeat its pictures.
    doc_contents s = one_picture();
    s.pieces = {{u"a \x08 b \x08\rnext\r"}};
    s.chars = {{2, 3, sprm(0x0855, 1)}, {6, 7, sprm(0x0855, 1)}};
    // Both anchors name shape 1026, unlike the test above, where two shapes share a file.
    s.shapes = {{2, 1026, 1500, 750}, {6, 1026, 1500, 750}};
    docx::result r = docx::convert(doc_file(s));
    ASSERT_TRUE(r.ok()) << r.error_message;
    const std::size_t first = r.html.find("<img");
    ASSERT_NE(first, std::string::npos) << r.html;
    EXPECT_EQ(r.html.find("<img", first + 1), std::string::npos) << r.html;
}

// Text flows round a lone picture as round a .docx anchor: the side its
// text keeps off, else the half of the column (8306 twips) it stands in.
TEST(DocFloatingPictures, FloatOnTheSideTheirWrappingSays) {
    // The wrapping kind starts at bit 5 of the flags, what the left edge is measured from at bit
    // 1, and the side the text keeps to at bit 9.
    constexpr std::uint16_t square = 2 << 5, above_and_below = 1 << 5, in_front = 3 << 5, around = 0;
    constexpr std::uint16_t from_page = 1 << 1, text_left_only = 1 << 9;
    const struct {
        const char* name;
        std::int32_t left;
        std::uint16_t flags;
        const char* side;  // "" for no float
    } cases[] = {
        {"square_at_the_start", 0, square, "left"},
        {"square_at_the_end", 6000, square, "right"},
        {"around_at_the_end", 6000, around, "right"},
        {"text_on_the_left_only", 0, square | text_left_only, "right"},
        {"from_the_page_its_margin_first", 5203, square | from_page, ""},
        {"from_the_page_at_the_far_side", 7800, square | from_page, "right"},
        {"centred", 3403, square, ""},
        {"above_and_below", 0, above_and_below, ""},
        {"in_front_of_the_text", 0, in_front, ""},
    };
    // The middle of the picture, left + 750, is compared with the middle of the column, 4153. At
    // 6000 it is 6750, so right; at 3403 it is exactly 4153, so no side. From the page a margin of
    // 1800 comes off first: 5203 is centred again, and 7800 becomes 6000. Text on the left puts
    // the picture right even at 0.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        doc_contents s = one_picture();
        s.shapes = {{7, 1026, 1500, 750, c.left, c.flags}};
        const docx::result r = docx::convert(doc_file(s));
        ASSERT_TRUE(r.ok()) << r.error_message;
        const std::size_t img = r.html.find("<img");
        ASSERT_NE(img, std::string::npos) << r.html;
        // Cuts out the one tag, so that a float elsewhere in the HTML can't decide the result.
        const std::string tag = r.html.substr(img, r.html.find('>', img) - img);
        if (*c.side) EXPECT_NE(tag.find(std::string("style=\"float:") + c.side + ";margin:"), std::string::npos) << tag;
        else EXPECT_EQ(tag.find("float"), std::string::npos) << tag;
    }
}

}  // namespace

// Comments in .doc files: shown as notes at the end only when the options
// ask for them, as .docx comments are; left out with a message otherwise,
// and tables that point outside their stream cost only the comments.
#include "cfb_writer.h"
#include "doc_builder.h"

#include "docx/convert.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

using namespace docx_test;

namespace {

// Two comments on "first" and "second".
doc_contents two_comments() {
    doc_contents s;
    s.pieces = {{u"first\x05 second\x05\r"}};
    s.chars = {{5, 6, sprm(0x0855, 1)}, {13, 14, sprm(0x0855, 1)}};
    s.comment_text = u"\x05one says\r\x05two says\r";
    s.comments = {{5, 0, 10}, {13, 10, 20}};
    return s;
}

struct comments_case {
    const char* name;
    doc_contents contents;
    bool comments;
    std::vector<std::string> in_order;  // pieces of the HTML, each after the one before
    std::vector<std::string> lacks;
    bool said_left_out;  // the messages say comments were left out
};

void PrintTo(const comments_case& c, std::ostream* os) { *os << c.name; }

class DocComments : public ::testing::TestWithParam<comments_case> {};

TEST_P(DocComments, FollowTheOption) {
    const comments_case& c = GetParam();
    docx::options opts;
    opts.comments = c.comments;
    docx::result r = docx::convert(doc_file(c.contents), opts);
    ASSERT_TRUE(r.ok()) << r.error_message;
    std::size_t at = 0;
    for (const std::string& piece : c.in_order) {
        const std::size_t found = r.html.find(piece, at);
        ASSERT_NE(found, std::string::npos) << piece << " after byte " << at << "\n" << r.html;
        at = found + piece.size();
    }
    for (const std::string& s : c.lacks) EXPECT_EQ(r.html.find(s), std::string::npos) << s << "\n" << r.html;
    bool said = false;
    for (const std::string& m : r.messages) said = said || m.find("comments left out") != std::string::npos;
    EXPECT_EQ(said, c.said_left_out);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, DocComments,
    ::testing::Values(
        comments_case{"shown_as_notes_when_asked_for", two_comments(), true,
                      {"first<sup", "href=\"#cm1\"", "[1]", " second<sup", "href=\"#cm2\"", "[2]", "class=\"comments\"",
                       "id=\"cm1\"", "one says", "id=\"cm2\"", "two says"},
                      {"\x05"}, false},
        comments_case{"left_out_with_a_message_by_default", two_comments(), false, {"first second"}, {"says", "cm1"}, true}),
    [](const ::testing::TestParamInfo<comments_case>& info) { return std::string(info.param.name); });

TEST(DocComments, TableOutsideItsStreamCostsOnlyTheComments) {
    doc_streams s = doc_stream_bytes(two_comments());
    // The references' table, pair 4 of the file information block, moved past the table stream.
    put_u32(s.word_document, 154 + 8 * 4, 1u << 30);
    docx::options opts;
    opts.comments = true;
    docx::result r = docx::convert(compound_file_bytes({{"WordDocument", s.word_document}, {"1Table", s.table}}), opts);
    ASSERT_TRUE(r.ok()) << r.error_message;
    EXPECT_NE(r.html.find("first second"), std::string::npos) << r.html;
    EXPECT_EQ(r.html.find("says"), std::string::npos) << r.html;
    bool said = false;
    for (const std::string& m : r.messages) said = said || m.find("comments left out: ") != std::string::npos;
    EXPECT_TRUE(said);
}

}  // namespace

// The title of a Word 97-2003 document, from the property set of its
// "\005SummaryInformation" stream, in the set's code page.
#include "cfb_writer.h"
#include "doc_builder.h"

#include "doc/doc_error.h"
#include "doc/summary_information.h"
#include "docx/convert.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace docx_test;

namespace {

// Type codes as the set stores them in the low half of a 32-bit word: a 16-bit integer, a string
// in the set's code page, and a UTF-16 string.
constexpr std::uint16_t vt_i2 = 0x0002, vt_lpstr = 0x001E, vt_lpwstr = 0x001F;

// The string gets its four bytes first because put_u32 writes in place at an offset.
std::string le32(std::uint32_t v) {
    std::string s(4, '\0');
    put_u32(s, 0, v);
    return s;
}

// A stream holding one summary information set: a code page (when not 0)
// and a title property of `type` whose length field is `length` and whose
// bytes follow.
std::string summary_stream(std::uint16_t code_page, std::uint16_t type, std::uint32_t length, const std::string& bytes) {
    std::string values;
    std::vector<std::pair<std::uint32_t, std::uint32_t>> ids;
    // Offsets in the set count from its own start. Its head is 8 bytes (size and count) plus 8 for
    // each id and offset pair, so the first value lies at 24 with a code page and at 16 without.
    const std::uint32_t count = code_page ? 2 : 1;
    const std::uint32_t first = 8 + 8 * count;
    if (code_page) {
        ids.emplace_back(1, first);
        values += le32(vt_i2) + le32(code_page);
    }
    // The code page property takes 8 bytes, so the title lies at 24 + 8 = 32 when there is one,
    // and at 16 otherwise.
    ids.emplace_back(2, first + static_cast<std::uint32_t>(values.size()));
    // The length is written as given and not checked against `bytes`, which lets a test make the
    // two disagree.
    values += le32(type) + le32(length) + bytes;
    while (values.size() % 4) values += '\0';
    // The size covers the whole set: the size and count fields, the pairs, the values and their
    // padding.
    std::string set = le32(first + static_cast<std::uint32_t>(values.size())) + le32(count);
    for (auto [id, offset] : ids) set += le32(id) + le32(offset);
    set += values;
    // The literals need explicit lengths because they contain NUL bytes. This part is 28 bytes;
    // with the 16-byte identifier and the 4-byte offset below it makes 48, which is why the set is
    // said to start at 48.
    std::string header = std::string("\xFE\xFF\x00\x00", 4) + le32(0x00020006) + std::string(16, '\0') + le32(1);
    header += std::string("\xE0\x85\x9F\xF2\xF9\x4F\x68\x10\xAB\x91\x08\x00\x2B\x27\xB3\xD9", 16) + le32(48);
    return header + set;
}

// The length counts the closing NUL: "T" is stored with length 2.
std::string lpstr(std::uint16_t code_page, const std::string& text) {
    return summary_stream(code_page, vt_lpstr, static_cast<std::uint32_t>(text.size() + 1), text + '\0');
}

struct title_case {
    const char* name;
    std::string stream;
    std::string title;
};

TEST(DocTitle, ReadsTheTitleInItsCodePage) {
    // The last character needs a surrogate pair, so the string has 10 UTF-16 units and makes 20
    // bytes.
    const std::u16string wide = u"Caf\u00E9 \u4E16\u754C \U0001F600";
    std::string wide_bytes;
    // The low byte of each unit goes first.
    for (char16_t c : wide) wide_bytes += std::string{static_cast<char>(c & 0xFF), static_cast<char>(c >> 8)};
    // Both UTF-16 cases hold the same bytes but count differently: the 8-bit string gives its
    // length in bytes (22 with the terminator), the wide string in units (11). In the last case
    // the title has a type that is no string, which gives an empty title and no error.
    const std::vector<title_case> cases = {
        {"cp1252 by default", lpstr(0, "Caf\xE9 \x80"), "Caf\u00E9 \u20AC"},
        {"cp1252", lpstr(1252, "Na\xEFve \x93quoted\x94"), "Na\u00EFve \u201Cquoted\u201D"},
        {"cp1251", lpstr(1251, "\xCF\xF0\xE8\xEA\xE0\xE7"), "\u041F\u0440\u0438\u043A\u0430\u0437"},
        {"utf-8", lpstr(65001, "\xE4\xB8\x96\xE7\x95\x8C"), "\u4E16\u754C"},
        {"ASCII in a double-byte page", lpstr(932, "Report 2003"), "Report 2003"},
        {"cut at the NUL", summary_stream(1252, vt_lpstr, 8, std::string("Ab\0junk", 8)), "Ab"},
        {"UTF-16 in an 8-bit string of code page 1200",
         summary_stream(1200, vt_lpstr, static_cast<std::uint32_t>(wide_bytes.size() + 2), wide_bytes + std::string(2, '\0')),
         "Caf\u00E9 \u4E16\u754C \U0001F600"},
        {"wide string", summary_stream(1252, vt_lpwstr, static_cast<std::uint32_t>(wide.size() + 1), wide_bytes + std::string(2, '\0')),
         "Caf\u00E9 \u4E16\u754C \U0001F600"},
        {"controls HTML doesn't allow dropped", lpstr(1252, "A\x01" "B"), "AB"},
        {"no title", summary_stream(1252, 0x0003, 0, ""), ""},
    };
    for (const title_case& c : cases) EXPECT_EQ(docx::doc::summary_title(c.stream), c.title) << c.name;
}

TEST(DocTitle, RefusesWhatIsNotATitleItCanRead) {
    std::string other_set = lpstr(1252, "T");
    // The identifier follows the first 28 bytes of the header.
    other_set[28] = '\x02';  // DocumentSummaryInformation's identifier
    std::string set_outside = lpstr(1252, "T");
    // The offset of the set comes right after the identifier, at 28 + 16 = 44.
    put_u32(set_outside, 44, 4000);
    std::string title_outside = lpstr(1252, "T");
    // From the set's start at 48, 8 bytes of size and count and the 8-byte code page pair come
    // first, then the title's id at 16 and its offset at 20. This holds because lpstr was given a
    // code page.
    put_u32(title_outside, 48 + 20, 4000);  // the title's offset
    const std::vector<std::pair<const char*, std::string>> cases = {
        {"empty stream", ""},
        {"another property set", other_set},
        {"set outside the stream", set_outside},
        {"title outside the set", title_outside},
        {"length past the set", summary_stream(1252, vt_lpstr, 200, "short")},
        {"too long", lpstr(1252, std::string(docx::doc::max_title_bytes + 1, 'a'))},
        {"wide and too long", summary_stream(1252, vt_lpwstr, docx::doc::max_title_bytes, std::string(64, 'a'))},
        {"non-ASCII in Shift-JIS", lpstr(932, "\x95\xF1\x8D\x90")},
    };
    // A refusal is a doc_error; an empty string returned instead would fail here.
    for (const auto& [name, stream] : cases) EXPECT_THROW(docx::doc::summary_title(stream), docx::doc::doc_error) << name;
}

TEST(DocTitle, FillsThePageTitle) {
    doc_contents d;
    d.pieces = {{u"Body\r"}};
    d.summary = lpstr(1252, "Annual report");
    docx::options opts;
    opts.standalone = true;
    docx::result r = docx::convert(doc_file(d), opts);
    ASSERT_TRUE(r.ok()) << r.error_message;
    EXPECT_EQ(r.title, "Annual report");
    EXPECT_NE(r.html.find("<title>Annual report</title>"), std::string::npos) << r.html;

    // A title that can't be read costs the title only, and says so.
    d.summary = lpstr(932, "\x95\xF1");
    // This run uses the default options, so only the result's title, body text and messages are
    // looked at.
    r = docx::convert(doc_file(d));
    ASSERT_TRUE(r.ok()) << r.error_message;
    EXPECT_EQ(r.title, "");
    EXPECT_NE(r.html.find("Body"), std::string::npos);
    bool told = false;
    for (const std::string& m : r.messages) told = told || m.find("title left out") != std::string::npos;
    EXPECT_TRUE(told);
}

}  // namespace

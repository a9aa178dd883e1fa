// A large body is parsed a slice at a time; what is read must not depend on
// where the slices fall.
#include "read/body_slices.h"
#include "arrange/page_arranger.h"
#include "read/reader.h"
#include "input_limits.h"
#include "convert_in_slices.h"
#include "docx_builder.h"

#include <gtest/gtest.h>
#include <pugixml.hpp>

#include <cstddef>
#include <limits>
#include <string>
#include <string_view>
#include <vector>

namespace {

using docx_test::docx_builder;
using docx_test::repeat;

constexpr std::size_t whole = std::numeric_limits<std::size_t>::max();

docx::result read_sliced(const std::string& bytes, std::size_t slice_bytes) {
    return docx::convert_in_slices(bytes, docx::options(), slice_bytes);
}

std::string p(const std::string& text) { return "<w:p><w:r><w:t>" + text + "</w:t></w:r></w:p>"; }

std::string item(int num, const std::string& text) {
    return "<w:p><w:pPr><w:numPr><w:ilvl w:val=\"0\"/><w:numId w:val=\"" + std::to_string(num) +
           "\"/></w:numPr></w:pPr><w:r><w:t>" + text + "</w:t></w:r></w:p>";
}

// Everything whose reading carries state from one top-level child to the
// next, plus markup that a tag scanner could trip on.
std::string stateful_body() {
    std::string b;
    b += item(1, "one") + "<!-- a comment with <w:p> inside -->" + item(1, "two");
    b += "<w:bookmarkStart w:id=\"0\" w:name=\"target\"/>" + p("bookmarked") + "<w:bookmarkEnd w:id=\"0\"/>";
    // A field whose instruction and result run over three paragraphs.
    b += "<w:p><w:r><w:fldChar w:fldCharType=\"begin\"/></w:r><w:r><w:instrText> HYPERLINK \"https://example.com/\" "
         "</w:instrText></w:r><w:r><w:fldChar w:fldCharType=\"separate\"/></w:r><w:r><w:t>link start</w:t></w:r></w:p>";
    b += p("inside the field");
    b += "<w:p><w:r><w:t>link end</w:t></w:r><w:r><w:fldChar w:fldCharType=\"end\"/></w:r></w:p>";
    b += "<w:tbl><w:tr><w:tc><w:tcPr><w:vMerge w:val=\"restart\"/></w:tcPr>" + p("merged") + "</w:tc><w:tc>" + p("a") +
         "</w:tc></w:tr><w:tr><w:tc><w:tcPr><w:vMerge/></w:tcPr><w:p/></w:tc><w:tc>" + p("b") + "</w:tc></w:tr></w:tbl>";
    b += item(1, "three, after the table");
    b += "<w:sdt><w:sdtContent>" + p("in a content control") + item(1, "four") + "</w:sdtContent></w:sdt>";
    b += "<w:p><w:r><w:t xml:space=\"preserve\">a &gt; b, <![CDATA[<not markup/>]]></w:t></w:r></w:p>";
    b += "<w:p><w:hyperlink w:anchor=\"target\" w:tooltip=\"x > y /> z\"><w:r><w:t>back</w:t></w:r></w:hyperlink></w:p>";
    b += "<w:p><w:r><mc:AlternateContent xmlns:mc=\"http://schemas.openxmlformats.org/markup-compatibility/2006\">"
         "<mc:Choice Requires=\"w14\"><w:t>chosen</w:t></mc:Choice><mc:Fallback><w:t>fallback</w:t></mc:Fallback>"
         "</mc:AlternateContent></w:r><w:r><w:footnoteReference w:id=\"2\"/></w:r></w:p>";
    b += "<w:p><w:r><w:footnoteReference w:id=\"3\"/></w:r></w:p>";
    b += "<w:sectPr><w:footnotePr><w:numFmt w:val=\"lowerRoman\"/></w:footnotePr></w:sectPr>";
    return b;
}

docx_builder stateful_document() {
    docx_builder b;
    b.body(stateful_body())
        .numbering("<w:abstractNum w:abstractNumId=\"0\"><w:lvl w:ilvl=\"0\"><w:start w:val=\"1\"/>"
                   "<w:numFmt w:val=\"decimal\"/><w:lvlText w:val=\"%1)\"/></w:lvl></w:abstractNum>"
                   "<w:num w:numId=\"1\"><w:abstractNumId w:val=\"0\"/></w:num>")
        .footnotes("<w:footnote w:id=\"2\"><w:p><w:r><w:t>note two</w:t></w:r></w:p></w:footnote>"
                   "<w:footnote w:id=\"3\"><w:p><w:r><w:t>note three</w:t></w:r></w:p></w:footnote>");
    return b;
}

// Feeds `xml` in pieces of `piece` bytes; the slices handed out.
std::vector<docx::body_slicer::slice> slices_of(const std::string& xml, std::size_t slice_bytes, std::size_t piece,
                                               bool* ok = nullptr) {
    docx::body_slicer slicer(slice_bytes, false);
    std::vector<docx::body_slicer::slice> out;
    bool fine = true;
    for (std::size_t at = 0; at < xml.size() && fine; at += piece) fine = slicer.feed(std::string_view(xml).substr(at, piece));
    fine = fine && slicer.finish();
    docx::body_slicer::slice s;
    while (slicer.take(s)) out.push_back(std::move(s));
    if (ok) *ok = fine;
    return out;
}

TEST(Slicing, the_slicer_cuts_between_top_level_children_and_table_rows) {
    const std::string xml = std::string("<?xml version=\"1.0\"?><w:document") + docx_test::ooxml_namespaces +
                            "><w:body>" + stateful_body() + "</w:body></w:document>";
    const auto reference = slices_of(xml, 1, xml.size());
    // 16 top-level elements, one slice each; the table's two rows each end
    // a slice and its end tag makes one more; the document's end the last.
    // Paragraphs outgrow slices of one byte: each run or link directly in
    // one of the 11 top-level paragraphs ends one more, 16 in all (a pPr
    // stays with what follows it).
    ASSERT_EQ(reference.size(), 35u);
    int ends_in_parent = 0, continues_parent = 0;
    for (const auto& s : reference) {
        pugi::xml_document doc;
        EXPECT_TRUE(doc.load_string(s.xml.c_str())) << s.xml;
        EXPECT_TRUE(doc.child("w:document").child("w:body")) << s.xml;
        ends_in_parent += s.ends_in_parent;
        continues_parent += s.continues_parent;
    }
    EXPECT_EQ(ends_in_parent, 2 + 16);
    EXPECT_EQ(continues_parent, 2 + 16);
    EXPECT_NE(reference.back().xml.find("</w:body></w:document>"), std::string::npos);
    // However the text arrives, the same slices come out.
    for (std::size_t piece : {std::size_t(1), std::size_t(7), std::size_t(4096)}) {
        const auto again = slices_of(xml, 1, piece);
        ASSERT_EQ(again.size(), reference.size()) << piece;
        for (std::size_t i = 0; i < again.size(); ++i) EXPECT_EQ(again[i].xml, reference[i].xml) << piece << " " << i;
    }
}

// A piece no cut can part (one table row, one text box) may hold a whole
// document; past the element limit the scan stops there, as too complex
// rather than damaged, and nothing is read whole instead.
TEST(Slicing, a_piece_no_cut_can_part_stops_the_scan_past_the_element_limit) {
    const std::size_t limit = 1000;
    auto in_cell = [](std::size_t n) {  // table, row, cell: three elements more
        return "<w:tbl><w:tr><w:tc>" + repeat("<w:p/>", static_cast<int>(n)) + "</w:tc></w:tr></w:tbl>";
    };
    auto in_box = [](std::size_t n) {  // paragraph, run, pict, shape, textbox, content: six more
        return "<w:p><w:r><w:pict><v:shape><v:textbox><w:txbxContent>" + repeat("<w:p/>", static_cast<int>(n)) +
               "</w:txbxContent></v:textbox></v:shape></w:pict></w:r></w:p>";
    };
    const std::string before = repeat(p("before"), 30);  // slices handed out first
    struct limit_case {
        const char* name;
        std::string body;
        bool too_complex;
    };
    const limit_case cases[] = {
        {"cell at the limit", in_cell(limit - 3), false},
        {"cell one past", in_cell(limit - 2), true},
        {"cell one past, after slices", before + in_cell(limit - 2), true},
        {"box at the limit", in_box(limit - 6), false},
        {"box one past", in_box(limit - 5), true},
        {"box far past, after slices", before + in_box(10 * limit), true},
        {"many small pieces, each cut", repeat(in_cell(limit / 4), 20) + repeat("<w:p/>", static_cast<int>(3 * limit)), false},
    };
    for (const limit_case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string xml = std::string("<?xml version=\"1.0\"?><w:document") + docx_test::ooxml_namespaces +
                                "><w:body>" + c.body + "</w:body></w:document>";
        for (std::size_t piece : {std::size_t(7), xml.size()}) {
            docx::body_slicer slicer(64, false, limit);
            bool fine = true;
            for (std::size_t at = 0; at < xml.size() && fine; at += piece)
                fine = slicer.feed(std::string_view(xml).substr(at, piece));
            fine = fine && slicer.finish();
            EXPECT_EQ(fine, !c.too_complex) << piece;
            EXPECT_EQ(slicer.too_complex(), c.too_complex) << piece;
            docx::body_slicer::slice s;
            while (slicer.take(s)) EXPECT_FALSE(s.whole) << "never read whole instead";
        }
    }
}

TEST(Slicing, a_table_cell_past_the_element_limit_is_refused_as_too_complex) {
    const int n = static_cast<int>(docx::limits::max_slice_elements);
    docx::result r =
        docx::convert(docx_builder().body(p("first") + "<w:tbl><w:tr><w:tc>" + repeat("<w:p/>", n) + "</w:tc></w:tr></w:tbl>").build());
    EXPECT_EQ(r.error, docx::error_kind::too_large);
    EXPECT_NE(r.error_message.find("too large or too complex"), std::string::npos) << r.error_message;
    EXPECT_TRUE(r.html.empty());
}

TEST(Slicing, text_that_is_not_sliced_comes_back_whole) {
    const std::string xml = std::string("<?xml version=\"1.0\"?><w:document") + docx_test::ooxml_namespaces +
                            "><w:body>" + p("small") + "</w:body></w:document>";
    // A body that never fills a slice, and one read whole from the start.
    for (bool whole : {false, true}) {
        docx::body_slicer big(1u << 20, whole);
        EXPECT_EQ(big.whole_text() != nullptr, whole);
        ASSERT_TRUE(big.feed(xml.substr(0, 50)) && big.feed(xml.substr(50)) && big.finish());
        docx::body_slicer::slice s;
        ASSERT_TRUE(big.take(s));
        EXPECT_TRUE(s.whole);
        EXPECT_EQ(s.xml, xml);
        EXPECT_FALSE(big.take(s));
    }
    // Shapes the slicer won't follow, found out before any slice goes out:
    // the text comes back whole, for the parser to judge.
    for (const std::string& odd : {std::string("<!DOCTYPE x><w:document><w:body>") + p("x") + "</w:body></w:document>",
                                  std::string("\xFF\xFE<\0w\0", 6), std::string("<w:document><w:p/></w:document>")}) {
        bool ok = false;
        const auto slices = slices_of(odd, 1, 3, &ok);
        EXPECT_TRUE(ok) << odd;
        ASSERT_EQ(slices.size(), 1u) << odd;
        EXPECT_TRUE(slices[0].whole) << odd;
        EXPECT_EQ(slices[0].xml, odd);
    }
    // Text that ends inside the body is only found out at the end.
    bool ok = true;
    slices_of(std::string("<w:document><w:body>") + p("cut short") + p("here"), 1, 3, &ok);
    EXPECT_FALSE(ok);
}

TEST(Slicing, any_slice_size_reads_the_same_document) {
    const std::string bytes = stateful_document().build();
    const docx::result reference = read_sliced(bytes, whole);
    ASSERT_EQ(reference.error, docx::error_kind::none) << reference.error_message;
    for (const char* text : {"1)", "3)", "4)", "link start", "href=\"https://example.com/\"", "a &gt; b, ",
                             "href=\"#target\"", "chosen", "note two", ">ii<", "rowspan=\"2\""})
        EXPECT_NE(reference.html.find(text), std::string::npos) << text << " missing from\n" << reference.html;
    for (std::size_t slice : {std::size_t(1), std::size_t(200), std::size_t(700)}) {
        const docx::result sliced = read_sliced(bytes, slice);
        EXPECT_EQ(sliced.error, docx::error_kind::none) << slice << ": " << sliced.error_message;
        EXPECT_EQ(sliced.html, reference.html) << "slices of " << slice << " bytes";
        EXPECT_EQ(sliced.messages, reference.messages);
    }
}

TEST(Slicing, tables_and_long_paragraphs_cut_anywhere_read_the_same) {
    // Tables back to back and paragraphs of many runs: wherever the cuts
    // fall, each slice goes on with the right table or paragraph, and a
    // paragraph's formats, links and fields run on across its cuts.
    const std::string row = "<w:tr><w:tc><w:p><w:r><w:t>c</w:t></w:r></w:p></w:tc></w:tr>";
    std::string runs;
    for (int i = 0; i < 6; ++i) runs += "<w:r><w:rPr><w:b/></w:rPr><w:t>bold" + std::to_string(i) + " </w:t></w:r><w:r><w:t>plain </w:t></w:r>";
    const std::string body =
        "<w:tbl><w:tblPr><w:tblW w:w=\"4680\" w:type=\"dxa\"/></w:tblPr><w:tblGrid><w:gridCol w:w=\"4680\"/></w:tblGrid>" +
        row + row + "</w:tbl>" +
        "<w:tbl><w:tblPr><w:tblBorders><w:top w:val=\"single\"/></w:tblBorders></w:tblPr>" + row + row + "</w:tbl>" +
        "<w:p><w:pPr><w:jc w:val=\"center\"/></w:pPr>" + runs +
        "<w:hyperlink w:anchor=\"end\"><w:r><w:t>to the end</w:t></w:r></w:hyperlink>"
        "<w:r><w:fldChar w:fldCharType=\"begin\"/></w:r><w:r><w:instrText>HYPERLINK \"https://example.com/\"</w:instrText></w:r>"
        "<w:r><w:fldChar w:fldCharType=\"separate\"/></w:r>" + runs +
        "<w:r><w:fldChar w:fldCharType=\"end\"/></w:r></w:p>" +
        "<w:tbl>" + row + "</w:tbl><w:bookmarkStart w:id=\"1\" w:name=\"end\"/>" + p("last") +
        // The section after the tables gives the width they are measured against.
        "<w:sectPr><w:pgSz w:w=\"12240\"/><w:pgMar w:left=\"1440\" w:right=\"1440\"/></w:sectPr>";
    const std::string bytes = docx_builder().body(body).build();
    const docx::result reference = read_sliced(bytes, whole);
    ASSERT_EQ(reference.error, docx::error_kind::none) << reference.error_message;
    for (const char* text : {"<table style=\"width:50%;table-layout:fixed\">", "text-align:center", "<strong>bold5 </strong>", "href=\"#end\"",
                             "href=\"https://example.com/\""})
        EXPECT_NE(reference.html.find(text), std::string::npos) << text << " missing from\n" << reference.html;
    for (std::size_t slice = 1; slice < 1200; slice += 37) {
        const docx::result sliced = read_sliced(bytes, slice);
        ASSERT_EQ(sliced.error, docx::error_kind::none) << slice << ": " << sliced.error_message;
        EXPECT_EQ(sliced.html, reference.html) << "slices of " << slice << " bytes";
    }
}

TEST(Slicing, runs_links_controls_and_grids_larger_than_a_slice_are_cut_inside_and_read_the_same) {
    // Each of these alone outgrows small slices, so it is cut between its own
    // children and opened again with its properties in the next slice.
    std::string pieces;
    for (int i = 0; i < 8; ++i)
        pieces += "<w:t>x" + std::to_string(i) + "</w:t><w:tab/><w:br/><w:sym w:font=\"Wingdings\" w:char=\"F04A\"/>";
    std::string runs;
    for (int i = 0; i < 5; ++i) runs += "<w:r><w:rPr><w:i/></w:rPr><w:t>it" + std::to_string(i) + " </w:t></w:r>";
    std::string grid, row;
    for (int i = 0; i < 40; ++i) grid += "<w:gridCol w:w=\"" + std::to_string(100 + 10 * i) + "\"/>";
    for (int i = 0; i < 40; ++i) row += "<w:tc><w:p><w:r><w:t>" + std::to_string(i) + "</w:t></w:r></w:p></w:tc>";
    const std::string body =
        "<w:p><w:r><w:rPr><w:b/><w:color w:val=\"FF0000\"/></w:rPr>" + pieces + "</w:r></w:p>" +
        "<w:p><w:hyperlink w:anchor=\"end\"><w:r><w:rPr><w:u w:val=\"single\"/></w:rPr>" + pieces + "</w:r>" + runs +
        "</w:hyperlink><w:sdt><w:sdtPr><w:alias w:val=\"box\"/></w:sdtPr><w:sdtContent>" + runs +
        "</w:sdtContent></w:sdt></w:p>" +
        "<w:tbl><w:tblPr><w:tblLayout w:type=\"fixed\"/></w:tblPr><w:tblGrid>" + grid + "</w:tblGrid><w:sdt><w:sdtPr>"
        "<w:alias w:val=\"rows\"/></w:sdtPr><w:sdtContent><w:tr>" + row + "</w:tr><w:tr>" + row +
        "</w:tr></w:sdtContent></w:sdt></w:tbl>" +
        // Sized by what most of its text shows at, not by its first run.
        "<w:p><w:r><w:rPr><w:sz w:val=\"40\"/></w:rPr><w:t>big</w:t></w:r><w:r><w:t>and a longer plain rest</w:t></w:r></w:p>" +
        "<w:bookmarkStart w:id=\"1\" w:name=\"end\"/>" + p("last") +
        "<w:sectPr><w:pgSz w:w=\"12240\"/><w:pgMar w:left=\"1440\" w:right=\"1440\"/></w:sectPr>";
    const std::string bytes = docx_builder().body(body).build();
    const docx::result reference = read_sliced(bytes, whole);
    ASSERT_EQ(reference.error, docx::error_kind::none) << reference.error_message;
    for (const char* text : {"x7", "it4 </em>", "<p><span style=\"font-size:", "href=\"#end\"", "<col style=\"width:", ">39</td>"})
        EXPECT_NE(reference.html.find(text), std::string::npos) << text << " missing from\n" << reference.html;
    for (std::size_t slice = 1; slice < 3000; slice += 53) {
        const docx::result sliced = read_sliced(bytes, slice);
        ASSERT_EQ(sliced.error, docx::error_kind::none) << slice << ": " << sliced.error_message;
        EXPECT_EQ(sliced.html, reference.html) << "slices of " << slice << " bytes";
        EXPECT_EQ(sliced.messages, reference.messages) << "slices of " << slice << " bytes";
    }
    // And they are cut: no slice of 200 bytes holds the whole run or grid.
    const std::string xml = std::string("<w:document") + docx_test::ooxml_namespaces + "><w:body>" + body +
                            "</w:body></w:document>";
    const auto slices = slices_of(xml, 200, 64);
    EXPECT_GT(slices.size(), 10u);
    for (const auto& s : slices) {
        pugi::xml_document doc;
        EXPECT_TRUE(doc.load_string(s.xml.c_str())) << s.xml;
        EXPECT_EQ(s.xml.find(pieces), std::string::npos) << s.xml;
        EXPECT_EQ(s.xml.find(grid), std::string::npos) << s.xml;
    }
}

TEST(Slicing, the_body_is_handed_on_a_slice_at_a_time) {
    // What lets a large document be written while it is read: no call holds
    // more than a slice's blocks, and none are left in the document.
    std::string body;
    for (int i = 0; i < 2000; ++i) body += p("paragraph " + std::to_string(i));
    const std::string bytes = docx_builder().body(body).build();
    docx::package pkg;
    ASSERT_EQ(pkg.open(bytes).kind, docx::error_kind::none);
    docx::messages msgs;
    docx::document doc;
    std::size_t calls = 0, blocks = 0, largest = 0;
    docx::page_arranger arrangement(doc);
    docx::package_error e = docx::read_document(pkg, docx::options(), msgs, 1024, doc, arrangement,
                                                [&](const std::vector<docx::block>& b) {
                                                    ++calls;
                                                    blocks += b.size();
                                                    largest = std::max(largest, b.size());
                                                });
    ASSERT_EQ(e.kind, docx::error_kind::none) << e.message;
    EXPECT_EQ(blocks, 2000u);
    EXPECT_LE(largest, 1024u / p("paragraph 0").size() + 1);
    EXPECT_GE(calls, 2000u * p("paragraph 0").size() / 1024 / 2);
    EXPECT_TRUE(doc.body.empty());
}

TEST(Slicing, a_table_cut_between_rows_reads_as_one_table) {
    auto cell = [](const std::string& props, const std::string& content) {
        return "<w:tc>" + (props.empty() ? std::string() : "<w:tcPr>" + props + "</w:tcPr>") + content + "</w:tc>";
    };
    std::string rows;
    rows += "<w:tr><w:trPr><w:tblHeader/></w:trPr>" + cell("", p("head 1")) + cell("", p("head 2")) + cell("", p("head 3")) + "</w:tr>";
    rows += "<w:tr><w:trPr><w:tblHeader/></w:trPr>" + cell("<w:gridSpan w:val=\"3\"/>", p("head wide")) + "</w:tr>";
    for (int i = 0; i < 12; ++i) {
        const std::string n = std::to_string(i);
        const std::string merge = i % 4 == 0 ? "<w:vMerge w:val=\"restart\"/>" : "<w:vMerge/>";
        rows += "<w:tr>" + cell(merge, i % 4 == 0 ? p("merged " + n) : "<w:p/>") + cell("", p("cell " + n)) +
                cell("<w:shd w:val=\"clear\" w:fill=\"FFEE00\"/>", p("shaded " + n)) + "</w:tr>";
        if (i == 5) rows += "<w:bookmarkStart w:id=\"9\" w:name=\"between\"/>";
    }
    rows += "<w:sdt><w:sdtContent><w:tr><w:trPr><w:gridBefore w:val=\"1\"/></w:trPr>" + cell("", p("in sdt")) +
            cell("", "<w:tbl><w:tr>" + cell("", p("nested")) + "</w:tr></w:tbl><w:p/>") + "</w:tr></w:sdtContent></w:sdt>";
    const std::string table = "<w:tbl><w:tblPr><w:tblW w:w=\"5000\" w:type=\"pct\"/><w:tblBorders><w:insideH w:val=\"single\"/>"
                              "</w:tblBorders></w:tblPr><w:tblGrid><w:gridCol w:w=\"1000\"/><w:gridCol w:w=\"2000\"/>"
                              "<w:gridCol w:w=\"3000\"/></w:tblGrid>" + rows + "</w:tbl>";
    const std::string body = p("before") + table + table + p("after");
    const std::string bytes = docx_builder().body(body).build();
    const docx::result reference = read_sliced(bytes, whole);
    ASSERT_EQ(reference.error, docx::error_kind::none) << reference.error_message;
    for (const char* text : {"<thead>", "colspan=\"3\"", "rowspan=\"4\"", "merged 8", "in sdt", "nested", "#FFEE00"})
        EXPECT_NE(reference.html.find(text), std::string::npos) << text << " missing from\n" << reference.html;
    for (std::size_t slice : {std::size_t(1), std::size_t(300), std::size_t(900)}) {
        const docx::result sliced = read_sliced(bytes, slice);
        EXPECT_EQ(sliced.error, docx::error_kind::none) << slice << ": " << sliced.error_message;
        EXPECT_EQ(sliced.html, reference.html) << "slices of " << slice << " bytes";
        EXPECT_EQ(sliced.messages, reference.messages);
    }
}

TEST(Slicing, markup_that_misleads_the_quick_scan_still_reads_right) {
    // '>' inside attribute values: the first makes a start tag look empty,
    // the second an empty tag look like a start, so between them the scan
    // is one level off and may cut inside the paragraph.
    const std::string body = p("first") +
                             "<w:p><w:r><w:t w:x=\"a/>b\">tricky</w:t></w:r><w:bookmarkStart w:id=\"5\" w:name=\"c>d\"/>"
                             "<w:r><w:t> and more</w:t></w:r></w:p>" +
                             p("after") + p("last");
    const std::string bytes = docx_builder().body(body).build();
    const docx::result reference = read_sliced(bytes, whole);
    ASSERT_EQ(reference.error, docx::error_kind::none) << reference.error_message;
    EXPECT_EQ(reference.html, "<p>first</p>\n<p>tricky and more</p>\n<p>after</p>\n<p>last</p>\n");
    for (std::size_t slice : {std::size_t(1), std::size_t(40), std::size_t(100)}) {
        const docx::result sliced = read_sliced(bytes, slice);
        EXPECT_EQ(sliced.error, docx::error_kind::none) << slice << ": " << sliced.error_message;
        EXPECT_EQ(sliced.html, reference.html) << "slices of " << slice << " bytes";
        EXPECT_EQ(sliced.messages, reference.messages);
    }
}

TEST(Slicing, quoted_attribute_values_never_mislead_the_cuts) {
    // '>' and '/>' inside attribute values, in both kinds of quotes: the
    // slicer still cuts only between the top-level children, so a large
    // body never has to be read again whole.
    const std::string tricky = "<w:p><w:r><w:t w:x=\"a/>b\">tricky</w:t></w:r><w:bookmarkStart w:id='5' w:name='c>\"d'/>"
                               "<w:r><w:t> and more</w:t></w:r></w:p>";
    const std::string xml = std::string("<?xml version=\"1.0\"?><w:document") + docx_test::ooxml_namespaces +
                            "><w:body>" + p("first") + tricky + p("after") + "</w:body></w:document>";
    for (std::size_t piece : {std::size_t(1), std::size_t(5), xml.size()}) {
        bool ok = false;
        const auto slices = slices_of(xml, 1, piece, &ok);
        EXPECT_TRUE(ok) << piece;
        // Every paragraph outgrows slices of one byte, so each is cut
        // between its runs too, but never inside a tag.
        int whole_tags = 0;
        for (const auto& sl : slices)
            whole_tags += (sl.xml.find("<w:t w:x=\"a/>b\">tricky</w:t>") != std::string::npos) +
                          (sl.xml.find("<w:bookmarkStart w:id='5' w:name='c>\"d'/>") != std::string::npos);
        EXPECT_EQ(whole_tags, 2) << piece;
        for (const auto& sl : slices) {
            pugi::xml_document doc;
            EXPECT_TRUE(doc.load_string(sl.xml.c_str())) << sl.xml;
        }
    }
}

TEST(Slicing, quotes_and_gt_at_every_offset_of_a_long_tag) {
    // The tag scan looks at many bytes a step: a quote or '>' in a value may
    // fall at any place in a step, first, last or across two.
    for (int pad = 0; pad < 40; ++pad) {
        const std::string fill(static_cast<std::size_t>(pad), 'x');
        const std::string tricky = "<w:p><w:bookmarkStart w:id=\"5\" w:name=\"" + fill + "a>b/>\"/><w:r><w:t w:x='" + fill +
                                   "\">'>t" + std::to_string(pad) + "</w:t></w:r><w:bookmarkEnd w:id=\"5\"/></w:p>";
        const std::string xml = std::string("<w:document") + docx_test::ooxml_namespaces + "><w:body>" + p("first") +
                                tricky + p("after") + "</w:body></w:document>";
        bool ok = false;
        const auto slices = slices_of(xml, 1, xml.size(), &ok);
        EXPECT_TRUE(ok) << pad;
        std::string all;
        for (const auto& sl : slices) {
            pugi::xml_document doc;
            EXPECT_TRUE(doc.load_string(sl.xml.c_str())) << sl.xml;
            all += sl.xml;
        }
        EXPECT_NE(all.find(">t" + std::to_string(pad) + "</w:t>"), std::string::npos) << pad;
        EXPECT_NE(all.find("<w:t>after</w:t>"), std::string::npos) << pad;
    }
}

TEST(Slicing, a_table_goes_on_with_its_start_tag_only) {
    // The properties and grid come once, in the table's first slice: a grid
    // of many columns repeated in every slice would cost its square.
    const std::string row = "<w:tr><w:tc><w:p/></w:tc></w:tr>";
    const std::string xml = std::string("<w:document><w:body><w:tbl w:x=\"1\"><w:tblPr><w:tblW w:w=\"0\"/></w:tblPr>") +
                            "<w:tblGrid><w:gridCol w:w=\"1\"/></w:tblGrid>" + row + row + row + "</w:tbl></w:body></w:document>";
    bool ok = false;
    const auto slices = slices_of(xml, 1, xml.size(), &ok);
    ASSERT_TRUE(ok);
    int going_on = 0;
    for (const auto& sl : slices) {
        if (!sl.continues_parent) continue;
        ++going_on;
        EXPECT_NE(sl.xml.find("<w:body><w:tbl w:x=\"1\">"), std::string::npos) << sl.xml;
        EXPECT_EQ(sl.xml.find("tblGrid"), std::string::npos) << sl.xml;
        EXPECT_EQ(sl.xml.find("tblPr"), std::string::npos) << sl.xml;
    }
    EXPECT_EQ(going_on, 3);  // the second and third rows, and the table's end
    EXPECT_NE(slices.front().xml.find("<w:tblGrid>"), std::string::npos) << slices.front().xml;
}

TEST(Slicing, tags_and_comments_longer_than_any_piece_are_waited_for) {
    // Well-formed however long: the slicer goes on cutting after them
    // instead of giving up on the part once slices are out.
    const std::string value(300000, '>');
    const std::string long_tag = "<w:p><w:r><w:t w:x=\"" + value + "\">long</w:t></w:r></w:p>";
    const std::string long_comment = "<!--" + value + "-->";
    const std::string xml = std::string("<w:document><w:body>") + p("before") + long_tag + long_comment + p("after") +
                            "</w:body></w:document>";
    for (std::size_t piece : {std::size_t(4096), std::size_t(65536)}) {
        bool ok = false;
        const auto slices = slices_of(xml, 1, piece, &ok);
        ASSERT_TRUE(ok) << piece;
        int whole = 0;
        for (const auto& sl : slices)
            whole += (sl.xml.find("<w:t w:x=\"" + value + "\">long</w:t>") != std::string::npos) +
                     (sl.xml.find(long_comment) != std::string::npos);
        EXPECT_EQ(whole, 2) << piece;
        for (const auto& sl : slices) {
            pugi::xml_document doc;
            EXPECT_TRUE(doc.load_string(sl.xml.c_str())) << sl.xml.substr(0, 200);
        }
    }
}

TEST(Slicing, damaged_and_too_deep_bodies_fail_as_when_read_whole) {
    // Not read again whole to find that out: the same kind of error, at once.
    // A body both too deep and not well-formed fails by whichever comes
    // first in its text.
    std::string deep_open, deep_close;
    for (int i = 0; i < 1000; ++i) deep_open += "<w:sdt><w:sdtContent>";
    for (int i = 0; i < 1000; ++i) deep_close += "</w:sdtContent></w:sdt>";
    const std::string deep = deep_open + p("x") + deep_close;
    using docx::error_kind;
    const std::pair<std::string, error_kind> bodies[] = {
        {p("before") + "<w:p><w:r><w:t>unclosed</w:r></w:p>" + p("after"), error_kind::damaged},
        {p("before") + "</w:tbl>" + p("after"), error_kind::damaged},
        {p("before") + "<w:p><w:r w:rsidR=\"00>unterminated</w:r></w:p>" + p("after"), error_kind::damaged},
        {p("before") + deep + p("after"), error_kind::too_large},
        {p("before") + deep + p("after") + "</w:tbl>" + p("end"), error_kind::too_large},
        {p("before") + "</w:tbl>" + p("after") + deep + p("end"), error_kind::damaged},
        // Never closed: the scan of the slices can't follow it to the end.
        {p("before") + deep_open + p("x"), error_kind::too_large},
        {p("before") + "<w:sdt><w:sdtContent>" + p("x"), error_kind::damaged},
    };
    for (const auto& [body, kind] : bodies) {
        const std::string bytes = docx_builder().body(body).build();
        const docx::result reference = read_sliced(bytes, whole);
        EXPECT_EQ(reference.error, kind) << body.substr(0, 80) << reference.error_message;
        const docx::result sliced = read_sliced(bytes, 1);
        EXPECT_EQ(sliced.error, reference.error) << body.substr(0, 80);
        // Where the parser stopped is counted from the slice's start.
        const std::size_t cause = reference.error_message.find(" (");
        EXPECT_EQ(sliced.error_message.substr(0, cause), reference.error_message.substr(0, cause));
        EXPECT_TRUE(sliced.html.empty());
    }
}

}  // namespace

namespace {

// A document of `body` whose default text is 11 pt.
std::string eleven_point_document(const std::string& body) {
    return docx_builder()
        .body(body)
        .styles("<w:docDefaults><w:rPrDefault><w:rPr><w:sz w:val=\"22\"/></w:rPr></w:rPrDefault></w:docDefaults>")
        .build();
}

// The body text's look is taken from the same text however the body is
// sliced: the sizes measured against it come out the same.
TEST(Slicing, the_body_texts_look_does_not_depend_on_where_slices_fall) {
    std::string body;
    for (int i = 0; i < 8; ++i)
        body += "<w:p><w:r><w:rPr><w:sz w:val=\"18\"/></w:rPr><w:t>" + std::string(40, 'a') + "</w:t></w:r></w:p>";
    body += "<w:p><w:r><w:t>default</w:t></w:r></w:p>";
    const std::string bytes = eleven_point_document(body);
    const docx::result reference = read_sliced(bytes, whole);
    ASSERT_TRUE(reference.ok());
    // Most of the text is 9 pt: the 11 pt default is what stands out.
    EXPECT_NE(reference.html.find("<p style=\"font-size:122%\">default</p>"), std::string::npos) << reference.html;
    for (std::size_t slice : {std::size_t(1), std::size_t(60), std::size_t(500)}) {
        const docx::result sliced = read_sliced(bytes, slice);
        ASSERT_TRUE(sliced.ok()) << slice;
        EXPECT_EQ(sliced.html, reference.html) << slice;
    }
}

}  // namespace

namespace {

// A paragraph whose mark is deleted (changes accepted) joins the next one
// wherever the slices fall: between them, around a content control, or at
// the body's end where nothing follows.
TEST(Slicing, joined_paragraphs_do_not_depend_on_where_slices_fall) {
    const std::string gone = "<w:pPr><w:rPr><w:del w:id=\"1\" w:author=\"a\"/></w:rPr></w:pPr>";
    const std::string body =
        "<w:p>" + gone + "<w:r><w:t>first half </w:t></w:r></w:p>" + p("second half") +
        "<w:sdt><w:sdtContent><w:p>" + gone + "<w:r><w:t>inside </w:t></w:r></w:p>" + p("control") +
        "</w:sdtContent></w:sdt>" + "<w:p>" + gone + "<w:r><w:t>before a table</w:t></w:r></w:p>" +
        "<w:tbl><w:tr><w:tc>" + p("cell") + "</w:tc></w:tr></w:tbl>" + "<w:p>" + gone +
        "<w:r><w:t>the very end</w:t></w:r></w:p>";
    const std::string bytes = docx_builder().body(body).build();
    const docx::result reference = read_sliced(bytes, whole);
    ASSERT_TRUE(reference.ok()) << reference.error_message;
    for (const char* text : {"first half second half", "inside control", "before a table</p>", "the very end"})
        EXPECT_NE(reference.html.find(text), std::string::npos) << text << " missing from\n" << reference.html;
    for (std::size_t slice = 1; slice < 900; slice += 41) {
        const docx::result sliced = read_sliced(bytes, slice);
        ASSERT_TRUE(sliced.ok()) << slice << ": " << sliced.error_message;
        EXPECT_EQ(sliced.html, reference.html) << "slices of " << slice << " bytes";
    }
}

}  // namespace

namespace {

// A large body's look comes from its start, read whole or in slices alike,
// even when the rest of the body would say otherwise.
TEST(Slicing, a_large_body_takes_its_look_from_its_start_whole_or_sliced) {
    const std::string small = "<w:p><w:r><w:rPr><w:sz w:val=\"18\"/></w:rPr><w:t>" + std::string(200, 'a') + "</w:t></w:r></w:p>";
    const std::string plain = "<w:p><w:r><w:t>" + std::string(200, 'b') + "</w:t></w:r></w:p>";
    std::string body;
    while (body.size() < 400 * 1024) body += small;
    const std::size_t start = body.size();
    while (body.size() < start * 3) body += plain;
    const std::string bytes = eleven_point_document(body);
    const docx::result reference = read_sliced(bytes, whole);
    ASSERT_TRUE(reference.ok());
    // The 9 pt start is the body's look: the 11 pt default text is larger than it.
    EXPECT_EQ(reference.html.find("<p><span style=\"font-size:"), std::string::npos);
    EXPECT_NE(reference.html.find("%\">" + std::string(200, 'b')), std::string::npos)
        << reference.html.substr(0, 80);
    for (std::size_t slice : {std::size_t(100), std::size_t(64 * 1024)}) {
        const docx::result sliced = read_sliced(bytes, slice);
        ASSERT_TRUE(sliced.ok()) << slice;
        EXPECT_EQ(sliced.html, reference.html) << slice;
    }
}

}  // namespace

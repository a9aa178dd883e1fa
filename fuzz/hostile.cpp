#include "hostile.h"

#include "fuzz_support.h"

#include <string>

namespace fuzz {
namespace {

using docx_test::noise_png;
using docx_test::relationship_xml;
using docx_test::relationships_xml;
using docx_test::repeat;

// A package with this body, these document relationships and extra parts.
std::string package(const std::string& body, const std::string& rels = {}, std::vector<entry> extra = {}) {
    std::vector<entry> parts = {
        {"[Content_Types].xml", docx_test::content_types_xml()},
        {"_rels/.rels", docx_test::root_relationships_xml()},
        {"word/_rels/document.xml.rels", relationships_xml(rels)},
        {"word/document.xml", document_xml(body)},
    };
    for (entry& e : extra) parts.push_back(std::move(e));
    return make_zip(parts, true);
}

std::string image_repeat(int n) {
    const std::string drawing =
        "<w:r><w:drawing><wp:inline><wp:extent cx=\"952500\" cy=\"952500\"/><wp:docPr id=\"1\" name=\"p\"/>"
        "<a:graphic><a:graphicData uri=\"http://schemas.openxmlformats.org/drawingml/2006/picture\"><pic:pic>"
        "<pic:blipFill><a:blip r:embed=\"rIdImg\"/></pic:blipFill></pic:pic></a:graphicData></a:graphic>"
        "</wp:inline></w:drawing></w:r>";
    return package("<w:p>" + repeat(drawing, n) + "</w:p>", relationship_xml("rIdImg", "image", "media/image1.png"),
                   {{"word/media/image1.png", noise_png(6000)}});
}

std::string custom_mark_repeat(int n) {
    // One note whose custom mark is long, then referenced over and over.
    const std::string first = "<w:r><w:footnoteReference w:customMarkFollows=\"1\" w:id=\"1\"/><w:t>" +
                              std::string(100000, 'm') + "</w:t></w:r>";
    return package("<w:p>" + first + repeat("<w:r><w:footnoteReference w:id=\"1\"/></w:r>", n) + "</w:p>",
                   relationship_xml("rIdFn", "footnotes", "footnotes.xml"),
                   {{"word/footnotes.xml", footnotes_xml("<w:footnote w:id=\"1\"><w:p><w:r><w:t>note</w:t></w:r></w:p>"
                                                         "</w:footnote>")}});
}

std::string alt_chunk_repeat(int n) {
    std::string html = "<html><body><p>" + std::string(20000, 'c') + "</p></body></html>";
    return package(repeat("<w:altChunk r:id=\"rIdChunk\"/>", n), relationship_xml("rIdChunk", "aFChunk", "chunk.html"),
                   {{"word/chunk.html", html}});
}

std::string alt_chunk_references(int n) {
    // Ampersands that never end in a semicolon, and references cut short.
    std::string html = "<html><body><p>" + repeat("&&#&#x&amp", n) + "</p></body></html>";
    return package("<w:altChunk r:id=\"rIdChunk\"/>", relationship_xml("rIdChunk", "aFChunk", "chunk.html"),
                   {{"word/chunk.html", html}});
}

std::string vertical_merge(int n) {
    const std::string restart = "<w:tr><w:tc><w:tcPr><w:vMerge w:val=\"restart\"/></w:tcPr><w:p><w:r><w:t>top</w:t>"
                                "</w:r></w:p></w:tc><w:tc><w:p/></w:tc></w:tr>";
    const std::string cont = "<w:tr><w:tc><w:tcPr><w:vMerge/></w:tcPr><w:p/></w:tc><w:tc><w:p/></w:tc></w:tr>";
    return package("<w:tbl><w:tblGrid><w:gridCol w:w=\"100\"/><w:gridCol w:w=\"100\"/></w:tblGrid>" + restart +
                   repeat(cont, n) + "</w:tbl>");
}

std::string many_relationships(int n) {
    std::string rels, body;
    for (int i = 0; i < n; ++i) {
        std::string id = "rId" + std::to_string(i);
        rels += relationship_xml(id, "hyperlink", "http://example.com/" + std::to_string(i), true);
    }
    // References to the last relationships, so each look-up goes far.
    for (int i = 0; i < n; ++i)
        body += "<w:hyperlink r:id=\"rId" + std::to_string(n - 1 - i % 16) + "\"><w:r><w:t>x</w:t></w:r></w:hyperlink>";
    return package("<w:p>" + body + "</w:p>", rels);
}

std::string colliding_bookmarks(int n) {
    // Names that differ only in characters an id can't hold, so every one
    // maps to the same id and needs a suffix; each is linked to.
    std::string body;
    for (int i = 0; i < n; ++i) {
        std::string name = "b";
        for (int bit = 0; bit < 20; ++bit) name += (i >> bit) & 1 ? '!' : '?';
        body += "<w:p><w:bookmarkStart w:id=\"" + std::to_string(i) + "\" w:name=\"" + name +
                "\"/><w:r><w:t>t</w:t></w:r><w:bookmarkEnd w:id=\"" + std::to_string(i) +
                "\"/><w:hyperlink w:anchor=\"" + name + "\"><w:r><w:t>l</w:t></w:r></w:hyperlink></w:p>";
    }
    return package(body);
}

std::string unfinished_fields(int n) {
    const std::string p = "<w:p><w:r><w:fldChar w:fldCharType=\"begin\"/></w:r><w:r><w:instrText>QUOTE</w:instrText>"
                          "</w:r><w:r><w:t>text</w:t></w:r></w:p>";
    return package(repeat(p, n));
}

std::string nested_fields(int n) {
    const std::string begin = "<w:r><w:fldChar w:fldCharType=\"begin\"/></w:r><w:r><w:instrText>HYPERLINK "
                              "\"http://example.com/\"</w:instrText></w:r><w:r><w:fldChar w:fldCharType=\"separate\"/>"
                              "</w:r><w:r><w:t>a</w:t></w:r>";
    const std::string end = "<w:r><w:t>b</w:t></w:r><w:r><w:fldChar w:fldCharType=\"end\"/></w:r>";
    return package("<w:p>" + repeat(begin, n) + repeat(end, n) + "</w:p>");
}

std::string wide_grid(int n) {
    return package("<w:tbl><w:tblPr><w:tblLayout w:type=\"fixed\"/></w:tblPr><w:tblGrid>" +
                   repeat("<w:gridCol w:w=\"1\"/>", n) + "</w:tblGrid>" +
                   repeat("<w:tr>" + repeat("<w:tc><w:tcPr><w:gridSpan w:val=\"1000\"/></w:tcPr><w:p/></w:tc>", 50) +
                              "</w:tr>",
                          n / 1000 + 1) +
                   "</w:tbl>");
}

std::string long_run(int n) {
    // One run of many small pieces: text, tabs, breaks, symbols.
    return package("<w:p><w:r>" + repeat("<w:t>x</w:t><w:tab/><w:br/><w:sym w:font=\"Wingdings\" w:char=\"F04A\"/>", n) +
                   "</w:r></w:p>");
}

std::string long_text(int n) {
    // Spaces in pairs and line ends: the text writer's special cases.
    return package("<w:p><w:r><w:t xml:space=\"preserve\">" + repeat("a  \n", n) + "</w:t></w:r></w:p>");
}

std::string tiny_paragraphs(int n) {
    // Legal and small to send, but a main part near the part limit.
    return package(repeat("<w:p><w:r><w:t>a</w:t></w:r></w:p>", n));
}

std::string tiny_paragraphs_open_tag(int n) {
    // The same, ending in a start tag whose quote never closes: the body
    // is damaged, and finding that out must not cost a second reading.
    return package(repeat("<w:p><w:r><w:t>a</w:t></w:r></w:p>", n) + "<w:p w:rsidR=\"" +
                   repeat("<w:r><w:t>b</w:t></w:r>", 4096) + "</w:p>");
}

std::string huge_paragraph(int n) {
    // One paragraph nothing can be cut between.
    return package("<w:p>" + repeat("<w:r><w:t>a</w:t></w:r>", n) + "</w:p>");
}

}  // namespace

const std::vector<hostile_shape>& hostile_shapes() {
    static const std::vector<hostile_shape> shapes = {
        {"image_repeat", "one picture shown many times", image_repeat, 100000},
        {"custom_mark_repeat", "one long custom note mark referenced many times", custom_mark_repeat, 20000},
        {"alt_chunk_repeat", "one HTML chunk referenced many times", alt_chunk_repeat, 20000},
        {"alt_chunk_references", "an HTML chunk of unfinished character references", alt_chunk_references, 500000},
        {"vertical_merge", "a vertical merge over many rows", vertical_merge, 400000},
        {"many_relationships", "many relationships, looked up often", many_relationships, 100000},
        {"colliding_bookmarks", "bookmark names that all make the same id", colliding_bookmarks, 20000},
        {"unfinished_fields", "fields that never end", unfinished_fields, 100000},
        {"nested_fields", "fields nested deeply", nested_fields, 50000},
        {"wide_grid", "a table grid of many columns and wide spans", wide_grid, 1000000},
        {"long_run", "one run of a million pieces", long_run, 250000},
        {"long_text", "one text of many spaces and line ends", long_text, 2000000},
        {"tiny_paragraphs", "a main part near the part limit, of tiny paragraphs", tiny_paragraphs, 3800000},
        {"tiny_paragraphs_open_tag", "tiny paragraphs, then a start tag that never ends", tiny_paragraphs_open_tag,
         3800000, true},
        {"huge_paragraph", "one paragraph near the part limit", huge_paragraph, 5500000},
    };
    return shapes;
}

}  // namespace fuzz

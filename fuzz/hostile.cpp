/*
 * Builds Word packages in memory whose markup is small or repetitive but costly to convert: shared
 * pictures, deep nesting, huge tables, damaged endings. Each shape is a function of one count that
 * assembles body XML, relationships and extra parts and passes them to package(), which adds the
 * fixed parts and zips the lot. Shapes that reach one part through many relationships go through
 * spelled_targets() and a small function that writes the markup for one relationship id.
 * hostile_shapes() is the way in from outside: a table pairing each function with a name, a
 * description and a count.
 */
#include "hostile.h"

#include "chart_xml.h"
#include "fuzz_support.h"
#include "metafile_builder.h"

#include <string>

namespace fuzz {
namespace {

using docx_test::noise_png;
using docx_test::relationship_xml;
using docx_test::relationships_xml;
using docx_test::repeat;
using docx_test::spelled;

// A package with this body, these document relationships and extra parts.
std::string package(const std::string& body, const std::string& rels = {}, std::vector<entry> extra = {}) {
    // Styles, numbering and notes are absent unless a shape brings them in `extra`, so the cost
    // measured comes from the shape itself.
    std::vector<entry> parts = {
        {"[Content_Types].xml", docx_test::content_types_xml()},
        {"_rels/.rels", docx_test::root_relationships_xml()},
        {"word/_rels/document.xml.rels", relationships_xml(rels)},
        {"word/document.xml", document_xml(body)},
    };
    // `extra` is taken by value, so its entries can be moved out without touching the caller's;
    // large parts are not copied a second time here.
    for (entry& e : extra) parts.push_back(std::move(e));
    // Deflated, unlike make_zip's default: these bodies are mostly one string repeated, so they
    // pack to a small fraction of their size.
    return make_zip(parts, true);
}

// All n drawings sit in one paragraph and embed the same relationship, so the package holds the
// picture once while the page shows it n times. The extent of 952500 EMU is 100 pixels at 9525 EMU
// to the pixel.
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
    // The n later references name the same note but carry no mark of their own. Were the first
    // one's mark copied to each, 20,000 references times 100,000 characters would make 2 GB of
    // output.
    return package("<w:p>" + first + repeat("<w:r><w:footnoteReference w:id=\"1\"/></w:r>", n) + "</w:p>",
                   relationship_xml("rIdFn", "footnotes", "footnotes.xml"),
                   {{"word/footnotes.xml", footnotes_xml("<w:footnote w:id=\"1\"><w:p><w:r><w:t>note</w:t></w:r></w:p>"
                                                         "</w:footnote>")}});
}

// The chunk's 20,000 characters are stored once, but each altChunk asks for them again: 20,000
// references would spell out 400 MB of text.
std::string alt_chunk_repeat(int n) {
    std::string html = "<html><body><p>" + std::string(20000, 'c') + "</p></body></html>";
    return package(repeat("<w:altChunk r:id=\"rIdChunk\"/>", n), relationship_xml("rIdChunk", "aFChunk", "chunk.html"),
                   {{"word/chunk.html", html}});
}

std::string alt_chunk_references(int n) {
    // Ampersands that never end in a semicolon, and references cut short.
    std::string html = "<html><body><p>" + repeat("&&#&#x&amp", n) + "</p></body></html>";
    // Each repeat is 10 characters with four ampersands, so 500,000 repeats give 5 MB and two
    // million starts of a reference. The paragraph holds no semicolon, so a decoder that searched
    // ahead for one without a bound would take quadratic time.
    return package("<w:altChunk r:id=\"rIdChunk\"/>", relationship_xml("rIdChunk", "aFChunk", "chunk.html"),
                   {{"word/chunk.html", html}});
}

// A vMerge without a value continues the cell above, so the first column is one cell spanning n +
// 1 rows. Counting that span afresh from each row would be quadratic. The second column stays
// unmerged, so every row still has a cell of its own.
std::string vertical_merge(int n) {
    const std::string restart = "<w:tr><w:tc><w:tcPr><w:vMerge w:val=\"restart\"/></w:tcPr><w:p><w:r><w:t>top</w:t>"
                                "</w:r></w:p></w:tc><w:tc><w:p/></w:tc></w:tr>";
    const std::string cont = "<w:tr><w:tc><w:tcPr><w:vMerge/></w:tcPr><w:p/></w:tc><w:tc><w:p/></w:tc></w:tr>";
    return package("<w:tbl><w:tblGrid><w:gridCol w:w=\"100\"/><w:gridCol w:w=\"100\"/></w:tblGrid>" + restart +
                   repeat(cont, n) + "</w:tbl>");
}

// The links cycle through the last 16 ids: with n = 100,000 they name rId99999 down to rId99984,
// then rId99999 again. Because i is below n, i % 16 is at most n - 1 and the number never goes
// negative, even for a small n.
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
        // Spells i in binary, lowest bit first: 5 gives "b!?!" and then 17 question marks. Twenty
        // bits keep the names distinct up to 1,048,576 bookmarks; beyond that they would repeat.
        for (int bit = 0; bit < 20; ++bit) name += (i >> bit) & 1 ? '!' : '?';
        body += "<w:p><w:bookmarkStart w:id=\"" + std::to_string(i) + "\" w:name=\"" + name +
                "\"/><w:r><w:t>t</w:t></w:r><w:bookmarkEnd w:id=\"" + std::to_string(i) +
                "\"/><w:hyperlink w:anchor=\"" + name + "\"><w:r><w:t>l</w:t></w:r></w:hyperlink></w:p>";
    }
    return package(body);
}

// Each paragraph begins a field and gives its instruction, but has neither a separator nor an end.
// A reader that keeps fields open across paragraphs is therefore n levels deep by the last one.
std::string unfinished_fields(int n) {
    const std::string p = "<w:p><w:r><w:fldChar w:fldCharType=\"begin\"/></w:r><w:r><w:instrText>QUOTE</w:instrText>"
                          "</w:r><w:r><w:t>text</w:t></w:r></w:p>";
    return package(repeat(p, n));
}

// Each field begins inside the result of the one before, since its separator has already passed,
// and all the ends come last. For n = 2 the text reads "aabb", the inner field holding the middle
// "ab", so every link has text on both sides of the one nested in it.
std::string nested_fields(int n) {
    const std::string begin = "<w:r><w:fldChar w:fldCharType=\"begin\"/></w:r><w:r><w:instrText>HYPERLINK "
                              "\"http://example.com/\"</w:instrText></w:r><w:r><w:fldChar w:fldCharType=\"separate\"/>"
                              "</w:r><w:r><w:t>a</w:t></w:r>";
    const std::string end = "<w:r><w:t>b</w:t></w:r><w:r><w:fldChar w:fldCharType=\"end\"/></w:r>";
    return package("<w:p>" + repeat(begin, n) + repeat(end, n) + "</w:p>");
}

std::string wide_grid(int n) {
    // Every row has 50 cells spanning 1,000 columns each, 50,000 in all. With n = 1,000,000 there
    // are 1,001 rows; the + 1 keeps at least one row when n is below 1,000.
    return package("<w:tbl><w:tblPr><w:tblLayout w:type=\"fixed\"/></w:tblPr><w:tblGrid>" +
                   repeat("<w:gridCol w:w=\"1\"/>", n) + "</w:tblGrid>" +
                   repeat("<w:tr>" + repeat("<w:tc><w:tcPr><w:gridSpan w:val=\"1000\"/></w:tcPr><w:p/></w:tc>", 50) +
                              "</w:tr>",
                          n / 1000 + 1) +
                   "</w:tbl>");
}

// Each repeat adds four pieces, so a count of 250,000 makes the run a million pieces long.
std::string long_run(int n) {
    // One run of many small pieces: text, tabs, breaks, symbols.
    return package("<w:p><w:r>" + repeat("<w:t>x</w:t><w:tab/><w:br/><w:sym w:font=\"Wingdings\" w:char=\"F04A\"/>", n) +
                   "</w:r></w:p>");
}

// Four characters a repeat, so 2,000,000 repeats make 8 MB in a single text element. Without
// xml:space="preserve" the spaces at the edges would not have to be kept.
std::string long_text(int n) {
    // Spaces in pairs and line ends: the text writer's special cases.
    return package("<w:p><w:r><w:t xml:space=\"preserve\">" + repeat("a  \n", n) + "</w:t></w:r></w:p>");
}

// One paragraph is 34 bytes of markup, so 3,800,000 of them come to about 129 MB before packing.
std::string tiny_paragraphs(int n) {
    // Legal and small to send, but a main part near the part limit.
    return package(repeat("<w:p><w:r><w:t>a</w:t></w:r></w:p>", n));
}

// The 4,096 runs after the open quote contain no quote themselves, so they read as some 94 KB of
// attribute value rather than as content. The damage comes after all the good paragraphs, when
// nearly all the work is done.
std::string tiny_paragraphs_open_tag(int n) {
    // The same, ending in a start tag whose quote never closes: the body
    // is damaged, and finding that out must not cost a second reading.
    return package(repeat("<w:p><w:r><w:t>a</w:t></w:r></w:p>", n) + "<w:p w:rsidR=\"" +
                   repeat("<w:r><w:t>b</w:t></w:r>", 4096) + "</w:p>");
}

// At 23 bytes a run, 5,500,000 runs make about 126 MB, close to tiny_paragraphs in size but with
// no paragraph boundary inside.
std::string huge_paragraph(int n) {
    // One paragraph nothing can be cut between.
    return package("<w:p>" + repeat("<w:r><w:t>a</w:t></w:r>", n) + "</w:p>");
}


// n relationships to one part, each in its own spelling, each shown once.
std::string spelled_targets(int n, const std::string& type, const std::string& target, const std::string& part,
                            const std::string& part_bytes, std::string (*show)(const std::string& rid)) {
    // The part is stored once under `part`, while each relationship spells its target differently.
    // A cache keyed by the target as written would miss every time and load the part n times; it
    // has to be keyed by the part found.
    std::string rels, body;
    for (int i = 0; i < n; ++i) {
        std::string id = "rIdS" + std::to_string(i);
        rels += relationship_xml(id, type, spelled(target, i));
        body += "<w:p>" + show(id) + "</w:p>";
    }
    return package(body, rels, {{part, part_bytes}});
}

std::string picture_run(const std::string& rid) {
    return "<w:r><w:drawing><wp:inline><wp:extent cx=\"952500\" cy=\"952500\"/><wp:docPr id=\"1\" name=\"p\"/>"
           "<a:graphic><a:graphicData uri=\"http://schemas.openxmlformats.org/drawingml/2006/picture\"><pic:pic>"
           "<pic:blipFill><a:blip r:embed=\"" + rid + "\"/></pic:blipFill></pic:pic></a:graphicData></a:graphic>"
           "</wp:inline></w:drawing></w:r>";
}

// The zeros follow the picture's own bytes and deflate to almost nothing. Handled once per
// spelling, 380 spellings would mean about 380 MB of picture data.
std::string case_spelled_picture(int n) {
    // A megabyte picture that packs into a few KB.
    std::string png = noise_png(64) + std::string(1 << 20, '\0');
    return spelled_targets(n, "image", "media/image1.png", "word/media/image1.png", png, picture_run);
}

std::string case_spelled_svg(int n) {
    // Each rect is 55 bytes, so 18,000 of them make about 990 KB of SVG.
    std::string svg = "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"100\" height=\"100\">" +
                      repeat("<rect x=\"1\" y=\"2\" width=\"3\" height=\"4\" fill=\"#123456\"/>", 18000) + "</svg>";
    return spelled_targets(n, "image", "media/image1.svg", "word/media/image1.svg", svg, picture_run);
}

// Gives chart_run the plain signature that spelled_targets takes as a function pointer.
std::string chart_of_run(const std::string& rid) { return docx_test::charts::chart_run(rid); }

std::string case_spelled_chart(int n) {
    namespace c = docx_test::charts;
    std::vector<c::series> list;
    for (int s = 0; s < 10; ++s) {
        c::series one;
        one.name = "S" + std::to_string(s);
        // The values run through 0 to 999 in steps of 37, wrapping round, and each series is
        // shifted by 11 from the last: series 1 starts 11, 48, 85. Neighbouring points therefore
        // always differ.
        for (int i = 0; i < 4000; ++i) one.values.push_back(std::to_string((i * 37 + s * 11) % 1000));
        list.push_back(std::move(one));
    }
    std::string part = c::chart_space("", c::group("c:lineChart", "", list) + c::axes());
    return spelled_targets(n, "chart", "charts/chart1.xml", "word/charts/chart1.xml", part, chart_of_run);
}

// Each declaration starts with a space so that the string can follow an element name directly.
const char* const diagram_namespaces =
    " xmlns:dgm=\"http://schemas.openxmlformats.org/drawingml/2006/diagram\""
    " xmlns:dsp=\"http://schemas.microsoft.com/office/drawing/2008/diagram\""
    " xmlns:a=\"http://schemas.openxmlformats.org/drawingml/2006/main\"";

std::string shared_diagram_drawing(int n) {
    // n small data parts, each naming the one saved drawing of 1,000 shapes.
    const std::string data = std::string("<?xml version=\"1.0\"?><dgm:dataModel") + diagram_namespaces +
                             "><dgm:ptLst><dgm:pt modelId=\"1\"><dgm:t><a:p><a:r><a:t>d</a:t></a:r></a:p></dgm:t>"
                             "</dgm:pt></dgm:ptLst><dgm:extLst><a:ext uri=\"x\"><dsp:dataModelExt relId=\"rIdDrawing\"/>"
                             "</a:ext></dgm:extLst></dgm:dataModel>";
    // Every shape puts 300 words in a box of 100 by 50 pixels. One pass over the 1,000 shapes lays
    // out 300,000 words; repeated for each of 200 data parts, it would be 60 million.
    const std::string shape =
        "<dsp:sp><dsp:spPr><a:xfrm><a:off x=\"0\" y=\"0\"/><a:ext cx=\"952500\" cy=\"476250\"/></a:xfrm>"
        "<a:prstGeom prst=\"roundRect\"/><a:solidFill><a:srgbClr val=\"4472C4\"/></a:solidFill></dsp:spPr>"
        "<dsp:txBody><a:bodyPr/><a:p><a:r><a:t>" + repeat("word ", 300) + "</a:t></a:r></a:p></dsp:txBody></dsp:sp>";
    std::vector<entry> parts = {{"word/diagrams/drawing1.xml", std::string("<?xml version=\"1.0\"?><dsp:drawing") +
                                                                   diagram_namespaces + "><dsp:spTree>" +
                                                                   repeat(shape, 1000) + "</dsp:spTree></dsp:drawing>"}};
    // The data parts name the drawing by this id, which is declared among the document's
    // relationships, not in a relationship part of their own.
    std::string rels = relationship_xml("rIdDrawing", "diagramDrawing", "diagrams/drawing1.xml"), body;
    for (int i = 0; i < n; ++i) {
        std::string id = "rIdD" + std::to_string(i), name = "diagrams/data" + std::to_string(i) + ".xml";
        parts.push_back({"word/" + name, data});
        rels += relationship_xml(id, "diagramData", name);
        body += "<w:p><w:r><w:drawing><wp:inline><wp:extent cx=\"2000000\" cy=\"500000\"/><wp:docPr id=\"1\" "
                "name=\"d\"/><a:graphic><a:graphicData uri=\"http://schemas.openxmlformats.org/drawingml/2006/diagram\">"
                "<dgm:relIds xmlns:dgm=\"http://schemas.openxmlformats.org/drawingml/2006/diagram\" r:dm=\"" +
                id + "\"/></a:graphicData></a:graphic></wp:inline></w:drawing></w:r></w:p>";
    }
    return package(body, rels, std::move(parts));
}

std::string masked_bitmaps(int n) {
    // n pictures, each a 1-bit mask and a 1-bit image of 2048 × 2048 pixels
    // drawn as a transparent bitmap, a corner of 16 × 16 of them shown:
    // half a megabyte each, packed to 1 KB, 16 MB each once spelled out.
    namespace m = docx_test::metafiles;
    // A row of 2048 one-bit pixels is 256 bytes, already the multiple of four that bitmap rows
    // need, so the bits take exactly 256 × 2048 = 524,288 bytes.
    m::dib bits = m::make_dib(2048, 2048, 1, std::string(2048 / 8 * 2048, '\0'), {0x000000, 0xffffff});
    m::emf e(96, 96);
    // Both records draw the same bits to the same place and differ in the raster operation alone;
    // the two together form the transparent bitmap. Forty pictures with both bitmaps spelled out
    // in full would take 1,280 MB.
    e.record(m::STRETCHDIBITS, m::stretchdibits(0, 0, 96, 96, bits, 16, 16, 0x008800C6));
    e.record(m::STRETCHDIBITS, m::stretchdibits(0, 0, 96, 96, bits, 16, 16, 0x00EE0086));
    const std::string picture = e.done();
    std::vector<entry> parts;
    std::string rels, body;
    // The pictures are identical, but each has its own part and relationship, so remembering
    // results by part name saves nothing here.
    for (int i = 0; i < n; ++i) {
        std::string id = "rIdM" + std::to_string(i), name = "media/image" + std::to_string(i) + ".emf";
        parts.push_back({"word/" + name, picture});
        rels += relationship_xml(id, "image", name);
        body += "<w:p>" + picture_run(id) + "</w:p>";
    }
    return package(body, rels, std::move(parts));
}

std::string big_cell(int n) {
    // One cell of many tiny paragraphs: a table is not cut into slices.
    return package("<w:tbl><w:tr><w:tc>" + repeat("<w:p><w:r><w:t>a</w:t></w:r></w:p>", n) + "</w:tc></w:tr></w:tbl>");
}

// The paragraphs are nested in a run of the body's single paragraph, so, as in big_cell, there is
// no top-level boundary to cut at.
std::string big_text_box(int n) {
    return package("<w:p><w:r><w:pict><v:shape style=\"width:100pt;height:100pt\"><v:textbox><w:txbxContent>" +
                   repeat("<w:p><w:r><w:t>a</w:t></w:r></w:p>", n) + "</w:txbxContent></v:textbox></v:shape></w:pict>"
                   "</w:r></w:p>");
}

}  // namespace

const std::vector<hostile_shape>& hostile_shapes() {
    // Built on the first call and kept for the life of the program, so the returned reference
    // stays valid. The number in each row is the count meant for its function, and the worked
    // sizes above assume it; raising one can push a main part past the part limit, and the package
    // would then no longer exercise the conversion it was built for.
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
        {"case_spelled_picture", "a megabyte picture named in many letter cases", case_spelled_picture, 380},
        {"case_spelled_svg", "a megabyte SVG named in many letter cases", case_spelled_svg, 380},
        {"case_spelled_chart", "a chart of 40,000 points named in many letter cases", case_spelled_chart, 200},
        {"shared_diagram_drawing", "SmartArt data parts that all name one large drawing", shared_diagram_drawing, 200},
        {"masked_bitmaps", "pictures of 1-bit bitmaps drawn through 1-bit masks", masked_bitmaps, 40},
        {"big_cell", "one table cell of many tiny paragraphs", big_cell, 3500000},
        {"big_text_box", "one text box of many tiny paragraphs", big_text_box, 3500000},
    };
    return shapes;
}

}  // namespace fuzz

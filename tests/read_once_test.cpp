// A part is one part however its name is spelled: part names match without
// letter case, so a picture, chart or SmartArt drawing named many ways is
// read, kept and charged once, and the HTML's budget grows with each part
// once, not with every reading of it.
#include "chart_xml.h"
#include "docx/convert.h"
#include "docx_builder.h"
#include "input_limits.h"
#include "messages.h"
#include "package/package.h"
#include "arrange/page_arranger.h"
#include "read/reader.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace {

using docx_test::docx_builder;
using docx_test::repeat;
using docx_test::spelled;

// What reading a document took: the pictures and drawings it kept and the
// bytes the package counts as read (the HTML's budget grows with these).
struct reading {
    std::size_t pictures = 0;
    std::uint64_t unpacked = 0;
};

reading read_of(const std::string& bytes) {
    docx::package pkg;
    EXPECT_EQ(pkg.open(bytes).kind, docx::error_kind::none);
    docx::messages msgs;
    docx::document doc;
    docx::page_arranger arrangement(doc);
    docx::package_error e = docx::read_document(pkg, docx::options(), msgs, docx::limits::body_slice_bytes, doc,
                                                arrangement, [](const auto&) {});
    EXPECT_EQ(e.kind, docx::error_kind::none) << e.message;
    return {doc.media_parts.size() + doc.drawings.size(), pkg.unpacked_bytes()};
}

// Comments, for parts large enough that reading them again would show.
const std::string padding = "<!-- " + std::string(20000, 'x') + " -->";

std::string picture_run(const std::string& rid) {
    return "<w:r><w:drawing><wp:inline><wp:extent cx=\"95250\" cy=\"95250\"/><wp:docPr id=\"1\" name=\"p\"/>"
           "<a:graphic><a:graphicData><pic:pic><pic:blipFill><a:blip r:embed=\"" +
           rid + "\"/></pic:blipFill></pic:pic></a:graphicData></a:graphic></wp:inline></w:drawing></w:r>";
}

const char* const diagram_namespaces =
    " xmlns:dgm=\"http://schemas.openxmlformats.org/drawingml/2006/diagram\""
    " xmlns:dsp=\"http://schemas.microsoft.com/office/drawing/2008/diagram\""
    " xmlns:a=\"http://schemas.openxmlformats.org/drawingml/2006/main\"";

std::string diagram_run(const std::string& rid) {
    return "<w:r><w:drawing><wp:inline><wp:extent cx=\"2000000\" cy=\"500000\"/><wp:docPr id=\"1\" name=\"d\"/>"
           "<a:graphic><a:graphicData uri=\"http://schemas.openxmlformats.org/drawingml/2006/diagram\">"
           "<dgm:relIds xmlns:dgm=\"http://schemas.openxmlformats.org/drawingml/2006/diagram\" r:dm=\"" +
           rid + "\"/></a:graphicData></a:graphic></wp:inline></w:drawing></w:r>";
}

std::string diagram_data(const std::string& text, bool padded) {
    return std::string("<?xml version=\"1.0\"?><dgm:dataModel") + diagram_namespaces +
           "><dgm:ptLst><dgm:pt modelId=\"1\"><dgm:t><a:p><a:r><a:t>" + text +
           "</a:t></a:r></a:p></dgm:t></dgm:pt></dgm:ptLst><dgm:extLst><a:ext uri=\"x\">"
           "<dsp:dataModelExt relId=\"rIdDrawing\"/></a:ext></dgm:extLst></dgm:dataModel>" + (padded ? padding : "");
}

std::string diagram_drawing() {
    return std::string("<?xml version=\"1.0\"?><dsp:drawing") + diagram_namespaces +
           "><dsp:spTree><dsp:sp><dsp:spPr><a:xfrm><a:off x=\"0\" y=\"0\"/><a:ext cx=\"952500\" cy=\"476250\"/>"
           "</a:xfrm><a:prstGeom prst=\"rect\"/><a:solidFill><a:srgbClr val=\"4472C4\"/></a:solidFill></dsp:spPr>"
           "<dsp:txBody><a:bodyPr/><a:p><a:r><a:t>drawn</a:t></a:r></a:p></dsp:txBody></dsp:sp></dsp:spTree>"
           "</dsp:drawing>" + padding;
}

struct spelled_case {
    const char* name;
    const char* type;     // relationship type
    const char* target;   // as the first relationship names it
    std::string bytes;    // the part
    std::string (*run)(const std::string& rid);
};

void PrintTo(const spelled_case& c, std::ostream* os) { *os << c.name; }

std::string chart_run(const std::string& rid) { return docx_test::charts::chart_run(rid); }

const spelled_case spelled_cases[] = {
    {"picture", "image", "media/image1.png", docx_test::noise_png(20000), picture_run},
    {"svg", "image", "media/image1.svg",
     "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"10\" height=\"10\"><rect width=\"5\" height=\"5\"/>"
     "<script>alert(1)</script></svg>" + padding,
     picture_run},
    {"chart", "chart", "charts/chart1.xml",
     docx_test::charts::chart_space("", docx_test::charts::group("c:barChart", "", {{"S", {}, {"1", "2"}, "", {}}}) +
                                            docx_test::charts::axes()) +
         padding,
     chart_run},
    {"diagram", "diagramData", "diagrams/data1.xml", diagram_data("words", true), diagram_run},
};

class SpelledTargets : public ::testing::TestWithParam<spelled_case> {};

TEST_P(SpelledTargets, one_part_named_in_many_letter_cases_is_read_and_shown_as_one) {
    const spelled_case& c = GetParam();
    const int n = 40;
    docx_builder b;
    b.part(std::string("word/") + c.target, c.bytes);
    b.part("word/diagrams/drawing1.xml", diagram_drawing()).relationship("rIdDrawing", "diagramDrawing",
                                                                        "diagrams/drawing1.xml");
    std::string body;
    for (int i = 0; i < n; ++i) {
        const std::string id = "rIdS" + std::to_string(i);
        b.relationship(id, c.type, spelled(c.target, i));
        body += "<w:p>" + c.run(id) + "</w:p>";
    }
    const std::string bytes = b.body(body).build();
    // Read, drawn and counted once: reading it again per spelling would
    // count it 40 times.
    const reading once = read_of(bytes);
    EXPECT_EQ(once.pictures, 1u);
    EXPECT_LT(once.unpacked, 2 * c.bytes.size() + 64000);

    docx::options opts;
    opts.image_prefix = "f/";
    docx::result r = docx::convert(bytes, opts);
    ASSERT_TRUE(r.ok()) << r.error_message;
    ASSERT_EQ(r.files.size(), 1u);
    std::set<std::string> sources;
    std::size_t images = 0;
    for (std::size_t at = r.html.find("<img"); at != std::string::npos; at = r.html.find("<img", at + 1)) {
        ++images;
        std::size_t src = r.html.find("src=\"", at) + 5;
        sources.insert(r.html.substr(src, r.html.find('"', src) - src));
    }
    EXPECT_EQ(images, static_cast<std::size_t>(n));
    EXPECT_EQ(sources, std::set<std::string>{"f/" + r.files[0].name});
    // Whatever is said about the part is said once.
    std::size_t about_part = 0;
    for (const std::string& m : r.messages) about_part += m.find("word/") != std::string::npos;
    EXPECT_LE(about_part, 1u);
}

INSTANTIATE_TEST_SUITE_P(ReadOnce, SpelledTargets, ::testing::ValuesIn(spelled_cases),
                         [](const auto& info) { return std::string(info.param.name); });

// n SmartArt diagrams, each of its own small data part, all naming one drawing.
std::string diagrams_of_one_drawing(int n) {
    docx_builder b;
    b.part("word/diagrams/drawing1.xml", diagram_drawing()).relationship("rIdDrawing", "diagramDrawing",
                                                                        "diagrams/drawing1.xml");
    std::string body;
    for (int i = 0; i < n; ++i) {
        const std::string id = "rIdD" + std::to_string(i), name = "diagrams/data" + std::to_string(i) + ".xml";
        b.part("word/" + name, diagram_data("data " + std::to_string(i), false)).relationship(id, "diagramData", name);
        body += "<w:p>" + diagram_run(id) + "</w:p>";
    }
    return b.body(body).build();
}

TEST(ReadOnce, data_parts_that_share_a_drawing_show_it_drawn_once) {
    const int n = 30;
    const std::string bytes = diagrams_of_one_drawing(n);
    const reading once = read_of(bytes);
    EXPECT_EQ(once.pictures, 1u);
    // The small data parts, and the drawing of 20 KB once (30 readings would be 600 KB).
    EXPECT_LT(once.unpacked, 2 * padding.size() + static_cast<std::uint64_t>(n) * 2000);

    docx::options opts;
    opts.image_prefix = "f/";
    docx::result r = docx::convert(bytes, opts);
    ASSERT_TRUE(r.ok()) << r.error_message;
    EXPECT_EQ(r.files.size(), 1u);
    // Each shows the drawing, described by the drawing's own words.
    std::size_t shown = 0;
    for (std::size_t at = r.html.find("alt=\"drawn\""); at != std::string::npos; at = r.html.find("alt=\"drawn\"", at + 1))
        ++shown;
    EXPECT_EQ(shown, static_cast<std::size_t>(n)) << r.html;
}

// Each data part is a diagram of its own, drawing shared or not: the limit
// counts them, and the ones past it are left out with a message.
TEST(SmartArtLimit, data_parts_past_the_limit_are_left_out_with_a_message) {
    const int n = static_cast<int>(docx::limits::max_diagram_parts) + 3;
    docx::result r = docx::convert(diagrams_of_one_drawing(n));
    ASSERT_TRUE(r.ok()) << r.error_message;
    std::size_t images = 0;
    for (std::size_t at = r.html.find("<img"); at != std::string::npos; at = r.html.find("<img", at + 1)) ++images;
    EXPECT_EQ(images, docx::limits::max_diagram_parts);
    bool said = false;
    for (const std::string& m : r.messages) said = said || m.find("SmartArt diagrams past") != std::string::npos;
    EXPECT_TRUE(said);
}

TEST(ReadOnce, the_package_counts_each_part_once_and_names_it_as_stored) {
    docx_builder b;
    b.part("word/Media/Image1.png", std::string(300000, 'x'))
        .relationship("lower", "image", "media/image1.png")
        .relationship("upper", "image", "MEDIA/IMAGE1.PNG")
        .relationship("away", "image", "media/other.png");
    const std::string bytes = b.body("<w:p/>").build();
    docx::package pkg;
    ASSERT_EQ(pkg.open(bytes).kind, docx::error_kind::none);
    // Targets that name a stored part take its spelling; others stay as written.
    EXPECT_EQ(pkg.find_relationship(pkg.main_part(), "lower")->target, "word/Media/Image1.png");
    EXPECT_EQ(pkg.find_relationship(pkg.main_part(), "upper")->target, "word/Media/Image1.png");
    EXPECT_EQ(pkg.find_relationship(pkg.main_part(), "away")->target, "word/media/other.png");

    const std::uint64_t before = pkg.unpacked_bytes();
    std::string out;
    ASSERT_EQ(pkg.read("word/media/image1.png", out).kind, docx::error_kind::none);
    EXPECT_EQ(pkg.unpacked_bytes(), before + 300000);
    for (const char* name : {"WORD/MEDIA/IMAGE1.PNG", "word/Media/Image1.png"}) {
        ASSERT_EQ(pkg.read(name, out).kind, docx::error_kind::none) << name;
        EXPECT_EQ(pkg.unpacked_bytes(), before + 300000) << name << " was counted again";
    }
    // A part read in pieces and stopped early counts what was read; read
    // whole later, the rest is counted, once.
    docx::package fresh;
    ASSERT_EQ(fresh.open(bytes).kind, docx::error_kind::none);
    const std::uint64_t start = fresh.unpacked_bytes();
    std::size_t seen = 0;
    ASSERT_EQ(fresh.read("word/media/image1.png", [&](std::string_view piece) {
        seen += piece.size();
        return false;
    }).kind, docx::error_kind::none);
    EXPECT_LT(seen, 300000u);
    EXPECT_EQ(fresh.unpacked_bytes(), start + seen);
    ASSERT_EQ(fresh.read("word/media/image1.png", out).kind, docx::error_kind::none);
    EXPECT_EQ(fresh.unpacked_bytes(), start + 300000);
}

}  // namespace

// SVG pictures are passed on only as static drawings: what could run or
// fetch is taken out, anything that is not an SVG document is refused.
#include "docx/convert.h"
#include "docx_builder.h"
#include "image/svg_clean.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// One picture and what clean_svg must make of it. `removed` is compared only when a drawing is
// expected, so its value in a refused case has no effect.
struct svg_case {
    const char* name;
    std::string input;
    std::string expected;  // "" when the picture is refused
    bool removed;
};

// GoogleTest finds this by argument type and prints the case name in its messages instead of
// dumping the struct.
void PrintTo(const svg_case& c, std::ostream* os) { *os << c.name; }

// Left unclosed: each input and expected text adds its own content and </svg>. Both openings must
// be defined above svg_cases, which joins them during start-up, and globals in one source file are
// initialized in order of definition.
const std::string open_svg = "<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 10 10\">";
// Declares the xlink prefix as well, without which xlink:href would not be well-formed with
// namespaces.
const std::string open_xlink =
    "<svg xmlns=\"http://www.w3.org/2000/svg\" xmlns:xlink=\"http://www.w3.org/1999/xlink\" viewBox=\"0 0 10 10\">";

// Output is compared as exact text, so the cases also fix what survives. A link becomes a plain
// <g> that keeps its content. Of the references, "#local" and a PNG data URI stay, while http,
// https and SVG data URIs go with their attribute, leaving the element. Event attributes match in
// any letter case, and CSS escapes are decoded first: in "u\72l", \72 is r, giving url. The XML
// declaration, leading comment and doctype vanish without setting `removed`, and an entity
// reference comes out as literal text, &amp;x;.
const svg_case svg_cases[] = {
    {"static_drawing_kept_as_it_is",
     "<?xml version=\"1.0\"?>\n<!-- made by hand -->" + open_svg +
         "<defs><linearGradient id=\"g\"><stop offset=\"0\" stop-color=\"red\"/></linearGradient></defs>"
         "<rect width=\"10\" height=\"10\" fill=\"url(#g)\" style=\"stroke:blue\"/><text x=\"1\">a &lt; b</text></svg>",
     open_svg +
         "<defs><linearGradient id=\"g\"><stop offset=\"0\" stop-color=\"red\"/></linearGradient></defs>"
         "<rect width=\"10\" height=\"10\" fill=\"url(#g)\" style=\"stroke:blue\"/><text x=\"1\">a &lt; b</text></svg>",
     false},
    {"script_element", open_svg + "<script>alert(1)</script><circle r=\"1\"/></svg>", open_svg + "<circle r=\"1\"/></svg>",
     true},
    {"event_attributes", open_svg + "<g onload=\"alert(1)\" ONclick=\"x()\"><circle r=\"1\" onmouseover=\"y()\"/></g></svg>",
     open_svg + "<g><circle r=\"1\"/></g></svg>", true},
    {"foreign_object", open_svg + "<foreignObject><iframe xmlns=\"http://www.w3.org/1999/xhtml\" src=\"http://x\"/>"
                                  "</foreignObject><path d=\"M0 0L1 1\"/></svg>",
     open_svg + "<path d=\"M0 0L1 1\"/></svg>", true},
    {"link_unwrapped", open_xlink + "<a xlink:href=\"javascript:alert(1)\"><rect width=\"1\"/></a></svg>",
     open_xlink + "<g><rect width=\"1\"/></g></svg>", true},
    {"animation_that_sets_a_link",
     open_svg + "<a><set attributeName=\"href\" to=\"javascript:alert(1)\"/><animate attributeName=\"x\"/>"
                "<text>t</text></a></svg>",
     open_svg + "<g><text>t</text></g></svg>", true},
    {"references_outside_the_picture",
     open_xlink + "<use xlink:href=\"http://evil.example/a.svg#x\"/><use href=\"#local\"/>"
                  "<image href=\"https://evil.example/track.png\"/><image href=\"data:image/png;base64,iVBO\"/>"
                  "<image href=\"data:image/svg+xml;base64,PHN2Zz4=\"/></svg>",
     open_xlink + "<use/><use href=\"#local\"/><image/><image href=\"data:image/png;base64,iVBO\"/><image/></svg>", true},
    {"css_that_fetches",
     open_svg + "<style>@import url(http://x/a.css);</style><style>.a{fill:url(#g)}</style>"
                "<rect style=\"fill:url(http://x/p.png)\" filter=\"url( 'https://x/f' )\" class=\"a\"/>"
                "<rect style=\"background:u\\72l(http://x)\"/></svg>",
     open_svg + "<style>.a{fill:url(#g)}</style><rect class=\"a\"/><rect/></svg>", true},
    {"css_import_without_url",
     open_svg + "<style>@import \"http://x/a.css\";</style><style>@IMPORT 'https://x/b.css';</style>"
                "<style>.a{fill:red}</style></svg>",
     open_svg + "<style>.a{fill:red}</style></svg>", true},
    {"css_split_across_text_and_cdata",
     open_svg + "<style>.a{}<![CDATA[@import url(http://x/a.css);]]></style><style><![CDATA[.b{fill:red}]]></style></svg>",
     open_svg + "<style><![CDATA[.b{fill:red}]]></style></svg>", true},
    {"foreign_namespaces_and_fetching_filters",
     "<svg xmlns=\"http://www.w3.org/2000/svg\" xmlns:ev=\"http://www.w3.org/2001/xml-events\" "
     "xmlns:inkscape=\"http://www.inkscape.org/namespaces/inkscape\" inkscape:version=\"1\" xml:space=\"preserve\">"
     "<inkscape:grid/><filter><feImage href=\"http://x/a.png\"/><feGaussianBlur stdDeviation=\"1\"/></filter></svg>",
     "<svg xmlns=\"http://www.w3.org/2000/svg\" xml:space=\"preserve\"><filter><feGaussianBlur stdDeviation=\"1\"/>"
     "</filter></svg>",
     true},
    {"html_that_mentions_svg", "<html><body><svg><script>alert(1)</script></svg></body></html>", "", false},
    {"not_well_formed", open_svg + "<rect></svg>", "", false},
    {"entities_from_a_doctype_never_expanded",
     "<!DOCTYPE svg [<!ENTITY x SYSTEM \"file:///etc/passwd\">]>" + open_svg + "<text>&x;</text></svg>",
     open_svg + "<text>&amp;x;</text></svg>", false},
};

class SvgCleaning : public ::testing::TestWithParam<svg_case> {};

// Runs once per row of svg_cases. A refused picture must give an empty svg, which the first
// comparison covers through an empty `expected`.
TEST_P(SvgCleaning, keeps_the_drawing_and_nothing_that_runs_or_fetches) {
    const svg_case& c = GetParam();
    docx::cleaned_svg out = docx::clean_svg(c.input);
    EXPECT_EQ(out.svg, c.expected);
    // The flag says something only about a drawing that was accepted.
    if (!c.expected.empty()) {
        EXPECT_EQ(out.removed, c.removed);
    }
}

// The case name becomes part of the test name, so it must be unique and hold only letters, digits
// and underscores.
INSTANTIATE_TEST_SUITE_P(Svg, SvgCleaning, ::testing::ValuesIn(svg_cases),
                         [](const auto& info) { return std::string(info.param.name); });

// Follows two pictures through the whole conversion: a real drawing with a script and an event
// attribute, and an HTML page stored under an .svg name. The first must come out cleaned, the
// second must yield no file, and each must leave a message.
TEST(SvgCleaning, pictures_and_image_files_carry_only_the_cleaned_drawing) {
    docx_test::docx_builder b;
    b.part("word/media/a.svg", open_svg + "<script>alert(1)</script><circle r=\"1\" onclick=\"x()\"/></svg>");
    b.part("word/media/b.svg", "<html><body><svg/><script>alert(1)</script></body></html>");
    // The ids are the ones the r:embed attributes below use, and the targets are relative to
    // word/, where the document part lies.
    b.relationship("a", "image", "media/a.svg").relationship("b", "image", "media/b.svg");
    std::string body = "<w:p>";
    // One run per picture, both in the same paragraph, with just the nesting that leads to the
    // blip.
    for (const char* id : {"a", "b"})
        body += std::string("<w:r><w:drawing><wp:inline><a:graphic><a:graphicData><pic:pic><pic:blipFill><a:blip r:embed=\"") +
                id + "\"/></pic:blipFill></pic:pic></a:graphicData></a:graphic></wp:inline></w:drawing></w:r>";
    b.body(body + "</w:p>");
    docx::options opts;
    opts.image_prefix = "doc_files/";
    docx::result r = docx::convert(b.build(), opts);
    ASSERT_TRUE(r.ok()) << r.error_message;
    // An ASSERT rather than an EXPECT, because the checks below index files[0] and must not run on
    // an empty list.
    ASSERT_EQ(r.files.size(), 1u) << "the page pretending to be SVG is left out";
    // The name is expected without the "doc_files/" prefix set in the options.
    EXPECT_EQ(r.files[0].name, "image1.svg");
    // Both the script element and the onclick attribute are gone, while the circle keeps its
    // radius.
    EXPECT_EQ(r.files[0].bytes, open_svg + "<circle r=\"1\"/></svg>");
    std::string messages;
    // Joined into one string so the searches depend neither on the order of the messages nor on
    // how many there are.
    for (const std::string& m : r.messages) messages += m + "\n";
    EXPECT_NE(messages.find("active content removed"), std::string::npos) << messages;
    EXPECT_NE(messages.find("not a well-formed SVG drawing"), std::string::npos) << messages;
}

}  // namespace

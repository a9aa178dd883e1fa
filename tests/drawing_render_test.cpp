// Drawings kept in the model and drawn by the writer: once each, where
// shown, and left out with one message when too large to draw.
#include "messages.h"
#include "model/model.h"
#include "write/html_writer.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <string>
#include <utility>
#include <vector>

namespace {

// The count sets how large the drawing's output gets, while its own size stays 200 by 100.
// `diagram` makes it a SmartArt layout instead of plain shapes.
docx::drawing rectangles(std::size_t count, bool diagram) {
    docx::shape_drawing d;
    d.width = 200;
    d.height = 100;
    for (std::size_t i = 0; i < count; ++i) {
        docx::shape s;
        // Positions wrap to stay near the drawing's area: shape 250 lies at (50, 50). They repeat
        // after 200 shapes, so large counts overlap.
        s.x = static_cast<double>(i % 200);
        s.y = static_cast<double>(i % 100);
        s.width = 10.5;
        s.height = 5.25;
        s.fill = 0x4472C4;
        s.line = 0x2F528F;
        d.shapes.push_back(s);
    }
    docx::drawing out;
    out.content = std::move(d);
    out.diagram = diagram;
    // Messages about the drawing end with this place in parentheses.
    out.place = "paragraph 4";
    return out;
}

// One series with a category, a value and a value label for each point, so the output grows with
// `points`.
docx::drawing bars(std::size_t points) {
    docx::chart c;
    docx::chart_group g;
    docx::chart_series s;
    s.name = "Sales";
    s.color = 0x4472C4;
    s.value_labels = true;
    for (std::size_t i = 0; i < points; ++i) {
        s.categories.push_back("Category " + std::to_string(i));
        // Values run from 0.125 to 96.125 and start over; the fraction .125 is exact in binary.
        s.values.push_back(static_cast<double>(i % 97) + 0.125);
    }
    g.series.push_back(std::move(s));
    c.groups.push_back(std::move(g));
    docx::drawing out;
    out.content = std::move(c);
    out.width_px = 480;
    out.height_px = 288;
    // The message for a chart left out names this part before the place.
    out.part = "word/charts/chart1.xml";
    out.place = "paragraph 4";
    return out;
}

// `shown` images in one linked paragraph, each showing drawings[index].
docx::document showing(std::vector<docx::drawing> drawings, const std::vector<int>& shown) {
    docx::document doc;
    doc.drawings = std::move(drawings);
    // The single link has index 0, which the images below refer to.
    doc.links.push_back({"https://example.com/", ""});
    docx::paragraph p(doc.arena.get());
    for (int index : shown) {
        docx::image img;
        img.drawing = index;
        img.width_px = 200;
        img.height_px = 100;
        doc.images.push_back(img);
        // An inline image refers to its entry in doc.images by index, so the entry is added first.
        // Each showing gets its own image, even when several share a drawing.
        docx::inline_item it(docx::image_inline{static_cast<int>(doc.images.size()) - 1});
        it.link = 0;
        p.content.push_back(std::move(it));
    }
    doc.body.emplace_back(std::move(p));
    return doc;
}

std::vector<std::string> sources(const std::string& html) {
    std::vector<std::string> out;
    for (std::size_t at = html.find("<img src=\""); at != std::string::npos; at = html.find("<img src=\"", at + 1)) {
        // `<img src="` is 10 characters long; the source runs from there to the next quote.
        std::size_t from = at + 10;
        out.push_back(html.substr(from, html.find('"', from) - from));
    }
    return out;
}

}  // namespace

TEST(DrawingRender, ADrawingShownTwiceIsDrawnOnceAndAnUnshownOneMakesNoFile) {
    // Drawing 0 is never shown; drawing 1 is shown twice.
    docx::document doc = showing({bars(3), rectangles(2, false)}, {1, 1});
    docx::messages msgs;
    std::vector<std::string> embedded = sources(docx::write_html(doc, msgs));
    ASSERT_EQ(embedded.size(), 2u);
    EXPECT_EQ(embedded[0].rfind("data:image/svg+xml;base64,", 0), 0u) << embedded[0];
    // Both images carry the same data, as they show the same drawing.
    EXPECT_EQ(embedded[0], embedded[1]);

    docx::options as_files;
    as_files.image_prefix = "doc_files/";
    std::vector<docx::output_file> files;
    std::vector<std::string> named = sources(docx::write_html(doc, msgs, as_files, &files));
    ASSERT_EQ(files.size(), 1u);
    // The number counts files written, not drawings: the one shown has index 1 in the model but
    // gets the name image1, as the unshown drawing takes no number.
    EXPECT_EQ(files[0].name, "image1.svg");
    EXPECT_NE(files[0].bytes.find("<svg"), std::string::npos);
    // The prefix appears in the HTML only; the file's own name above is without it.
    EXPECT_EQ(named, (std::vector<std::string>{"doc_files/image1.svg", "doc_files/image1.svg"}));
    // The same `msgs` served both runs, so neither embedding nor writing files reported anything.
    EXPECT_TRUE(msgs.take().empty());
}

TEST(DrawingRender, TooLargeToDrawLeavesNothingNotEvenItsLinkAndSaysSoOnce) {
    // A SmartArt diagram's words are no picture: they stay, in its link.
    docx::drawing words = rectangles(40000, true);
    words.words = "Plan & do";
    struct row {
        const char* name;
        docx::drawing drawing;
        std::vector<std::string> messages;
        std::string shown;  // the paragraph's HTML between <p> and </p>
    };
    // Each drawing is shown twice in one linked paragraph. The diagram's words therefore appear
    // twice, joined inside a single link, while its messages are expected once.
    row rows[] = {
        {"drawn shapes", rectangles(40000, false),
         {"drawn shapes left out: their drawing would be too large (paragraph 4)"}, ""},
        {"SmartArt layout without words", rectangles(40000, true),
         {"SmartArt diagram not drawn: its drawing would be too large (paragraph 4)"}, ""},
        {"SmartArt layout with words", std::move(words),
         {"SmartArt diagram not drawn: its drawing would be too large (paragraph 4)",
          "SmartArt diagram shown as its text only (paragraph 4)"},
         "<a href=\"https://example.com/\">Plan &amp; doPlan &amp; do</a>"},
        {"chart", bars(60000), {"chart left out: its drawing would be too large (word/charts/chart1.xml) (paragraph 4)"}, ""},
    };
    for (row& r : rows) {
        SCOPED_TRACE(r.name);
        std::vector<docx::drawing> drawings;
        // The row gives its drawing away here, which is why the loop takes rows by non-const
        // reference. The name, messages and expected HTML stay usable.
        drawings.push_back(std::move(r.drawing));
        docx::document doc = showing(std::move(drawings), {0, 0});
        docx::messages msgs;
        std::string html = docx::write_html(doc, msgs);
        EXPECT_EQ(html.find("<img"), std::string::npos) << html.substr(0, 200);
        // With nothing shown, an opening <a> would be a link around nothing.
        if (r.shown.empty()) EXPECT_EQ(html.find("<a "), std::string::npos) << html.substr(0, 200);
        else EXPECT_NE(html.find("<p>" + r.shown + "</p>"), std::string::npos) << html.substr(0, 300);
        // Comparing the whole list checks the order too, and a message repeated for the second
        // image would fail.
        EXPECT_EQ(msgs.take(), r.messages);
    }
}

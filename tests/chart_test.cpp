// Charts drawn from their cached values: the chart model the reader makes
// of a part, the SVG drawn from it, and charts in converted documents.
#include "chart_xml.h"
#include "docx_builder.h"
#include "fuzz_support.h"
#include "render/chart_svg.h"
#include "input_limits.h"
#include "read/cell_format.h"
#include "read/chart.h"
#include "read/theme.h"
#include "xml/xml.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <regex>
#include <string>
#include <vector>

using namespace docx_test::charts;

namespace {

// Tests charts in three stages: a hand-built chart part is parsed and read into a model, the model
// is drawn as an SVG, and whole documents holding charts are converted to HTML. Most tests are
// tables of cases that build XML with the chart builders, pass it through reading_of or svg_of,
// then search the SVG text for labels, colours and bar rectangles. reading_of stops at the model,
// for tests of names, values and limits, while svg_of goes on to the picture. The parsed XML is a
// local that dies on return, so a reading must hold its own data. The document tests at the end
// check images, alt text and messages.
docx::chart_reading reading_of(const std::string& part, const docx::theme_colors& theme = {}) {
    docx::xml_part x;
    docx::parse_xml(part, x);
    EXPECT_TRUE(x.ok) << x.error;
    return docx::read_chart(x.doc.child("c:chartSpace"), theme);
}

// Draws at 480 by 288, the size the position checks below count on. An empty mime means nothing
// was drawn and comes back as an empty string; anything else must pass fuzz::svg_problem, so a
// test that uses this helper also checks that the markup is sound. The checks are EXPECT because a
// gtest ASSERT cannot be used in a function that returns a value.
std::string svg_of(const std::string& part, const docx::theme_colors& theme = {}) {
    docx::chart_reading r = reading_of(part, theme);
    docx::converted_image img = docx::draw_chart(r.result, 480, 288);
    if (img.mime.empty()) return {};
    EXPECT_EQ(img.mime, "image/svg+xml");
    EXPECT_EQ(fuzz::svg_problem(img.data), "");
    return img.data;
}

// Shapes by fill colour, and lines by stroke colour.
int count(const std::string& svg, const std::string& attr_value) {
    int n = 0;
    // The search goes on one character after the last hit, so two shapes with the same attribute
    // text are counted as two.
    for (std::size_t at = svg.find(attr_value); at != std::string::npos; at = svg.find(attr_value, at + 1)) ++n;
    return n;
}
// The pattern holds the closing quote and is compared by exact case, so callers must give the
// colour as six lower-case digits, the way the drawing writes it: FF0000 in the XML is looked for
// as ff0000.
int fills(const std::string& svg, const char* hex) { return count(svg, std::string("fill=\"#") + hex + "\""); }
int strokes(const std::string& svg, const char* hex) { return count(svg, std::string("stroke=\"#") + hex + "\""); }

std::vector<std::string> texts(const std::string& svg) { return fuzz::svg_texts(svg); }
// Compares a whole label, not a part of one: looking for 5 is not satisfied by 50% or 5.5. The
// labels keep their XML escapes, so a text with an ampersand has to be looked for in its escaped
// form.
bool has_text(const std::string& svg, const std::string& t) {
    std::vector<std::string> all = texts(svg);
    return std::find(all.begin(), all.end(), t) != all.end();
}

// The rectangles filled with a colour, as left, top, right, bottom.
struct box {
    // SVG y grows downwards: a bar's bottom is the larger number, and of two bars the one reaching
    // higher has the smaller t.
    double l, t, r, b;
};
// Returns the rectangles in the order the SVG holds them, which the tests use as category order. A
// legend swatch has the same fill as its bars, so tests that index this list build their chart
// with an empty third argument to chart_space, which leaves the legend out.
std::vector<box> boxes(const std::string& svg, const char* hex) {
    std::vector<box> out;
    // Matches a closed path of four corners going left top, right top, right bottom, left bottom.
    // The captures are x and y of the first corner, x of the second and y of the third, which is
    // enough for the box. The fill must follow the path data directly, so a change in the order of
    // attributes in the drawing makes this list empty.
    std::regex rect_re(std::string("<path d=\"M([-0-9.]+) ([-0-9.]+)L([-0-9.]+) [-0-9.]+L[-0-9.]+ ([-0-9.]+)L[-0-9.]+ "
                                   "[-0-9.]+Z\" fill=\"#") +
                       hex + "\"");
    for (auto it = std::sregex_iterator(svg.begin(), svg.end(), rect_re); it != std::sregex_iterator(); ++it)
        out.push_back({std::stod((*it)[1]), std::stod((*it)[2]), std::stod((*it)[3]), std::stod((*it)[4])});
    return out;
}

const std::string red = "<c:spPr><a:solidFill><a:srgbClr val=\"FF0000\"/></a:solidFill></c:spPr>";
const std::string blue = "<c:spPr><a:solidFill><a:srgbClr val=\"0000FF\"/></a:solidFill></c:spPr>";
const std::string red_line = "<c:spPr><a:ln w=\"28575\"><a:solidFill><a:srgbClr val=\"FF0000\"/></a:solidFill></a:ln></c:spPr>";
const std::string blue_line = "<c:spPr><a:ln w=\"28575\"><a:solidFill><a:srgbClr val=\"0000FF\"/></a:solidFill></a:ln></c:spPr>";

// A plot group around hand-written c:ser elements, on axes 1 and 2.
std::string raw_group(const std::string& element, const std::string& ser_xml) {
    // For series the group builder cannot express, such as typed-in literals, gaps, points out of
    // order or junk numbers.
    return "<" + element + ">" + ser_xml + "<c:axId val=\"1\"/><c:axId val=\"2\"/></" + element + ">" + axes();
}

// The fourth member is extra XML for the series, used here for its colour; the last holds x
// values, which only scatter charts need. The stacks add up to 6.7, 6.9 and 5.3, so Q2 is the
// highest, and the stacking test relies on these sums.
std::vector<series> two_series(const std::string& first_extra, const std::string& second_extra) {
    return {{"North", {"Q1", "Q2", "Q3"}, {"4.3", "2.5", "3.5"}, first_extra, {}},
            {"South", {"Q1", "Q2", "Q3"}, {"2.4", "4.4", "1.8"}, second_extra, {}}};
}

}  // namespace

TEST(ChartSvg, EachKindDrawsItsShapesLabelsAndLegend) {
    struct kind_case {
        const char* name;
        std::string plot;
        int red_fills, blue_fills;      // bars, slices, areas, markers, legend swatches
        int red_strokes, blue_strokes;  // lines and their legend swatches
        std::vector<std::string> labels;
    };
    // Only points 0 and 2 get a colour of their own. Slice B takes one from the default cycle, so
    // red and blue each stand for exactly one slice and one legend swatch.
    const std::vector<series> pie_points = {{"Share", {"A", "B", "C"}, {"5", "3", "2"},
                                             "<c:dPt><c:idx val=\"0\"/>" + red + "</c:dPt><c:dPt><c:idx val=\"2\"/>" +
                                                 blue + "</c:dPt>",
                                             {}}};
    // Counts are written as shapes plus legend swatches: three columns and one swatch are 3 + 1.
    // The line series give only a stroke colour, yet their markers are expected to be filled with
    // it, hence three red fills beside one line and its swatch. The scatter chart has markers but
    // no joining line, so its four points and swatch are all fills and no stroke may appear. Its
    // highest y of 16 brings the axis to 20, and its x values end at 4.
    const kind_case cases[] = {
        {"clustered columns", group("c:barChart", "<c:barDir val=\"col\"/><c:grouping val=\"clustered\"/>",
                                    two_series(red, blue)) + axes(),
         3 + 1, 3 + 1, 0, 0, {"Q1", "Q2", "Q3", "North", "South"}},
        {"stacked bars", group("c:bar3DChart", "<c:barDir val=\"bar\"/><c:grouping val=\"stacked\"/>",
                               two_series(red, blue)) + axes(),
         3 + 1, 3 + 1, 0, 0, {"Q1", "Q3", "North", "South"}},
        {"lines with markers", group("c:lineChart", "<c:grouping val=\"standard\"/><c:marker val=\"1\"/>",
                                     two_series(red_line, blue_line)) + axes(),
         3, 3, 1 + 1, 1 + 1, {"Q1", "Q2", "Q3", "North", "South"}},
        {"lines without markers", group("c:line3DChart", "<c:grouping val=\"standard\"/>",
                                        two_series(red_line, blue_line)) + axes(),
         0, 0, 1 + 1, 1 + 1, {"Q2", "South"}},
        {"stacked areas", group("c:areaChart", "<c:grouping val=\"stacked\"/>", two_series(red, blue)) + axes(),
         1 + 1, 1 + 1, 0, 0, {"Q1", "Q3", "North"}},
        {"pie with its own slice colours", group("c:pie3DChart", "<c:varyColors val=\"1\"/>", pie_points),
         1 + 1, 1 + 1, 0, 0, {"A", "B", "C"}},
        {"doughnut", group("c:doughnutChart", "<c:varyColors val=\"1\"/><c:holeSize val=\"50\"/>", pie_points),
         1 + 1, 1 + 1, 0, 0, {"A", "B", "C"}},
        {"scatter, markers only", group("c:scatterChart", "<c:scatterStyle val=\"marker\"/>",
                                        {{"Points", {}, {"1", "4", "9", "16"}, red_line, {"1", "2", "3", "4"}}}) +
                                      scatter_axes(),
         4 + 1, 0, 0, 0, {"Points", "0", "20", "4"}},
    };
    for (const kind_case& k : cases) {
        // All cases fail on the same source lines, so the trace is what tells which kind of chart
        // went wrong.
        SCOPED_TRACE(k.name);
        std::string svg = svg_of(chart_space("", k.plot));
        // An ASSERT leaves the whole test, so an empty drawing also stops the cases after it.
        ASSERT_FALSE(svg.empty());
        EXPECT_EQ(fills(svg, "ff0000"), k.red_fills);
        EXPECT_EQ(fills(svg, "0000ff"), k.blue_fills);
        EXPECT_EQ(strokes(svg, "ff0000"), k.red_strokes);
        EXPECT_EQ(strokes(svg, "0000ff"), k.blue_strokes);
        for (const std::string& l : k.labels) EXPECT_TRUE(has_text(svg, l)) << l;
    }
}

TEST(ChartSvg, ValueAxisTicksAreRoundNumbersFromZeroOrFromTheScaling) {
    struct tick_case {
        const char* name;
        std::vector<std::string> values;
        std::string value_axis;
        std::vector<std::string> ticks;  // lowest and highest label expected, and one between
        std::vector<std::string> absent;
    };
    // The absent labels guard against near misses. 4.3 would be a raw data value used as a tick,
    // and 1260000 is the highest value plus five percent, which has to be rounded up to a full
    // step of 200000 and so becomes 1400000. 0.0150 would be a trailing zero left on 0.015. With a
    // fixed scaling of 2 to 10, neither the usual zero nor a step beyond the maximum may show.
    const tick_case cases[] = {
        {"from zero to the next round step", {"4.3", "2.5", "3.5"}, "", {"0", "5", "2"}, {"4.3", "5.5"}},
        {"negative values go below zero", {"-2.5", "1", "3"}, "", {"-3", "0", "3"}, {}},
        {"fixed minimum and maximum", {"4.3", "2.5", "3.5"},
         "<c:scaling><c:orientation val=\"minMax\"/><c:max val=\"10\"/><c:min val=\"2\"/></c:scaling>",
         {"2", "10"}, {"0", "12"}},
        {"large values with room above", {"1200000", "350000"}, "", {"0", "200000", "1400000"}, {"1260000", "1500000"}},
        {"small fractions", {"0.013", "0.002"}, "", {"0", "0.005", "0.015"}, {"0.0150", "0.013"}},
    };
    for (const tick_case& t : cases) {
        SCOPED_TRACE(t.name);
        std::vector<series> s = {{"S", {}, t.values, red, {}}};
        std::string svg = svg_of(chart_space("", group("c:barChart", "<c:barDir val=\"col\"/>", s) + axes("", t.value_axis)));
        for (const std::string& v : t.ticks) EXPECT_TRUE(has_text(svg, v)) << v;
        for (const std::string& v : t.absent) EXPECT_FALSE(has_text(svg, v)) << v;
    }
}

TEST(ChartSvg, StackedBarsSitOnEachOtherAndPercentStacksEndTogether) {
    for (const char* grouping : {"stacked", "percentStacked"}) {
        SCOPED_TRACE(grouping);
        std::string props = std::string("<c:barDir val=\"col\"/><c:grouping val=\"") + grouping + "\"/><c:overlap val=\"100\"/>";
        std::string svg = svg_of(chart_space("", group("c:barChart", props, two_series(red, blue)) + axes(), ""));
        std::vector<box> lower = boxes(svg, "ff0000"), upper = boxes(svg, "0000ff");
        ASSERT_EQ(lower.size(), 3u);
        ASSERT_EQ(upper.size(), 3u);
        for (std::size_t i = 0; i < 3; ++i) {
            // The upper bar's bottom edge is the lower bar's top edge, and both start at the same
            // left edge. The small tolerance is for coordinates that went through text.
            EXPECT_NEAR(upper[i].b, lower[i].t, 0.02) << "category " << i;
            EXPECT_NEAR(upper[i].l, lower[i].l, 0.02);
        }
        bool percent = std::string(grouping) == "percentStacked";
        if (percent) {
            // Each stack is scaled to its own total, so sums of 6.7, 6.9 and 5.3 must all reach
            // the same height.
            EXPECT_NEAR(upper[0].t, upper[1].t, 0.02);
            EXPECT_NEAR(upper[1].t, upper[2].t, 0.02);
            EXPECT_TRUE(has_text(svg, "100%"));
        } else {
            // 2.5 + 4.4 is the highest stack: the axis goes to 8.
            EXPECT_TRUE(has_text(svg, "8"));
            // Q2 with 6.9 stands higher than Q1 with 6.7, which is a smaller y.
            EXPECT_LT(upper[1].t, upper[0].t);
        }
    }
}

TEST(ChartSvg, DataLabelsShowValuesAndPercentages) {
    struct label_case {
        const char* name;
        std::string plot;
        std::vector<std::string> shown, not_shown;
    };
    const std::string values = "<c:dLbls><c:showVal val=\"1\"/></c:dLbls>";
    const std::string percent = "<c:dLbls><c:showVal val=\"0\"/><c:showPercent val=\"1\"/></c:dLbls>";
    const std::vector<series> pie = {{"P", {"a", "b", "c"}, {"5", "3", "2"}, "", {}}};
    // Pie values 5, 3 and 2 add up to 10, giving 50%, 30% and 20%; the plain values must then be
    // missing because showVal is 0. For the deleted labels the test looks for 4.3 and 2.4, which
    // are not round axis steps, so finding them could only mean that a data label was drawn.
    const label_case cases[] = {
        {"columns", group("c:barChart", "<c:barDir val=\"col\"/>" + values, two_series(red, blue)) + axes(),
         {"4.3", "2.4", "1.8"}, {}},
        {"stacked bars", group("c:barChart", "<c:barDir val=\"bar\"/><c:grouping val=\"stacked\"/>" + values,
                               two_series(red, blue)) + axes(), {"4.3", "4.4"}, {}},
        {"lines", group("c:lineChart", values, two_series(red_line, blue_line)) + axes(), {"3.5", "2.5"}, {}},
        {"pie percentages", group("c:pieChart", percent, pie), {"50%", "30%", "20%"}, {"5", "3"}},
        // Two thirds round up, one third down.
        {"pie percentages rounded", group("c:pieChart", percent, {{"P", {"a", "b"}, {"2", "1"}, "", {}}}),
         {"67%", "33%"}, {"66%", "34%"}},
        {"doughnut values", group("c:doughnutChart", values, pie), {"5", "3", "2"}, {"50%"}},
        {"deleted labels", group("c:barChart", "<c:dLbls><c:delete val=\"1\"/></c:dLbls>", two_series(red, blue)) + axes(),
         {}, {"4.3", "2.4"}},
    };
    for (const label_case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string svg = svg_of(chart_space("", c.plot));
        for (const std::string& t : c.shown) EXPECT_TRUE(has_text(svg, t)) << t;
        for (const std::string& t : c.not_shown) EXPECT_FALSE(has_text(svg, t)) << t;
    }
}

TEST(ChartSvg, ALineOnASecondValueAxisKeepsTheColumnsTall) {
    std::vector<series> columns = {{"Units", {"a", "b", "c"}, {"1", "2", "3"}, red, {}}};
    std::vector<series> line = {{"Revenue", {"a", "b", "c"}, {"100", "200", "300"}, blue_line, {}}};
    std::string line_group = group("c:lineChart", "", line);
    // Axis 3 is marked deleted and is there only to give value axis 4 a partner to cross. Axis 4
    // is visible, stands on the right and carries the title the test looks for.
    std::string second_axes =
        "<c:catAx><c:axId val=\"3\"/><c:scaling/><c:delete val=\"1\"/><c:axPos val=\"b\"/><c:crossAx val=\"4\"/></c:catAx>"
        "<c:valAx><c:axId val=\"4\"/><c:scaling/><c:delete val=\"0\"/><c:axPos val=\"r\"/><c:title><c:tx><c:rich><a:p><a:r>"
        "<a:t>Euro</a:t></a:r></a:p></c:rich></c:tx></c:title><c:crossAx val=\"3\"/></c:valAx>";
    std::string on_second = line_group;
    const std::string first_ids = "<c:axId val=\"1\"/><c:axId val=\"2\"/>";
    // Moves the line group to axes 3 and 4 by swapping its id elements. This depends on the group
    // builder writing exactly this text; if it did not, find would return npos and replace would
    // throw.
    on_second.replace(on_second.find(first_ids), first_ids.size(), "<c:axId val=\"3\"/><c:axId val=\"4\"/>");
    std::string part = chart_space("", group("c:barChart", "<c:barDir val=\"col\"/>", columns) + on_second + axes() + second_axes, "");
    docx::chart_reading r = reading_of(part);
    ASSERT_EQ(r.result.groups.size(), 2u);
    EXPECT_FALSE(r.result.groups[0].secondary);
    EXPECT_TRUE(r.result.groups[1].secondary);
    EXPECT_EQ(r.result.secondary_axis.title, "Euro");

    std::string svg = svg_of(part);
    // The columns reach 3 and their own axis goes a step further to 3.5, while 300 can only come
    // from the line's axis. Both scales must be labelled in the same picture.
    EXPECT_TRUE(has_text(svg, "3.5"));
    EXPECT_TRUE(has_text(svg, "300"));
    EXPECT_TRUE(has_text(svg, "Euro"));
    std::vector<box> bars = boxes(svg, "ff0000");
    ASSERT_EQ(bars.size(), 3u);
    EXPECT_GT(bars[2].b - bars[2].t, 100);

    // On one axis the same columns are squashed by the line's values.
    std::string shared = chart_space("", group("c:barChart", "<c:barDir val=\"col\"/>", columns) + line_group + axes(), "");
    std::vector<box> flat = boxes(svg_of(shared), "ff0000");
    ASSERT_EQ(flat.size(), 3u);
    // On a shared axis that reaches at least 300, a column of 3 takes no more than a hundredth of
    // the height: under 3 units of the 288, well below the 10 allowed here.
    EXPECT_LT(flat[2].b - flat[2].t, 10);
}

TEST(ChartSvg, NegativeBarsHangFromTheZeroLine) {
    std::vector<series> s = {{"S", {"a", "b"}, {"3", "-2"}, red, {}}};
    std::string svg = svg_of(chart_space("", group("c:barChart", "<c:barDir val=\"col\"/>", s) + axes(), ""));
    std::vector<box> bars = boxes(svg, "ff0000");
    // The size has to be asserted before the bars are indexed, since a wrong count would read past
    // the end of the list.
    ASSERT_EQ(bars.size(), 2u);
    EXPECT_NEAR(bars[0].b, bars[1].t, 0.02);  // both start at zero
    // A negative bar's path must still start at its upper edge. If it were drawn from the value
    // back to zero, top and bottom would be swapped and this height would be negative.
    EXPECT_GT(bars[1].b - bars[1].t, 0);
    // The bars stand for 3 and -2, so their heights are in the ratio 3 / 2 = 1.5.
    EXPECT_NEAR((bars[0].b - bars[0].t) / (bars[1].b - bars[1].t), 1.5, 0.01);
}

TEST(ChartSvg, HorizontalBarsPutTheFirstCategoryAtTheBottom) {
    std::vector<series> s = {{"S", {"first", "last"}, {"1", "2"}, red, {}}};
    std::string svg = svg_of(chart_space("", group("c:barChart", "<c:barDir val=\"bar\"/>", s) + axes(), ""));
    std::vector<box> bars = boxes(svg, "ff0000");
    ASSERT_EQ(bars.size(), 2u);
    // The first category has the larger y and so lies lower. The second value is twice the first,
    // which shows as twice the width.
    EXPECT_GT(bars[0].t, bars[1].t);
    EXPECT_NEAR(bars[1].r - bars[1].l, 2 * (bars[0].r - bars[0].l), 0.05);
}

TEST(ChartColors, SchemeColoursWithLuminanceAndTheThemeAndTheDefaultCycle) {
    // Values Word shows in its colour picker for the Office theme.
    docx::theme_colors office;
    struct color_case {
        const char* element;
        std::uint32_t expected;
    };
    // Two of these are easy to work out by hand, as grey has no hue to keep. Black has luminance
    // 0, and 0 * 0.65 + 0.35 gives 0.35 * 255 = 89, or 0x59 per channel. White at 85 percent gives
    // 0.85 * 255 = 217, or 0xD9.
    const color_case cases[] = {
        {"<a:srgbClr val=\"12AB9F\"/>", 0x12AB9F},
        {"<a:schemeClr val=\"accent2\"><a:lumMod val=\"75000\"/></a:schemeClr>", 0xC55A11},        // darker 25%
        {"<a:schemeClr val=\"accent1\"><a:lumMod val=\"40000\"/><a:lumOff val=\"60000\"/></a:schemeClr>", 0xB4C7E7},  // lighter 60%
        {"<a:schemeClr val=\"tx1\"><a:lumMod val=\"65000\"/><a:lumOff val=\"35000\"/></a:schemeClr>", 0x595959},
        {"<a:schemeClr val=\"bg1\"><a:lumMod val=\"85000\"/></a:schemeClr>", 0xD9D9D9},
        {"<a:sysClr val=\"windowText\" lastClr=\"000000\"/>", 0x000000},
    };
    for (const color_case& c : cases) {
        SCOPED_TRACE(c.element);
        docx::xml_part x;
        docx::parse_xml(std::string("<a:solidFill xmlns:a=\"http://schemas.openxmlformats.org/drawingml/2006/main\">") +
                            c.element + "</a:solidFill>",
                        x);
        std::uint32_t got = 0;
        // read_color gets the solidFill wrapper, not the colour element inside it.
        ASSERT_TRUE(docx::read_color(x.doc.first_child(), office, got));
        // Channels are compared one by one with a tolerance of 1 for rounding. In the packed
        // number, a difference of 1 in red would count as 65536.
        EXPECT_NEAR(static_cast<int>(got >> 16), static_cast<int>(c.expected >> 16), 1);
        EXPECT_NEAR(static_cast<int>((got >> 8) & 0xFF), static_cast<int>((c.expected >> 8) & 0xFF), 1);
        EXPECT_NEAR(static_cast<int>(got & 0xFF), static_cast<int>(c.expected & 0xFF), 1);
    }

    // A theme's accents replace the defaults; series without colours cycle through them.
    docx::xml_part theme;
    // Only the first two accents are given, so the test can tell replaced colours from those that
    // keep their default.
    docx::parse_xml("<a:theme xmlns:a=\"http://schemas.openxmlformats.org/drawingml/2006/main\"><a:themeElements>"
                    "<a:clrScheme name=\"t\"><a:accent1><a:srgbClr val=\"112233\"/></a:accent1>"
                    "<a:accent2><a:srgbClr val=\"445566\"/></a:accent2></a:clrScheme></a:themeElements></a:theme>",
                    theme);
    docx::theme_colors t = docx::read_theme_colors(theme.doc.child("a:theme"));
    std::vector<series> plain;
    // Eight series go past the six accents: index 6 is the first to use accent 1 again, and it
    // must come out different from index 0.
    for (int i = 0; i < 8; ++i) plain.push_back({"s" + std::to_string(i), {}, {"1"}, "", {}});
    docx::chart_reading r = reading_of(chart_space("", group("c:barChart", "", plain) + axes()), t);
    ASSERT_EQ(r.result.groups.size(), 1u);
    const auto& got = r.result.groups[0].series;
    ASSERT_EQ(got.size(), 8u);
    EXPECT_EQ(got[0].color, 0x112233u);
    EXPECT_EQ(got[1].color, 0x445566u);
    EXPECT_EQ(got[2].color, 0xA5A5A5u);  // accent3 as Office has it
    EXPECT_EQ(got[6].color, docx::adjust_luminance(0x112233, 0.6, 0));  // second round: darker
    EXPECT_NE(got[6].color, got[0].color);
    std::string svg = svg_of(chart_space("", group("c:barChart", "", plain) + axes()), t);
    // One bar and one swatch of the first series. The seventh series starts from the same accent
    // but is darkened, so it must not add to the count.
    EXPECT_EQ(fills(svg, "112233"), 2);
}

TEST(ChartReading, TitlesComeFromRichTextOrTheSeriesName) {
    std::vector<series> one = {{"Only series", {"a", "b"}, {"1", "2"}, "", {}}};
    struct title_case {
        const char* name;
        std::string before_plot;
        std::string plot;
        std::string expected;
    };
    // A title element without text falls back to the name of the single series. Without any title
    // element, only the pie takes that name, and autoTitleDeleted set to 1 stops even that; a
    // column chart stays untitled.
    const title_case cases[] = {
        {"rich text in two runs",
         "<c:title><c:tx><c:rich><a:p><a:r><a:t>Sales &amp; </a:t></a:r><a:r><a:t>costs</a:t></a:r></a:p>"
         "</c:rich></c:tx></c:title>",
         group("c:barChart", "", one) + axes(), "Sales & costs"},
        {"title without text: the series' name", "<c:title><c:overlay val=\"0\"/></c:title>",
         group("c:barChart", "", one) + axes(), "Only series"},
        {"single-series pie without title element", "<c:autoTitleDeleted val=\"0\"/>", group("c:pieChart", "", one),
         "Only series"},
        {"auto title deleted", "<c:autoTitleDeleted val=\"1\"/>", group("c:pieChart", "", one), ""},
        {"columns without title element", "", group("c:barChart", "", one) + axes(), ""},
    };
    for (const title_case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string part = chart_space(c.before_plot, c.plot);
        EXPECT_EQ(reading_of(part).result.title, c.expected);
        // There is no text to look for in the drawing when no title is expected.
        if (c.expected.empty()) continue;
        // The model holds the plain ampersand, while labels taken from the SVG are still escaped,
        // so the expected text is escaped before it is searched.
        std::string escaped = std::regex_replace(c.expected, std::regex("&"), "&amp;");
        EXPECT_TRUE(has_text(svg_of(part), escaped));
    }
}

TEST(ChartReading, LiteralsAndNumberCategoriesAreReadLikeCaches) {
    // Points are placed by idx, not by their order in the XML: the values list index 2 before
    // index 0. Index 1 is missing on both sides, so ptCount 3 gives an empty category and a gap in
    // the values. The blanks around 3 must not stop it from being read as a number.
    std::string ser_xml =
        "<c:ser><c:idx val=\"0\"/><c:tx><c:v>Typed name</c:v></c:tx>"
        "<c:cat><c:numLit><c:ptCount val=\"3\"/><c:pt idx=\"0\"><c:v>2019</c:v></c:pt><c:pt idx=\"2\"><c:v>2021.5</c:v></c:pt>"
        "</c:numLit></c:cat><c:val><c:numLit><c:ptCount val=\"3\"/><c:pt idx=\"2\"><c:v>7</c:v></c:pt>"
        "<c:pt idx=\"0\"><c:v> 3 </c:v></c:pt></c:numLit></c:val></c:ser>";
    docx::chart_reading r = reading_of(chart_space("", raw_group("c:barChart", ser_xml)));
    ASSERT_TRUE(r.drawable());
    const docx::chart_series& s = r.result.groups[0].series[0];
    EXPECT_EQ(s.name, "Typed name");
    EXPECT_EQ(s.categories, (std::vector<std::string>{"2019", "", "2021.5"}));
    ASSERT_EQ(s.values.size(), 3u);
    EXPECT_EQ(s.values[0], 3);
    EXPECT_TRUE(std::isnan(s.values[1]));  // a gap, not a zero
    EXPECT_EQ(s.values[2], 7);
    std::string svg = svg_of(chart_space("", raw_group("c:barChart", ser_xml)));
    EXPECT_TRUE(has_text(svg, "2019"));
    EXPECT_TRUE(has_text(svg, "2021.5"));
}

TEST(ChartReading, DateCategoriesAreWrittenAsTheSheetShowsThem) {
    struct date_case {
        double serial;
        const char* format;
        bool system_1904;
        const char* expected;
    };
    // Serial 43831 is 1 January 2020 counted from 1900; the 1904 system starts 1462 days later, so
    // the same day is 43831 - 1462 = 42369. The fraction .75 is a time of day, which is dropped
    // together with the hh:mm of the format. A locale prefix in brackets and the backslashes
    // before the dots must not show in the result. Serials outside the usable range, here 0 and
    // 1e7, give an empty string.
    const date_case cases[] = {
        {43831, "m/d/yyyy", false, "1/1/2020"},
        {43831, "d-mmm-yy", false, "1-Jan-20"},
        {43831, "mmmm yyyy", false, "January 2020"},
        {43831, "[$-409]dddd, mmmm d, yyyy", false, "Wednesday, January 1, 2020"},
        {43831.75, "yyyy-mm-dd hh:mm", false, "2020-01-01"},
        {43831, "dd\\.mm\\.yyyy", false, "01.01.2020"},
        {59, "yyyy-mm-dd", false, "1900-02-28"},
        {61, "yyyy-mm-dd", false, "1900-03-01"},  // after the 29 February 1900 the sheet counts
        {42369, "yyyy-mm-dd", true, "2020-01-01"},
        {0, "yyyy", false, ""},
        {1e7, "yyyy", false, ""},
    };
    for (const date_case& c : cases) {
        SCOPED_TRACE(c.format);
        EXPECT_EQ(docx::format_date(c.serial, c.format, c.system_1904), c.expected) << c.serial;
    }
    // The letters of a quoted word such as "days" are literal text and must not make a number
    // format count as a date.
    for (const char* not_date : {"General", "0.00", "#,##0", "\"days\" 0", "0%"}) EXPECT_FALSE(docx::is_date_format(not_date)) << not_date;
    EXPECT_TRUE(docx::is_date_format("mmm-yy"));

    // The format code stored in the cache decides how the categories are written. The second
    // serial is 31 days after the first, which makes it 1 February 2020.
    std::string ser_xml =
        "<c:ser><c:idx val=\"0\"/><c:cat><c:numRef><c:numCache><c:formatCode>mmm-yy</c:formatCode><c:ptCount val=\"2\"/>"
        "<c:pt idx=\"0\"><c:v>43831</c:v></c:pt><c:pt idx=\"1\"><c:v>43862</c:v></c:pt></c:numCache></c:numRef></c:cat>"
        "<c:val><c:numLit><c:ptCount val=\"2\"/><c:pt idx=\"0\"><c:v>1</c:v></c:pt><c:pt idx=\"1\"><c:v>2</c:v></c:pt>"
        "</c:numLit></c:val></c:ser>";
    docx::chart_reading r = reading_of(chart_space("", raw_group("c:lineChart", ser_xml)));
    ASSERT_TRUE(r.drawable());
    EXPECT_EQ(r.result.groups[0].series[0].categories, (std::vector<std::string>{"Jan-20", "Feb-20"}));
}

TEST(ChartReading, AxisTitlesAndLegendPositions) {
    std::string cat_title = "<c:title><c:tx><c:rich><a:p><a:r><a:t>Quarter</a:t></a:r></a:p></c:rich></c:tx></c:title>";
    std::string val_title = "<c:title><c:tx><c:rich><a:p><a:r><a:t>Revenue</a:t></a:r></a:p></c:rich></c:tx></c:title>";
    std::string plot = group("c:barChart", "", two_series(red, blue)) + axes(cat_title, val_title);
    for (const char* pos : {"r", "l", "t", "b"}) {
        SCOPED_TRACE(pos);
        std::string svg = svg_of(chart_space("", plot, std::string("<c:legend><c:legendPos val=\"") + pos + "\"/></c:legend>"));
        EXPECT_TRUE(has_text(svg, "Quarter"));
        EXPECT_TRUE(has_text(svg, "Revenue"));
        EXPECT_EQ(fills(svg, "ff0000"), 4);  // three bars and the swatch
    }
    // An empty third argument leaves the legend out, so the swatch goes and so does the series
    // name.
    std::string no_legend = svg_of(chart_space("", plot, ""));
    EXPECT_EQ(fills(no_legend, "ff0000"), 3);
    EXPECT_FALSE(has_text(no_legend, "North"));
    // The value axis title reads upwards.
    EXPECT_NE(no_legend.find("rotate(-90)\""), std::string::npos);
}

TEST(ChartReading, OtherKindsAndEmptyCachesAreNotDrawn) {
    // The name kept in unsupported is what the user gets to read: the document test below expects
    // the message "radar chart left out".
    EXPECT_EQ(reading_of(chart_space("", group("c:radarChart", "", two_series(red, blue)) + axes())).unsupported,
              "radar chart");
    EXPECT_EQ(reading_of(chart_space("", group("c:ofPieChart", "", two_series(red, blue)))).unsupported,
              "pie-of-pie chart");
    // A kind that is drawn beside one that is not: the whole chart is left to the message.
    EXPECT_FALSE(reading_of(chart_space("", group("c:barChart", "", two_series(red, blue)) +
                                                group("c:stockChart", "", two_series(red, blue)) + axes()))
                     .drawable());

    std::vector<series> empty = {{"S", {}, {}, "", {}}};
    docx::chart_reading r = reading_of(chart_space("", group("c:barChart", "", empty) + axes()));
    ASSERT_TRUE(r.drawable());  // a series without points still draws axes
    EXPECT_FALSE(docx::draw_chart(r.result, 480, 288).mime.empty());
    // Without any plot group there is nothing to draw, and draw_chart must answer with an empty
    // picture even when a caller did not ask drawable() first.
    EXPECT_FALSE(reading_of(chart_space("", "")).drawable());
    EXPECT_TRUE(docx::draw_chart(reading_of(chart_space("", "")).result, 480, 288).mime.empty());
}

TEST(ChartReading, HostileNumbersAndCountsStayBounded) {
    // Junk and out-of-range values are gaps; a huge ptCount or index
    // allocates nothing.
    std::string cache = "<c:val><c:numRef><c:numCache><c:ptCount val=\"999999999999\"/>"
                        "<c:pt idx=\"0\"><c:v>NaN</c:v></c:pt><c:pt idx=\"1\"><c:v>1e308</c:v></c:pt>"
                        "<c:pt idx=\"2\"><c:v>inf</c:v></c:pt><c:pt idx=\"3\"><c:v>-1e400</c:v></c:pt>"
                        "<c:pt idx=\"4\"><c:v>7</c:v></c:pt><c:pt idx=\"4000000000\"><c:v>1</c:v></c:pt>"
                        "<c:pt idx=\"-3\"><c:v>1</c:v></c:pt></c:numCache></c:numRef></c:val>";
    std::string part = chart_space("", raw_group("c:barChart", "<c:ser><c:idx val=\"0\"/>" + red + cache + "</c:ser>"));
    docx::chart_reading r = reading_of(part);
    ASSERT_TRUE(r.drawable());
    const std::vector<double>& v = r.result.groups[0].series[0].values;
    EXPECT_EQ(v.size(), docx::limits::max_chart_points);
    EXPECT_EQ(std::count_if(v.begin(), v.end(), [](double d) { return !std::isnan(d); }), 1);
    EXPECT_EQ(v[4], 7);
    // Cutting the data must leave a note, so that the loss is not silent.
    EXPECT_FALSE(r.notes.empty());
    std::string svg = svg_of(part);
    EXPECT_TRUE(has_text(svg, "7") || has_text(svg, "8"));

    // Series past the limit are left out, and so are points past the
    // chart's total.
    std::vector<series> many;
    for (int i = 0; i < 100; ++i) many.push_back({"s", {}, {"1", "2"}, "", {}});
    docx::chart_reading m = reading_of(chart_space("", group("c:lineChart", "", many) + axes()));
    EXPECT_EQ(m.result.groups[0].series.size(), docx::limits::max_chart_series);
    // 20 series of 3000 points ask for 60000 in all. The limit checked here is on the sum over the
    // series, not on one series alone.
    std::vector<series> long_series(20, series{"s", {}, std::vector<std::string>(3000, "5"), "", {}});
    docx::chart_reading big = reading_of(chart_space("", group("c:lineChart", "", long_series) + axes()));
    std::size_t total = 0;
    for (const auto& s : big.result.groups[0].series) total += s.values.size();
    EXPECT_LE(total, docx::limits::max_chart_drawn_points);
    // Even a chart filled up to its limits must still be drawn, within the byte limit for one SVG.
    docx::converted_image img = docx::draw_chart(big.result, 600, 400);
    ASSERT_FALSE(img.mime.empty());
    EXPECT_LE(img.data.size(), docx::limits::max_chart_svg_bytes);

    // Labels are cut, and never break the markup.
    std::string long_name(1000, 'x');
    std::vector<series> named = {{long_name + "<&>\"", {"<script>"}, {"1"}, "", {}}};
    std::string named_part = chart_space("", group("c:barChart", "", named) + axes());
    // The test builder writes raw text: escape it as a real part would be.
    std::size_t at = 0;
    while ((at = named_part.find("<script>", at)) != std::string::npos) named_part.replace(at, 8, "&lt;script&gt;");
    named_part.replace(named_part.find("<&>\""), 4, "&lt;&amp;&gt;&quot;");
    docx::chart_reading nr = reading_of(named_part);
    ASSERT_TRUE(nr.drawable());
    // The name is cut to max_chart_label_chars and gets an ellipsis, written here as its three
    // UTF-8 bytes. The markup characters at its end are cut off with the rest, which is why the
    // category carries the script text.
    EXPECT_EQ(nr.result.groups[0].series[0].name, std::string(docx::limits::max_chart_label_chars, 'x') + "\xE2\x80\xA6");
    std::string named_svg = svg_of(named_part);
    EXPECT_TRUE(has_text(named_svg, "&lt;script&gt;"));
    // Looks for the tag without its closing bracket, so a tag with attributes would be found too.
    EXPECT_EQ(named_svg.find("<script"), std::string::npos);
}

TEST(ChartReading, FrameSizesThatAreNotUsableGetTheDefault) {
    docx::chart_reading r = reading_of(chart_space("", group("c:barChart", "", two_series(red, blue)) + axes()));
    // Zero, negative, huge and NaN sizes must all end at the default. NaN is the easy one to miss,
    // since every ordered comparison with it is false and a plain "too small or too large" test
    // lets it through.
    for (double w : {0.0, -5.0, 1e12, std::nan("")}) {
        docx::converted_image img = docx::draw_chart(r.result, w, w);
        ASSERT_FALSE(img.mime.empty());
        EXPECT_NE(img.data.find("width=\"480\" height=\"288\""), std::string::npos);
    }
}

namespace {

// The relationship target is relative to the word folder, so charts/chart1.xml names the part
// word/charts/chart1.xml. The body has to refer to the chart as rIdChart.
docx_test::docx_builder chart_document(const std::string& body, const std::string& part) {
    docx_test::docx_builder b;
    b.body(body).part("word/charts/chart1.xml", part).relationship("rIdChart", "chart", "charts/chart1.xml");
    return b;
}

// Gives an empty string when the page has no SVG picture, so a missing chart shows up as a failed
// text check rather than a read past the end of the list.
std::string first_svg(const std::string& html) {
    std::vector<std::string> all = fuzz::svg_pictures(html);
    return all.empty() ? std::string() : all[0];
}

}  // namespace

TEST(ChartDocument, AChartOnlyDocumentShowsItsChartWithAltText) {
    std::string part = chart_space(title("Revenue by region"),
                                   group("c:barChart", "<c:barDir val=\"col\"/>", two_series(red, blue)) + axes());
    docx_test::docx_builder b = chart_document("<w:p>" + chart_run("rIdChart") + "</w:p>", part);
    docx::result r = docx::convert(b.build());
    ASSERT_EQ(r.error, docx::error_kind::none) << r.error_message;
    EXPECT_NE(r.html.find("<img"), std::string::npos);
    // Without a description in the document, the alt text is built from the chart title followed
    // by the series names.
    EXPECT_NE(r.html.find("alt=\"Revenue by region: North, South\""), std::string::npos) << r.html;
    EXPECT_NE(r.html.find("width=\"480\""), std::string::npos);
    std::string svg = first_svg(r.html);
    EXPECT_TRUE(has_text(svg, "Revenue by region"));
    EXPECT_EQ(fuzz::svg_problem(svg), "");
    // A chart that was drawn must not also be reported as a problem.
    for (const std::string& m : r.messages) EXPECT_EQ(m.find("chart"), std::string::npos) << m;
    EXPECT_EQ(r.html.find("<svg"), std::string::npos);  // an image, never inline markup

    // An alt text the author wrote wins; as files, the chart is an .svg file.
    docx::options files;
    // With a prefix set, pictures are handed back in the result's files, so the number of files
    // tells how many charts were drawn.
    files.image_prefix = "doc_files/";
    docx_test::docx_builder described =
        chart_document("<w:p>" + chart_run("rIdChart", 4572000, 2743200, "Bars by region") + "</w:p>", part);
    docx::result f = docx::convert(described.build(), files);
    ASSERT_EQ(f.files.size(), 1u);
    EXPECT_NE(f.files[0].name.find(".svg"), std::string::npos);
    EXPECT_NE(f.html.find("alt=\"Bars by region\""), std::string::npos);

    // The same chart twice is drawn once.
    docx_test::docx_builder twice =
        chart_document("<w:p>" + chart_run("rIdChart") + "</w:p><w:p>" + chart_run("rIdChart") + "</w:p>", part);
    docx::result t = docx::convert(twice.build(), files);
    EXPECT_EQ(t.files.size(), 1u);
}

TEST(ChartDocument, MissingBrokenAndUnsupportedChartsLeaveAMessage) {
    struct broken_case {
        const char* name;
        std::string body;
        std::string part;  // empty: no chart part at all
        const char* message;
    };
    std::string bar = chart_space("", group("c:barChart", "", two_series(red, blue)) + axes());
    // The first two cases differ in where the chain breaks: rIdNone has no relationship at all,
    // while rIdChart has one whose target part was never added. The others have a part that is
    // well-formed XML but is not a chart, has no plot, or is of a kind that is not drawn.
    const broken_case cases[] = {
        {"unknown relationship", "<w:p>" + chart_run("rIdNone") + "</w:p>", bar, "chart whose part is missing"},
        {"relationship to no part", "<w:p>" + chart_run("rIdChart") + "</w:p>", "", "chart left out"},
        {"not a chart part", "<w:p>" + chart_run("rIdChart") + "</w:p>", "<a/>", "is not a chart"},
        {"no values", "<w:p>" + chart_run("rIdChart") + "</w:p>", chart_space("", ""), "holds no values"},
        {"radar", "<w:p>" + chart_run("rIdChart") + "</w:p>",
         chart_space("", group("c:radarChart", "", two_series(red, blue)) + axes()), "radar chart left out"},
    };
    for (const broken_case& c : cases) {
        SCOPED_TRACE(c.name);
        docx_test::docx_builder b;
        // The paragraph after the chart shows that a bad chart does not end the conversion. The
        // relationship is added in every case, and only the part depends on the case.
        b.body(c.body + "<w:p><w:r><w:t>after</w:t></w:r></w:p>").relationship("rIdChart", "chart", "charts/chart1.xml");
        if (!c.part.empty()) b.part("word/charts/chart1.xml", c.part);
        docx::result r = docx::convert(b.build());
        ASSERT_EQ(r.error, docx::error_kind::none);
        EXPECT_EQ(r.html.find("<img"), std::string::npos);
        EXPECT_NE(r.html.find("after"), std::string::npos);
        bool said = false;
        // One matching message is enough, as other messages may stand beside it.
        for (const std::string& m : r.messages) said = said || m.find(c.message) != std::string::npos;
        EXPECT_TRUE(said) << c.message;
    }
}

TEST(ChartDocument, ChartPartsPastTheLimitAreLeftOutWithAMessage) {
    std::string part = chart_space("", group("c:barChart", "", {{"S", {}, {"1"}, "", {}}}) + axes());
    docx_test::docx_builder b;
    std::string body;
    // Three more than the limit, so the test sees both that the limit is reached in full and that
    // the rest is left out.
    const std::size_t n = docx::limits::max_chart_parts + 3;
    for (std::size_t i = 0; i < n; ++i) {
        // Each chart gets its own part name and id, because a repeated reference to one part is
        // drawn once and would not use up the limit.
        std::string id = "rIdC" + std::to_string(i), name = "charts/chart" + std::to_string(i) + ".xml";
        b.part("word/" + name, part).relationship(id, "chart", name);
        body += "<w:p>" + chart_run(id) + "</w:p>";
    }
    b.body(body);
    docx::result r = docx::convert(b.build());
    ASSERT_EQ(r.error, docx::error_kind::none);
    std::size_t images = 0;
    for (std::size_t at = r.html.find("<img"); at != std::string::npos; at = r.html.find("<img", at + 1)) ++images;
    EXPECT_EQ(images, docx::limits::max_chart_parts);
    bool said = false;
    for (const std::string& m : r.messages) said = said || m.find("charts past") != std::string::npos;
    EXPECT_TRUE(said);
}

TEST(ChartDocument, AFallbackPictureStillStandsInForChartsNotDrawn) {
    // A newer chart (chartex) that only Word 2016 reads: the fallback's picture shows.
    std::string body =
        "<w:p><w:r><mc:AlternateContent><mc:Choice xmlns:cx1=\"http://schemas.microsoft.com/office/drawing/2015/9/8/chartex\" "
        "Requires=\"cx1\"><w:drawing><wp:inline><wp:extent cx=\"100\" cy=\"100\"/><a:graphic>"
        "<a:graphicData uri=\"http://schemas.microsoft.com/office/drawing/2014/chartex\"/></a:graphic></wp:inline>"
        "</w:drawing></mc:Choice><mc:Fallback><w:pict><v:shape style=\"width:100pt;height:50pt\">"
        "<v:imagedata r:id=\"rIdPng\" o:title=\"\"/></v:shape></w:pict></mc:Fallback></mc:AlternateContent></w:r></w:p>";
    docx_test::docx_builder b;
    b.body(body).part("word/media/chart.png", docx_test::noise_png(64)).relationship("rIdPng", "image", "media/chart.png");
    std::string html = docx_test::html_of(b);
    // Finding the embedded PNG shows that the fallback branch was taken and its picture was
    // resolved through the relationship.
    EXPECT_NE(html.find("data:image/png;base64,"), std::string::npos) << html;
}

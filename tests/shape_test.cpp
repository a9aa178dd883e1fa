// Shapes drawn as pictures: wps and VML shapes, SmartArt's saved layout,
// and text boxes that keep their fill; read from small fragments and from
// built documents.
#include "docx_builder.h"
#include "fuzz_support.h"
#include "render/shape_svg.h"
#include "input_limits.h"
#include "read/shape.h"
#include "read/theme.h"
#include "xml/xml.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <regex>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

namespace {

// Attribute text spliced straight into a start tag, so it begins with a space. It declares the
// dgm, dsp and wpc prefixes for the fragments, the drawing runs and the diagram parts below. It
// must stay above diagram_data, which is built from it: constants of one source file are
// initialised in the order they are defined.
const std::string extra_namespaces =
    " xmlns:dgm=\"http://schemas.openxmlformats.org/drawingml/2006/diagram\""
    " xmlns:dsp=\"http://schemas.microsoft.com/office/drawing/2008/diagram\""
    " xmlns:wpc=\"http://schemas.microsoft.com/office/word/2010/wordprocessingCanvas\"";

// A wps:wsp of w × h px at (x, y) in its group's space (EMU).
std::string wsp(const std::string& geometry, const std::string& look, long long w = 952500, long long h = 476250,
                long long x = 0, long long y = 0, const std::string& style = "") {
    // Geometry and look go inside spPr, in that order, while style must be a whole wps:style
    // element because it lands beside spPr. At 9525 EMU to the pixel the default size of 952500 ×
    // 476250 is 100 × 50 px, the box most expected points below are measured in.
    return "<wps:wsp><wps:spPr><a:xfrm><a:off x=\"" + std::to_string(x) + "\" y=\"" + std::to_string(y) +
           "\"/><a:ext cx=\"" + std::to_string(w) + "\" cy=\"" + std::to_string(h) + "\"/></a:xfrm>" + geometry +
           look + "</wps:spPr>" + style + "<wps:bodyPr/></wps:wsp>";
}
// The empty avLst leaves every adjustment at the preset's default. Tests that move a corner or a
// pointer write their own prstGeom instead.
std::string preset(const std::string& name) { return "<a:prstGeom prst=\"" + name + "\"><a:avLst/></a:prstGeom>"; }
const std::string red_fill = "<a:solidFill><a:srgbClr val=\"FF0000\"/></a:solidFill>";
// 19050 EMU / 9525 = 2 px, or 1.5 pt.
const std::string blue_line = "<a:ln w=\"19050\"><a:solidFill><a:srgbClr val=\"0000FF\"/></a:solidFill></a:ln>";

// Keeps the reading beside the picture, so a test can check both what was understood (shapes,
// notes, what was left out) and what was drawn from it.
struct read_result {
    docx::shape_reading reading;
    docx::drawn_shapes drawn;
};

// Takes fragments through the same steps each time: parse, read into a box of w × h px, draw. The
// default box matches wsp's default size, so a test that gives wsp another size usually passes the
// matching pixels here, such as 1905000 × 952500 EMU with 200 × 100.
read_result read_wps(const std::string& inner, double w = 100, double h = 50, const docx::theme_colors& theme = {}) {
    // The parsed document dies when this function returns, so nothing in the result may still
    // point at its nodes.
    docx::xml_part x;
    docx::parse_xml("<a:graphicData" + std::string(docx_test::ooxml_namespaces) + extra_namespaces + ">" + inner +
                        "</a:graphicData>",
                    x);
    // EXPECT and not ASSERT, because gtest's ASSERT macros return without a value and so can't be
    // used in a function that returns one.
    EXPECT_TRUE(x.ok) << x.error;
    read_result r;
    docx::read_wps_shapes(x.doc.child("a:graphicData"), w, h, theme, r.reading);
    r.drawn = docx::draw_shapes(r.reading.drawing);
    // An empty mime is a valid outcome, meaning there was nothing to draw, so the check for
    // well-formed SVG is made just for real pictures. Tests that need a picture assert the mime
    // themselves.
    if (!r.drawn.image.mime.empty()) {
        EXPECT_EQ(fuzz::svg_problem(r.drawn.image.data), "");
    }
    return r;
}

// Returns the d attributes in the order they stand in the picture. The space before d in the
// pattern keeps attributes that merely end in d, such as id, from matching.
std::vector<std::string> path_data(const std::string& svg) {
    std::vector<std::string> out;
    // The iterator keeps a pointer to its regex, so the regex has to be a named object that
    // outlives the loop.
    std::regex d_re(" d=\"([^\"]*)\"");
    for (auto it = std::sregex_iterator(svg.begin(), svg.end(), d_re); it != std::sregex_iterator(); ++it)
        out.push_back((*it)[1]);
    return out;
}
// The search resumes one character after each hit, so overlapping hits count too: "aa" is found
// twice in "aaa".
int count_of(const std::string& s, const std::string& what) {
    int n = 0;
    for (std::size_t at = s.find(what); at != std::string::npos; at = s.find(what, at + 1)) ++n;
    return n;
}
// Without a picture this gives an empty string, so a caller's own check fails with a readable
// message instead of indexing an empty vector.
std::string first_svg(const std::string& html) {
    std::vector<std::string> all = fuzz::svg_pictures(html);
    return all.empty() ? std::string() : all[0];
}

// The points a path passes through (curve controls left out), from its d attribute.
struct svg_point {
    double x, y;
};
// Takes the last two numbers after each command as the point it ends at: "C200 50 100 100 0 100"
// gives (0, 100). It knows the absolute commands M, L, C and Z alone, and a run of several points
// after one letter would yield just the last.
std::vector<svg_point> path_points(const std::string& d) {
    std::vector<svg_point> out;
    std::regex cmd_re("([MLCZ])([^MLCZ]*)");
    for (auto it = std::sregex_iterator(d.begin(), d.end(), cmd_re); it != std::sregex_iterator(); ++it) {
        std::vector<double> nums;
        // The copy must live as long as the inner loop, since the pointers handed to strtod run
        // through its buffer.
        std::string args = (*it)[2];
        const char* at = args.c_str();
        // strtod skips the spaces between numbers and leaves end where it started once no number
        // follows, which is what stops the loop. A comma would stop it too, so this reads numbers
        // separated by spaces.
        for (char* end = nullptr;; at = end) {
            double v = std::strtod(at, &end);
            if (end == at) break;
            nums.push_back(v);
        }
        // Z carries no numbers and therefore adds no point.
        if (nums.size() >= 2) out.push_back({nums[nums.size() - 2], nums[nums.size() - 1]});
    }
    return out;
}
// The tolerance of 0.6 px on each axis lets the tables give rounded values, such as 29.17 or 8.33,
// and absorbs rounding in the picture's own numbers.
bool has_point(const std::vector<svg_point>& pts, double x, double y) {
    for (const svg_point& p : pts)
        if (std::fabs(p.x - x) < 0.6 && std::fabs(p.y - y) < 0.6) return true;
    return false;
}

bool has_message(const docx::result& r, const std::string& part) {
    for (const std::string& m : r.messages)
        if (m.find(part) != std::string::npos) return true;
    return false;
}

// The default extent equals wsp's default size, so the shape fills its drawing. The uri tells what
// kind of content graphicData holds and has to change with it, as the diagram document does.
std::string drawing_run(const std::string& graphic_inner, long long cx = 952500, long long cy = 476250,
                        const std::string& uri = "http://schemas.microsoft.com/office/word/2010/wordprocessingShape") {
    return "<w:r><w:drawing><wp:inline><wp:extent cx=\"" + std::to_string(cx) + "\" cy=\"" + std::to_string(cy) +
           "\"/><wp:docPr id=\"1\" name=\"Shape 1\"/><a:graphic><a:graphicData uri=\"" + uri + "\"" +
           extra_namespaces + ">" + graphic_inner + "</a:graphicData></a:graphic></wp:inline></w:drawing></w:r>";
}

}  // namespace

// Each preset is drawn in the default 100 × 50 box with both a fill and a line. The corner count
// is the number of M and L commands, since a closing Z adds none: a rectangle is one M and three
// L, which makes 4, and a line is one M and one L, which makes 2.
TEST(ShapeReading, PresetsDrawTheirOutlines) {
    struct preset_case {
        const char* prst;
        int corners;  // straight-edged outlines: the points of the path; 0: curved
        char narrow = 0;  // the edge that is narrower, top or bottom ('t', 'b'), the right way up
    };
    const preset_case cases[] = {
        {"rect", 4},          {"triangle", 3, 't'},  {"rtTriangle", 3, 't'}, {"diamond", 4},
        {"parallelogram", 4}, {"trapezoid", 4, 't'}, {"pentagon", 5, 't'},   {"hexagon", 6},
        {"octagon", 8},       {"rightArrow", 7},     {"leftArrow", 7},       {"upArrow", 7, 't'},
        {"downArrow", 7, 'b'}, {"line", 2},          {"straightConnector1", 2}, {"bentConnector3", 4},
        {"ellipse", 0},       {"roundRect", 0},
    };
    for (const preset_case& c : cases) {
        SCOPED_TRACE(c.prst);
        read_result r = read_wps(wsp(preset(c.prst), red_fill + blue_line));
        EXPECT_TRUE(r.reading.left_out.empty());
        ASSERT_EQ(r.drawn.image.mime, "image/svg+xml");
        std::vector<std::string> d = path_data(r.drawn.image.data);
        // Fatal, because the checks below index the first path and count the corners of one
        // outline.
        ASSERT_EQ(d.size(), 1u) << r.drawn.image.data;
        if (c.corners > 0) {
            EXPECT_EQ(count_of(d[0], "C"), 0) << d[0];
            EXPECT_EQ(count_of(d[0], "M") + count_of(d[0], "L"), c.corners) << d[0];
        } else {
            // At least one curve for each quarter of the ellipse or each corner of the rounded
            // rectangle.
            EXPECT_GE(count_of(d[0], "C"), 4) << d[0];
        }
        // An outline drawn upside down has the same number of corners, so the count above can't
        // catch it. Comparing the widths at the two ends does: a triangle is 0 wide at its tip and
        // 100 at its base.
        if (c.narrow) {
            // Width of the outline at its top and at its bottom.
            std::vector<svg_point> pts = path_points(d[0]);
            ASSERT_FALSE(pts.empty());
            // SVG's y axis points down, so the top is the smallest y.
            double top = pts[0].y, bottom = pts[0].y;
            for (const svg_point& pt : pts) top = std::min(top, pt.y), bottom = std::max(bottom, pt.y);
            // Measures the span between the leftmost and rightmost points lying at height y. Both
            // callers pass the y of an existing point, so at least one always matches and the
            // starting values of 1e9 never reach the result; a lone tip gives 0.
            auto width_at = [&](double y) {
                double lo = 1e9, hi = -1e9;
                for (const svg_point& pt : pts)
                    if (std::abs(pt.y - y) < 0.01) lo = std::min(lo, pt.x), hi = std::max(hi, pt.x);
                return hi - lo;
            };
            if (c.narrow == 't') EXPECT_LT(width_at(top), width_at(bottom)) << d[0];
            else EXPECT_GT(width_at(top), width_at(bottom)) << d[0];
        }
        // The two straight lines are recognised by their 2 points. The bent connector has 4, as a
        // rectangle has, so it must be named.
        bool open = c.corners == 2 || std::string(c.prst) == "bentConnector3";
        // Lines are stroked only; closed outlines filled too.
        EXPECT_EQ(r.drawn.image.data.find("fill=\"#ff0000\"") != std::string::npos, !open) << r.drawn.image.data;
        EXPECT_NE(r.drawn.image.data.find("stroke=\"#0000ff\""), std::string::npos);
    }

    // A preset not drawn is named, once however often it comes.
    read_result unknown = read_wps(wsp(preset("irregularSeal1"), red_fill) + wsp(preset("irregularSeal1"), red_fill) +
                                wsp(preset("rect"), red_fill));
    // The two seals share one entry, and the rectangle after them is still read, which leaves one
    // shape.
    ASSERT_EQ(unknown.reading.left_out.size(), 1u);
    EXPECT_EQ(docx::text_of(unknown.reading.left_out[0]), "shape of kind \"irregularSeal1\" left out");
    EXPECT_EQ(unknown.reading.drawing.shapes.size(), 1u);
}

// Nothing falls outside the picture (its viewBox).
void expect_within_picture(const std::string& svg, const std::vector<svg_point>& pts) {
    // The match refers into svg rather than copying it, so svg has to stay alive while vb is used.
    // A failed ASSERT here leaves this helper alone; the calling test goes on.
    std::smatch vb;
    ASSERT_TRUE(std::regex_search(svg, vb, std::regex("viewBox=\"([-0-9.]+) ([-0-9.]+) ([-0-9.]+) ([-0-9.]+)\"")));
    // The origin may be negative, as when a callout's pointer reaches left of its box or above it,
    // so the limits are taken from vx and vy and not from zero.
    double vx = std::stod(vb[1]), vy = std::stod(vb[2]), vw = std::stod(vb[3]), vh = std::stod(vb[4]);
    for (const svg_point& p : pts) {
        EXPECT_GE(p.x, vx - 0.01);
        EXPECT_LE(p.x, vx + vw + 0.01);
        EXPECT_GE(p.y, vy - 0.01);
        EXPECT_LE(p.y, vy + vh + 0.01);
    }
}

// A known point is checked as well as the corner count, because the right number of corners in the
// wrong places would otherwise pass. Outlines made of curves or of several paths have no simple
// count, and for them the point is the main check.
TEST(ShapeReading, MorePresetsAreDrawnWithinTheirPicture) {
    struct preset_case {
        const char* prst;
        int corners;  // one straight-edged outline: its points; 0: not checked
        double x, y;  // a point the outline must pass through, in the 100 × 50 box
    };
    // The points follow from the 100 × 50 box. A quarter of the short side is 12.5, so the top arm
    // of plus ends at 100 - 12.5 = 87.5. The rectangular callout's tip lies 20.83% of the width
    // left of the centre, at 29.17, and 62.5% of the height below it, at 25 + 31.25 = 56.25. A
    // star with n tips has 2n corners.
    const preset_case cases[] = {
        {"star4", 8, 50, 0},
        {"star5", 10, 50, 0},
        {"star6", 12, 50, 0},
        {"star8", 16, 100, 25},
        {"chevron", 6, 25, 25},  // the notch: half the short side in
        {"homePlate", 5, 100, 25},
        {"plus", 12, 87.5, 0},
        {"leftRightArrow", 10, 0, 25},
        {"upDownArrow", 10, 50, 50},
        {"wedgeRectCallout", 7, 29.17, 56.25},  // the pointer's tip, below the box
        {"wedgeRoundRectCallout", 0, 29.17, 56.25},
        {"wedgeEllipseCallout", 0, 29.17, 56.25},
        {"flowChartManualInput", 4, 0, 10},
        {"flowChartPreparation", 6, 20, 0},
        {"flowChartTerminator", 0, 0, 25},
        {"flowChartDocument", 0, 100, 40.1},
        {"flowChartPredefinedProcess", 0, 12.5, 50},
        {"heart", 0, 50, 50},
        {"can", 0, 0, 6.25},
        {"cube", 0, 12.5, 0},
        {"frame", 0, 6.25, 6.25},
        {"donut", 0, 87.5, 25},
        {"bracketPair", 0, 0, 8.33},
        {"bracePair", 0, 0, 25},
        {"arc", 0, 100, 25},
        {"blockArc", 0, 87.5, 25},
        {"bentConnector2", 3, 100, 0},
        {"curvedConnector3", 0, 100, 50},
    };
    for (const preset_case& c : cases) {
        SCOPED_TRACE(c.prst);
        read_result r = read_wps(wsp(preset(c.prst), red_fill + blue_line));
        EXPECT_TRUE(r.reading.left_out.empty());
        ASSERT_EQ(r.drawn.image.mime, "image/svg+xml");
        const std::string& svg = r.drawn.image.data;
        std::vector<std::string> d = path_data(svg);
        std::vector<svg_point> pts;
        // Points of every path are pooled, since a preset without a corner count may be drawn as
        // more than one path and the expected point may lie on any of them.
        for (const std::string& one : d)
            for (const svg_point& p : path_points(one)) pts.push_back(p);
        if (c.corners > 0) {
            ASSERT_EQ(d.size(), 1u) << svg;
            EXPECT_EQ(count_of(d[0], "C"), 0) << d[0];
            EXPECT_EQ(count_of(d[0], "M") + count_of(d[0], "L"), c.corners) << d[0];
        }
        EXPECT_TRUE(has_point(pts, c.x, c.y)) << svg;
        expect_within_picture(svg, pts);
        EXPECT_NE(svg.find("stroke=\"#0000ff\""), std::string::npos);
    }
}

// DrawingML gives the tip as an offset from the box's centre in 100000ths of its width and height:
// 50000 and -100000 lead to 50 + 50 = 100 and 25 - 50 = -25. An offset of 900 heights is held to
// 4, which puts the tip at 25 + 200 = 225.
TEST(ShapeReading, CalloutPointersEndAtTheirTip) {
    auto gd = [](const char* name, long long v) {
        return "<a:gd name=\"" + std::string(name) + "\" fmla=\"val " + std::to_string(v) + "\"/>";
    };
    auto callout = [&](const char* prst, long long adj1, long long adj2) {
        return "<a:prstGeom prst=\"" + std::string(prst) + "\"><a:avLst>" + gd("adj1", adj1) + gd("adj2", adj2) +
               "</a:avLst></a:prstGeom>";
    };
    // VML measures the tip from the top left corner in 21600ths of the box, so -10800,10800 is -50
    // and 25. An empty adj falls back to the default tip, 0.0625 of the width and 1.2 times the
    // height, which gives 6.25 and 60. The box of 75 × 37.5 pt is again 100 × 50 px.
    auto vml = [](const char* adj) {
        docx::xml_part x;
        docx::parse_xml("<v:shape" + std::string(docx_test::ooxml_namespaces) +
                            " type=\"#_x0000_t61\" adj=\"" + adj + "\" style=\"width:75pt;height:37.5pt\" fillcolor=\"red\"/>",
                        x);
        docx::shape_reading reading;
        EXPECT_TRUE(docx::read_vml_shape(x.doc.first_child(), reading));
        return docx::draw_shapes(reading.drawing).image.data;
    };
    struct tip_case {
        const char* name;
        std::string svg;
        double x, y;  // the tip, in the 100 × 50 box
    };
    const tip_case cases[] = {
        {"above_right", read_wps(wsp(callout("wedgeRectCallout", 50000, -100000), red_fill)).drawn.image.data, 100, -25},
        {"rounded_left", read_wps(wsp(callout("wedgeRoundRectCallout", -75000, 100000), red_fill)).drawn.image.data, -25, 75},
        {"ellipse_left", read_wps(wsp(callout("wedgeEllipseCallout", -80000, 20000), red_fill)).drawn.image.data, -30, 35},
        {"far_away_held_near", read_wps(wsp(callout("wedgeRectCallout", 0, 90000000), red_fill)).drawn.image.data, 50, 225},
        {"vml_left_of_the_box", vml("-10800,10800"), -50, 25},
        {"vml_default", vml(""), 6.25, 60},
    };
    for (const tip_case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<svg_point> pts;
        for (const std::string& one : path_data(c.svg))
            for (const svg_point& p : path_points(one)) pts.push_back(p);
        EXPECT_TRUE(has_point(pts, c.x, c.y)) << c.svg;
        // A pointer can reach far outside the shape's box, so the picture has to grow with it or
        // the tip would be cut off.
        expect_within_picture(c.svg, pts);
    }
}

// Dash lengths are multiples of the line width, here 19050 EMU or 2 px. A dash of 4 widths and a
// gap of 3 give "8 6", and a sysDot of 1 and 1 gives "2 2".
TEST(ShapeReading, DashesFollowTheLineWidth) {
    struct dash_case {
        const char* val;
        const char* dasharray;  // for a 2 px line; "" for solid
    };
    const dash_case cases[] = {
        {"solid", ""},           {"dash", "8 6"},           {"dot", "2 6"},
        {"dashDot", "8 6 2 6"},  {"lgDash", "16 6"},        {"lgDashDotDot", "16 6 2 6 2 6"},
        {"sysDash", "6 2"},      {"sysDot", "2 2"},         {"sysDashDot", "6 2 2 2"},
        {"somethingNew", "8 6"},  // unknown dashes still dash
    };
    for (const dash_case& c : cases) {
        SCOPED_TRACE(c.val);
        read_result r = read_wps(wsp(preset("line"), "<a:ln w=\"19050\"><a:solidFill><a:srgbClr val=\"0000FF\"/></a:solidFill>"
                                                     "<a:prstDash val=\"" + std::string(c.val) + "\"/></a:ln>"));
        ASSERT_EQ(r.drawn.image.mime, "image/svg+xml");
        const std::string& svg = r.drawn.image.data;
        // An empty expected value stands for a solid line, which must carry no dash attribute at
        // all.
        if (!*c.dasharray) {
            EXPECT_EQ(svg.find("stroke-dasharray"), std::string::npos) << svg;
        } else {
            EXPECT_NE(svg.find("stroke-dasharray=\"" + std::string(c.dasharray) + "\""), std::string::npos) << svg;
            // A round or square cap adds half the line width to both ends of a dash. On a 2 px
            // line that is 1 px from each side, enough to close sysDot's 2 px gaps.
            EXPECT_NE(svg.find("stroke-linecap=\"butt\""), std::string::npos) << svg;  // dots stay dots
        }
    }
    // VML: the short and long names, on a stroke of 1.5 pt (2 px).
    for (const auto& [style, dasharray] : {std::pair<const char*, const char*>{"shortDot", "2 2"},
                                           {"longDashDot", "16 6 2 6"}, {"dash", "8 6"}}) {
        // The VML names lead to the same patterns as the DrawingML ones: shortDot matches sysDot
        // and dash matches dash. The style sits on a v:stroke child, while the width comes from
        // the shape's own strokeweight.
        SCOPED_TRACE(style);
        docx::xml_part x;
        docx::parse_xml("<v:rect" + std::string(docx_test::ooxml_namespaces) +
                            " style=\"width:72pt;height:36pt\" filled=\"f\" strokeweight=\"1.5pt\"><v:stroke dashstyle=\"" +
                            style + "\"/></v:rect>",
                        x);
        docx::shape_reading reading;
        ASSERT_TRUE(docx::read_vml_shape(x.doc.first_child(), reading));
        docx::drawn_shapes d = docx::draw_shapes(reading.drawing);
        EXPECT_NE(d.image.data.find("stroke-dasharray=\"" + std::string(dasharray) + "\""), std::string::npos)
            << d.image.data;
    }
}

TEST(ShapeReading, WordArtLettersShowOnThePage) {
    struct art_case {
        const char* look;  // attributes and children of the v:shape
        const char* fill;  // of the letters
    };
    // Each look finishes the v:shape start tag itself, so it must contain the closing bracket,
    // with any child elements after it. In the second row #aaa is #aaaaaa, and halfway between 255
    // and 170 is 212, or d4. The fourth row's shadow isn't switched on, so its colour isn't used
    // and the white letters turn grey.
    const art_case cases[] = {
        {"fillcolor=\"#9400ed\">", "#9400ed"},
        // VML's default white, shaded to grey: the middle of the two.
        {"stroked=\"f\"><v:fill color2=\"#aaa\" type=\"gradient\"/>", "#d4d4d4"},
        // White letters under a shadow: the shadow's colour.
        {"stroked=\"f\"><v:shadow on=\"t\" color=\"#4d4d4d\"/>", "#4d4d4d"},
        {"stroked=\"f\"><v:shadow color=\"#4d4d4d\"/>", "#808080"},
        {"fillcolor=\"white\" stroked=\"f\">", "#808080"},
    };
    for (const art_case& c : cases) {
        SCOPED_TRACE(c.look);
        docx::xml_part x;
        docx::parse_xml("<v:shape" + std::string(docx_test::ooxml_namespaces) +
                            " type=\"#_x0000_t136\" style=\"width:150pt;height:30pt\" " + c.look +
                            "<v:textpath string=\"Art\"/></v:shape>",
                        x);
        docx::shape_reading reading;
        ASSERT_TRUE(docx::read_vml_shape(x.doc.first_child(), reading));
        // The svg is kept in a named string because the match below refers into it.
        std::string svg = docx::draw_shapes(reading.drawing).image.data;
        std::smatch text;
        // Stays within one text tag and accepts six lower-case hex digits, the form in which
        // colours are written into pictures. Fatal, since the next line uses the captured group.
        ASSERT_TRUE(std::regex_search(svg, text, std::regex("<text[^>]* fill=\"(#[0-9a-f]{6})\""))) << svg;
        EXPECT_EQ(text[1], c.fill) << svg;
    }
}

// Turns go around the centre of the box, (50, 25), where the unturned arrow's tip is 50 px to the
// right. DrawingML counts angles in 60000ths of a degree, so 5400000 is 90 degrees.
TEST(ShapeReading, RotationAndFlipsTurnTheDrawnShape) {
    // Written out instead of using wsp, because the turn and the flips are attributes of a:xfrm.
    // The attributes passed in begin with a space, or are empty.
    auto arrow = [](const std::string& xfrm_attrs) {
        return "<wps:wsp><wps:spPr><a:xfrm" + xfrm_attrs +
               "><a:off x=\"0\" y=\"0\"/><a:ext cx=\"952500\" cy=\"476250\"/></a:xfrm>" + preset("rightArrow") +
               red_fill + "</wps:spPr><wps:bodyPr/></wps:wsp>";
    };
    struct turn_case {
        const char* attrs;
        double tip_x, tip_y;  // where the arrow's point ends up
        double width, height;  // the picture
    };
    // A quarter turn clockwise takes the tip from (100, 25) to (50, 75). With flipH the tip is
    // first moved to (0, 25) and then turned up to (50, -25); in the other order it would point
    // down. A turned arrow reaches from y = -25 to 75, which makes the picture 100 high, while its
    // width stays 100.
    const turn_case cases[] = {
        {"", 100, 25, 100, 50},
        {" flipH=\"1\"", 0, 25, 100, 50},
        {" rot=\"5400000\"", 50, 75, 100, 100},     // a quarter turn clockwise: pointing down
        {" rot=\"10800000\"", 0, 25, 100, 50},      // half a turn
        {" rot=\"5400000\" flipH=\"1\"", 50, -25, 100, 100},  // flipped first, then turned: pointing up
    };
    for (const turn_case& c : cases) {
        SCOPED_TRACE(c.attrs);
        read_result r = read_wps(arrow(c.attrs));
        ASSERT_EQ(r.drawn.image.mime, "image/svg+xml");
        std::vector<std::string> d = path_data(r.drawn.image.data);
        ASSERT_EQ(d.size(), 1u);
        EXPECT_TRUE(has_point(path_points(d[0]), c.tip_x, c.tip_y)) << d[0];
        EXPECT_NEAR(r.drawn.width, c.width, 0.6);
        EXPECT_NEAR(r.drawn.height, c.height, 0.6);
    }

    // VML: rotation and flip in the style.
    for (const auto& [style, tip_x, tip_y] :
         {std::tuple<const char*, double, double>{"", 96, 24}, {";flip:x", 0, 24}, {";rotation:180", 0, 24},
          {";flip:x y", 0, 24}}) {
        // The box of 72 × 36 pt is 96 × 48 px, so the tip starts at (96, 24). Flipping both ways
        // gives the same tip as flipping x alone, because the tip lies on the horizontal centre
        // line.
        SCOPED_TRACE(style);
        docx::xml_part x;
        docx::parse_xml("<v:shape" + std::string(docx_test::ooxml_namespaces) +
                            " type=\"#_x0000_t13\" style=\"width:72pt;height:36pt" + style +
                            "\" fillcolor=\"red\" stroked=\"f\"/>",
                        x);
        docx::shape_reading reading;
        ASSERT_TRUE(docx::read_vml_shape(x.doc.first_child(), reading));
        docx::drawn_shapes drawn = docx::draw_shapes(reading.drawing);
        std::vector<std::string> d = path_data(drawn.image.data);
        ASSERT_EQ(d.size(), 1u) << drawn.image.data;
        EXPECT_TRUE(has_point(path_points(d[0]), tip_x, tip_y)) << d[0];
    }
}

// Checks which source of a colour wins: what spPr says directly, a theme colour it names, or the
// reference in the shape's style. An explicit noFill counts as saying something, so the style must
// not fill it in again.
TEST(ShapeReading, FillsAndLinesFromColoursThemeAndStyle) {
    docx::theme_colors theme;
    theme.scheme[5] = 0x123456;  // accent2
    theme.scheme[4] = 0x654321;  // accent1
    const std::string accent2_line =
        "<a:ln w=\"12700\"><a:solidFill><a:schemeClr val=\"accent2\"/></a:solidFill></a:ln>";
    const std::string style =
        "<wps:style><a:lnRef idx=\"2\"><a:schemeClr val=\"accent2\"/></a:lnRef>"
        "<a:fillRef idx=\"1\"><a:schemeClr val=\"accent1\"/></a:fillRef></wps:style>";
    struct look_case {
        const char* name;
        std::string look, style;
        std::uint32_t fill, line;
    };
    const look_case cases[] = {
        {"direct colours", red_fill + accent2_line, "", 0xFF0000, 0x123456},
        {"style's references where spPr names none", "", style, 0x654321, 0x123456},
        {"spPr wins over the style", "<a:noFill/>" + blue_line, style, docx::shape_no_color, 0x0000FF},
        {"no line", red_fill + "<a:ln><a:noFill/></a:ln>", style, 0xFF0000, docx::shape_no_color},
    };
    for (const look_case& c : cases) {
        SCOPED_TRACE(c.name);
        // The position is spelled out as 0, 0 just to reach the style argument after it. The theme
        // must be passed too, or accent1 and accent2 would not resolve to the colours set above.
        read_result r = read_wps(wsp(preset("rect"), c.look, 952500, 476250, 0, 0, c.style), 100, 50, theme);
        ASSERT_EQ(r.reading.drawing.shapes.size(), 1u);
        EXPECT_EQ(r.reading.drawing.shapes[0].fill, c.fill);
        EXPECT_EQ(r.reading.drawing.shapes[0].line, c.line);
    }
    // Neither fill nor line: nothing to draw, and no picture.
    read_result none = read_wps(wsp(preset("rect"), "<a:noFill/><a:ln><a:noFill/></a:ln>"));
    // Such a shape is dropped while reading, so the drawing has no shapes and the image's mime
    // stays empty.
    EXPECT_TRUE(none.reading.drawing.shapes.empty());
    EXPECT_TRUE(none.drawn.image.mime.empty());
}

TEST(ShapeReading, ArrowHeadsAndLinesWithoutHeightStayVisible) {
    // A form underline: a line 1 inch wide and no height, with an arrow at its end.
    read_result r = read_wps(wsp(preset("straightConnector1"),
                                 "<a:ln w=\"12700\"><a:solidFill><a:srgbClr val=\"00FF00\"/></a:solidFill>"
                                 "<a:tailEnd type=\"triangle\"/></a:ln>",
                                 914400, 0),
                             96, 0);
    ASSERT_EQ(r.drawn.image.mime, "image/svg+xml");
    // The box itself has no height, since 914400 × 0 EMU is 96 × 0 px. A picture of that size
    // would show nothing, so it has to be made taller than the shape.
    EXPECT_GE(r.drawn.height, 6);  // room for the line and its arrow head
    EXPECT_GE(r.drawn.width, 96);
    const std::string& svg = r.drawn.image.data;
    // The shaft is stroked and not filled, so counting fills in the line's colour counts the arrow
    // heads. In DrawingML tailEnd is the end of the line, here at (96, 0), and headEnd its start.
    EXPECT_EQ(count_of(svg, "fill=\"#00ff00\""), 1) << svg;  // the head, in the line's colour
    // The head's tip is at the line's end.
    EXPECT_NE(svg.find("M96 0L"), std::string::npos) << svg;

    // Arrows at both ends.
    read_result both = read_wps(wsp(preset("line"),
                                    "<a:ln><a:solidFill><a:srgbClr val=\"00FF00\"/></a:solidFill>"
                                    "<a:headEnd type=\"arrow\"/><a:tailEnd type=\"stealth\"/></a:ln>"));
    // One filled head per end, whichever types are named, and also where the line gives no width.
    EXPECT_EQ(count_of(both.drawn.image.data, "fill=\"#00ff00\""), 2);
}

TEST(ShapeReading, CustomPathsAreScaledAndBounded) {
    const std::string path =
        "<a:custGeom><a:pathLst><a:path w=\"100\" h=\"100\">"
        "<a:moveTo><a:pt x=\"0\" y=\"0\"/></a:moveTo><a:lnTo><a:pt x=\"100\" y=\"0\"/></a:lnTo>"
        "<a:cubicBezTo><a:pt x=\"100\" y=\"50\"/><a:pt x=\"50\" y=\"100\"/><a:pt x=\"0\" y=\"100\"/></a:cubicBezTo>"
        "<a:quadBezTo><a:pt x=\"0\" y=\"50\"/><a:pt x=\"0\" y=\"0\"/></a:quadBezTo>"
        "<a:arcTo wR=\"10\" hR=\"10\" stAng=\"0\" swAng=\"5400000\"/><a:close/></a:path></a:pathLst></a:custGeom>";
    // 1905000 × 952500 EMU is 200 × 100 px, so the path's 100 × 100 units are doubled in x and
    // kept in y: the control point (50, 100) becomes (100, 100). The quadratic curve that follows
    // is written as a cubic, hence the second C.
    read_result r = read_wps(wsp(path, red_fill, 1905000, 952500), 200, 100);
    ASSERT_EQ(r.drawn.image.mime, "image/svg+xml");
    std::vector<std::string> d = path_data(r.drawn.image.data);
    ASSERT_EQ(d.size(), 1u);
    // 100 × 100 path units onto a 200 × 100 px box; the quarter arc as lines.
    EXPECT_EQ(d[0].rfind("M0 0L200 0C200 50 100 100 0 100C", 0), 0u) << d[0];
    // The arc starts at the current point, (0, 0), taken as angle 0 on a circle of radius 10, so
    // its centre is at (-10, 0). A sweep of 90 degrees ends at (-10, 10), and doubling x makes
    // that (-20, 10).
    EXPECT_NE(d[0].find("L-20 10Z"), std::string::npos) << d[0];
    EXPECT_TRUE(r.reading.left_out.empty());

    // Past the point bound the outline is cut short, with a note.
    std::string many = "<a:custGeom><a:pathLst><a:path w=\"1000\" h=\"1000\"><a:moveTo><a:pt x=\"0\" y=\"0\"/></a:moveTo>";
    // The moveTo is a point as well, so the path runs 51 points past the bound. The remainders
    // keep the coordinates below 1000, inside the path's own space.
    for (std::size_t i = 0; i < docx::limits::max_shape_path_points + 50; ++i)
        many += "<a:lnTo><a:pt x=\"" + std::to_string(i % 1000) + "\" y=\"" + std::to_string(i * 7 % 1000) + "\"/></a:lnTo>";
    many += "</a:path></a:pathLst></a:custGeom>";
    read_result big = read_wps(wsp(many, red_fill));
    ASSERT_EQ(big.reading.drawing.shapes.size(), 1u);
    EXPECT_EQ(big.reading.drawing.shapes[0].paths[0].ops.size(), docx::limits::max_shape_path_points);
    // The cut shape is still drawn, so it is reported among the notes and not as something left
    // out.
    ASSERT_EQ(big.reading.notes.size(), 1u);
    EXPECT_NE(docx::text_of(big.reading.notes[0]).find("cut short"), std::string::npos);
}

TEST(ShapeReading, GroupsPlaceTheirChildrenAndCountsAreBounded) {
    // A group 200 × 100 px at (0, 0) whose children use a space twice as large.
    std::string group = "<wpg:wgp><wpg:cNvGrpSpPr/><wpg:grpSpPr><a:xfrm><a:off x=\"0\" y=\"0\"/>"
                        "<a:ext cx=\"1905000\" cy=\"952500\"/><a:chOff x=\"952500\" y=\"0\"/>"
                        "<a:chExt cx=\"3810000\" cy=\"1905000\"/></a:xfrm></wpg:grpSpPr>" +
                        wsp(preset("rect"), red_fill, 952500, 952500, 1905000, 952500) + "</wpg:wgp>";
    // The child sits at (200, 100) px and the children's space starts at (100, 0) and is 400 ×
    // 200. That gives x = (200 - 100) × 200 / 400 = 50, y = 100 × 100 / 200 = 50, and a side of
    // 100 / 2 = 50.
    read_result r = read_wps(group, 200, 100);
    ASSERT_EQ(r.reading.drawing.shapes.size(), 1u);
    const docx::shape& s = r.reading.drawing.shapes[0];
    EXPECT_DOUBLE_EQ(s.x, 50);
    EXPECT_DOUBLE_EQ(s.y, 50);
    EXPECT_DOUBLE_EQ(s.width, 50);
    EXPECT_DOUBLE_EQ(s.height, 50);

    // Past the shape bound the rest is left out, with a note, not a crash.
    std::string crowd = "<wpg:wgp>";
    // Positions repeat every 90 px, so each 1 px square stays inside the 100 px box however large
    // the bound is.
    for (std::size_t i = 0; i < docx::limits::max_shapes_per_drawing + 5; ++i)
        crowd += wsp(preset("rect"), red_fill, 9525, 9525, static_cast<long long>(i % 90) * 9525, 0);
    crowd += "</wpg:wgp>";
    read_result many = read_wps(crowd);
    EXPECT_EQ(many.reading.drawing.shapes.size(), docx::limits::max_shapes_per_drawing);
    // The 5 shapes too many share a single entry, and those within the bound are still drawn.
    ASSERT_EQ(many.reading.left_out.size(), 1u);
    EXPECT_NE(docx::text_of(many.reading.left_out[0]).find("shapes past"), std::string::npos);
    EXPECT_EQ(many.drawn.image.mime, "image/svg+xml");

    // Numbers past any sense are kept within the drawing's bounds.
    read_result wild = read_wps(wsp(preset("rect"), red_fill, 1LL << 40, 9525, -(1LL << 40), 1LL << 40));
    ASSERT_EQ(wild.drawn.image.mime, "image/svg+xml");
    // 1 << 40 EMU is about 115 million px; without a bound the picture would take on that width.
    EXPECT_LE(wild.drawn.width, 3e5);
}

TEST(ShapeReading, VmlGroupsPlaceTheirChildrenInTheirOwnUnits) {
    // 200 × 100 px holding 400 × 200 units; a nested group of 100 × 100 px holding 100 × 100.
    docx::xml_part x;
    docx::parse_xml("<v:group" + std::string(docx_test::ooxml_namespaces) +
                        " style=\"width:200px;height:100px\" coordsize=\"400,200\">"
                        "<v:rect style=\"position:absolute;left:100;top:50;width:100;height:50\" fillcolor=\"red\"/>"
                        "<v:line from=\"400,200\" to=\"0,0\"/>"
                        "<v:group style=\"left:200;top:0;width:200;height:200\" coordsize=\"100,100\">"
                        "<v:oval style=\"left:10;top:10;width:20;height:20\"/></v:group></v:group>",
                    x);
    ASSERT_TRUE(x.ok) << x.error;
    // A pugi node is just a handle into its document, so x has to stay alive as long as group is
    // used.
    pugi::xml_node group = x.doc.child("v:group");
    docx::shape_reading r;
    ASSERT_TRUE(docx::read_vml_shape(group, r));
    // Fatal, because the loop indexes three shapes. The nested group's oval is listed beside the
    // others, not in a list of its own.
    ASSERT_EQ(r.drawing.shapes.size(), 3u);
    struct expected {
        double x, y, w, h;
    };
    // In document order. The outer scale is 200 / 400 = 0.5, so the rectangle at (100, 50) lands
    // at (50, 25). The inner group starts at 200 × 0.5 = 100 px and holds 100 units in 100 px, so
    // the oval's 10 becomes 110 and its size stays 20.
    const expected boxes[] = {{50, 25, 50, 25}, {0, 0, 200, 100}, {110, 10, 20, 20}};
    for (std::size_t i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        const docx::shape& s = r.drawing.shapes[i];
        EXPECT_DOUBLE_EQ(s.x, boxes[i].x);
        EXPECT_DOUBLE_EQ(s.y, boxes[i].y);
        EXPECT_DOUBLE_EQ(s.width, boxes[i].w);
        EXPECT_DOUBLE_EQ(s.height, boxes[i].h);
    }
    // A shape's box is stored with its top left corner and a positive size, so the direction of
    // the line survives in the flips alone. An arrow head needs it to land on the right end.
    EXPECT_TRUE(r.drawing.shapes[1].flip_h && r.drawing.shapes[1].flip_v);  // drawn from the far corner
    EXPECT_EQ(r.drawing.width, 200);
    // Its members are drawn with it, never alone.
    docx::shape_reading member;
    // The reader refuses a shape whose parent is a group, so a caller walking through the elements
    // one by one doesn't draw a member twice.
    EXPECT_FALSE(docx::read_vml_shape(group.first_child(), member));
}

TEST(ShapeDocument, DrawnShapesAreImagesAndUnknownKindsLeaveAMessage) {
    docx_test::docx_builder b;
    // The two unknown shapes stand in separate drawings, so the repeated message has to be merged
    // over the whole document and not just within one drawing.
    b.body("<w:p>" + drawing_run(wsp(preset("rightArrow"), red_fill)) + drawing_run(wsp(preset("irregularSeal1"), red_fill)) +
           drawing_run(wsp(preset("irregularSeal1"), red_fill)) + "</w:p>");
    docx::result r = docx::convert(b.build());
    ASSERT_EQ(r.error, docx::error_kind::none) << r.error_message;
    EXPECT_EQ(count_of(r.html, "<img"), 1) << r.html;
    EXPECT_EQ(r.html.find("<svg"), std::string::npos);  // an image, never inline markup
    std::string svg = first_svg(r.html);
    EXPECT_NE(svg.find("fill=\"#ff0000\""), std::string::npos);
    int unknown_messages = 0;
    // Adds one for each message that contains the text, so a repeat would show as 2.
    for (const std::string& m : r.messages) unknown_messages += m.find("shape of kind \"irregularSeal1\" left out") != std::string::npos;
    EXPECT_EQ(unknown_messages, 1);
}

TEST(ShapeDocument, VmlShapesAreDrawnAndZeroSizeRulesSkipped) {
    docx_test::docx_builder b;
    // Four pictures: a filled rectangle, a line with an arrow, a horizontal rule of zero width,
    // and an unfilled oval. The first fill colour carries a bracketed number after it, which must
    // not keep the colour from being read.
    b.body("<w:p><w:r><w:pict><v:rect style=\"width:72pt;height:36pt\" fillcolor=\"#00ff00 [3204]\" "
           "strokecolor=\"red\" strokeweight=\"1.5pt\"/></w:pict></w:r></w:p>"
           "<w:p><w:r><w:pict><v:line from=\"0,0\" to=\"144pt,0\" strokecolor=\"#00f\">"
           "<v:stroke endarrow=\"block\"/></v:line></w:pict></w:r></w:p>"
           "<w:p><w:r><w:pict><v:rect style=\"width:0;height:1.5pt\" o:hr=\"t\" fillcolor=\"#aca899\" "
           "stroked=\"f\"/></w:pict></w:r></w:p>"
           "<w:p><w:r><w:pict><v:oval style=\"width:20pt;height:20pt\" filled=\"f\"/></w:pict></w:r></w:p>");
    docx::result r = docx::convert(b.build());
    ASSERT_EQ(r.error, docx::error_kind::none) << r.error_message;
    std::vector<std::string> drawn = fuzz::svg_pictures(r.html);
    // The rule leaves no picture and takes no place in the list, so the oval is the third entry.
    ASSERT_EQ(drawn.size(), 3u) << r.html;
    const std::string& rect = drawn[0];
    EXPECT_NE(rect.find("fill=\"#00ff00\""), std::string::npos) << rect;
    EXPECT_NE(rect.find("stroke=\"#ff0000\""), std::string::npos) << rect;
    EXPECT_NE(rect.find("stroke-width=\"2\""), std::string::npos) << rect;  // 1.5 pt
    const std::string& line = drawn[1];
    EXPECT_NE(line.find("stroke=\"#0000ff\""), std::string::npos) << line;
    EXPECT_NE(line.find("fill=\"#0000ff\""), std::string::npos) << line;  // the arrow head
    EXPECT_EQ(r.html.find("aca899"), std::string::npos);
    const std::string& oval = drawn[2];
    // With filled set to f, VML's default white fill must not be drawn either.
    EXPECT_EQ(oval.find("fill=\"#ffffff\""), std::string::npos) << oval;
    EXPECT_NE(oval.find("stroke=\"#000000\""), std::string::npos) << oval;  // VML's default line
}

TEST(ShapeDocument, TextBoxesKeepTheirFillSoLightTextStaysReadable) {
    const std::string white_run = "<w:r><w:rPr><w:color w:val=\"FFFFFF\"/></w:rPr><w:t>Light words</w:t></w:r>";
    // Wraps the same white words in a text box that differs only in look, so differences in the
    // HTML come from the fill and the line.
    auto box = [&](const std::string& look) {
        return "<w:p>" +
               drawing_run("<wps:wsp><wps:spPr><a:prstGeom prst=\"rect\"/>" + look +
                           "</wps:spPr><wps:txbx><w:txbxContent><w:p>" + white_run +
                           "</w:p></w:txbxContent></wps:txbx><wps:bodyPr/></wps:wsp>") +
               "</w:p>";
    };
    // A dark fill and a line: the text sits in a shaded, bordered box.
    docx_test::docx_builder dark;
    dark.body(box("<a:solidFill><a:srgbClr val=\"1F3864\"/></a:solidFill>"
                  "<a:ln w=\"12700\"><a:solidFill><a:srgbClr val=\"C00000\"/></a:solidFill></a:ln>"));
    docx::result r = docx::convert(dark.build());
    ASSERT_EQ(r.error, docx::error_kind::none) << r.error_message;
    std::size_t table = r.html.find("<table");
    ASSERT_NE(table, std::string::npos) << r.html;
    // The search starts at the table, so a match before it doesn't count. Colours in the HTML's
    // styles are expected in upper case, while those inside pictures are in lower case.
    EXPECT_NE(r.html.find("background-color:#1F3864", table), std::string::npos) << r.html;
    EXPECT_NE(r.html.find("solid #C00000", table), std::string::npos) << r.html;
    EXPECT_GT(r.html.find("<span style=\"color:#FFFFFF\">Light words"), table);
    EXPECT_EQ(r.html.find("<img"), std::string::npos);  // text boxes are not drawn

    // A picture fill can't be kept: its light text loses its colour instead.
    docx_test::docx_builder picture;
    picture.body(box("<a:blipFill><a:blip r:embed=\"rId99\"/></a:blipFill>"));
    docx::result p = docx::convert(picture.build());
    // The words themselves must survive; white text on the white page would be there but
    // unreadable, so the colour is what goes.
    EXPECT_NE(p.html.find("Light words"), std::string::npos);
    EXPECT_EQ(p.html.find("#FFFFFF"), std::string::npos) << p.html;

    // No fill: the text box reads as before.
    docx_test::docx_builder plain;
    plain.body(box("<a:noFill/>"));
    docx::result n = docx::convert(plain.build());
    EXPECT_EQ(n.html.find("<table"), std::string::npos) << n.html;
    EXPECT_NE(n.html.find("Light words"), std::string::npos);
}

TEST(ShapeDocument, ShapesHoldingTextKeepTheirLookAroundRealText) {
    const std::string words = "<w:r><w:t>Words in a shape</w:t></w:r>";
    const std::string white = "<w:r><w:rPr><w:color w:val=\"FFFFFF\"/></w:rPr><w:t>White words</w:t></w:r>";
    // The xfrm and the extent both say 200 × 100 px, which fixes the short side at 100 px for the
    // corner radii expected below.
    auto wps_box = [&](const std::string& geometry, const std::string& look, const std::string& runs) {
        return "<w:p>" +
               drawing_run("<wps:wsp><wps:spPr><a:xfrm><a:off x=\"0\" y=\"0\"/><a:ext cx=\"1905000\" cy=\"952500\"/>"
                           "</a:xfrm>" + geometry + look + "</wps:spPr><wps:txbx><w:txbxContent><w:p>" + runs +
                           "</w:p></w:txbxContent></wps:txbx><wps:bodyPr/></wps:wsp>",
                           1905000, 952500) +
               "</w:p>";
    };
    // The element name is used for both the opening and the closing tag, so one helper serves
    // rectangles, ovals and plain shapes. Child elements such as v:stroke go in through inner,
    // ahead of the text box.
    auto vml_box = [&](const std::string& element, const std::string& attrs, const std::string& inner,
                       const std::string& runs) {
        return "<w:p><w:r><w:pict><" + element + " style=\"width:200px;height:100px\" " + attrs + ">" + inner +
               "<v:textbox><w:txbxContent><w:p>" + runs + "</w:p></w:txbxContent></v:textbox></" + element +
               "></w:pict></w:r></w:p>";
    };
    const std::string black_line = "<a:ln w=\"19050\"><a:solidFill><a:srgbClr val=\"000000\"/></a:solidFill></a:ln>";
    const std::string green_fill = "<a:solidFill><a:srgbClr val=\"1E6B32\"/></a:solidFill>";
    struct box_case {
        const char* name;
        std::string body;
        const char* css;         // in the cell's style; "" for no box at all
        bool background;         // a background-color with it
        bool white_kept;         // white text keeps its colour
    };
    // Worked radii: an adjustment of 30000 is 30% of the 100 px short side, or 30 px, and a
    // terminator rounds by half of it, 50 px. VML's arcsize of 0.5 applies to half the short side,
    // giving 25 px. Line widths are whole pixels: 12700 EMU is 1.33 px and becomes 1.
    const box_case cases[] = {
        // 100 px short side, Word's default sixth: 17 px corners.
        {"rounded outline", wps_box(preset("roundRect"), "<a:noFill/>" + black_line, words),
         "border-radius:17px;border:2px solid #000000", false, false},
        {"rounded with its adjustment",
         wps_box("<a:prstGeom prst=\"roundRect\"><a:avLst><a:gd name=\"adj\" fmla=\"val 30000\"/></a:avLst></a:prstGeom>",
                 green_fill + black_line, white),
         "border-radius:30px", true, true},
        {"terminator", wps_box(preset("flowChartTerminator"), "<a:noFill/>" + black_line, words), "border-radius:50px",
         false, false},
        {"ellipse filled", wps_box(preset("ellipse"), green_fill + "<a:ln><a:noFill/></a:ln>", white),
         "border-radius:50%", true, true},
        {"dashed outline", wps_box(preset("rect"), "<a:noFill/><a:ln w=\"12700\"><a:solidFill><a:srgbClr val=\"C00000\"/>"
                                                   "</a:solidFill><a:prstDash val=\"dash\"/></a:ln>", words),
         "border:1px dashed #C00000", false, false},
        {"dotted outline", wps_box(preset("rect"), "<a:noFill/><a:ln w=\"12700\"><a:solidFill><a:srgbClr val=\"C00000\"/>"
                                                   "</a:solidFill><a:prstDash val=\"sysDot\"/></a:ln>", words),
         "border:1px dotted #C00000", false, false},
        // Other outlines: the box look is enough.
        {"star with text", wps_box(preset("star5"), green_fill, white), "background-color:#1E6B32", true, true},
        // A white fill on the white page: an outline only, and white text loses its colour.
        {"white fill", wps_box(preset("rect"), "<a:solidFill><a:srgbClr val=\"FFFFFF\"/></a:solidFill>" + black_line, white),
         "border:2px solid #000000", false, false},
        // A white outline without a fill: nothing to see, no box.
        {"white outline", wps_box(preset("ellipse"), "<a:noFill/><a:ln w=\"19050\"><a:solidFill><a:srgbClr val=\"FFFFFF\"/>"
                                                     "</a:solidFill></a:ln>", words), "", false, false},
        {"white outline on a fill", wps_box(preset("rect"), green_fill + "<a:ln w=\"19050\"><a:solidFill><a:srgbClr val=\"FFFFFF\"/>"
                                                            "</a:solidFill></a:ln>", white),
         "border:2px solid #FFFFFF", true, true},
        {"no fill, no line", wps_box(preset("roundRect"), "<a:noFill/><a:ln><a:noFill/></a:ln>", white), "", false, false},
        {"VML round rect", vml_box("v:roundrect", "arcsize=\"0.5\" fillcolor=\"#1e6b32\" strokecolor=\"black\"", "", white),
         "border-radius:25px", true, true},
        {"VML oval, dashed", vml_box("v:oval", "filled=\"f\" strokecolor=\"#c00000\"", "<v:stroke dashstyle=\"dash\"/>", words),
         "border-radius:50%", false, false},
        {"VML text box without a line", vml_box("v:shape", "type=\"#_x0000_t202\" stroked=\"f\" filled=\"f\"", "", words),
         "", false, false},
    };
    for (const box_case& c : cases) {
        SCOPED_TRACE(c.name);
        docx_test::docx_builder b;
        b.body(c.body);
        docx::result r = docx::convert(b.build());
        ASSERT_EQ(r.error, docx::error_kind::none) << r.error_message;
        EXPECT_EQ(r.html.find("<img"), std::string::npos) << r.html;  // the text is never drawn
        // Tells from the body which of the two sentences to look for, so the table needs no column
        // for it.
        bool white_text = c.body.find("White words") != std::string::npos;
        std::size_t text = r.html.find(white_text ? "White words" : "Words in a shape");
        ASSERT_NE(text, std::string::npos) << r.html;
        std::size_t table = r.html.find("<table");
        // An empty css means the text has to stand without any table around it, not merely in an
        // unstyled one.
        if (!*c.css) {
            EXPECT_EQ(table, std::string::npos) << r.html;
        } else {
            ASSERT_NE(table, std::string::npos) << r.html;
            EXPECT_LT(table, text);
            std::size_t cell = r.html.find("<td", table);
            ASSERT_NE(cell, std::string::npos);
            // Cuts out just the cell's opening tag, so a style on something inside the cell can't
            // satisfy the checks below.
            std::string cell_tag = r.html.substr(cell, r.html.find('>', cell) - cell);
            EXPECT_NE(cell_tag.find(c.css), std::string::npos) << cell_tag;
            EXPECT_EQ(cell_tag.find("background-color") != std::string::npos, c.background) << cell_tag;
            // Rounded corners need separate borders.
            std::string table_tag = r.html.substr(table, r.html.find('>', table) - table);
            // CSS ignores border-radius on the cells of a table with collapsed borders, so a
            // rounded box would come out square. A box with square corners and a solid line is
            // expected to keep collapsed borders.
            if (cell_tag.find("border-radius") != std::string::npos) {
                EXPECT_NE(table_tag.find("border-collapse:separate"), std::string::npos) << table_tag;
            } else if (cell_tag.find("solid") != std::string::npos) {
                EXPECT_NE(table_tag.find("border-collapse:collapse"), std::string::npos) << table_tag;
            }
        }
        if (white_text) {
            // Where the white is not to be kept, #FFFFFF may not appear anywhere in the HTML, not
            // even as the box's own background.
            EXPECT_EQ(r.html.find("#FFFFFF") != std::string::npos, c.white_kept) << r.html;
        }
    }
}

namespace {

// The diagram's content without any layout: a root, two points with text, and a transition point
// whose text must not show up. The relId in the extension names the relationship of the saved
// layout, so it has to match the id under which the drawing part is added below.
const std::string diagram_data =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?><dgm:dataModel" + extra_namespaces +
    " xmlns:a=\"http://schemas.openxmlformats.org/drawingml/2006/main\"><dgm:ptLst>"
    "<dgm:pt modelId=\"0\" type=\"doc\"/>"
    "<dgm:pt modelId=\"1\"><dgm:t><a:p><a:r><a:t>Plan &amp; design</a:t></a:r></a:p></dgm:t></dgm:pt>"
    "<dgm:pt modelId=\"2\"><dgm:t><a:p><a:r><a:t>Build</a:t></a:r></a:p></dgm:t></dgm:pt>"
    "<dgm:pt modelId=\"3\" type=\"parTrans\"><dgm:t><a:p><a:r><a:t>hidden</a:t></a:r></a:p></dgm:t></dgm:pt>"
    "</dgm:ptLst><dgm:extLst><a:ext uri=\"http://schemas.microsoft.com/office/drawing/2008/diagram\">"
    "<dsp:dataModelExt relId=\"rIdDrawing\" minVer=\"http://schemas.openxmlformats.org/drawingml/2006/diagram\"/>"
    "</a:ext></dgm:extLst></dgm:dataModel>";

// The text goes into the XML as it is, so callers pass it already escaped. The shape is 100 × 50
// px with 12 pt text (sz is in hundredths of a point), narrow enough to make the longer text wrap.
// The letters take their colour from the style's fontRef, as the run names none.
std::string dsp_shape(long long x, const std::string& text) {
    return "<dsp:sp><dsp:spPr><a:xfrm><a:off x=\"" + std::to_string(x) +
           "\" y=\"0\"/><a:ext cx=\"952500\" cy=\"476250\"/></a:xfrm><a:prstGeom prst=\"roundRect\"/>"
           "<a:solidFill><a:schemeClr val=\"accent1\"/></a:solidFill></dsp:spPr>"
           "<dsp:style><a:fontRef idx=\"minor\"><a:schemeClr val=\"lt1\"/></a:fontRef></dsp:style>"
           "<dsp:txBody><a:bodyPr/><a:p><a:r><a:rPr sz=\"1200\"/><a:t>" +
           text + "</a:t></a:r></a:p></dsp:txBody></dsp:sp>";
}

// Without the drawing, the data part still names rIdDrawing but no such relationship exists. That
// is the case where the text alone is left, and it also lets a test add a layout of its own under
// the same id.
docx_test::docx_builder diagram_document(bool with_drawing) {
    docx_test::docx_builder b;
    b.body("<w:p>" +
           drawing_run("<dgm:relIds r:dm=\"rIdData\" r:lo=\"rIdLo\" r:qs=\"rIdQs\" r:cs=\"rIdCs\"/>", 2000000, 500000,
                       "http://schemas.openxmlformats.org/drawingml/2006/diagram") +
           "</w:p>")
        .part("word/diagrams/data1.xml", diagram_data)
        .relationship("rIdData", "diagramData", "diagrams/data1.xml");
    if (with_drawing)
        b.part("word/diagrams/drawing1.xml",
               "<?xml version=\"1.0\"?><dsp:drawing" + extra_namespaces +
                   " xmlns:a=\"http://schemas.openxmlformats.org/drawingml/2006/main\"><dsp:spTree>" +
                   dsp_shape(0, "Plan &amp; design") + dsp_shape(1000000, "Build &lt;it&gt;") +
                   "</dsp:spTree></dsp:drawing>")
            .relationship("rIdDrawing", "diagramDrawing", "diagrams/drawing1.xml");
    return b;
}

}  // namespace

// A SmartArt shape's text may have a box of its own (dsp:txXfrm): the text
// is set in that box, not in the shape's.
TEST(ShapeDocument, SmartArtTextGoesInItsOwnBox) {
    // Draws one letter in a 200 × 200 px shape whose text box is 50 × 50 px at the given offset,
    // and returns where the letter landed. If no text element is found the failure is recorded and
    // (0, 0) returned, since an ASSERT can't be used in a lambda that returns a value.
    auto text_at = [](long long box_x, long long box_y) {
        const std::string shape =
            "<dsp:sp><dsp:spPr><a:xfrm><a:off x=\"0\" y=\"0\"/><a:ext cx=\"1905000\" cy=\"1905000\"/></a:xfrm>"
            "<a:prstGeom prst=\"rect\"/></dsp:spPr><dsp:txBody><a:bodyPr/><a:p><a:r><a:t>T</a:t></a:r></a:p></dsp:txBody>"
            "<dsp:txXfrm><a:off x=\"" + std::to_string(box_x) + "\" y=\"" + std::to_string(box_y) +
            "\"/><a:ext cx=\"476250\" cy=\"476250\"/></dsp:txXfrm></dsp:sp>";
        docx_test::docx_builder b = diagram_document(false);
        b.part("word/diagrams/drawing1.xml", "<?xml version=\"1.0\"?><dsp:drawing" + extra_namespaces +
                                                 " xmlns:a=\"http://schemas.openxmlformats.org/drawingml/2006/main\">"
                                                 "<dsp:spTree>" + shape + "</dsp:spTree></dsp:drawing>")
            .relationship("rIdDrawing", "diagramDrawing", "diagrams/drawing1.xml");
        docx::result r = docx::convert(b.build());
        std::smatch m;
        const std::string svg = first_svg(r.html);
        EXPECT_TRUE(std::regex_search(svg, m, std::regex("<text[^>]* x=\"([-0-9.]+)\" y=\"([-0-9.]+)\""))) << svg;
        return m.empty() ? svg_point{0, 0} : svg_point{std::stod(m[1]), std::stod(m[2])};
    };
    // The box moved 100 px down, then 100 px right: the text moves with it, that way only.
    const svg_point home = text_at(0, 0), down = text_at(0, 952500), right = text_at(952500, 0);
    // 952500 EMU is 100 px, and the moved box ends at 150 px, still inside the shape. Comparing
    // with the unmoved box keeps font size and baseline out of the expected numbers.
    EXPECT_NEAR(down.y - home.y, 100, 1);
    EXPECT_NEAR(down.x, home.x, 0.01);
    EXPECT_NEAR(right.x - home.x, 100, 1);
    EXPECT_NEAR(right.y, home.y, 0.01);
}

TEST(ShapeDocument, SmartArtIsDrawnFromItsSavedLayoutOrKeptAsText) {
    docx::result r = docx::convert(diagram_document(true).build());
    ASSERT_EQ(r.error, docx::error_kind::none) << r.error_message;
    // The alt text joins the words of both shapes with a space and escapes them once, so a
    // character escaped in the XML is not escaped a second time.
    EXPECT_NE(r.html.find("alt=\"Plan &amp; design Build &lt;it&gt;\""), std::string::npos) << r.html;
    std::string svg = first_svg(r.html);
    EXPECT_EQ(fuzz::svg_problem(svg), "");
    // The texts come back as they stand in the picture, still escaped, one for each drawn line.
    // That is why the first shape's words are looked for as two entries.
    std::vector<std::string> t = fuzz::svg_texts(svg);
    // Wrapped to the shape's width.
    EXPECT_NE(std::find(t.begin(), t.end(), "Plan &amp;"), t.end()) << svg;
    EXPECT_NE(std::find(t.begin(), t.end(), "design"), t.end()) << svg;
    EXPECT_NE(std::find(t.begin(), t.end(), "Build &lt;it&gt;"), t.end()) << svg;
    EXPECT_NE(svg.find("fill=\"#4472c4\""), std::string::npos);  // accent1 of the default theme
    EXPECT_NE(svg.find("fill=\"#ffffff\""), std::string::npos);  // lt1 text from the style
    EXPECT_FALSE(has_message(r, "SmartArt"));

    // Without the saved layout every word is still there, with a message.
    docx::result bare = docx::convert(diagram_document(false).build());
    ASSERT_EQ(bare.error, docx::error_kind::none) << bare.error_message;
    EXPECT_EQ(bare.html.find("<img"), std::string::npos);
    // The words come from the data part's points, in their order there.
    EXPECT_NE(bare.html.find("Plan &amp; design Build"), std::string::npos) << bare.html;
    // The text of the transition point between the two boxes isn't part of what the diagram shows,
    // so it must be passed over here too.
    EXPECT_EQ(bare.html.find("hidden"), std::string::npos);
    EXPECT_TRUE(has_message(bare, "SmartArt diagram shown as its text only"));
}

/*
 * Builds chart XML by joining strings, from the cached values outwards. cache feeds ser, ser feeds
 * group, and chart_space wraps groups and axes in a complete part; chart_run makes the separate
 * piece for the document body. Strings are inserted as they stand, so arguments can carry markup
 * of their own. Groups and axes are tied together only by the fixed axis ids 1 and 2.
 */
#include "chart_xml.h"

namespace docx_test::charts {
namespace {

// `ref` names the outer element and `cache_name` the inner one. The formula is a constant, so the
// points are the only data that varies: {"3", "5"} gives a ptCount of 2 and points with idx 0 and
// 1.
std::string cache(const char* ref, const char* cache_name, const std::vector<std::string>& points) {
    std::string s = std::string("<c:") + ref + "><c:f>Sheet1!$A$1</c:f><c:" + cache_name + "><c:ptCount val=\"" +
                    std::to_string(points.size()) + "\"/>";
    for (std::size_t i = 0; i < points.size(); ++i)
        s += "<c:pt idx=\"" + std::to_string(i) + "\"><c:v>" + points[i] + "</c:v></c:pt>";
    return s + "</c:" + cache_name + "></c:" + ref + ">";
}

}  // namespace

std::string ser(int index, const series& s) {
    std::string i = std::to_string(index);
    std::string out = "<c:ser><c:idx val=\"" + i + "\"/><c:order val=\"" + i + "\"/>";
    if (!s.name.empty()) out += "<c:tx>" + cache("strRef", "strCache", {s.name}) + "</c:tx>";
    // The schema puts formatting such as c:spPr and c:marker after the name and before the values.
    out += s.extra;
    // Any x value makes this a scatter series, and categories are then left out.
    if (!s.x_values.empty()) {
        out += "<c:xVal>" + cache("numRef", "numCache", s.x_values) + "</c:xVal>";
        out += "<c:yVal>" + cache("numRef", "numCache", s.values) + "</c:yVal>";
    } else {
        if (!s.categories.empty()) out += "<c:cat>" + cache("strRef", "strCache", s.categories) + "</c:cat>";
        out += "<c:val>" + cache("numRef", "numCache", s.values) + "</c:val>";
    }
    return out + "</c:ser>";
}

std::string group(const std::string& element, const std::string& props, const std::vector<series>& list) {
    std::string out = "<" + element + ">" + props;
    for (std::size_t i = 0; i < list.size(); ++i) out += ser(static_cast<int>(i), list[i]);
    // Leaving off the first letter lets one test match both c:pieChart and c:ofPieChart.
    bool pie = element.find("ie") != std::string::npos || element.find("oughnut") != std::string::npos;
    if (!pie) out += "<c:axId val=\"1\"/><c:axId val=\"2\"/>";
    return out + "</" + element + ">";
}

std::string axes(const std::string& category_extra, const std::string& value_extra) {
    // The search keeps c:scaling from appearing twice in the value axis. Each axis names the other
    // in c:crossAx, so the ids have to change together, here and in group.
    return "<c:catAx><c:axId val=\"1\"/><c:scaling><c:orientation val=\"minMax\"/></c:scaling>"
           "<c:delete val=\"0\"/><c:axPos val=\"b\"/>" +
           category_extra +
           "<c:crossAx val=\"2\"/></c:catAx>"
           "<c:valAx><c:axId val=\"2\"/>" +
           (value_extra.find("<c:scaling") == std::string::npos ? "<c:scaling><c:orientation val=\"minMax\"/></c:scaling>"
                                                                : "") +
           "<c:delete val=\"0\"/><c:axPos val=\"l\"/>" + value_extra + "<c:crossAx val=\"1\"/></c:valAx>";
}

std::string scatter_axes() {
    return "<c:valAx><c:axId val=\"1\"/><c:scaling/><c:delete val=\"0\"/><c:axPos val=\"b\"/><c:crossAx val=\"2\"/></c:valAx>"
           "<c:valAx><c:axId val=\"2\"/><c:scaling/><c:delete val=\"0\"/><c:axPos val=\"l\"/><c:majorGridlines/>"
           "<c:crossAx val=\"1\"/></c:valAx>";
}

// The a: prefix is not declared here; chart_space declares it for the whole part.
std::string title(const std::string& text) {
    return "<c:title><c:tx><c:rich><a:bodyPr/><a:p><a:r><a:t>" + text + "</a:t></a:r></a:p></c:rich></c:tx>"
           "<c:overlay val=\"0\"/></c:title>";
}

std::string chart_space(const std::string& before_plot, const std::string& plot_area, const std::string& after_plot) {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>"
           "<c:chartSpace xmlns:c=\"http://schemas.openxmlformats.org/drawingml/2006/chart\" "
           "xmlns:a=\"http://schemas.openxmlformats.org/drawingml/2006/main\" "
           "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\"><c:chart>" +
           before_plot + "<c:plotArea><c:layout/>" + plot_area + "</c:plotArea>" + after_plot +
           "<c:plotVisOnly val=\"1\"/></c:chart></c:chartSpace>";
}

// Only the c: prefix is declared here; w:, wp:, a: and r: have to come from the surrounding
// document. An empty descr leaves the attribute out. At 914400 EMU to the inch, 4572000 by 2743200
// is 5 by 3 inches.
std::string chart_run(const std::string& rid, long long cx, long long cy, const std::string& descr) {
    return "<w:r><w:drawing><wp:inline><wp:extent cx=\"" + std::to_string(cx) + "\" cy=\"" + std::to_string(cy) +
           "\"/><wp:docPr id=\"1\" name=\"Chart 1\"" + (descr.empty() ? "" : " descr=\"" + descr + "\"") +
           "/><a:graphic><a:graphicData uri=\"http://schemas.openxmlformats.org/drawingml/2006/chart\">"
           "<c:chart xmlns:c=\"http://schemas.openxmlformats.org/drawingml/2006/chart\" r:id=\"" +
           rid + "\"/></a:graphicData></a:graphic></wp:inline></w:drawing></w:r>";
}

}  // namespace docx_test::charts

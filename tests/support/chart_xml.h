// DrawingML chart parts for the tests and the chart fuzzer's seeds: a
// chartSpace with plot groups, series with cached values, and the drawing
// that shows it in a document.
#pragma once

#include <string>
#include <vector>

namespace docx_test::charts {

struct series {
    std::string name;
    std::vector<std::string> categories;  // c:cat as a string cache (empty: none)
    std::vector<std::string> values;      // c:val (c:yVal for scatter) as a number cache
    std::string extra;                    // more children of c:ser (c:spPr, c:dPt, c:marker)
    std::vector<std::string> x_values;    // scatter: c:xVal as a number cache
};

// <c:ser> with c:idx and c:order `index`.
std::string ser(int index, const series& s);
// A plot group, e.g. group("c:barChart", "<c:barDir val=\"col\"/>", {...}),
// on axes 1 and 2 (pies: no axes).
std::string group(const std::string& element, const std::string& props, const std::vector<series>& list);
// A category axis (id 1) and a value axis (id 2); `value_extra` goes into
// the value axis (c:title, c:majorGridlines, or a c:scaling that replaces
// the default one).
std::string axes(const std::string& category_extra = "", const std::string& value_extra = "");
// Two value axes for scatter charts: x (id 1, bottom) and y (id 2, left).
std::string scatter_axes();
// <c:title> with rich text.
std::string title(const std::string& text);
// The part: <c:chartSpace> whose <c:chart> holds `before_plot` (title,
// autoTitleDeleted), the plot area and `after_plot` (legend).
std::string chart_space(const std::string& before_plot, const std::string& plot_area,
                        const std::string& after_plot = "<c:legend><c:legendPos val=\"r\"/></c:legend>");
// A run holding an inline drawing of the chart with relationship `rid`,
// `cx` × `cy` EMU.
std::string chart_run(const std::string& rid, long long cx = 4572000, long long cy = 2743200,
                      const std::string& descr = "");

}  // namespace docx_test::charts

// A chart as its part caches it: the kind of plot, the series' values and
// names, titles and colours already resolved against the theme. Drawn by
// render/chart_svg.h; the reader never looks at the workbook behind it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace docx {

enum class chart_kind : std::uint8_t { bar, line, area, scatter, pie, doughnut };
// Word's clustered and standard both mean side by side (or overlapping lines).
enum class chart_grouping : std::uint8_t { standard, stacked, percent };
enum class legend_position : std::uint8_t { none, right, left, top, bottom };

struct chart_series {
    std::string name;
    std::vector<std::string> categories;  // empty when the series has none
    std::vector<double> values;           // NaN where a point has no value
    std::vector<double> x_values;         // scatter only; NaN where missing
    std::uint32_t color = 0;              // 0xRRGGBB, fill or line by kind
    bool line = true;                     // line and scatter: the joining line shows
    bool markers = false;                 // line and scatter: a mark on each point
    bool value_labels = false;    // c:dLbls showVal: each point's value beside it
    bool percent_labels = false;  // pies: c:dLbls showPercent
    // Pies: each slice's colour, point by point (varied, or c:dPt).
    std::vector<std::uint32_t> point_colors;
};

struct chart_group {
    chart_kind kind = chart_kind::bar;
    chart_grouping grouping = chart_grouping::standard;
    bool horizontal = false;      // bars: c:barDir bar
    int gap_percent = 150;        // bars: space between clusters, of one bar's width
    int hole_percent = 50;        // doughnut
    double first_angle = 0;       // pies: degrees clockwise from twelve o'clock
    bool secondary = false;       // on the second value axis (at the right)
    std::vector<chart_series> series;
};

struct chart_axis {
    std::string title;
    bool shown = true;
    bool gridlines = false;
    double min = 0, max = 0;  // from c:scaling when has_min / has_max
    bool has_min = false, has_max = false;
    bool percent_format = false;  // numbers shown as percentages
};

struct chart {
    std::string title;
    double title_pt = 18;     // Word's first charts: 18 pt bold, unless the part says
    bool title_bold = true;
    bool border = false;      // the chart area's outline (c:chartSpace/c:spPr/a:ln)
    std::uint32_t border_color = 0;
    std::vector<chart_group> groups;  // drawn in order on shared axes
    chart_axis category_axis;         // scatter: the x value axis
    chart_axis value_axis;
    chart_axis secondary_axis;        // for groups marked secondary
    legend_position legend = legend_position::none;
    std::uint32_t text_color = 0x595959;
    std::uint32_t line_color = 0xD9D9D9;  // axes and gridlines
};

}  // namespace docx

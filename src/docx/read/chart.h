// A chart part (word/charts/chartN.xml) read into the chart model from the
// values Word caches in it (c:numCache, c:strCache, c:numLit, c:strLit).
#pragma once

#include "messages.h"
#include "model/chart.h"
#include "read/theme.h"
#include "xml/xml.h"

#include <string>
#include <vector>

namespace docx {

struct chart_reading {
    chart result;
    // The kind found when it is not one that is drawn ("radar chart"); the
    // result then holds nothing to draw.
    std::string unsupported;
    // What was left out on the way (past a limit), for messages.
    std::vector<message> notes;
    bool drawable() const { return unsupported.empty() && !result.groups.empty(); }
};

// `chart_space` is the part's root element, c:chartSpace.
chart_reading read_chart(const pugi::xml_node& chart_space, const theme_colors& theme);

// The colour Word gives the series with this c:idx when its part names
// none: accent1..6, then the same again darker and lighter.
std::uint32_t default_series_color(const theme_colors& theme, std::size_t index);

// A short text for the picture's alt: title or kind, and the names shown
// in its legend.
std::string describe_chart(const chart& c);

}  // namespace docx

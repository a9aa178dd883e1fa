// Tab stops as a paragraph's styles and its own w:tabs set and clear them.
#pragma once

#include "model/model.h"

#include <pugixml.hpp>

#include <vector>

namespace docx {

// One w:tab: a stop, or the clearing of the stop at that position that a
// style further down the chain set.
struct tab_setting {
    tab_stop stop;
    bool clear = false;
};

// The w:tab children of a w:tabs, in document order.
void read_tab_settings(const pugi::xml_node& tabs, std::vector<tab_setting>& out);

// `over` laid on `base`: a setting replaces the one at its position.
void merge_tab_settings(std::vector<tab_setting>& base, const std::vector<tab_setting>& over);

// The stops that are left, by position.
std::vector<tab_stop> tab_stops_of(const std::vector<tab_setting>& settings);

// Whether a tab in the item may draw a line across its gap, so that a
// paragraph of nothing else still shows: a form's line to write on.
bool tab_may_draw_a_line(const std::vector<tab_stop>& stops, const inline_item& it);

}  // namespace docx

// Where a paragraph's tabs go. The page is not laid out here, so the stop
// each tab reaches is guessed from the length of the text before it; what
// matters is which tabs reach a right or centre stop, or one with a leader.
#pragma once

#include "model/model.h"

#include <cstdint>
#include <vector>

namespace docx {

enum class tab_shown : std::uint8_t {
    gap,      // a plain gap
    nothing,  // ends its paragraph and leads to no leader: nothing to see
    fill,     // a stretch up to a right or centre stop, or any stop with a leader
};

struct tab_mark {
    tab_shown shown = tab_shown::gap;
    tab_leader leader = tab_leader::none;
    int grow = 1;  // the share of the line's free room a fill takes
    // What follows a fill up to the next tab is short (a page number, a
    // word): it keeps its width on a narrow screen, the text before it wraps.
    bool short_after = false;
};

struct tab_plan {
    std::vector<tab_mark> tabs;  // one for each tab of the paragraph's text and deleted text, in order
    bool fills = false;          // some tab is a fill
    int trailing_grow = 0;       // room after the last stop, left empty; 0: none
};

// `em_half_points`: the paragraph's text size; `line_twips`: the width its
// lines are set in, 0 when not known (then no room is kept after the last stop).
tab_plan plan_tabs(const paragraph& p, int em_half_points, int line_twips);

// Whether any of the paragraph's text holds a tab.
bool has_tab(const paragraph& p);

}  // namespace docx

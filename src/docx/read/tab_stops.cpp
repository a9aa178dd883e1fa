/*
 * Turns w:tab elements into settings, layers one list of settings over another, and reduces the
 * result to sorted stops. Clearing entries travel through reading and merging as ordinary
 * settings, because a later merge needs them to displace a stop set earlier. Only the final
 * reduction drops them, so it belongs after the last merge.
 */
#include "read/tab_stops.h"

#include "input_limits.h"
#include "xml/xml.h"

#include <algorithm>
#include <string_view>

namespace docx {
namespace {

tab_leader leader_of(std::string_view v) {
    if (v == "dot") return tab_leader::dot;
    if (v == "hyphen") return tab_leader::hyphen;
    if (v == "underscore") return tab_leader::underscore;
    if (v == "heavy") return tab_leader::heavy;
    if (v == "middleDot") return tab_leader::middle_dot;
    return tab_leader::none;
}

// A style sets a handful; a document that sets thousands gains nothing from
// them, and every paragraph of the style would copy them.
constexpr std::size_t most = 64;

}  // namespace

// Appends to what `out` already holds, and those entries count toward the cap too.
void read_tab_settings(const pugi::xml_node& tabs, std::vector<tab_setting>& out) {
    for (pugi::xml_node t = tabs.child("w:tab"); t && out.size() < most; t = t.next_sibling("w:tab")) {
        std::string_view val = attr(t, "w:val");
        // A bar tab draws a line down the paragraph, not a gap: nothing to lead to.
        if (val == "bar") continue;
        tab_setting s;
        s.clear = val == "clear";
        s.stop.align = val == "right" || val == "end"  ? tab_align::right
                     : val == "center"                  ? tab_align::center
                     : val == "decimal"                 ? tab_align::decimal
                                                        : tab_align::left;  // left, start, num
        s.stop.leader = leader_of(attr(t, "w:leader"));
        s.stop.position_twips =
            static_cast<int>(parse_int(attr(t, "w:pos"), 0, -limits::max_indent_twips, limits::max_indent_twips));
        out.push_back(s);
    }
}

// With a stop at 720 in `base`, and a clear at 720 and a stop at 1440 in `over`, `base` ends as
// the clear and 1440. The two must be different vectors, since `base` changes while `over` is
// walked.
void merge_tab_settings(std::vector<tab_setting>& base, const std::vector<tab_setting>& over) {
    for (const tab_setting& o : over) {
        auto same = [&](const tab_setting& b) { return b.stop.position_twips == o.stop.position_twips; };
        // Erasing first frees a place, so a replacement fits even in a full list; only a new
        // position can be turned away.
        base.erase(std::remove_if(base.begin(), base.end(), same), base.end());
        if (base.size() < most) base.push_back(o);
    }
}

std::vector<tab_stop> tab_stops_of(const std::vector<tab_setting>& settings) {
    std::vector<tab_stop> stops;
    for (const tab_setting& s : settings)
        if (!s.clear) stops.push_back(s.stop);
    // Settings that were never merged may repeat a position; a stable sort keeps those in list
    // order.
    std::stable_sort(stops.begin(), stops.end(),
                     [](const tab_stop& a, const tab_stop& b) { return a.position_twips < b.position_twips; });
    return stops;
}

bool tab_may_draw_a_line(const std::vector<tab_stop>& stops, const inline_item& it) {
    if (stops.empty()) return false;
    const text_inline* t = it.as<text_inline>();
    if (!t || t->text.find('\t') == std::string::npos) return false;
    // Any stop in the list will do, not just the one the tab would reach, hence "may".
    for (const tab_stop& s : stops)
        if (s.leader != tab_leader::none || (it.format.underline != underline_kind::none && s.align != tab_align::left))
            return true;
    return false;
}

}  // namespace docx

#include "read/sections.h"

#include "input_limits.h"
#include "xml/xml.h"

namespace docx {

section_end section_columns(const pugi::xml_node& sect_pr) {
    section_end s;
    pugi::xml_node cols = sect_pr.child("w:cols");
    if (!cols) return s;
    const long long max_gap = limits::max_column_twips;
    long long num = parse_int(attr(cols, "w:num"), 1, 1, limits::max_text_columns);
    long long gap = parse_int(attr(cols, "w:space"), 720, 0, max_gap);
    // Columns of their own widths: CSS has only equal ones, so their count
    // and the mean of the gaps between them.
    if (cols.attribute("w:equalWidth") && !on_off_value(attr(cols, "w:equalWidth"))) {
        long long count = 0, gaps = 0, last_gap = 0;
        for (pugi::xml_node c = cols.child("w:col"); c && count < limits::max_text_columns; c = c.next_sibling("w:col")) {
            gaps += last_gap;  // the last column's space is after it
            last_gap = parse_int(attr(c, "w:space"), 0, 0, max_gap);
            ++count;
        }
        if (count) {
            num = count;
            gap = count > 1 ? gaps / (count - 1) : gap;
        }
    }
    s.columns = static_cast<int>(num);
    s.gap_twips = static_cast<int>(gap);
    s.rule = cols.attribute("w:sep") && on_off_value(attr(cols, "w:sep"));
    return s;
}

page_geometry section_page(const pugi::xml_node& sect_pr, page_geometry g) {
    const long long most = limits::max_column_twips;
    auto take = [&](const pugi::xml_node& n, const char* name, int& to) {
        if (!n.attribute(name)) return;
        // A negative top or bottom margin is the same distance, text allowed over the header.
        long long v = parse_int(attr(n, name), to, -most, most);
        to = static_cast<int>(v < 0 ? -v : v);
    };
    pugi::xml_node size = sect_pr.child("w:pgSz"), margins = sect_pr.child("w:pgMar");
    take(size, "w:w", g.width);
    take(size, "w:h", g.height);
    take(margins, "w:top", g.top);
    take(margins, "w:bottom", g.bottom);
    take(margins, "w:left", g.left);
    take(margins, "w:right", g.right);
    return g;
}

}  // namespace docx

// Chart parts into the chart model. Only what the part caches is used;
// numbers are checked here, so the drawing gets finite values of sane size.
#include "read/chart.h"

#include "input_limits.h"
#include "read/cell_format.h"
#include "text/utf8.h"
#include "text/escape.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>

namespace docx {
namespace {

// Marks a gap in a series. NaN never equals itself, so test for it with std::isnan and not with
// ==.
constexpr double missing = std::numeric_limits<double>::quiet_NaN();
// Beyond this a value is taken as junk: the sums and scales the drawing
// makes of up to max_chart_series values must stay finite.
constexpr double max_magnitude = 1e150;

// State shared by the whole reading of one chart. It holds references only, so the theme and the
// list of notes must outlive it.
struct context {
    const theme_colors& theme;
    std::vector<message>& notes;
    bool system_1904 = false;  // c:date1904: the workbook counts days from 1904
    // One allowance for all series together: numbers_of takes from it, x values included, and cuts
    // a series short once it runs out.
    std::size_t points_left = limits::max_chart_drawn_points;
    // Adds a message once. The same limit can be hit by many series, and point_count runs twice
    // over each cache, so repeats are expected here.
    void note(const message& what) {
        for (const message& n : notes)
            if (n == what) return;
        notes.push_back(what);
    }
};

// pugixml answers a missing child or attribute with a null object whose value is "", so the result
// is never a null pointer and an empty string stands for "not given".
const char* val(const pugi::xml_node& n, const char* child) { return n.child(child).attribute("val").value(); }

// Tells apart three cases: no element gives `absent`, an element without val gives true, and
// otherwise only "1" and "true" count as true.
bool flag(const pugi::xml_node& n, const char* child, bool absent) {
    pugi::xml_node c = n.child(child);
    if (!c) return absent;
    const char* v = c.attribute("val").value();
    if (!*v) return true;  // c: booleans default to true when val is left out
    return !std::strcmp(v, "1") || !std::strcmp(v, "true");
}

// Trims and bounds a label: valid UTF-8, no line breaks, at most the limit
// of characters (then an ellipsis).
std::string label(std::string_view raw, context& cx) {
    // Cleaning comes first, so that the loop below cuts the text into whole characters.
    std::string clean = clean_utf8(raw);
    std::string out;
    std::size_t chars = 0;
    bool space = false;
    for (std::size_t i = 0; i < clean.size();) {
        utf8_char c = decode_utf8(clean, i);
        std::string_view piece(clean.data() + i, c.length);
        i += c.length;
        if (c.cp == '\n' || c.cp == '\r' || c.cp == '\t' || c.cp == ' ') {
            // White space is only remembered here and written before the next visible character.
            // Runs therefore shrink to one space, and both ends are trimmed: "  Q1 \n Sales "
            // becomes "Q1 Sales".
            space = !out.empty();
            continue;
        }
        if (chars == limits::max_chart_label_chars) {
            out += "\xE2\x80\xA6";  // …
            cx.note(message(msg::chart_label_shortened, limits::max_chart_label_chars));
            break;
        }
        if (space) {
            out += ' ';
            ++chars;
            space = false;
        }
        out += piece;
        ++chars;
    }
    return out;
}

// Reads the leading number of a string and ignores what follows it, so "12 kg" gives 12. Empty
// text, text without a number, infinities, NaN and values beyond max_magnitude all come back as
// `missing`.
double number(const char* s) {
    while (*s == ' ') ++s;
    if (!*s) return missing;
    char* end = nullptr;
    double v = std::strtod(s, &end);
    if (end == s || !std::isfinite(v) || std::fabs(v) > max_magnitude) return missing;
    return v;
}

// A number shown as a category label: up to ten significant digits, no
// exponent for everyday sizes.
std::string number_label(double v) {
    char buf[40];
    // Ten digits hide binary rounding: 0.1 + 0.2 prints as 0.3. From ten thousand million on, %g
    // changes to an exponent, as in 1e+10. NaN would print as text, so callers test for it first.
    std::snprintf(buf, sizeof buf, "%.10g", v);
    return buf;
}

// The points of a cache or literal, in index order. Their count comes from
// ptCount (bounded), or from the highest index present.
template <typename F>
std::size_t point_count(const pugi::xml_node& cache, context& cx, F&& each) {
    // Callers use this function twice: first with an empty callback to learn the size, then to
    // fill a vector of that size. Both passes must see the same cache, or the indexes will not
    // fit.
    long long declared = parse_int(val(cache, "c:ptCount"), -1, -1, 1LL << 40);
    std::size_t n = 0;
    if (declared >= 0) {
        n = static_cast<std::size_t>(declared);
    } else {
        // Indexes start at 0 and may leave holes, so the size is the highest index plus one:
        // points 0, 1 and 5 give 6.
        for (pugi::xml_node pt : cache.children("c:pt")) {
            long long idx = parse_int(attr(pt, "idx"), -1, -1, 1LL << 40);
            if (idx >= 0) n = std::max(n, static_cast<std::size_t>(idx) + 1);
        }
    }
    if (n > limits::max_chart_points) {
        cx.note(message(msg::chart_series_cut, limits::max_chart_points));
        n = limits::max_chart_points;
    }
    for (pugi::xml_node pt : cache.children("c:pt")) {
        long long idx = parse_int(attr(pt, "idx"), -1, -1, 1LL << 40);
        // Points without a usable index, or past the bounded count, are dropped, so `each` is only
        // called with an index below the returned count. Calls follow document order, and for a
        // repeated index the caller's last write wins.
        if (idx < 0 || static_cast<std::size_t>(idx) >= n) continue;
        each(static_cast<std::size_t>(idx), pt.child("c:v").text().get());
    }
    return n;
}

// The cache under a data source (c:cat, c:val, c:xVal, c:yVal, c:tx).
pugi::xml_node cache_of(const pugi::xml_node& source, bool& numeric) {
    // Each pair is the source's child and the cache inside it. Literals hold their points
    // directly, hence the null second entry.
    static constexpr const char* numeric_paths[][2] = {{"c:numRef", "c:numCache"}, {"c:numLit", nullptr}};
    static constexpr const char* string_paths[][2] = {{"c:strRef", "c:strCache"}, {"c:strLit", nullptr}};
    for (const auto& p : numeric_paths) {
        pugi::xml_node n = source.child(p[0]);
        if (p[1]) n = n.child(p[1]);
        if (n) {
            numeric = true;
            return n;
        }
    }
    // Numeric sources were tried first, so from here on the data is text or absent. The caller
    // gets a null node when nothing matches and has to test for it.
    numeric = false;
    for (const auto& p : string_paths) {
        pugi::xml_node n = source.child(p[0]);
        if (p[1]) n = n.child(p[1]);
        if (n) return n;
    }
    // Labels on several levels: the innermost level is the one next to the axis.
    pugi::xml_node multi = source.child("c:multiLvlStrRef").child("c:multiLvlStrCache");
    if (!multi) multi = source.child("c:multiLvlStrLit");
    return multi.child("c:lvl");
}

// Gives one value per index, with NaN where the cache has no point or no usable number. An empty
// result means there was no cache, no points, or no allowance left.
std::vector<double> numbers_of(const pugi::xml_node& source, context& cx) {
    bool numeric = false;
    pugi::xml_node cache = cache_of(source, numeric);
    std::vector<double> out;
    if (!cache) return out;
    bool junk = false;
    std::size_t n = point_count(cache, cx, [&](std::size_t, const char*) {});
    if (n > cx.points_left) {
        cx.note(message(msg::chart_points_past_limit, limits::max_chart_drawn_points));
        n = cx.points_left;
    }
    cx.points_left -= n;
    // Every slot starts as a gap, so indexes that the cache leaves out stay gaps and do not become
    // zeros.
    out.assign(n, missing);
    point_count(cache, cx, [&](std::size_t i, const char* v) {
        // point_count knows nothing of the shared allowance and may still pass indexes beyond the
        // shortened vector.
        if (i >= out.size()) return;
        out[i] = number(v);
        // An empty value is an ordinary gap; only text that fails to parse earns the note.
        junk = junk || (std::isnan(out[i]) && *v);
    });
    if (junk) cx.note(msg::chart_values_not_numbers);
    return out;
}

// Gives one label per index, empty where a point is absent. Unlike numbers_of it takes nothing
// from points_left; max_chart_points alone bounds it.
std::vector<std::string> labels_of(const pugi::xml_node& source, context& cx) {
    bool numeric = false;
    pugi::xml_node cache = cache_of(source, numeric);
    std::vector<std::string> out;
    if (!cache) return out;
    std::size_t n = point_count(cache, cx, [&](std::size_t, const char*) {});
    out.resize(n);
    // Dates are numbers in the cache; the format says how the sheet shows them.
    std::string format = cache.child("c:formatCode").text().get();
    bool dates = numeric && is_date_format(format);
    point_count(cache, cx, [&](std::size_t i, const char* v) {
        if (numeric) {
            double d = number(v);
            std::string date = dates ? format_date(d, format, cx.system_1904) : std::string();
            // format_date returns an empty string for a gap or a serial out of range, and the
            // plain number is then used if there is one. With format "d/m/yyyy", 45292 becomes
            // "1/1/2024", while 0.5 stays "0.5".
            out[i] = !date.empty() ? label(date, cx) : std::isnan(d) ? std::string() : number_label(d);
        } else {
            out[i] = label(v, cx);
        }
    });
    return out;
}

// Rich text (c:tx/c:rich) or a cached reference (c:tx/c:strRef), as one line.
std::string text_of(const pugi::xml_node& tx, context& cx) {
    std::string raw;
    // Three forms are tried in turn: rich text, a literal c:v, then a cached reference. A null tx
    // matches none of them and ends as an empty string.
    if (pugi::xml_node rich = tx.child("c:rich")) {
        for (pugi::xml_node p : rich.children("a:p")) {
            if (!raw.empty()) raw += ' ';
            for (pugi::xml_node r : p.children()) {
                // Text is taken from runs and fields only. Runs are joined without a space because
                // one word may be split over several; paragraphs get a space between them.
                if (is(r, "a:r") || is(r, "a:fld")) raw += r.child("a:t").text().get();
            }
        }
        return label(raw, cx);
    }
    if (pugi::xml_node v = tx.child("c:v")) return label(v.text().get(), cx);
    // A referenced name may span several cells. Their texts are joined with spaces, blank ones
    // skipped, and the joined text goes through label again.
    std::vector<std::string> parts = labels_of(tx, cx);
    for (const std::string& s : parts) {
        if (s.empty()) continue;
        if (!raw.empty()) raw += ' ';
        raw += s;
    }
    return label(raw, cx);
}

// Fill colour of c:spPr (a:solidFill), or its line's (a:ln/a:solidFill).
bool fill_color(const pugi::xml_node& sp, const theme_colors& theme, std::uint32_t& out) {
    return read_color(sp.child("a:solidFill"), theme, out);
}
bool line_color(const pugi::xml_node& sp, const theme_colors& theme, std::uint32_t& out) {
    return read_color(sp.child("a:ln").child("a:solidFill"), theme, out);
}

chart_axis read_axis(const pugi::xml_node& ax, context& cx) {
    chart_axis a;
    // A missing axis gives the defaults of chart_axis; read_chart afterwards marks such an axis as
    // not shown.
    if (!ax) return a;
    a.shown = !flag(ax, "c:delete", false);
    a.gridlines = static_cast<bool>(ax.child("c:majorGridlines"));
    if (pugi::xml_node title = ax.child("c:title")) a.title = text_of(title.child("c:tx"), cx);
    pugi::xml_node scaling = ax.child("c:scaling");
    if (pugi::xml_node mn = scaling.child("c:min")) {
        a.min = number(attr(mn, "val"));
        a.has_min = !std::isnan(a.min);
    }
    if (pugi::xml_node mx = scaling.child("c:max")) {
        a.max = number(attr(mx, "val"));
        a.has_max = !std::isnan(a.max);
    }
    // An empty or reversed range cannot be used as a scale, so both limits are dropped together.
    // With min 10 and max 10 neither is kept. Check has_min and has_max before using the values,
    // which may be NaN.
    if (a.has_min && a.has_max && !(a.max > a.min)) a.has_min = a.has_max = false;
    a.percent_format = std::strchr(attr(ax.child("c:numFmt"), "formatCode"), '%') != nullptr;
    return a;
}

// Maps a plot element to the kind it is drawn as; 3D forms share the kind of their flat ones. For
// entries that are not drawable, read_chart uses the name and never reads the kind.
struct kind_name {
    const char* element;
    chart_kind kind;
    bool drawable;
    const char* name;  // for messages about the kinds that are not drawn
};
constexpr kind_name kinds[] = {
    {"c:barChart", chart_kind::bar, true, ""},
    {"c:bar3DChart", chart_kind::bar, true, ""},
    {"c:lineChart", chart_kind::line, true, ""},
    {"c:line3DChart", chart_kind::line, true, ""},
    {"c:areaChart", chart_kind::area, true, ""},
    {"c:area3DChart", chart_kind::area, true, ""},
    {"c:scatterChart", chart_kind::scatter, true, ""},
    {"c:pieChart", chart_kind::pie, true, ""},
    {"c:pie3DChart", chart_kind::pie, true, ""},
    {"c:doughnutChart", chart_kind::doughnut, true, ""},
    {"c:radarChart", chart_kind::line, false, "radar chart"},
    {"c:stockChart", chart_kind::line, false, "stock chart"},
    {"c:bubbleChart", chart_kind::scatter, false, "bubble chart"},
    {"c:surfaceChart", chart_kind::area, false, "surface chart"},
    {"c:surface3DChart", chart_kind::area, false, "surface chart"},
    {"c:ofPieChart", chart_kind::pie, false, "pie-of-pie chart"},
};

// `g` must already have its kind set, since the kind decides which data elements are read and
// which colour is preferred. `position` is the series' place within its group.
chart_series read_series(const pugi::xml_node& ser, const chart_group& g, bool group_markers, bool vary,
                         std::size_t position, context& cx) {
    chart_series s;
    s.name = text_of(ser.child("c:tx"), cx);
    // The default colour goes by c:idx, which counts across the whole chart, so series in
    // different groups need not share a colour. The place in the group is only the fallback.
    long long idx = parse_int(val(ser, "c:idx"), static_cast<long long>(position), 0, 1 << 20);
    bool lines = g.kind == chart_kind::line || g.kind == chart_kind::scatter;
    pugi::xml_node sp = ser.child("c:spPr");
    // Line and scatter series show mostly their stroke, so the line's colour is tried first; other
    // kinds try the fill first. Each falls back to the other, and then to the theme.
    bool found = lines ? line_color(sp, cx.theme, s.color) || fill_color(sp, cx.theme, s.color)
                       : fill_color(sp, cx.theme, s.color) || line_color(sp, cx.theme, s.color);
    if (!found) s.color = default_series_color(cx.theme, static_cast<std::size_t>(idx));
    if (g.kind == chart_kind::scatter) {
        s.x_values = numbers_of(ser.child("c:xVal"), cx);
        s.values = numbers_of(ser.child("c:yVal"), cx);
        // Numbers for x, or text: then the points go 1, 2, 3 as Word does.
        bool numeric = false;
        // Called again only for `numeric`. Text such as "2020" would parse as a number, so the
        // parsed values alone cannot show that the x source was text.
        cache_of(ser.child("c:xVal"), numeric);
        if (!numeric) s.x_values.clear();
    } else {
        s.categories = labels_of(ser.child("c:cat"), cx);
        s.values = numbers_of(ser.child("c:val"), cx);
    }
    if (lines) {
        // A line is drawn unless the series says a:noFill; saying nothing about the line leaves it
        // on.
        s.line = !sp.child("a:ln").child("a:noFill");
        std::string symbol = val(ser.child("c:marker"), "c:symbol");
        // The series' own symbol overrides the group: "none" turns markers off, any other symbol
        // turns them on, and no symbol takes the group's setting.
        s.markers = symbol.empty() ? group_markers : symbol != "none";
    }
    // Data labels: the series' own c:dLbls, else the group's.
    pugi::xml_node labels = ser.child("c:dLbls");
    if (!labels || flag(labels, "c:delete", false)) labels = ser.parent().child("c:dLbls");
    if (labels && !flag(labels, "c:delete", false)) {
        s.value_labels = flag(labels, "c:showVal", false);
        s.percent_labels = flag(labels, "c:showPercent", false);
    }
    if (g.kind == chart_kind::pie || g.kind == chart_kind::doughnut) {
        // Slice colours are built in layers, each replacing the one before: the series colour,
        // then a default colour per slice when colours vary, then the slice's own c:dPt fill.
        s.point_colors.resize(s.values.size(), s.color);
        if (vary)
            for (std::size_t i = 0; i < s.point_colors.size(); ++i)
                s.point_colors[i] = default_series_color(cx.theme, i);
        for (pugi::xml_node dpt : ser.children("c:dPt")) {
            long long i = parse_int(val(dpt, "c:idx"), -1, -1, 1LL << 40);
            std::uint32_t c;
            // The range check keeps a c:dPt for a slice without a value from writing outside the
            // vector. `c` is only read after fill_color has succeeded.
            if (i >= 0 && static_cast<std::size_t>(i) < s.point_colors.size() &&
                fill_color(dpt.child("c:spPr"), cx.theme, c))
                s.point_colors[static_cast<std::size_t>(i)] = c;
        }
    }
    return s;
}

// `series_seen` is carried from group to group by the caller, so the limit on series holds for the
// chart as a whole.
chart_group read_group(const pugi::xml_node& n, chart_kind kind, context& cx, std::size_t& series_seen) {
    chart_group g;
    g.kind = kind;
    std::string grouping = val(n, "c:grouping");
    if (grouping == "stacked") g.grouping = chart_grouping::stacked;
    if (grouping == "percentStacked") g.grouping = chart_grouping::percent;
    // Only "bar" lies sideways; "col", or no c:barDir at all, means upright columns.
    g.horizontal = std::strcmp(val(n, "c:barDir"), "bar") == 0;
    g.gap_percent = static_cast<int>(parse_int(val(n, "c:gapWidth"), 150, 0, 500));
    g.hole_percent = static_cast<int>(parse_int(val(n, "c:holeSize"), 50, 10, 90));
    g.first_angle = static_cast<double>(parse_int(val(n, "c:firstSliceAng"), 0, 0, 360));
    bool pies = kind == chart_kind::pie || kind == chart_kind::doughnut;
    // Varied colours default to on for pies and doughnuts and off elsewhere. The flag is passed on
    // only for those two kinds, so a bar chart that asks for them keeps one colour per series.
    bool vary = flag(n, "c:varyColors", pies);
    bool group_markers = kind == chart_kind::scatter;
    if (kind == chart_kind::line) group_markers = flag(n, "c:marker", false);
    if (kind == chart_kind::scatter) {
        std::string style = val(n, "c:scatterStyle");
        // Scatter groups show markers unless the style names a bare line or none, so an absent
        // style means markers. Each series can still override this with its own symbol.
        group_markers = style != "line" && style != "smooth" && style != "none";
    }
    std::size_t position = 0;
    for (pugi::xml_node ser : n.children("c:ser")) {
        if (series_seen == limits::max_chart_series) {
            cx.note(message(msg::chart_series_past_limit, limits::max_chart_series));
            break;
        }
        ++series_seen;
        chart_series s = read_series(ser, g, group_markers, vary && pies, position++, cx);
        // A scatter series without y values has nothing to place, so it is left out. It has still
        // used up a position and counts towards the series limit.
        if (kind == chart_kind::scatter && s.values.empty()) continue;
        if (kind == chart_kind::scatter) {
            std::string style = val(n, "c:scatterStyle");
            if (style == "marker") s.line = false;
        }
        g.series.push_back(std::move(s));
    }
    return g;
}

}  // namespace

std::uint32_t default_series_color(const theme_colors& theme, std::size_t index) {
    // Word's default colour style: the six accents, then five more rounds
    // darker and lighter, and round again.
    static constexpr double variants[][2] = {{1, 0}, {0.6, 0}, {0.8, 0.2}, {0.8, 0}, {0.6, 0.4}, {0.5, 0}};
    // The remainder picks the accent and the quotient picks the round. Index 13 is accent 1 in
    // round 2, so {0.8, 0.2} goes to adjust_luminance; index 36 is back at accent 0 unchanged.
    std::uint32_t base = theme.accent(static_cast<int>(index % 6));
    const auto& v = variants[(index / 6) % 6];
    return (index / 6) % 6 == 0 ? base : adjust_luminance(base, v[0], v[1]);
}

chart_reading read_chart(const pugi::xml_node& chart_space, const theme_colors& theme) {
    chart_reading out;
    // The context refers to out.notes, so whatever the helpers below note ends up in the returned
    // reading.
    context cx{theme, out.notes};
    cx.system_1904 = flag(chart_space, "c:date1904", false);
    pugi::xml_node ch = chart_space.child("c:chart");
    pugi::xml_node plot = ch.child("c:plotArea");
    chart& c = out.result;
    c.text_color = 0x595959;
    c.line_color = 0xD9D9D9;

    std::size_t series_seen = 0;
    // Runs parallel to c.groups: both are appended together at the end of the loop, so index i
    // means the same group in each.
    std::vector<std::vector<std::string>> group_axes;  // each group's c:axId values
    for (pugi::xml_node n : plot.children()) {
        const kind_name* k = nullptr;
        for (const kind_name& cand : kinds)
            if (is(n, cand.element)) k = &cand;
        if (!k) continue;
        if (!k->drawable) {
            // Only the first such kind is named. The loop goes on, but the groups it collects are
            // thrown away afterwards.
            if (out.unsupported.empty()) out.unsupported = k->name;
            continue;
        }
        chart_group g = read_group(n, k->kind, cx, series_seen);
        // Keeps a rule that later code relies on: every group in c.groups has at least one series,
        // so groups[0].series[0] exists whenever there is a group.
        if (g.series.empty()) continue;
        // Pies and plots with axes do not share one picture; the first wins.
        bool pie = g.kind == chart_kind::pie || g.kind == chart_kind::doughnut;
        // Bars, lines and areas may be combined freely, and scatter only with scatter. A pie or
        // doughnut stands alone, so even a second pie is left out.
        if (!c.groups.empty()) {
            bool first_pie = c.groups[0].kind == chart_kind::pie || c.groups[0].kind == chart_kind::doughnut;
            bool first_scatter = c.groups[0].kind == chart_kind::scatter;
            if (pie || first_pie || first_scatter != (g.kind == chart_kind::scatter)) {
                cx.note(msg::chart_second_plot_left_out);
                continue;
            }
        }
        std::vector<std::string> ids;
        for (pugi::xml_node id : n.children("c:axId")) ids.push_back(attr(id, "val"));
        group_axes.push_back(std::move(ids));
        c.groups.push_back(std::move(g));
    }
    // One kind that cannot be drawn rejects the whole chart, even where bars stand beside it. The
    // caller gets the name and no groups, and title and axes are not read.
    if (!out.unsupported.empty()) {
        c.groups.clear();
        return out;
    }

    // The axes the first group is drawn on: for scatter charts both are
    // value axes, the horizontal one (axPos b or t) being x.
    pugi::xml_node cat_ax, val_ax;
    const std::vector<std::string> no_ids;
    const std::vector<std::string>& axis_ids = group_axes.empty() ? no_ids : group_axes[0];
    for (pugi::xml_node n : plot.children()) {
        bool cat = is(n, "c:catAx") || is(n, "c:dateAx");
        if (!cat && !is(n, "c:valAx")) continue;
        std::string id = val(n, "c:axId");
        // A group that lists no axis ids accepts any axis; otherwise the id must match one of its
        // own. The first fitting axis of each direction is kept.
        bool ours = axis_ids.empty();
        for (const std::string& a : axis_ids) ours = ours || a == id;
        if (!ours) continue;
        bool scatter = !c.groups.empty() && c.groups[0].kind == chart_kind::scatter;
        std::string pos = val(n, "c:axPos");
        // Category and date axes always serve as x. A value axis does so only in a scatter chart,
        // when it lies along the bottom or top.
        bool x = cat || (scatter && (pos == "b" || pos == "t"));
        if (x && !cat_ax)
            cat_ax = n;
        else if (!x && !val_ax && is(n, "c:valAx"))
            val_ax = n;
    }
    c.category_axis = read_axis(cat_ax, cx);
    c.value_axis = read_axis(val_ax, cx);
    // Groups not on the first group's value axis go on a second one.
    std::string primary = val(val_ax, "c:axId");
    // Starts at 1 because group 0 defines the primary axis. Without a primary value axis nothing
    // is marked secondary.
    for (std::size_t i = 1; val_ax && i < c.groups.size(); ++i) {
        const std::vector<std::string>& ids = group_axes[i];
        if (std::find(ids.begin(), ids.end(), primary) != ids.end()) continue;
        c.groups[i].secondary = true;
        // The group's ids name its category axis as well, so only c:valAx elements are searched,
        // and the first match is used. There is one secondary axis; a later group that finds its
        // own replaces it.
        for (pugi::xml_node n : plot.children("c:valAx")) {
            if (std::find(ids.begin(), ids.end(), std::string(val(n, "c:axId"))) == ids.end()) continue;
            c.secondary_axis = read_axis(n, cx);
            break;
        }
    }
    if (!cat_ax) c.category_axis.shown = false;
    if (!val_ax) c.value_axis.shown = false;

    if (pugi::xml_node legend = ch.child("c:legend")) {
        std::string pos = val(legend, "c:legendPos");
        // Only the three named sides are told apart; any other or missing position puts the legend
        // on the right.
        c.legend = pos == "l"   ? legend_position::left
                   : pos == "t" ? legend_position::top
                   : pos == "b" ? legend_position::bottom
                                : legend_position::right;
    }

    // The title's font: its default run properties, where the part has them.
    pugi::xml_node title_node = ch.child("c:title");
    // The title's own rich text is tried before c:txPr. The first of them with default properties
    // in its first paragraph wins, even if it sets neither size nor weight; the two are not
    // merged.
    for (pugi::xml_node body : {title_node.child("c:tx").child("c:rich"), title_node.child("c:txPr")}) {
        pugi::xml_node def = body.child("a:p").child("a:pPr").child("a:defRPr");
        if (!def) continue;
        // Sizes are in hundredths of a point, so 1800 gives 18.
        if (def.attribute("sz")) c.title_pt = static_cast<double>(parse_int(attr(def, "sz"), 1400, 600, 7200)) / 100;
        if (def.attribute("b")) c.title_bold = on_off_value(attr(def, "b"));
        break;
    }
    pugi::xml_node outline = chart_space.child("c:spPr").child("a:ln");
    c.border = read_color(outline.child("a:solidFill"), theme, c.border_color);

    std::size_t total_series = 0;
    for (const chart_group& g : c.groups) total_series += g.series.size();
    if (pugi::xml_node title = ch.child("c:title")) {
        c.title = text_of(title.child("c:tx"), cx);
        // The automatic title applies only when c:tx is absent. A title whose text is present but
        // blank stays empty.
        if (c.title.empty() && !title.child("c:tx")) {
            // A title Word writes itself: the series' name when there is one.
            c.title = total_series == 1 ? c.groups[0].series[0].name : std::string("Chart Title");
        }
    } else if (!flag(ch, "c:autoTitleDeleted", false) && total_series == 1 &&
               (c.groups[0].kind == chart_kind::pie || c.groups[0].kind == chart_kind::doughnut)) {
        // A pie or doughnut with a single series is titled by that series even without a c:title,
        // unless c:autoTitleDeleted is set. A total of one means the series is in group 0, because
        // no group is empty.
        c.title = c.groups[0].series[0].name;
    }
    return out;
}

std::string describe_chart(const chart& c) {
    // Short: the title, else the kind, then the series' names (a pie's
    // categories), as far as they fit.
    constexpr std::size_t most = 200;
    std::string out = c.title;
    if (out.empty() && !c.groups.empty()) {
        switch (c.groups[0].kind) {
        case chart_kind::bar: out = c.groups[0].horizontal ? "Bar chart" : "Column chart"; break;
        case chart_kind::line: out = "Line chart"; break;
        case chart_kind::area: out = "Area chart"; break;
        case chart_kind::scatter: out = "Scatter chart"; break;
        case chart_kind::pie: out = "Pie chart"; break;
        case chart_kind::doughnut: out = "Doughnut chart"; break;
        }
    }
    // Points into `c`, which is not changed here, so no names are copied and the pointers stay
    // valid.
    std::vector<const std::string*> names;
    if (!c.groups.empty() && (c.groups[0].kind == chart_kind::pie || c.groups[0].kind == chart_kind::doughnut)) {
        // In a pie the slices carry the meaning, so their categories are listed in place of the
        // series name, and only those of the first series.
        for (const std::string& s : c.groups[0].series[0].categories) names.push_back(&s);
    } else {
        for (const chart_group& g : c.groups)
            for (const chart_series& s : g.series) names.push_back(&s.name);
    }
    std::string list;
    for (const std::string* n : names) {
        // A title is often the only series' name; without this the result would read "Sales:
        // Sales".
        if (n->empty() || *n == c.title) continue;
        // Counts bytes, not characters. The 4 leaves room for ": " and ", ". The ellipsis comes on
        // top of the limit, and a long title is not cut.
        if (out.size() + list.size() + n->size() + 4 > most) {
            list += list.empty() ? "\xE2\x80\xA6" : ", \xE2\x80\xA6";
            break;
        }
        list += list.empty() ? "" : ", ";
        list += *n;
    }
    // A chart titled "Sales" with series Q1 and Q2 gives "Sales: Q1, Q2"; without a title the kind
    // stands in front, as in "Line chart: Q1, Q2".
    if (!list.empty()) out += out.empty() ? list : ": " + list;
    return out;
}

}  // namespace docx

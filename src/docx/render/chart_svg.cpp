// Chart layout and drawing. Sizes follow Word's default chart style: 9 pt
// labels, 14 pt title, thin grey gridlines, 2.25 pt lines.
#include "render/chart_svg.h"

#include "image/metafile_internal.h"
#include "input_limits.h"
#include "text/utf8.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace docx {
namespace {

using namespace metafile_detail;

constexpr double pi = 3.14159265358979323846;
constexpr double label_px = 12;  // 9 pt
constexpr double margin = 8;
// GDI alignment flags. The horizontal ones share no bits with ta_baseline, so text() can OR them
// together.
constexpr std::uint32_t ta_left = 0, ta_right = 2, ta_center = 6, ta_baseline = 24;

rgb to_rgb(std::uint32_t c) {
    return {static_cast<std::uint8_t>((c >> 16) & 0xFF), static_cast<std::uint8_t>((c >> 8) & 0xFF),
            static_cast<std::uint8_t>(c & 0xFF)};
}

// Counts code points rather than bytes, so an accented letter counts once. The loop relies on
// decode_utf8 giving a length of at least 1.
std::size_t chars_of(const std::string& s) {
    std::size_t n = 0;
    for (std::size_t i = 0; i < s.size(); i += decode_utf8(s, i).length) ++n;
    return n;
}

// Text widths without font metrics: an average glyph of the sans-serif
// fonts charts use.
double text_width(const std::string& s, double px) { return static_cast<double>(chars_of(s)) * px * 0.55; }

bool is_pie(chart_kind k) { return k == chart_kind::pie || k == chart_kind::doughnut; }

// Round axis steps (1, 2 or 5 times a power of ten) over [lo, hi].
struct scale {
    // In data units. On a percent scale these stay fractions, and only tick_label multiplies by
    // 100.
    double lo = 0, hi = 1, step = 1;
    bool percent = false;
    double span() const { return hi - lo; }
};

// px_per_tick: the room a label needs along the axis.
scale nice_scale(double lo, double hi, const chart_axis& ax, double length_px, double px_per_tick, bool from_zero) {
    if (!std::isfinite(lo) || !std::isfinite(hi) || lo > hi) lo = 0, hi = 1;
    // Bars and areas ask for zero outright. Otherwise the spread decides: 40 to 100 starts at
    // zero, while 95 to 100 keeps its own range because 5 is less than 100 / 6.
    if (from_zero) {
        lo = std::min(lo, 0.0);
        hi = std::max(hi, 0.0);
    } else if (lo >= 0 && hi - lo > hi / 6) {
        lo = 0;  // Word starts at zero unless the values sit close together
    } else if (hi <= 0 && hi - lo > -lo / 6) {
        hi = 0;
    }
    // Word leaves a twentieth of the range free beyond the data.
    double room = (hi - lo) / 20;
    // Room is added only on a side that lies beyond zero, so an end resting on zero stays there.
    if (hi > 0) hi += room;
    if (lo < 0) lo -= room;
    // Limits set in the document come after the added room, so they are kept exactly.
    if (ax.has_min) lo = ax.min;
    if (ax.has_max) hi = ax.max;
    // Reached when the range is empty, for example when the values are all 0: pad is then 1 and
    // the axis runs from 0 to 1. Writing the test as a negation catches NaN as well.
    if (!(hi > lo)) {
        double pad = lo == 0 ? 1 : std::fabs(lo) / 10;
        if (!ax.has_min) lo -= lo >= 0 && !ax.has_max ? 0 : pad;
        hi = lo + pad;
        if (!(hi > lo)) hi = lo + 1;
    }
    // The number of steps aimed at, between 2 and 10. For data from 3 to 47 on 200 px at 40 px a
    // tick, lo becomes 0, hi 49.35 and target 5. raw is then 9.87, mag 1, and the step rounds up
    // to 10, so the axis ends at 50.
    double target = std::max(2.0, std::min(10.0, length_px / px_per_tick));
    double raw = (hi - lo) / target;
    double mag = std::pow(10, std::floor(std::log10(raw)));
    double norm = raw / mag;
    double step = (norm <= 1 ? 1 : norm <= 2 ? 2 : norm <= 5 ? 5 : 10) * mag;
    // The power of ten can overflow or vanish for extreme ranges. One step across the whole range
    // then stands in for it.
    if (!std::isfinite(step) || !(step > 0)) step = hi - lo;
    scale s;
    s.step = step;
    // Free ends move outwards to a whole step. Fixed ends stay where the document put them, even
    // between two steps.
    s.lo = ax.has_min ? lo : std::floor(lo / step) * step;
    s.hi = ax.has_max ? hi : std::ceil(hi / step) * step;
    if (!(s.hi > s.lo) || !std::isfinite(s.hi - s.lo)) s.lo = lo, s.hi = hi;
    s.percent = ax.percent_format;
    return s;
}

// The tick values from lo to hi; a scale has at most a dozen or so, the
// bound only guards against rounding.
std::vector<double> ticks(const scale& s) {
    std::vector<double> out;
    for (int k = 0; k < 200; ++k) {
        // Multiplying rather than adding the step repeatedly keeps rounding errors from building
        // up.
        double v = s.lo + k * s.step;
        // With a fixed maximum of 0.3 and a step of 0.1, the third multiple comes out a hair above
        // 0.3. Without the tolerance that last tick would be lost.
        if (v > s.hi + s.step * 1e-9) break;
        out.push_back(v);
    }
    return out;
}

std::string tick_label(double v, const scale& s) {
    double shown = s.percent ? v * 100 : v;
    double step = s.percent ? s.step * 100 : s.step;
    // A tick that should be zero can come out as a tiny residue, which might otherwise print as
    // "-0.0".
    if (std::fabs(shown) < step * 1e-9) shown = 0;
    // The step sets the decimals: 0.05 gives ceil(1.301) = 2. The 1e-9 keeps a step of 0.1 at one
    // decimal if its logarithm lands just past 1.
    int decimals = step >= 1 ? 0 : std::min(10, static_cast<int>(std::ceil(-std::log10(step) - 1e-9)));
    char buf[64];
    if (std::fabs(shown) >= 1e15)
        std::snprintf(buf, sizeof buf, "%.6g", shown);
    else
        std::snprintf(buf, sizeof buf, "%.*f", decimals, shown);
    std::string out = buf;
    // Word's General format: no trailing zeros.
    if (out.find('.') != std::string::npos && out.find('e') == std::string::npos) {
        while (out.back() == '0') out.pop_back();
        if (out.back() == '.') out.pop_back();
    }
    if (s.percent) out += '%';
    return out;
}

// A value as Word's General format shows it.
std::string general_number(double v) {
    char buf[40];
    // Ten significant digits hide binary rounding, so 0.1 + 0.2 shows as 0.3.
    std::snprintf(buf, sizeof buf, "%.10g", v);
    return buf;
}

struct legend_entry {
    std::string text;
    std::uint32_t color;
    bool line;
};

// Draws one chart by setting pen, brush and font in the player's device context and then calling
// its shape methods. That state carries over from one call to the next, so a method sets the pen
// and brush it needs before drawing. Coordinates are pixels with y growing downwards.
class chart_drawing {
public:
    chart_drawing(const chart& c, double w, double h)
        : c_(c), w_(w), h_(h), p_(0, 0, w, h, w, h, limits::max_chart_svg_bytes) {
        p_.dc().font.face = "Calibri";
        p_.dc().font.pitch_family = 0x20;  // sans-serif
        p_.dc().bk_mode = 1;
    }

    // The title and then the legend take their room from the free rectangle, and the plot gets
    // what is left. The order matters, because legend() changes the four edges through references.
    converted_image draw() {
        no_pen();
        brush(0xFFFFFF);
        p_.rectangle(0, 0, w_, h_);
        if (c_.border) {
            pen(c_.border_color, 1);
            no_brush();
            // Half a pixel in from the edge, the one-pixel line covers whole pixels and stays
            // inside the picture.
            p_.rectangle(0.5, 0.5, w_ - 0.5, h_ - 0.5);
        }
        double top = margin, left = margin, right = w_ - margin, bottom = h_ - margin;
        if (!c_.title.empty()) {
            // Points to pixels at 96 per inch: 14 pt gives 18.67 px, and the title then takes 28
            // px of height.
            double px = c_.title_pt * 96 / 72;
            text(c_.title, w_ / 2, top + px * 0.9, ta_center, px, c_.title_bold);
            top += px * 1.5;
        }
        legend(top, left, right, bottom);
        const chart_group& first = c_.groups[0];
        // The first group decides the layout. When it is a pie or doughnut, the other groups are
        // not drawn.
        if (is_pie(first.kind))
            pie(first, left, top, right, bottom);
        else
            axes_and_plot(left, top, right, bottom);
        return p_.finish();
    }

private:
    // A reference, so the chart must outlive this object.
    const chart& c_;
    double w_, h_;
    svg_player p_;

    void no_pen() { p_.dc().pen.style = 5; }
    void pen(std::uint32_t color, double width) {
        pen_def& pd = p_.dc().pen;
        pd.style = 0;
        pd.color = to_rgb(color);
        pd.cosmetic = width <= 1;
        pd.width = width;
    }
    void brush(std::uint32_t color) {
        p_.dc().brush.style = 0;
        p_.dc().brush.color = to_rgb(color);
    }
    void no_brush() { p_.dc().brush.style = 1; }

    void text(const std::string& s, double x, double y, std::uint32_t align, double px, bool bold = false,
              bool vertical = false) {
        if (s.empty()) return;
        text_run run;
        for (std::size_t i = 0; i < s.size();) {
            utf8_char ch = decode_utf8(s, i);
            i += ch.length;
            // Invalid sequences are left out of the run, though chars_of still counts them when
            // widths are estimated.
            if (ch.valid) run.chars += ch.cp;
        }
        run.ref = {x, y};
        font_def& f = p_.dc().font;
        // In GDI terms a negative height is the size of the characters themselves, without the
        // extra leading of the line cell.
        f.height = -px;
        f.weight = bold ? 700 : 400;
        // Tenths of a degree, counterclockwise: 900 makes the text read upwards.
        f.escapement = vertical ? 900 : 0;
        p_.dc().text_align = align | ta_baseline;
        p_.dc().text_color = to_rgb(c_.text_color);
        p_.text(run);
    }

    // Pies list the points of their first series, while other charts list the series of all
    // groups. The entries come in drawing order and in the colours the shapes use.
    std::vector<legend_entry> legend_entries() const {
        std::vector<legend_entry> out;
        const chart_group& first = c_.groups[0];
        if (is_pie(first.kind)) {
            const chart_series& s = first.series[0];
            for (std::size_t i = 0; i < s.values.size(); ++i) {
                // A point without a category name is listed by its number, counted from 1. Points
                // of zero or less are listed too, although they get no slice.
                std::string name = i < s.categories.size() && !s.categories[i].empty() ? s.categories[i]
                                                                                       : std::to_string(i + 1);
                out.push_back({name, i < s.point_colors.size() ? s.point_colors[i] : s.color, false});
            }
            return out;
        }
        std::size_t n = 0;
        for (const chart_group& g : c_.groups)
            for (const chart_series& s : g.series) {
                // Counts across groups and past named series, so an unnamed one that comes third
                // overall is "Series3".
                ++n;
                bool line = g.kind == chart_kind::line || (g.kind == chart_kind::scatter && s.line);
                out.push_back({s.name.empty() ? "Series" + std::to_string(n) : s.name, s.color, line});
            }
        return out;
    }

    // The 14 px line and the 8 px square share a centre at x + 7, and both fit in the 18 px that
    // legend() keeps free before the text.
    void swatch(const legend_entry& e, double x, double y_mid) {
        if (e.line) {
            pen(e.color, 2.5);
            p_.polyline({{x, y_mid}, {x + 14, y_mid}});
            return;
        }
        no_pen();
        brush(e.color);
        p_.rectangle(x + 3, y_mid - 4, x + 11, y_mid + 4);
    }

    // Draws the legend along one edge of the rectangle and moves that edge inwards past it. With
    // no legend or no entries the edges stay as they are.
    void legend(double& top, double& left, double& right, double& bottom) {
        if (c_.legend == legend_position::none) return;
        std::vector<legend_entry> entries = legend_entries();
        if (entries.empty()) return;
        double line_h = label_px * 1.5;
        if (c_.legend == legend_position::left || c_.legend == legend_position::right) {
            double widest = 0;
            for (const legend_entry& e : entries) widest = std::max(widest, text_width(e.text, label_px));
            // A widest entry of 7 characters needs 18 + 7 * 12 * 0.55 = 64.2 px. Long names can't
            // take more than 40% of the width, so the plot keeps its share.
            double box_w = std::min(18 + widest, (right - left) * 0.4);
            // Entries beyond the height are dropped, but one is always kept: 272 px at 18 px a
            // line holds 15.
            std::size_t fit = static_cast<std::size_t>(std::max(1.0, (bottom - top) / line_h));
            std::size_t shown = std::min(entries.size(), fit);
            double y = (top + bottom) / 2 - line_h * static_cast<double>(shown) / 2;
            double x = c_.legend == legend_position::right ? right - box_w : left;
            for (std::size_t i = 0; i < shown; ++i) {
                double mid = y + line_h * (static_cast<double>(i) + 0.5);
                swatch(entries[i], x, mid);
                // The baseline sits 0.35 of the font size below the middle, which centres the
                // letters by eye on the swatch. The same offset is used for the other labels
                // placed by their middle.
                text(entries[i].text, x + 18, mid + label_px * 0.35, ta_left, label_px);
            }
            if (c_.legend == legend_position::right)
                right -= box_w + margin;
            else
                left += box_w + margin;
            return;
        }
        // Top or bottom: entries side by side, wrapped into rows.
        std::vector<std::vector<std::size_t>> rows(1);
        std::vector<double> row_w(1, 0);
        double avail = right - left;
        for (std::size_t i = 0; i < entries.size(); ++i) {
            // Swatch room, text and a 12 px gap. The drawing loop below advances x by the same
            // sum, which the centring of the rows depends on.
            double ew = 18 + text_width(entries[i].text, label_px) + 12;
            // An entry wider than the whole line stays in its own row. Without the test for an
            // empty row, a blank one would be left before it.
            if (!rows.back().empty() && row_w.back() + ew > avail) {
                rows.emplace_back();
                row_w.push_back(0);
            }
            rows.back().push_back(i);
            row_w.back() += ew;
        }
        // The rows may take a third of the height, with at least one kept. Of 272 px that is 5
        // rows, and later ones are dropped.
        std::size_t fit = static_cast<std::size_t>(std::max(1.0, (bottom - top) / 3 / line_h));
        if (rows.size() > fit) rows.resize(fit);
        double block_h = line_h * static_cast<double>(rows.size());
        double y = c_.legend == legend_position::top ? top : bottom - block_h;
        for (std::size_t r = 0; r < rows.size(); ++r) {
            double x = (left + right) / 2 - row_w[r] / 2;
            double mid = y + line_h * (static_cast<double>(r) + 0.5);
            for (std::size_t i : rows[r]) {
                swatch(entries[i], x, mid);
                text(entries[i].text, x + 18, mid + label_px * 0.35, ta_left, label_px);
                x += 18 + text_width(entries[i].text, label_px) + 12;
            }
        }
        if (c_.legend == legend_position::top)
            top += block_h + margin / 2;
        else
            bottom -= block_h + margin / 2;
    }

    // Where a pie's slice boundary meets the circle, `a` degrees clockwise
    // from twelve o'clock.
    static point on_circle(point c, double r, double a) {
        // Angle 0 becomes -90 degrees, the point straight above the centre. As y grows downwards,
        // a growing angle runs clockwise, so 90 is at the right.
        double t = (a - 90) * pi / 180;
        return {c.x + r * std::cos(t), c.y + r * std::sin(t)};
    }

    // Slices are shares of the sum of the positive values: 1 and 3 sweep 90 and 270 degrees. Zero,
    // negative and missing values get no slice.
    void pie_disc(const chart_series& s, double first_angle, point c, double r) {
        double total = 0;
        for (double v : s.values)
            if (v > 0) total += v;
        // An infinite total would leave no usable shares, so nothing is drawn.
        if (!(total > 0) || !std::isfinite(total)) return;
        p_.dc().arc_direction = 2;  // clockwise
        pen(0xFFFFFF, 1);
        double a = first_angle;
        for (std::size_t i = 0; i < s.values.size(); ++i) {
            double v = s.values[i];
            if (!(v > 0)) continue;
            double sweep = v / total * 360;
            brush(i < s.point_colors.size() ? s.point_colors[i] : s.color);
            // The two boundary points of a full turn coincide and can't describe an arc, so a lone
            // slice is drawn as an ellipse.
            if (sweep >= 360 - 1e-6)
                p_.ellipse(c.x - r, c.y - r, c.x + r, c.y + r);
            else if (sweep > 1e-6)
                p_.arc(svg_player::arc_pie, c.x - r, c.y - r, c.x + r, c.y + r, on_circle(c, r, a),
                       on_circle(c, r, a + sweep));
            a += sweep;
        }
    }

    // Values and percentages in the middle of each slice (of its ring
    // between `inner` and `r` for doughnuts).
    void pie_labels(const chart_series& s, double first_angle, point c, double inner, double r) {
        // The total and the skipped values must follow the same rule as in pie_disc, or the labels
        // would drift away from their slices.
        if (!s.value_labels && !s.percent_labels) return;
        double total = 0;
        for (double v : s.values)
            if (v > 0) total += v;
        if (!(total > 0) || !std::isfinite(total)) return;
        // Labels sit halfway across a ring, or at 65% of the radius in a full pie, where slices
        // are wider than near the centre.
        double a = first_angle, at = inner > 0 ? (inner + r) / 2 : r * 0.65;
        for (double v : s.values) {
            if (!(v > 0)) continue;
            double sweep = v / total * 360;
            // With both kinds switched on, a value of 3 out of 4 reads "3; 75%".
            std::string t = s.value_labels ? general_number(v) : std::string();
            if (s.percent_labels) {
                if (!t.empty()) t += "; ";
                t += std::to_string(std::lround(v / total * 100)) + "%";
            }
            point p = on_circle(c, at, a + sweep / 2);
            text(t, p.x, p.y + label_px * 0.35, ta_center, label_px);
            a += sweep;
        }
    }

    void pie(const chart_group& g, double left, double top, double right, double bottom) {
        point c{(left + right) / 2, (top + bottom) / 2};
        double r = std::min(right - left, bottom - top) / 2 * 0.9;
        // Nothing is drawn where the title and legend have left almost no room.
        if (!(r > 2)) return;
        if (g.kind == chart_kind::pie) {
            pie_disc(g.series[0], g.first_angle, c, r);
            pie_labels(g.series[0], g.first_angle, c, 0, r);
            return;
        }
        // Doughnut: one ring per series, the first innermost.
        double hole = r * g.hole_percent / 100.0;
        // With r = 100, a 50% hole and two series, a ring is 25 wide and the discs reach out to 75
        // and 100. draw_chart has checked that the first group has a series, so this doesn't
        // divide by zero.
        double ring = (r - hole) / static_cast<double>(g.series.size());
        // Draws full discs from the largest to the smallest, so that a smaller one covers the
        // middle of the one before and leaves a ring. The other order would hide the inner series.
        for (std::size_t i = g.series.size(); i-- > 0;)
            pie_disc(g.series[i], g.first_angle, c, hole + ring * static_cast<double>(i + 1));
        no_pen();
        // White like the background, this disc cuts the hole. The labels follow it, so no disc can
        // cover them.
        brush(0xFFFFFF);
        p_.ellipse(c.x - hole, c.y - hole, c.x + hole, c.y + hole);
        for (std::size_t i = 0; i < g.series.size(); ++i)
            pie_labels(g.series[i], g.first_angle, c, hole + ring * static_cast<double>(i),
                       hole + ring * static_cast<double>(i + 1));
    }

    // The value range of the groups on the value axis, stacking included.
    // `which`: the groups on the first value axis (0), the second (1), or all (-1).
    void value_range(int which, double& lo, double& hi, bool& from_zero, bool& percent) const {
        // Starting inverted lets the first value set both ends. If lo is still above hi at the
        // end, no value was found and the range becomes 0 to 1.
        lo = HUGE_VAL, hi = -HUGE_VAL;
        from_zero = false;
        percent = false;
        for (const chart_group& g : c_.groups) {
            if (which >= 0 && g.secondary != (which == 1)) continue;
            // Their shapes start at the zero line, so the axis has to include it.
            if (g.kind == chart_kind::bar || g.kind == chart_kind::area) from_zero = true;
            std::size_t n = 0;
            for (const chart_series& s : g.series) n = std::max(n, s.values.size());
            if (g.grouping == chart_grouping::standard) {
                for (const chart_series& s : g.series)
                    for (double v : s.values)
                        if (!std::isnan(v)) lo = std::min(lo, v), hi = std::max(hi, v);
                continue;
            }
            percent = percent || g.grouping == chart_grouping::percent;
            for (std::size_t i = 0; i < n; ++i) {
                // Values above and below zero pile up apart, as in stack(): 3, -2 and 4 at one
                // point span -2 to 7.
                double pos = 0, neg = 0;
                for (const chart_series& s : g.series) {
                    double v = i < s.values.size() ? s.values[i] : 0;
                    if (std::isnan(v)) continue;
                    (v > 0 ? pos : neg) += v;
                }
                if (g.grouping == chart_grouping::percent) {
                    // neg is zero or less, so this is the sum of magnitudes: 3 and -1 become 0.75
                    // and -0.25.
                    double sum = pos - neg;
                    if (sum > 0) pos /= sum, neg /= sum;
                }
                lo = std::min(lo, neg);
                hi = std::max(hi, pos);
            }
        }
        if (lo > hi) lo = 0, hi = 1;
    }

    // The scale of one value axis: its groups' range (percent stacks from
    // -100% or 0 to 100%), rounded to steps about px_per_tick apart.
    scale value_scale(int which, const chart_axis& ax, double length_px, double px_per_tick) const {
        double lo, hi;
        bool from_zero, percent;
        value_range(which, lo, hi, from_zero, percent);
        // A copy, since the percent limits filled in below must not reach the chart's own axis.
        chart_axis a = ax;
        if (percent) {
            a.percent_format = true;
            // Percent stacks get whole ends instead of rounded data: 1 at the top, or 0 when
            // nothing is positive, and -1 at the bottom if anything is negative.
            if (!a.has_max) a.has_max = true, a.max = hi > 0 ? 1 : 0;
            if (!a.has_min && lo < 0) a.has_min = true, a.min = -1;
            // If the minimum leaves no range below the maximum, the maximum is released and
            // nice_scale chooses one.
            if (!(a.max > (a.has_min ? a.min : lo))) a.has_max = false;
        }
        return nice_scale(lo, hi, a, length_px, px_per_tick, from_zero);
    }

    // The longest list of values or categories in any group, so that groups share the same slots
    // and a category without a value still gets its place.
    std::size_t category_count() const {
        std::size_t n = 0;
        for (const chart_group& g : c_.groups)
            for (const chart_series& s : g.series) n = std::max({n, s.values.size(), s.categories.size()});
        return n;
    }

    // The first series with a name for this position supplies it. Failing that, the position
    // counted from 1 is used.
    std::string category_label(std::size_t i) const {
        for (const chart_group& g : c_.groups)
            for (const chart_series& s : g.series)
                if (i < s.categories.size() && !s.categories[i].empty()) return s.categories[i];
        return std::to_string(i + 1);
    }

    // Value → pixel along the value axis.
    struct mapping {
        // On a vertical axis from is the larger pixel value, since y grows downwards. With a scale
        // of 0 to 50 drawn from 280 to 30, the value 20 lands at 280 - 250 * 0.4 = 180.
        scale s;
        double from, to;  // pixels of s.lo and s.hi
        double operator()(double v) const {
            double t = (v - s.lo) / s.span();
            // A missing value lands on the start of the axis. Callers that plot points must hide
            // it by other means, as lines() does with its present flags.
            if (!std::isfinite(t)) t = 0;
            t = std::max(-1.0, std::min(2.0, t));  // far outside is clipped anyway
            return from + (to - from) * t;
        }
    };

    // Works in a fixed order: scales first, as their tick labels set the widths to reserve, then
    // titles and label room, then the mappings onto the rectangle that remains, and last the
    // drawing. Mappings made any earlier would point at the wrong pixels.
    void axes_and_plot(double left, double top, double right, double bottom) {
        const chart_group& first = c_.groups[0];
        bool scatter = first.kind == chart_kind::scatter;
        bool horizontal = first.kind == chart_kind::bar && first.horizontal;
        const chart_axis& vax = c_.value_axis;
        const chart_axis& cax = c_.category_axis;

        // A second value axis only beside columns, lines and areas.
        bool two_axes = false;
        for (const chart_group& g : c_.groups) two_axes = two_axes || (g.secondary && !scatter && !horizontal);
        double value_len = horizontal ? right - left : bottom - top;
        // Without a second axis, -1 puts secondary groups on this one as well. Labels side by side
        // need 80 px a tick, stacked ones 40.
        scale vs = value_scale(two_axes ? 0 : -1, vax, value_len, horizontal ? 80 : 40);
        const chart_axis& sax = c_.secondary_axis;
        scale ss = two_axes ? value_scale(1, sax, value_len, 40) : vs;

        scale xs;
        std::size_t n = category_count();
        if (scatter) {
            double xlo = HUGE_VAL, xhi = -HUGE_VAL;
            for (const chart_series& s : first.series)
                for (std::size_t i = 0; i < s.values.size(); ++i) {
                    // A point without an x value takes its position counted from 1. scatter_points
                    // does the same, so the range covers what it draws.
                    double x = i < s.x_values.size() ? s.x_values[i] : static_cast<double>(i + 1);
                    if (!std::isnan(x)) xlo = std::min(xlo, x), xhi = std::max(xhi, x);
                }
            if (xlo > xhi) xlo = 0, xhi = 1;
            xs = nice_scale(xlo, xhi, cax, right - left, 80, false);
        }
        // The band width is divided by n, so an empty chart counts as one category.
        if (n == 0) n = 1;

        // Room for the labels: values on one side, categories on the other.
        double vlabel_w = 0;
        for (double v : ticks(vs))
            vlabel_w = std::max(vlabel_w, text_width(tick_label(v, vs), label_px));
        double clabel_w = 0;
        if (!scatter)
            for (std::size_t i = 0; i < n; ++i) clabel_w = std::max(clabel_w, text_width(category_label(i), label_px));
        clabel_w = std::min(clabel_w, (right - left) * 0.3);

        bool vshown = vax.shown, cshown = cax.shown;
        // Titles: below the plot and up its left side; then the labels' room.
        const chart_axis& below = horizontal ? vax : cax;
        const chart_axis& beside = horizontal ? cax : vax;
        double title_room = label_px * 1.6;
        // Titles take the outermost strip, so their room comes off before that of the labels.
        if (!below.title.empty()) {
            text(below.title, (left + right) / 2, bottom - label_px * 0.3, ta_center, label_px, true);
            bottom -= title_room;
        }
        if (!beside.title.empty()) {
            text(beside.title, left + label_px, (top + bottom) / 2, ta_center, label_px, true, true);
            left += title_room;
        }
        if (horizontal ? vshown : cshown) bottom -= label_px * 1.6;
        if (horizontal ? cshown : vshown) left += (horizontal ? clabel_w : vlabel_w) + 6;
        top += label_px / 2;  // the top tick label's upper half
        // The last label along x is centred on the right edge and needs room for its half that
        // sticks out.
        right -= scatter || !horizontal ? label_px : label_px * 1.5;
        if (two_axes && !sax.title.empty()) {
            text(sax.title, right, (top + bottom) / 2, ta_center, label_px, true, true);
            right -= title_room;
        }
        if (two_axes && sax.shown) {
            double w = 0;
            for (double v : ticks(ss)) w = std::max(w, text_width(tick_label(v, ss), label_px));
            right -= w + 6;
        }
        // Too little room for a plot: the titles and legend drawn so far stand alone.
        if (!(right - left > 10) || !(bottom - top > 10)) return;

        mapping vmap{vs, horizontal ? left : bottom, horizontal ? right : top};
        mapping xmap{xs, left, right};
        mapping smap{ss, bottom, top};

        // Gridlines go down before the plot, so bars and areas cover them.
        value_ticks(vs, vmap, vax, horizontal, left, top, right, bottom);
        if (two_axes) value_ticks(ss, smap, sax, false, left, top, right, bottom, true);
        if (scatter) value_ticks(xs, xmap, cax, true, left, top, right, bottom);

        // Category labels, thinned so that they do not run into each other.
        double band = (horizontal ? bottom - top : right - left) / static_cast<double>(n);
        if (!scatter && cshown) {
            double need = horizontal ? label_px * 1.2 : std::max(clabel_w, label_px) + 6;
            // Labels that need 66 px in bands of 35 px give ceil(1.89) = 2, so every second one is
            // drawn. The lower bound on band keeps the quotient finite.
            std::size_t every = static_cast<std::size_t>(std::max(1.0, std::ceil(need / std::max(band, 1e-3))));
            for (std::size_t i = 0; i < n; i += every) {
                // Bars run upwards from the first category, as Word draws them.
                double slot = horizontal ? static_cast<double>(n - 1 - i) : static_cast<double>(i);
                double mid = (horizontal ? top : left) + band * (slot + 0.5);
                if (horizontal)
                    text(category_label(i), left - 6, mid + label_px * 0.35, ta_right, label_px);
                else
                    text(category_label(i), mid, bottom + label_px * 1.2, ta_center, label_px);
            }
        }

        // The plot, clipped to its area.
        p_.save_dc();
        // Fixed axis limits can leave data outside the scale, and mapping lets it run up to one
        // plot length past either end. The clip cuts it off at the plot's edge.
        p_.intersect_clip_rect(left, top, right, bottom);
        for (const chart_group& g : c_.groups) {
            // The second mapping is used only when two axes are drawn. Otherwise a secondary group
            // shares the first scale, which was then made to cover it.
            const mapping& m = two_axes && g.secondary ? smap : vmap;
            switch (g.kind) {
            // The direction comes from the first group, so later bar groups follow it whatever
            // they say themselves.
            case chart_kind::bar: bars(g, m, horizontal, horizontal ? top : left, band, n); break;
            case chart_kind::line: lines(g, m, left, band, n); break;
            case chart_kind::area: area(g, m, left, right, n); break;
            case chart_kind::scatter: scatter_points(g, m, xmap); break;
            default: break;
            }
        }
        // Ends the clip before the axis line, which may lie right on the plot's edge and would
        // lose half its width.
        p_.restore_dc(-1);

        // The category axis line, where the values cross zero.
        pen(c_.line_color, 1);
        // If the scale leaves zero out, the line moves to the nearer end: the bottom for a scale
        // of 20 to 50, the top when the values are all negative.
        double zero = vmap(std::max(vs.lo, std::min(vs.hi, 0.0)));
        if (horizontal)
            p_.polyline({{zero, top}, {zero, bottom}});
        else
            p_.polyline({{left, zero}, {right, zero}});
    }

    // Gridlines across the plot and labels beside it, at each tick of a
    // value axis running along x (labels below) or y (labels to the left).
    // far_side: a second value axis, labelled to the right of the plot.
    void value_ticks(const scale& s, const mapping& m, const chart_axis& ax, bool along_x, double left, double top,
                     double right, double bottom, bool far_side = false) {
        for (double v : ticks(s)) {
            double at = m(v);
            if (ax.gridlines) {
                pen(c_.line_color, 1);
                if (along_x)
                    p_.polyline({{at, top}, {at, bottom}});
                else
                    p_.polyline({{left, at}, {right, at}});
            }
            // A hidden axis loses its labels but keeps its gridlines.
            if (!ax.shown) continue;
            if (along_x)
                text(tick_label(v, s), at, bottom + label_px * 1.2, ta_center, label_px);
            else if (far_side)
                text(tick_label(v, s), right + 6, at + label_px * 0.35, ta_left, label_px);
            else
                text(tick_label(v, s), left - 6, at + label_px * 0.35, ta_right, label_px);
        }
    }

    // The stacked base of point i for series k of a group (values above and
    // below zero stack apart), scaled for percent stacking.
    static void stack(const chart_group& g, std::size_t k, std::size_t i, double& base, double& value) {
        // Sums the earlier series of the same sign at point i. For values 3, -2 and 4, the third
        // has base 3 and value 4, and the second has base 0 and value -2. Percent stacking divides
        // by the magnitudes' sum of 9, giving the third 0.33 and 0.44.
        double pos = 0, neg = 0, sum = 0;
        for (const chart_series& s : g.series) {
            double v = i < s.values.size() ? s.values[i] : 0;
            if (!std::isnan(v)) sum += std::fabs(v);
        }
        for (std::size_t j = 0; j < k; ++j) {
            double v = i < g.series[j].values.size() ? g.series[j].values[i] : 0;
            if (std::isnan(v)) continue;
            (v > 0 ? pos : neg) += v;
        }
        double v = i < g.series[k].values.size() ? g.series[k].values[i] : 0;
        if (std::isnan(v)) v = 0;
        base = v >= 0 ? pos : neg;
        value = v;
        if (g.grouping == chart_grouping::percent) {
            if (sum > 0) base /= sum, value /= sum;
            else base = value = 0;
        }
    }

    void bars(const chart_group& g, const mapping& vmap, bool horizontal, double start, double band, std::size_t n) {
        bool stacked = g.grouping != chart_grouping::standard;
        double per = stacked ? 1 : static_cast<double>(g.series.size());
        // The gap is a percentage of one bar's width. A band of 70 with two series and a gap of
        // 150 gives bars of 70 / 3.5 = 20, and offset then puts 15 on either side of the pair.
        double bar = band / (per + g.gap_percent / 100.0);
        double offset = (band - bar * per) / 2;
        no_pen();
        for (std::size_t k = 0; k < g.series.size(); ++k) {
            const chart_series& s = g.series[k];
            brush(s.color);
            for (std::size_t i = 0; i < s.values.size() && i < n; ++i) {
                if (std::isnan(s.values[i])) continue;
                double base = 0, v = s.values[i];
                if (stacked) stack(g, k, i, base, v);
                // For a negative value b lies on the other side of a, so the rectangles below sort
                // the two.
                double a = vmap(base), b = vmap(base + v);
                // Horizontal bars: the first category and series at the bottom.
                double slot = horizontal ? static_cast<double>(n - 1 - i) : static_cast<double>(i);
                double place = stacked ? 0 : horizontal ? per - 1 - static_cast<double>(k) : static_cast<double>(k);
                double c0 = start + band * slot + offset + bar * place;
                if (horizontal)
                    p_.rectangle(std::min(a, b), c0, std::max(a, b), c0 + bar);
                else
                    p_.rectangle(c0, std::min(a, b), c0 + bar, std::max(a, b));
                if (!s.value_labels) continue;
                // Past the bar's end; inside its segment when stacked.
                std::string t = general_number(s.values[i]);
                double mid = c0 + bar / 2, end = stacked ? (a + b) / 2 : b;
                bool up = s.values[i] >= 0;
                if (horizontal)
                    text(t, stacked ? end : end + (up ? 4 : -4), mid + label_px * 0.35,
                         stacked ? ta_center : up ? ta_left : ta_right, label_px);
                else
                    text(t, mid, stacked ? end + label_px * 0.35 : up ? end - 4 : end + label_px,
                         ta_center, label_px);
                no_pen();
                brush(s.color);
            }
        }
    }

    void marker(std::uint32_t color, point at) {
        no_pen();
        brush(color);
        p_.ellipse(at.x - 3.5, at.y - 3.5, at.x + 3.5, at.y + 3.5);
    }

    // Joins points, broken where a value is missing.
    void joined(const chart_series& s, const std::vector<point>& pts, const std::vector<bool>& present) {
        // pts and present must be equally long. Markers come after the line and value labels last,
        // so each lies on top of what it belongs to.
        if (s.line) {
            pen(s.color, 3);
            no_brush();
            std::vector<point> run;
            // The extra pass beyond the last point flushes the final run. With the third of six
            // points missing, lines of two and three points come out.
            for (std::size_t i = 0; i <= pts.size(); ++i) {
                if (i < pts.size() && present[i]) {
                    run.push_back(pts[i]);
                    continue;
                }
                // A lone point between gaps has nothing to join and shows only if the series has
                // markers or labels.
                if (run.size() >= 2) p_.polyline(run);
                run.clear();
            }
        }
        if (s.markers)
            for (std::size_t i = 0; i < pts.size(); ++i)
                if (present[i]) marker(s.color, pts[i]);
        if (s.value_labels)
            for (std::size_t i = 0; i < pts.size() && i < s.values.size(); ++i)
                if (present[i]) text(general_number(s.values[i]), pts[i].x, pts[i].y - 7, ta_center, label_px);
    }

    void lines(const chart_group& g, const mapping& vmap, double left, double band, std::size_t n) {
        for (std::size_t k = 0; k < g.series.size(); ++k) {
            const chart_series& s = g.series[k];
            std::vector<point> pts;
            std::vector<bool> present;
            for (std::size_t i = 0; i < s.values.size() && i < n; ++i) {
                double base = 0, v = s.values[i];
                // stack() turns a missing value into 0, so presence is taken from the original
                // value below and not from v.
                if (g.grouping != chart_grouping::standard) stack(g, k, i, base, v);
                // Points sit in the middle of their band, so they line up with bars in a combined
                // chart.
                pts.push_back({left + band * (static_cast<double>(i) + 0.5), vmap(base + v)});
                present.push_back(!std::isnan(s.values[i]));
            }
            joined(s, pts, present);
        }
    }

    void area(const chart_group& g, const mapping& vmap, double left, double right, std::size_t n) {
        // Areas run from edge to edge, unlike lines: five points across 400 px stand 100 px apart,
        // the first and last on the borders.
        double step = n > 1 ? (right - left) / static_cast<double>(n - 1) : 0;
        no_pen();
        for (std::size_t k = 0; k < g.series.size(); ++k) {
            const chart_series& s = g.series[k];
            std::size_t m = std::min(n, s.values.size());
            if (m == 0) continue;
            std::vector<point> upper, lower;
            for (std::size_t i = 0; i < m; ++i) {
                // A missing value counts as 0 here, so the area drops to its base where a line
                // would break.
                double base = 0, v = std::isnan(s.values[i]) ? 0 : s.values[i];
                if (g.grouping != chart_grouping::standard) stack(g, k, i, base, v);
                double x = n > 1 ? left + step * static_cast<double>(i) : (left + right) / 2;
                upper.push_back({x, vmap(base + v)});
                lower.push_back({x, vmap(base)});
            }
            // One point has no width, so a second one a pixel further on makes a visible sliver.
            if (m == 1) {
                upper.push_back({upper[0].x + 1, upper[0].y});
                lower.push_back({lower[0].x + 1, lower[0].y});
            }
            std::vector<point> shape = upper;
            // The lower edge is added backwards, so the outline runs round the shape without
            // crossing itself.
            shape.insert(shape.end(), lower.rbegin(), lower.rend());
            brush(s.color);
            p_.polygon(shape);
        }
    }

    void scatter_points(const chart_group& g, const mapping& vmap, const mapping& xmap) {
        for (const chart_series& s : g.series) {
            std::vector<point> pts;
            std::vector<bool> present;
            for (std::size_t i = 0; i < s.values.size(); ++i) {
                // Both coordinates must be present for a point to show, and a missing one breaks
                // the line.
                double x = i < s.x_values.size() ? s.x_values[i] : static_cast<double>(i + 1);
                pts.push_back({xmap(x), vmap(s.values[i])});
                present.push_back(!std::isnan(x) && !std::isnan(s.values[i]));
            }
            joined(s, pts, present);
        }
    }
};

}  // namespace

converted_image draw_chart(const chart& c, double width_px, double height_px) {
    // The drawing code reads groups[0] and its series[0] without checking, so an empty chart has
    // to stop here.
    if (c.groups.empty() || c.groups[0].series.empty()) return {};
    // Word's default chart is 5 × 3 inches; a frame of no size or an absurd
    // one gets that.
    if (!(width_px >= 40 && width_px <= 4000)) width_px = 480;
    // Width and height are judged separately, and the negated test sends NaN to the default as
    // well. At 96 px an inch, 5 by 3 inches is 480 by 288.
    if (!(height_px >= 30 && height_px <= 4000)) height_px = 288;
    chart_drawing d(c, width_px, height_px);
    return d.draw();
}

}  // namespace docx

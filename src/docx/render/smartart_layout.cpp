// Proportions follow Word's default drawings of each layout at their
// default size: boxes three fifths as high as wide, gaps of a tenth, arrows
// and connectors in a lighter or darker shade of the fill, white outlines
// and text. Nodes below the top ones share their top node's shape (as
// bullets) except in a tree, where each has its own box.
#include "render/smartart_layout.h"

#include "model/shape_box.h"
#include "text/utf8.h"

#include <algorithm>
#include <cmath>

namespace docx {
namespace {

constexpr double pi = 3.14159265358979323846;
constexpr double margin = 2;  // room for the outlines

struct colors {
    std::uint32_t fill, light, dark;
};

std::uint32_t mix(std::uint32_t c, std::uint32_t with, double share) {
    std::uint32_t out = 0;
    for (int shift = 0; shift <= 16; shift += 8) {
        double a = (c >> shift) & 0xFF, b = (with >> shift) & 0xFF;
        out |= static_cast<std::uint32_t>(std::lround(a + (b - a) * share)) << shift;
    }
    return out;
}

// Letters in the longest word that has to stay on one line: CJK text breaks anywhere.
double longest_word(const std::vector<std::string>& text) {
    std::size_t most = 0;
    for (const std::string& t : text) {
        std::size_t run = 0;
        for (std::size_t i = 0; i < t.size();) {
            utf8_char c = decode_utf8(t, i);
            i += c.length;
            run = c.cp == ' ' || c.cp >= 0x2E80 ? 0 : run + 1;
            most = std::max(most, run);
        }
    }
    return static_cast<double>(most);
}

class layout {
public:
    layout(const smartart& d, double w, double h)
        : d_(d), w_(std::max(1.0, clamp_coord(w))), h_(std::max(1.0, clamp_coord(h))),
          c_{d.accent & 0xFFFFFF, mix(d.accent & 0xFFFFFF, 0xFFFFFF, 0.6), mix(d.accent & 0xFFFFFF, 0, 0.3)} {
        out_.width = w_;
        out_.height = h_;
        for (std::size_t i = 0; i < d.nodes.size(); ++i)
            if (d.nodes[i].level == 0) tops_.push_back(static_cast<int>(i));
    }

    shape_drawing run() {
        if (tops_.empty()) return std::move(out_);
        switch (d_.layout) {
        case smartart_layout::block_list: block_list(); break;
        case smartart_layout::vertical_list: vertical_list(); break;
        case smartart_layout::process: process(); break;
        case smartart_layout::chevron: chevrons(); break;
        case smartart_layout::cycle: cycle(); break;
        case smartart_layout::hierarchy: hierarchy(); break;
        case smartart_layout::pyramid: pyramid(); break;
        case smartart_layout::matrix: matrix(); break;
        }
        // Word's text is large, a third of the shape's height or so, and no
        // word broken; shape_svg makes it smaller where the lines would not fit.
        for (shape& s : out_.shapes) {
            if (s.text.empty()) continue;
            if (s.text_px <= 0) s.text_px = std::clamp(0.35 * s.height, 8.0, 32.0);
            double word = longest_word(s.text);  // kept a little short: the wrapping adds widths one by one
            if (word > 0) s.text_px = std::max(6.0, std::min(s.text_px, 0.97 * (s.width - 8) / (0.55 * word)));
        }
        return std::move(out_);
    }

private:
    const smartart& d_;
    double w_, h_;
    colors c_;
    std::vector<int> tops_;
    shape_drawing out_;

    // The inner frame, within the margins.
    double left() const { return margin; }
    double top() const { return margin; }
    double inner_w() const { return std::max(1.0, w_ - 2 * margin); }
    double inner_h() const { return std::max(1.0, h_ - 2 * margin); }

    // A node's own paragraphs, then those of the nodes under it as bullets:
    // they follow it, depth first, up to the next node as high as it.
    std::vector<std::string> text_with_children(int i) const {
        const std::size_t at = static_cast<std::size_t>(i);
        std::vector<std::string> text = d_.nodes[at].text;
        for (std::size_t j = at + 1; j < d_.nodes.size() && d_.nodes[j].level > d_.nodes[at].level; ++j)
            for (const std::string& t : d_.nodes[j].text) text.push_back("\u2022 " + t);
        return text;
    }
    std::vector<std::string> children_text(int i) const {
        std::vector<std::string> text = text_with_children(i);
        const std::size_t own = d_.nodes[static_cast<std::size_t>(i)].text.size();
        text.erase(text.begin(), text.begin() + static_cast<std::ptrdiff_t>(own));
        return text;
    }

    shape& add(shape_geometry g, double x, double y, double w, double h, std::uint32_t fill) {
        shape& s = out_.shapes.emplace_back();
        s.geometry = g;
        s.x = x, s.y = y, s.width = std::max(0.0, w), s.height = std::max(0.0, h);
        s.fill = fill;
        s.line = 0xFFFFFF;
        s.line_px = 1.33;
        s.text_color = 0xFFFFFF;
        if (g == shape_geometry::round_rect) s.adjust = 0.1;
        return s;
    }
    shape& node_box(shape_geometry g, double x, double y, double w, double h, int node) {
        shape& s = add(g, x, y, w, h, c_.fill);
        s.text = text_with_children(node);
        return s;
    }
    // Text alone, in a box of its own (where the shape's own box is too wide for it).
    void text_box(double x, double y, double w, double h, std::vector<std::string> text, double px = 0) {
        if (text.empty()) return;
        shape& s = add(shape_geometry::rect, x, y, w, h, shape_no_color);
        s.line = shape_no_color;
        s.text = std::move(text);
        s.text_px = px;
    }

    // Rows of boxes, as many a row as makes them largest; the last row centred.
    void block_list() {
        const std::size_t n = tops_.size();
        double best = 0;
        std::size_t cols = 1;
        for (std::size_t c = 1; c <= n; ++c) {
            double rows = std::ceil(static_cast<double>(n) / static_cast<double>(c));
            double bw = std::min(inner_w() / (static_cast<double>(c) + 0.1 * static_cast<double>(c - 1)),
                                 inner_h() / (0.6 * rows + 0.1 * (rows - 1)));
            if (bw > best) best = bw, cols = c;
        }
        const double bw = best, bh = 0.6 * bw, gap = 0.1 * bw;
        const std::size_t rows = (n + cols - 1) / cols;
        const double used = static_cast<double>(rows) * bh + static_cast<double>(rows - 1) * gap;
        const double y0 = top() + (inner_h() - used) / 2;
        for (std::size_t i = 0; i < n; ++i) {
            std::size_t row = i / cols, col = i % cols, in_row = std::min(cols, n - row * cols);
            double row_w = static_cast<double>(in_row) * bw + static_cast<double>(in_row - 1) * gap;
            double x = left() + (inner_w() - row_w) / 2 + static_cast<double>(col) * (bw + gap);
            node_box(shape_geometry::rect, x, y0 + static_cast<double>(row) * (bh + gap), bw, bh, tops_[i]);
        }
    }

    // Bars one under another, the text of the nodes under each in a pale box below it.
    void vertical_list() {
        double units = 0;
        for (std::size_t i = 0; i < tops_.size(); ++i)
            units += 1 + (children_text(tops_[i]).empty() ? 0 : 1.2) + (i > 0 ? 0.15 : 0);
        const double unit = inner_h() / units;
        double y = top();
        for (int node : tops_) {
            shape& bar = add(shape_geometry::round_rect, left(), y, inner_w(), unit, c_.fill);
            bar.text = d_.nodes[static_cast<std::size_t>(node)].text;
            bar.text_px = std::clamp(0.35 * unit, 8.0, 32.0);
            y += unit;
            std::vector<std::string> below = children_text(node);
            if (!below.empty()) {
                shape& box = add(shape_geometry::rect, left() + inner_w() * 0.03, y, inner_w() * 0.97, unit * 1.2,
                                 mix(c_.fill, 0xFFFFFF, 0.8));
                box.line = shape_no_color;
                box.text = std::move(below);
                box.text_color = 0x000000;
                box.text_px = std::clamp(0.35 * unit, 8.0, 32.0);
                y += unit * 1.2;
            }
            y += unit * 0.15;
        }
    }

    // Boxes joined by arrows: across a wide frame, down a tall one.
    void process() {
        const double n = static_cast<double>(tops_.size());
        const bool down = inner_h() > inner_w() * 1.2;
        const double along = down ? inner_h() : inner_w(), across = down ? inner_w() : inner_h();
        const double b = along / (n + 0.4 * (n - 1)), thick = std::min(0.6 * b, across);
        const double cross0 = (across - thick) / 2;
        for (std::size_t i = 0; i < tops_.size(); ++i) {
            double at = static_cast<double>(i) * 1.4 * b;
            if (down) node_box(shape_geometry::round_rect, left() + cross0, top() + at, thick, b, tops_[i]);
            else node_box(shape_geometry::round_rect, left() + at, top() + cross0, b, thick, tops_[i]);
            if (i + 1 == tops_.size()) break;
            // In the gap: a fifth of a box long, a little thicker than long.
            double a0 = at + b + 0.1 * b, len = 0.2 * b, side = std::min(0.24 * b, thick);
            if (down)
                add(shape_geometry::down_arrow, left() + (across - side) / 2, top() + a0, side, len, c_.light).line =
                    shape_no_color;
            else
                add(shape_geometry::right_arrow, left() + a0, top() + (across - side) / 2, len, side, c_.light).line =
                    shape_no_color;
        }
    }

    // Chevrons in a row, each one's point in the next one's notch.
    void chevrons() {
        const double n = static_cast<double>(tops_.size());
        double cw = inner_w() / (1 + 0.85 * (n - 1)), ch = std::min(0.4 * cw, inner_h());
        const double y = top() + (inner_h() - ch) / 2;
        for (std::size_t i = 0; i < tops_.size(); ++i) {
            const double x = left() + static_cast<double>(i) * 0.85 * cw;
            shape& s = node_box(shape_geometry::chevron, x, y, cw, ch, tops_[i]);
            s.text.clear();
            // The text between the notch and the point.
            text_box(s.x + ch / 2, y, std::max(1.0, cw - ch), ch, text_with_children(tops_[i]));
        }
    }

    // Circles round a ring, clockwise from the top, with an arrow between each and the next.
    void cycle() {
        const std::size_t n = tops_.size();
        const double cx = left() + inner_w() / 2, cy = top() + inner_h() / 2, half = std::min(inner_w(), inner_h()) / 2;
        if (n == 1) {
            node_box(shape_geometry::ellipse, cx - 0.6 * half, cy - 0.6 * half, 1.2 * half, 1.2 * half, tops_[0]);
            return;
        }
        const double step = 2 * pi / static_cast<double>(n);
        const double f = std::min(1.2 * std::sin(step / 2), 1.0);  // a circle's size against the ring's radius
        const double ring = half / (1 + f / 2), d = f * ring;
        for (std::size_t i = 0; i < n; ++i) {
            double a = -pi / 2 + step * static_cast<double>(i);
            node_box(shape_geometry::ellipse, cx + ring * std::cos(a) - d / 2, cy + ring * std::sin(a) - d / 2, d, d,
                     tops_[i]);
        }
        // In the gap between neighbours, along the ring.
        const double gap = 2 * ring * std::sin(step / 2) - d;
        const double len = std::max(4.0, std::min(0.35 * d, 0.8 * gap)), side = 0.7 * len;
        for (std::size_t i = 0; i < n; ++i) {
            double a = -pi / 2 + step * (static_cast<double>(i) + 0.5);
            const double x = cx + ring * std::cos(a) - len / 2, y = cy + ring * std::sin(a) - side / 2;
            shape& s = add(shape_geometry::right_arrow, x, y, len, side, c_.light);
            s.line = shape_no_color;
            s.rotation = a * 180 / pi + 90;
        }
    }

    // A tree: each node over the middle of its children, leaves side by
    // side, one row a level, joined by square lines.
    void hierarchy() {
        const std::size_t n = d_.nodes.size();
        std::vector<double> centre(n, 0);
        double leaves = 0;
        int depth = 0;
        for (std::size_t i = 0; i < n; ++i) {
            depth = std::max(depth, d_.nodes[i].level + 1);
            if (d_.nodes[i].children.empty()) centre[i] = leaves++ + 0.5;
        }
        // Children come after their parent.
        for (std::size_t i = n; i-- > 0;) {
            const std::vector<int>& c = d_.nodes[i].children;
            if (c.empty()) continue;
            centre[i] = (centre[static_cast<std::size_t>(c.front())] + centre[static_cast<std::size_t>(c.back())]) / 2;
        }
        const double slot = inner_w() / leaves, row = inner_h() / depth;
        const double bw = 0.85 * slot, bh = std::min(0.6 * row, 0.75 * bw);
        auto box_top = [&](int level) { return top() + row * level + (row - bh) / 2; };
        for (std::size_t i = 0; i < n; ++i) {
            const smartart_node& p = d_.nodes[i];
            double px = left() + centre[i] * slot, pb = box_top(p.level) + bh;
            for (int child : p.children) {
                double cx = left() + centre[static_cast<std::size_t>(child)] * slot, ct = box_top(p.level + 1);
                shape& s =
                    add(shape_geometry::custom, std::min(px, cx), pb, std::fabs(px - cx), ct - pb, shape_no_color);
                s.line = c_.dark;
                shape_path path;
                path.filled = false;
                double x0 = px - s.x, x1 = cx - s.x, mid = (ct - pb) / 2;
                path.ops = {{shape_path::move, {x0}, {0}}, {shape_path::line, {x0}, {mid}},
                            {shape_path::line, {x1}, {mid}}, {shape_path::line, {x1}, {ct - pb}}};
                s.paths.push_back(std::move(path));
            }
        }
        for (std::size_t i = 0; i < n; ++i) {
            shape& s = add(shape_geometry::round_rect, left() + centre[i] * slot - bw / 2, box_top(d_.nodes[i].level),
                           bw, bh, c_.fill);
            s.text = d_.nodes[i].text;
        }
    }

    // Bands of a triangle, the first node at the top.
    void pyramid() {
        const double n = static_cast<double>(tops_.size());
        const double base = std::min(inner_w(), inner_h() * 1.3), band = inner_h() / n, cx = left() + inner_w() / 2;
        for (std::size_t i = 0; i < tops_.size(); ++i) {
            const double k = static_cast<double>(i), y = top() + k * band;
            const double wide = base * (k + 1) / n, narrow = base * k / n;
            if (i == 0) {
                add(shape_geometry::triangle, cx - wide / 2, y, wide, band, c_.fill);
                // Sized as the bands' text, though its box is lower.
                text_box(cx - wide / 4, y + band / 3, wide / 2, band * 2 / 3, text_with_children(tops_[i]),
                         std::clamp(0.35 * band, 8.0, 32.0));
                continue;
            }
            shape& s = add(shape_geometry::trapezoid, cx - wide / 2, y, wide, band, c_.fill);
            s.adjust = (wide - narrow) / 2 / std::max(1e-9, std::min(wide, band));
            text_box(cx - (wide + narrow) / 4, y, (wide + narrow) / 2, band, text_with_children(tops_[i]));
        }
    }

    // A grid, two by two for four: the quadrants are the top nodes, or the
    // children of a lone top node whose text sits in the middle.
    void matrix() {
        int title = -1;
        std::vector<int> cells = tops_;
        const smartart_node& first = d_.nodes[static_cast<std::size_t>(tops_[0])];
        if (tops_.size() == 1 && !first.children.empty()) {
            title = tops_[0];
            cells = first.children;
        }
        const std::size_t n = cells.size();
        const std::size_t cols = static_cast<std::size_t>(std::ceil(std::sqrt(static_cast<double>(n))));
        const std::size_t rows = (n + cols - 1) / cols;
        const double gw = std::min(inner_w(), inner_h() * 1.5), gh = inner_h(), gap = 0.03 * gw;
        const double cw = (gw - gap * static_cast<double>(cols - 1)) / static_cast<double>(cols);
        const double ch = (gh - gap * static_cast<double>(rows - 1)) / static_cast<double>(rows);
        const double x0 = left() + (inner_w() - gw) / 2;
        for (std::size_t i = 0; i < n; ++i)
            node_box(shape_geometry::round_rect, x0 + static_cast<double>(i % cols) * (cw + gap),
                     top() + static_cast<double>(i / cols) * (ch + gap), cw, ch, cells[i]);
        if (title < 0) return;
        const double tw = gw * 0.35, th = gh * 0.3;
        shape& t = add(shape_geometry::round_rect, x0 + (gw - tw) / 2, top() + (gh - th) / 2, tw, th, c_.light);
        t.text = first.text;
        t.text_color = 0x000000;
    }
};

}  // namespace

shape_drawing lay_out_smartart(const smartart& diagram, double width, double height) {
    return layout(diagram, width, height).run();
}

}  // namespace docx

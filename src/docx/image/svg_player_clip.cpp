// Path brackets and clipping: rectangles, regions and paths as SVG clip
// paths, opened as groups around what they clip.
#include "image/metafile_internal.h"
#include "image/svg_markup.h"

#include <algorithm>
#include <cmath>

namespace docx::metafile_detail {

// Keeps the state of path brackets and turns clip requests into SVG clip bodies. Between
// begin_path and the call that ends the bracket, shapes gather as text in path_, and fill_path or
// select_clip_path takes that text out to paint it or clip with it. Each clip body goes into
// clips_ through add_clip, and dc_.clip lists the indices now in force, all of which apply
// together. Clip changes pass through push_clip or reset_clip, which flush the pending lines
// first, since those were collected under the earlier clip.
void svg_player::begin_path() {
    flush_lines();
    in_path_ = true;
    path_.clear();
    figure_open_ = false;
}

void svg_player::end_path() { in_path_ = false; }

void svg_player::abort_path() {
    in_path_ = false;
    path_.clear();
}

void svg_player::close_figure() {
    if (in_path_ && figure_open_) {
        path_ += 'Z';
        figure_open_ = false;
    }
}

void svg_player::fill_path(bool fill, bool stroke) {
    in_path_ = false;
    std::string d;
    // The swap also empties path_, so the text is used once and cannot leak into a later shape.
    d.swap(path_);
    emit_shape(d, fill, stroke);
}

// Returns the index of the new entry, or -1 once 20000 are stored; push_clip ignores -1, so past
// the cap a clip is not applied.
int svg_player::add_clip(std::string body) {
    if (clips_.size() >= 20000) return -1;
    clips_.push_back({std::move(body), false});
    return static_cast<int>(clips_.size() - 1);
}

void svg_player::push_clip(int id) {
    flush_lines();
    if (id < 0) return;
    dc_.clip.push_back(id);
    // Very deep intersections are rare; dropping the oldest only widens.
    if (dc_.clip.size() > 16) dc_.clip.erase(dc_.clip.begin());
}

void svg_player::intersect_clip_rect(double l, double t, double r, double b) {
    if (failed_) return;
    flush_lines();
    affine m = to_device();
    // Axis-aligned rectangles intersect into one, keeping the nesting flat.
    if (m.b == 0 && m.c == 0) {
        point p = m.apply({l, t}), q = m.apply({r, b});
        double x0 = std::min(p.x, q.x), x1 = std::max(p.x, q.x);
        double y0 = std::min(p.y, q.y), y1 = std::max(p.y, q.y);
        if (!dc_.clip.empty()) {
            const clip_shape& last = clips_[static_cast<std::size_t>(dc_.clip.back())];
            if (last.is_rect) {
                x0 = std::max(x0, last.rect[0]);
                y0 = std::max(y0, last.rect[1]);
                // The outer max keeps disjoint rectangles from getting a negative width: 150..200
                // against a last clip of 0..100 gives x0 = 150 and x1 = max(150, 100) = 150, an
                // empty clip that hides everything.
                x1 = std::max(x0, std::min(x1, last.rect[2]));
                y1 = std::max(y0, std::min(y1, last.rect[3]));
                // The merged rectangle replaces the last one in the list; the old entry stays in
                // clips_, so other indices keep their meaning.
                dc_.clip.pop_back();
            }
        }
        std::string body = "<rect x=\"";
        append_number(body, x0);
        body += "\" y=\"";
        append_number(body, y0);
        body += "\" width=\"";
        append_number(body, x1 - x0);
        body += "\" height=\"";
        append_number(body, y1 - y0);
        body += "\"/>";
        int id = add_clip(std::move(body));
        if (id >= 0) {
            clip_shape& c = clips_[static_cast<std::size_t>(id)];
            c.is_rect = true;
            c.rect[0] = x0;
            c.rect[1] = y0;
            c.rect[2] = x1;
            c.rect[3] = y1;
        }
        push_clip(id);
        return;
    }
    // Under rotation or shear the four corners become a path, and is_rect stays false so later
    // rectangles nest inside it instead of merging.
    push_clip(add_clip("<path d=\"" + rect_path_device(l, t, r, b) + "\"/>"));
}

std::string svg_player::outside_path() const {
    // A frame far larger than the picture: an even-odd hole cut in it is
    // everything except the hole.
    std::string d = "M";
    // A 200 by 100 view gives 100 * 200 + 1e6 = 1,020,000 units of margin on each side.
    double big = 100 * std::max(view_w_, view_h_) + 1e6;
    append_point(d, {view_x_ - big, view_y_ - big});
    d += 'L';
    append_point(d, {view_x_ + big, view_y_ - big});
    d += 'L';
    append_point(d, {view_x_ + big, view_y_ + big});
    d += 'L';
    append_point(d, {view_x_ - big, view_y_ + big});
    d += 'Z';
    return d;
}

void svg_player::exclude_clip_rect(double l, double t, double r, double b) {
    if (failed_) return;
    push_clip(add_clip("<path d=\"" + outside_path() + rect_path_device(l, t, r, b) +
                       "\" clip-rule=\"evenodd\"/>"));
}

void svg_player::clip_region(const std::vector<double>& ltrb, int mode, bool device_units) {
    if (failed_) return;
    if (mode == 5 && ltrb.size() < 4) {  // RGN_COPY without a region: no clipping
        reset_clip();
        return;
    }
    std::string d;
    affine m = device_units ? affine() : to_device();
    path_writer w{m, d};
    // Four numbers make one rectangle; an incomplete group at the end is ignored.
    for (std::size_t i = 0; i + 3 < ltrb.size(); i += 4) {
        w.move({ltrb[i], ltrb[i + 1]});
        w.line({ltrb[i + 2], ltrb[i + 1]});
        w.line({ltrb[i + 2], ltrb[i + 3]});
        w.line({ltrb[i], ltrb[i + 3]});
        d += 'Z';
    }
    switch (mode) {
    case 1:  // RGN_AND
        push_clip(add_clip("<path d=\"" + d + "\" clip-rule=\"nonzero\"/>"));
        break;
    case 4:  // RGN_DIFF
        push_clip(add_clip("<path d=\"" + outside_path() + d + "\" clip-rule=\"evenodd\"/>"));
        break;
    case 5:  // RGN_COPY
        // The old clips must go first, or the new region would be intersected with them instead of
        // replacing them.
        reset_clip();
        push_clip(add_clip("<path d=\"" + d + "\" clip-rule=\"nonzero\"/>"));
        break;
    default:  // RGN_OR, RGN_XOR: widen to no clipping rather than hide too much
        reset_clip();
        break;
    }
}

// Modes match clip_region: 1 intersects, 5 replaces, 4 excludes, and others drop clipping. The
// bracket ends in each case, but an empty path leaves the clip as it was.
void svg_player::select_clip_path(int mode) {
    if (failed_) return;
    in_path_ = false;
    std::string d;
    d.swap(path_);
    if (d.empty()) return;
    std::string rule = dc_.fill_mode == 2 ? "nonzero" : "evenodd";
    switch (mode) {
    case 1:
        push_clip(add_clip("<path d=\"" + d + "\" clip-rule=\"" + rule + "\"/>"));
        break;
    case 5:
        reset_clip();
        push_clip(add_clip("<path d=\"" + d + "\" clip-rule=\"" + rule + "\"/>"));
        break;
    case 4:
        push_clip(add_clip("<path d=\"" + outside_path() + d + "\" clip-rule=\"evenodd\"/>"));
        break;
    default:
        reset_clip();
        break;
    }
}

void svg_player::reset_clip() {
    flush_lines();
    dc_.clip.clear();
}

}  // namespace docx::metafile_detail

// The device context both metafile formats play into, and the SVG it
// writes. Everything is mapped to device units at the moment it is drawn,
// as GDI does, so later mapping changes never affect earlier shapes.
#include "image/metafile_internal.h"
#include "image/svg_markup.h"
#include "text/base64.h"

#include <algorithm>
#include <cmath>

namespace docx::metafile_detail {

namespace {

// The shorter side of the box around a path's points. Every number in a
// path written here is a coordinate, x and y in turn, in append_number's
// plain form (read by hand: strtod would follow the process locale).
double thinnest_side(const std::string& d) {
    // Example: "M0 0L10 0L10 0.3L0 0.3Z" holds eight numbers, spans 10 by 0.3 and gives 0.3. A
    // curve's control points count like any other point, so its box may be larger than the visible
    // shape.
    double lo[2] = {0, 0}, hi[2] = {0, 0};
    std::size_t n = 0, i = 0;
    while (i < d.size()) {
        char c = d[i];
        if (c != '-' && c != '.' && (c < '0' || c > '9')) {
            ++i;
            continue;
        }
        bool neg = c == '-';
        if (neg) ++i;
        // scale stays 0 until a dot is met, then grows tenfold with each decimal: "0.25" ends with
        // v = 25 and scale = 100.
        double v = 0, scale = 0;
        for (; i < d.size(); ++i) {
            char k = d[i];
            if (k == '.' && scale == 0) {
                scale = 1;
            } else if (k >= '0' && k <= '9') {
                v = v * 10 + (k - '0');
                if (scale > 0) scale *= 10;
            } else {
                break;
            }
        }
        if (scale > 0) v /= scale;
        if (neg) v = -v;
        std::size_t axis = n % 2;
        // The first x and y seed the box; starting from 0 would stretch it to the origin.
        if (n < 2) {
            lo[axis] = hi[axis] = v;
        } else {
            lo[axis] = std::min(lo[axis], v);
            hi[axis] = std::max(hi[axis], v);
        }
        ++n;
    }
    // Fewer than two points have no extent, and the caller treats 0 as nothing to widen.
    if (n < 4) return 0;
    return std::min(hi[0] - lo[0], hi[1] - lo[1]);
}

}  // namespace

svg_player::svg_player(double view_x, double view_y, double view_w, double view_h, double width_px,
                       double height_px, std::size_t output_limit)
    : view_x_(view_x), view_y_(view_y), view_w_(view_w), view_h_(view_h), limit_(output_limit) {
    // View units per output pixel, the unit for minimum line widths, hatch cells and pattern
    // images. A view 2000 wide shown at 500 pixels gives 4. A zero width makes the quotient
    // infinite or NaN, hence the fallback to 1.
    px_unit_ = view_w / width_px;
    if (!std::isfinite(px_unit_) || px_unit_ <= 0) px_unit_ = 1;
    out_.reserve(4096);
    out_ += "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"";
    append_number(out_, width_px);
    out_ += "\" height=\"";
    append_number(out_, height_px);
    out_ += "\" viewBox=\"";
    append_number(out_, view_x);
    out_ += ' ';
    append_number(out_, view_y);
    out_ += ' ';
    append_number(out_, view_w);
    out_ += ' ';
    append_number(out_, view_h);
    // GDI's defaults: round pens, alternate fill, miter limit 10.
    out_ += "\"><g stroke-linecap=\"round\" stroke-linejoin=\"round\" stroke-miterlimit=\"10\" "
            "fill-rule=\"evenodd\">";
}

// A value that is zero, negative or not finite leaves that axis at its earlier resolution.
void svg_player::set_device_resolution(double px_per_mm_x, double px_per_mm_y) {
    if (std::isfinite(px_per_mm_x) && px_per_mm_x > 0) ppmm_x_ = px_per_mm_x;
    if (std::isfinite(px_per_mm_y) && px_per_mm_y > 0) ppmm_y_ = px_per_mm_y;
}

// Path text and joined lines still waiting count as well, because they are held in memory now and
// may be written to out_ later.
bool svg_player::budget(std::size_t more) const {
    return out_.size() + path_.size() + pending_lines_.size() + more <= limit_;
}

// Writes the whole piece or nothing, so a tag is never cut in half. Once failed_ is set later
// calls do nothing, and finish() returns no picture.
void svg_player::append(std::string_view s) {
    if (failed_) return;
    if (!budget(s.size())) {
        failed_ = true;
        return;
    }
    out_ += s;
}

void svg_player::save_dc() {
    // The cap bounds the memory a long run of saves can take; saves beyond it are not stored.
    if (saved_.size() < 4096) saved_.push_back(dc_);
}

// A negative number counts back from the newest save, a positive one is a 1-based position from
// the oldest. With three saved, -1 restores the third and leaves two, while 1 restores the first
// and leaves none. The restored entry and those above it are discarded; 0 or a number out of range
// leaves dc_ alone. Clip groups are not closed here: sync_clip() does that at the next drawing.
void svg_player::restore_dc(int which) {
    flush_lines();  // joined lines belong to the clip they were drawn under
    std::size_t n = saved_.size();
    if (which < 0) {
        // Widened before negating, since the lowest int has no positive counterpart.
        std::size_t back = static_cast<std::size_t>(-static_cast<long long>(which));
        if (back > n) return;
        dc_ = saved_[n - back];
        saved_.resize(n - back);
    } else if (which > 0) {
        std::size_t idx = static_cast<std::size_t>(which);
        if (idx > n) return;
        dc_ = saved_[idx - 1];
        saved_.resize(idx - 1);
    }
}

// Builds the logical-to-device mapping from the current dc_ on every call. sx and sy are device
// pixels per logical unit, and the fixed metric modes negate sy because their y axis points up.
affine svg_player::to_device() const {
    double sx = 1, sy = 1;
    switch (dc_.map_mode) {
    case mm_lometric: sx = ppmm_x_ * 0.1; sy = -ppmm_y_ * 0.1; break;
    case mm_himetric: sx = ppmm_x_ * 0.01; sy = -ppmm_y_ * 0.01; break;
    case mm_loenglish: sx = ppmm_x_ * 0.254; sy = -ppmm_y_ * 0.254; break;
    case mm_hienglish: sx = ppmm_x_ * 0.0254; sy = -ppmm_y_ * 0.0254; break;
    case mm_twips: sx = ppmm_x_ * 25.4 / 1440; sy = -ppmm_y_ * 25.4 / 1440; break;
    case mm_isotropic:
    case mm_anisotropic: {
        sx = dc_.window_ext.x != 0 ? dc_.viewport_ext.x / dc_.window_ext.x : 1;
        sy = dc_.window_ext.y != 0 ? dc_.viewport_ext.y / dc_.window_ext.y : 1;
        if (dc_.map_mode == mm_isotropic) {
            // Isotropic mode uses the smaller scale on both axes and keeps each direction: 2 and
            // -3 become 2 and -2.
            double m = std::min(std::fabs(sx), std::fabs(sy));
            sx = std::copysign(m, sx);
            sy = std::copysign(m, sy);
        }
        break;
    }
    default: break;
    }
    affine page;
    page.a = sx;
    page.d = sy;
    // Chosen so that the window origin lands on the viewport origin: with window origin 100, scale
    // 2 and viewport origin 10, e is -190, and x = 100 maps to 200 - 190 = 10.
    page.e = dc_.viewport_org.x - dc_.window_org.x * sx;
    page.f = dc_.viewport_org.y - dc_.window_org.y * sy;
    affine m = dc_.world.then(page);
    if (!m.finite()) return affine();
    return m;
}

double svg_player::device_scale() const {
    // A pen has one width but the axes may scale differently, so this takes their geometric mean:
    // scales of 2 and 8 have determinant 16 and give 4.
    double s = std::sqrt(std::fabs(to_device().det()));
    return std::isfinite(s) ? s : 1;
}

bool svg_player::pen_visible() const {
    return (dc_.pen.style & 0xF) != 5 && dc_.rop2 != 11;  // PS_NULL, R2_NOP
}

bool svg_player::brush_visible(const brush_def& b) const {
    return b.style != 1 && dc_.rop2 != 11;  // BS_NULL, R2_NOP
}

std::string svg_player::stroke_attrs() {
    const pen_def& p = dc_.pen;
    std::string s = color_attr("stroke", p.color);
    bool geometric = !p.cosmetic && p.width > 0;
    double w = geometric ? p.width * device_scale() : px_unit_;
    // No line gets thinner than one output pixel, however small the mapping makes it.
    w = std::max(w, px_unit_);
    s += " stroke-width=\"";
    append_number(s, w);
    s += '"';
    // The dash tables below are in this unit: multiples of the line width for geometric pens,
    // pixels for the others. A geometric pen 4 wide with {3, 1} is written as 12 4.
    double unit = geometric ? w : px_unit_;
    std::vector<double> dash;
    switch (p.style & 0xF) {
    case 1: dash = geometric ? std::vector<double>{3, 1} : std::vector<double>{18, 6}; break;
    case 2: dash = geometric ? std::vector<double>{1, 1} : std::vector<double>{3, 3}; break;
    case 3: dash = geometric ? std::vector<double>{3, 1, 1, 1} : std::vector<double>{9, 6, 3, 6}; break;
    case 4: dash = geometric ? std::vector<double>{3, 1, 1, 1, 1, 1} : std::vector<double>{9, 3, 3, 3, 3, 3}; break;
    case 7: {
        double scale = geometric ? device_scale() : px_unit_;
        // Custom dashes come in the pen's own units. Dividing by unit cancels the multiplication
        // in the output loop, so a dash of 5 at scale 2 is written as 10.
        for (double v : p.dashes) dash.push_back(v * scale / unit);
        break;
    }
    case 8: dash = {1, 1}; break;
    default: break;
    }
    if (!dash.empty()) {
        bool any = false;
        for (double v : dash) any = any || v > 0;
        // A dash array of nothing but zeros is left out, and the line stays solid.
        if (any) {
            s += " stroke-dasharray=\"";
            for (std::size_t i = 0; i < dash.size(); ++i) {
                if (i) s += ' ';
                append_number(s, std::max(0.0, dash[i] * unit));
            }
            s += '"';
        }
    }
    // Caps and joins apply to geometric pens alone. The round styles need no attribute because the
    // outer group set by the constructor already gives them.
    if (geometric) {
        switch (p.style & 0xF00) {
        case 0x100: s += " stroke-linecap=\"square\""; break;
        case 0x200: s += " stroke-linecap=\"butt\""; break;
        default: break;
        }
        switch (p.style & 0xF000) {
        case 0x1000: s += " stroke-linejoin=\"bevel\""; break;
        case 0x2000: s += " stroke-linejoin=\"miter\""; break;
        default: break;
        }
    }
    return s;
}

// Returns a url() for the hatch and writes its definition to out_ on first use, so call it before
// the element that refers to it is appended. The background colour enters the key only in opaque
// mode; in transparent mode it is not drawn, and brushes that differ only there share a pattern.
std::string svg_player::pattern_for_hatch(const brush_def& b) {
    bool opaque = dc_.bk_mode == 2;
    std::string key = "h" + std::to_string(b.hatch) + "-" + std::to_string(b.color.r) + "," +
                      std::to_string(b.color.g) + "," + std::to_string(b.color.b);
    if (opaque)
        key += "/" + std::to_string(dc_.bk_color.r) + "," + std::to_string(dc_.bk_color.g) + "," +
               std::to_string(dc_.bk_color.b);
    auto it = patterns_.find(key);
    if (it != patterns_.end()) return "url(#p" + std::to_string(it->second) + ")";
    int id = next_id_++;
    patterns_[key] = id;
    double s = 8 * px_unit_;
    std::string p = "<pattern id=\"p" + std::to_string(id) + "\" patternUnits=\"userSpaceOnUse\" width=\"";
    append_number(p, s);
    p += "\" height=\"";
    append_number(p, s);
    p += "\">";
    if (opaque) {
        p += "<rect width=\"";
        append_number(p, s);
        p += "\" height=\"";
        append_number(p, s);
        p += '"' + color_attr("fill", dc_.bk_color) + "/>";
    }
    // Lines on an 8-pixel cell. A diagonal's stroke spills over the corners
    // it runs through into tiles that draw no line there, so each tile also
    // draws the stubs of its neighbours' diagonals at its other corners.
    std::string d;
    auto line = [&](double x0, double y0, double x1, double y1) {
        d += 'M';
        append_point(d, {x0 * px_unit_, y0 * px_unit_});
        d += 'L';
        append_point(d, {x1 * px_unit_, y1 * px_unit_});
    };
    auto forward = [&] {
        // The main diagonal overshoots the cell by one pixel at both ends, so its caps fall
        // outside. The two stubs cross the other corners, (0, 8) and (8, 0).
        line(-1, -1, 9, 9);
        line(-1, 7, 1, 9);
        line(7, -1, 9, 1);
    };
    auto backward = [&] {
        line(-1, 9, 9, -1);
        line(-1, 1, 1, -1);
        line(7, 9, 9, 7);
    };
    switch (b.hatch) {
    case 0: line(0, 4, 8, 4); break;                                                     // HS_HORIZONTAL
    case 1: line(4, 0, 4, 8); break;                                                     // HS_VERTICAL
    case 2: forward(); break;                      // HS_FDIAGONAL
    case 3: backward(); break;                     // HS_BDIAGONAL
    case 4: line(0, 4, 8, 4); line(4, 0, 4, 8); break;  // HS_CROSS
    default: forward(); backward(); break;         // HS_DIAGCROSS
    }
    p += "<path d=\"" + d + "\"" + color_attr("stroke", b.color) + " stroke-width=\"";
    append_number(p, px_unit_);
    p += "\"/></pattern>";
    append(p);
    return "url(#p" + std::to_string(id) + ")";
}

// Needs a non-null b.pattern, which fill_attrs() checks first. Ids come from the same counter as
// the hatches, so the "p" names of the two kinds cannot collide.
std::string svg_player::pattern_for_image(const brush_def& b) {
    const bitmap* bmp = b.pattern.get();
    auto it = image_patterns_.find(b.pattern);
    if (it != image_patterns_.end()) return "url(#p" + std::to_string(it->second) + ")";
    int id = next_id_++;
    image_patterns_[b.pattern] = id;
    double w = bmp->width * px_unit_, h = bmp->height * px_unit_;
    std::string p = "<pattern id=\"p" + std::to_string(id) + "\" patternUnits=\"userSpaceOnUse\" width=\"";
    append_number(p, w);
    p += "\" height=\"";
    append_number(p, h);
    p += "\"><image width=\"";
    append_number(p, w);
    p += "\" height=\"";
    append_number(p, h);
    p += "\" preserveAspectRatio=\"none\" href=\"data:" + bmp->mime + ";base64,";
    // Estimates the base64 size, four characters for three bytes, before encoding: 3000 bytes
    // count as 4000 plus 64 of slack. A bitmap over the limit is thus never encoded.
    if (!budget(p.size() + bmp->data.size() / 3 * 4 + 64)) {
        failed_ = true;
        return "none";
    }
    append_base64(p, bmp->data);
    p += "\"/></pattern>";
    append(p);
    return "url(#p" + std::to_string(id) + ")";
}

// May append a pattern definition to out_ as a side effect. A patterned brush whose bitmap is
// absent or has no mime type falls back to its plain colour.
std::string svg_player::fill_attrs(const brush_def& b, bool with_rule) {
    std::string s;
    if (!brush_visible(b)) return " fill=\"none\"";
    if (b.style == 2) {
        s = " fill=\"" + pattern_for_hatch(b) + "\"";
    } else if (b.style != 0 && b.pattern && !b.pattern->mime.empty()) {
        s = " fill=\"" + pattern_for_image(b) + "\"";
    } else {
        s = color_attr("fill", b.color);
    }
    // Even-odd is inherited from the outer group, so only winding mode has to be written.
    if (with_rule && dc_.fill_mode == 2) s += " fill-rule=\"nonzero\"";
    return s;
}

// Brings the open groups into line with dc_.clip, keeping the shared outer part. With 1, 2, 3 open
// and 1, 4 wanted, it closes 3 and 2 and then opens 4. Nested groups intersect their clips. Call
// it right before appending an element, or that element lands in the wrong group.
void svg_player::sync_clip() {
    flush_mask();  // a waiting mask is drawn before anything after it
    std::size_t common = 0;
    while (common < open_groups_.size() && common < dc_.clip.size() &&
           open_groups_[common] == dc_.clip[common])
        ++common;
    while (open_groups_.size() > common) {
        append("</g>");
        open_groups_.pop_back();
    }
    for (std::size_t i = common; i < dc_.clip.size(); ++i) {
        int id = dc_.clip[i];
        if (id < 0 || static_cast<std::size_t>(id) >= clips_.size()) continue;
        clip_shape& c = clips_[static_cast<std::size_t>(id)];
        std::string s;
        // A clip shape is defined once, where it is first used; later groups refer to it by id.
        if (!c.emitted) {
            s += "<clipPath id=\"c" + std::to_string(id) + "\">" + c.body + "</clipPath>";
            c.emitted = true;
        }
        s += "<g clip-path=\"url(#c" + std::to_string(id) + ")\">";
        append(s);
        open_groups_.push_back(id);
    }
}

void svg_player::flush_lines() {
    if (pending_lines_.empty()) return;
    std::string d;
    // Emptied before the append, otherwise budget() would count the same text twice, in
    // pending_lines_ and in s. The style is the stored one, not the pen now in dc_.
    d.swap(pending_lines_);
    std::string s = "<path d=\"" + d + "\" fill=\"none\"" + pending_style_ + "/>";
    sync_clip();
    append(s);
    note_drawn();
}

// Writes one path element with the current brush and pen, and returns true only if it was written.
// A shape with neither visible returns before the flush, so it does not break up a run of joined
// lines.
bool svg_player::emit_shape(const std::string& d, bool fill, bool stroke) {
    if (failed_ || d.empty()) return false;
    bool f = fill && brush_visible(dc_.brush);
    bool s = stroke && pen_visible();
    if (!f && !s) return false;
    // Waiting lines were drawn earlier, so they must come first in the output to stay beneath this
    // shape.
    flush_lines();
    std::string fill_part = f ? fill_attrs(dc_.brush, true) : std::string(" fill=\"none\"");
    std::string stroke_part = s ? stroke_attrs() : std::string();
    if (f && !s && dc_.brush.style != 2 && !(dc_.brush.style != 0 && dc_.brush.pattern)) {
        // Fraction bars and rules are often filled slivers thinner than a
        // pixel: GDI still lights a pixel row, so an outline in the fill
        // colour brings them to one pixel.
        double side = thinnest_side(d);
        if (side > 0 && side < px_unit_) {
            stroke_part = color_attr("stroke", dc_.brush.color) + " stroke-width=\"";
            // A stroke adds half its width on each side, so this fills exactly the gap: a bar 0.3
            // thick with a pixel of 1 gets a stroke of 0.7 and covers 1.
            append_number(stroke_part, px_unit_ - side);
            stroke_part += '"';
        }
    }
    sync_clip();
    std::string e;
    e.reserve(d.size() + fill_part.size() + stroke_part.size() + 16);
    e += "<path d=\"";
    e += d;
    e += '"';
    e += fill_part;
    e += stroke_part;
    e += "/>";
    append(e);
    note_drawn();
    return !failed_;
}

// While a path is being recorded the piece is only collected, and fill and stroke are ignored;
// figure_open_ then tells whether the last piece left its figure open. Outside a path the piece is
// drawn at once.
void svg_player::add_to_path_or_draw(const std::string& d, bool closed, bool fill, bool stroke) {
    if (failed_) return;
    if (in_path_) {
        if (!budget(d.size())) {
            failed_ = true;
            return;
        }
        path_ += d;
        figure_open_ = !closed;
        return;
    }
    emit_shape(d, fill, stroke);
}

// Device-space path pieces for points given in logical units.

converted_image svg_player::finish() {
    // Both flushes come before the checks below, because they can still add drawing or hit the
    // size limit.
    flush_lines();
    flush_mask();
    if (failed_) {
        converted_image none;
        none.why = bitmaps_too_large_ ? converted_image::failure::bitmaps_too_large : converted_image::failure::not_drawn;
        return none;
    }
    // A picture that amounts to one bitmap is handed back as that bitmap's own data, without an
    // SVG around it.
    if (single_bitmap_ok_ && single_bitmap_) return {single_bitmap_->mime, single_bitmap_->data};
    if (drawn_ == 0) return {};
    while (!open_groups_.empty()) {
        append("</g>");
        open_groups_.pop_back();
    }
    // Closes the group and svg element the constructor opened; they are not in open_groups_. This
    // append can itself go over the limit, hence the second check.
    append("</g></svg>");
    if (failed_) return {};
    // out_ is moved away here, so finish() can deliver the drawing only once.
    return {"image/svg+xml", std::move(out_)};
}

}  // namespace docx::metafile_detail

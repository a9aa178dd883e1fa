// Bitmaps: placed as images, and an AND mask with the image that follows
// it made one transparent PNG, paid for before it is spelled out.
#include "image/metafile_internal.h"
#include "image/svg_markup.h"
#include "input_limits.h"
#include "text/base64.h"

#include <algorithm>
#include <cmath>
#include <initializer_list>

namespace docx::metafile_detail {

void svg_player::draw_bitmap(const blit& where, std::shared_ptr<const bitmap> bmp, std::uint32_t rop) {
    if (failed_ || !bmp || bmp->mime.empty() || in_path_) return;
    if (dc_.rop2 == 11) return;
    flush_lines();
    affine m = to_device();
    if (rop == 0x008800C6) {  // SRCAND: likely the mask half of a transparent bitmap
        flush_mask();
        mask_.reset(new pending_mask{where, bmp, m});
        return;
    }
    if (mask_ && (rop == 0x00660046 || rop == 0x00EE0086)) {  // SRCINVERT, SRCPAINT
        const pending_mask& k = *mask_;
        bool same_place = k.where.x == where.x && k.where.y == where.y && k.where.w == where.w &&
                          k.where.h == where.h && k.m.a == m.a && k.m.b == m.b && k.m.c == m.c &&
                          k.m.d == m.d && k.m.e == m.e && k.m.f == m.f;
        std::shared_ptr<const bitmap> combined = same_place ? apply_mask(k, where, *bmp) : nullptr;
        if (failed_) {
            mask_.reset();
            return;
        }
        if (combined) {
            mask_.reset();
            blit w = where;
            w.sx = 0;
            w.sy = 0;
            w.sw = combined->width;
            w.sh = combined->height;
            place_bitmap(w, combined, m);
            return;
        }
    }
    flush_mask();
    place_bitmap(where, bmp, m);
}

namespace {

// The source rectangle of a blit, in whole pixels inside the bitmap.
bool source_rect(const blit& w, int bw, int bh, int& x, int& y, int& cw, int& ch) {
    double sx = w.sx, sy = w.sy, sw = w.sw, sh = w.sh;
    if (sw < 0 || sh < 0) {
        sx = 0;
        sy = 0;
        sw = bw;
        sh = bh;
    }
    if (!std::isfinite(sx + sy + sw + sh)) return false;
    double x0 = std::max(0.0, std::round(sx)), y0 = std::max(0.0, std::round(sy));
    double x1 = std::min(double(bw), std::round(sx + sw)), y1 = std::min(double(bh), std::round(sy + sh));
    if (x1 <= x0 || y1 <= y0) return false;
    x = static_cast<int>(x0);
    y = static_cast<int>(y0);
    cw = static_cast<int>(x1 - x0);
    ch = static_cast<int>(y1 - y0);
    return true;
}

}  // namespace

std::shared_ptr<const bitmap> svg_player::apply_mask(const pending_mask& k, const blit& where,
                                                     const bitmap& image) {
    int mx, my, mcw, mch, ix, iy, icw, ich;
    if (!source_rect(k.where, k.bmp->width, k.bmp->height, mx, my, mcw, mch) ||
        !source_rect(where, image.width, image.height, ix, iy, icw, ich))
        return nullptr;
    // The mask, the bitmap and the result are spelled out four bytes a
    // pixel, and the result is kept as an unpacked PNG: both are judged
    // before any of it is made.
    const std::uint64_t pixels = std::uint64_t(k.bmp->width) * std::uint64_t(k.bmp->height) +
                                 std::uint64_t(image.width) * std::uint64_t(image.height) +
                                 std::uint64_t(icw) * std::uint64_t(ich);
    const std::uint64_t png_base64 = (std::uint64_t(icw) * 4 + 1) * std::uint64_t(ich) / 3 * 4;
    if (mask_pixels_ + pixels > limits::max_mask_pixels_per_picture ||
        (document_mask_pixels_ && pixels > *document_mask_pixels_) || !budget(png_base64)) {
        failed_ = true;
        bitmaps_too_large_ = true;
        return nullptr;
    }
    mask_pixels_ += pixels;
    if (document_mask_pixels_) *document_mask_pixels_ -= pixels;
    std::vector<std::uint8_t> mask_px, image_px;
    int mw = 0, mh = 0, iw = 0, ih = 0;
    if (!dib_to_rgba(k.bmp->dib_info, k.bmp->dib_bits, mask_px, mw, mh) ||
        !dib_to_rgba(image.dib_info, image.dib_bits, image_px, iw, ih) || mw != k.bmp->width ||
        mh != k.bmp->height || iw != image.width || ih != image.height)
        return nullptr;
    // Where the mask is white the destination shows through.
    std::vector<std::uint8_t> out(static_cast<std::size_t>(icw) * ich * 4);
    for (int y = 0; y < ich; ++y) {
        int my_px = my + static_cast<int>(static_cast<long long>(y) * mch / ich);
        for (int x = 0; x < icw; ++x) {
            int mx_px = mx + static_cast<int>(static_cast<long long>(x) * mcw / icw);
            const std::uint8_t* mp = &mask_px[(static_cast<std::size_t>(my_px) * mw + mx_px) * 4];
            const std::uint8_t* ip = &image_px[(static_cast<std::size_t>(iy + y) * iw + ix + x) * 4];
            std::uint8_t* q = &out[(static_cast<std::size_t>(y) * icw + x) * 4];
            bool opaque = mp[0] + mp[1] + mp[2] < 3 * 128;
            q[0] = ip[0];
            q[1] = ip[1];
            q[2] = ip[2];
            q[3] = opaque ? 255 : 0;
        }
    }
    auto b = std::make_shared<bitmap>();
    b->data = rgba_to_png(out, icw, ich);
    if (b->data.empty()) return nullptr;
    b->mime = "image/png";
    b->width = icw;
    b->height = ich;
    b->bottom_up = false;
    b->has_alpha = true;
    return b;
}

void svg_player::flush_mask() {
    if (!mask_) return;
    std::unique_ptr<pending_mask> k = std::move(mask_);
    place_bitmap(k->where, k->bmp, k->m);
}

namespace {

// A bitmap's source rectangle and where it goes, in logical units.
struct bitmap_place {
    double sx, sy, sw, sh;  // source, in the bitmap's pixels
    double dx, dy, dw, dh;  // destination
};

// Keeps the source inside the bitmap (the whole when none is given),
// moving the destination with it; false when nothing is left to show.
bool fit_source(const blit& where, double bw, double bh, bitmap_place& p) {
    p = {where.sx, where.sy, where.sw, where.sh, where.x, where.y, where.w, where.h};
    if (p.sw < 0 || p.sh < 0) {
        p.sx = 0;
        p.sy = 0;
        p.sw = bw;
        p.sh = bh;
    }
    if (!(p.sw > 0) || !(p.sh > 0) || !std::isfinite(p.sx + p.sy + p.sw + p.sh + p.dx + p.dy + p.dw + p.dh))
        return false;
    double fx = p.dw / p.sw, fy = p.dh / p.sh;
    if (p.sx < 0) { p.dx -= p.sx * fx; p.dw += p.sx * fx; p.sw += p.sx; p.sx = 0; }
    if (p.sy < 0) { p.dy -= p.sy * fy; p.dh += p.sy * fy; p.sh += p.sy; p.sy = 0; }
    if (p.sx + p.sw > bw) { double cut = p.sx + p.sw - bw; p.sw -= cut; p.dw -= cut * fx; }
    if (p.sy + p.sh > bh) { double cut = p.sy + p.sh - bh; p.sh -= cut; p.dh -= cut * fy; }
    return p.sw > 0 && p.sh > 0 && p.dw != 0 && p.dh != 0;
}

// `name="a b c d"`, the numbers as the player writes them.
void append_numbers(std::string& e, const char* name, std::initializer_list<double> values) {
    e += ' ';
    e += name;
    e += "=\"";
    bool first = true;
    for (double v : values) {
        if (!first) e += ' ';
        append_number(e, v);
        first = false;
    }
    e += '"';
}

}  // namespace

void svg_player::place_bitmap(const blit& where, const std::shared_ptr<const bitmap>& bmp, const affine& m) {
    const double bw = bmp->width, bh = bmp->height;
    bitmap_place p;
    if (!fit_source(where, bw, bh, p)) return;
    const double sx = p.sx, sy = p.sy, sw = p.sw, sh = p.sh;
    bool full = sx == 0 && sy == 0 && sw == bw && sh == bh;

    point p0 = m.apply({p.dx, p.dy}), px = m.apply({p.dx + p.dw, p.dy}), py = m.apply({p.dx, p.dy + p.dh});
    affine im;  // source pixels → device
    im.a = (px.x - p0.x) / sw;
    im.b = (px.y - p0.y) / sw;
    im.c = (py.x - p0.x) / sh;
    im.d = (py.y - p0.y) / sh;
    im.e = p0.x;
    im.f = p0.y;
    if (!im.finite() || im.det() == 0) return;
    bool simple = im.b == 0 && im.c == 0 && im.a > 0 && im.d > 0;

    std::string e;
    std::string href = "href=\"data:" + bmp->mime + ";base64,";
    std::size_t data_size = bmp->data.size() / 3 * 4 + 8;
    std::string opacity;
    if (where.opacity < 1) {
        opacity = " opacity=\"";
        append_number(opacity, std::max(0.0, where.opacity));
        opacity += '"';
    }
    // The image element; false (the drawing failed) past the size budget.
    auto image_el = [&](std::initializer_list<double> at, const std::string& attrs) {
        e += "<image";
        if (at.size() == 4) {
            auto v = at.begin();
            append_numbers(e, "x", {v[0]});
            append_numbers(e, "y", {v[1]});
            append_numbers(e, "width", {v[2]});
            append_numbers(e, "height", {v[3]});
        } else {
            append_numbers(e, "width", {bw});
            append_numbers(e, "height", {bh});
        }
        e += " preserveAspectRatio=\"none\"" + attrs + " " + href;
        if (!budget(e.size() + data_size)) return false;
        append_base64(e, bmp->data);
        e += "\"/>";
        return true;
    };
    // The part of the bitmap shown: a nested view of the source rectangle.
    auto part_el = [&](std::initializer_list<double> at) {
        e += "<svg";
        auto v = at.begin();
        if (at.size() == 4) {
            append_numbers(e, "x", {v[0]});
            append_numbers(e, "y", {v[1]});
        }
        append_numbers(e, "width", {v[at.size() - 2]});
        append_numbers(e, "height", {v[at.size() - 1]});
        append_numbers(e, "viewBox", {sx, sy, sw, sh});
        e += " preserveAspectRatio=\"none\"" + std::string(at.size() == 4 ? opacity : std::string()) + ">";
        if (!image_el({}, {})) return false;
        e += "</svg>";
        return true;
    };
    bool ok = true;
    if (simple) {
        double x = im.e, y = im.f, w = im.a * sw, h = im.d * sh;
        ok = full ? image_el({x, y, w, h}, opacity) : part_el({x, y, w, h});
    } else {
        e += "<g transform=\"matrix(";
        const double terms[6] = {im.a, im.b, im.c, im.d, im.e, im.f};
        for (int i = 0; i < 6; ++i) {
            if (i) e += ' ';
            // Scale terms need more than two decimals.
            if (i < 4)
                append_fine_number(e, terms[i]);
            else
                append_number(e, terms[i]);
        }
        e += ")\"" + opacity + ">";
        ok = full ? image_el({}, {}) : part_el({sw, sh});
        e += "</g>";
    }
    if (!ok) {
        failed_ = true;
        return;
    }
    sync_clip();
    append(e);
    if (failed_) return;

    // An opaque bitmap over the whole, unclipped picture hides all drawn
    // before it: unless more is drawn on top, it is the picture.
    double tol_x = std::max(2 * px_unit_, 0.02 * view_w_), tol_y = std::max(2 * px_unit_, 0.02 * view_h_);
    bool covers = simple && full && where.opacity >= 1 && !bmp->has_alpha &&
                  std::fabs(im.e - view_x_) <= tol_x && std::fabs(im.f - view_y_) <= tol_y &&
                  std::fabs(im.e + im.a * sw - (view_x_ + view_w_)) <= tol_x &&
                  std::fabs(im.f + im.d * sh - (view_y_ + view_h_)) <= tol_y && clip_spares_view(tol_x, tol_y);
    ++drawn_;
    if (covers) {
        single_bitmap_ = bmp;
        single_bitmap_ok_ = true;
    } else {
        single_bitmap_ok_ = false;
    }
}

}  // namespace docx::metafile_detail

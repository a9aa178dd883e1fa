// The device context both metafile formats play into, and the SVG it
// writes. Everything is mapped to device units at the moment it is drawn,
// as GDI does, so later mapping changes never affect earlier shapes.
#include "image/metafile_internal.h"
#include "input_limits.h"

#include "text/symbol_fonts.h"
#include "text/utf8.h"
#include "text/base64.h"
#include "text/escape.h"

#include <algorithm>
#include <cmath>

namespace docx::metafile_detail {

namespace {

constexpr double pi = 3.14159265358979323846;

void append_point(std::string& d, point p) {
    append_number(d, p.x);
    d += ' ';
    append_number(d, p.y);
}

void append_color(std::string& out, rgb c) {
    static const char hex[] = "0123456789abcdef";
    out += '#';
    for (std::uint8_t v : {c.r, c.g, c.b}) {
        out += hex[v >> 4];
        out += hex[v & 15];
    }
}

std::string color_attr(const char* name, rgb c) {
    std::string s = " ";
    s += name;
    s += "=\"";
    append_color(s, c);
    s += '"';
    return s;
}

// Six decimals, for transform factors that are small but matter.
void append_fine_number(std::string& out, double v) { append_number(out, v, 6, 1e6); }

bool finite_point(point p) { return std::isfinite(p.x) && std::isfinite(p.y); }

// Allowed in XML 1.0 and worth showing: the escaper's rule without line
// feeds, so that the escaper drops nothing once the advances are laid out.
bool text_char_ok(char32_t c) { return c >= 0x20 && allowed_in_html(c); }

std::string generic_family(const font_def& f) {
    switch (f.pitch_family >> 4) {
    case 1: return "serif";
    case 2: return "sans-serif";
    case 3: return "monospace";
    case 4: return "cursive";
    default: break;
    }
    const std::string& n = f.face;
    auto has = [&](const char* s) { return n.find(s) != std::string::npos; };
    if (has("Courier") || has("Mono") || has("Consolas")) return "monospace";
    if (has("Sans") || has("Gothic") || has("Hei") || has("\xE9\xBB\x91")) return "sans-serif";  // 黑
    if (has("Times") || has("Roman") || has("Georgia") || has("Garamond") || has("Cambria") ||
        has("Song") || has("Ming") || has("Mincho") || has("Serif") || has("\xE5\xAE\x8B"))  // 宋
        return "serif";
    return "sans-serif";
}

// Faces that hold what symbol fonts stand for: maths fonts first, as the
// pieces of tall brackets and the operators are theirs.
constexpr const char* symbol_fallback = "'Cambria Math', 'STIX Two Math', 'Segoe UI Symbol', serif";

// Text drawn with a symbol font is glyph codes (bytes, or U+F0xx from the
// wide records): each becomes the character it stands for; characters past
// those codes and outside the private-use area are text already. All or
// nothing: a code with no known character leaves the run to the font
// itself, which can still show it where it is installed.
bool map_symbol_run(const std::string& face, std::u32string& chars) {
    std::u32string out;
    out.reserve(chars.size());
    for (char32_t c : chars) {
        if (c < 0x20 || (c > 0xFF && (c < 0xE000 || c > 0xF8FF))) {
            out += c;
            continue;
        }
        std::uint32_t m = map_symbol(face, c);
        if (!m) return false;
        out += static_cast<char32_t>(m);
    }
    chars.swap(out);
    return true;
}

// The shorter side of the box around a path's points. Every number in a
// path written here is a coordinate, x and y in turn, in append_number's
// plain form (read by hand: strtod would follow the process locale).
double thinnest_side(const std::string& d) {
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
        if (n < 2) {
            lo[axis] = hi[axis] = v;
        } else {
            lo[axis] = std::min(lo[axis], v);
            hi[axis] = std::max(hi[axis], v);
        }
        ++n;
    }
    if (n < 4) return 0;
    return std::min(hi[0] - lo[0], hi[1] - lo[1]);
}

}  // namespace

svg_player::svg_player(double view_x, double view_y, double view_w, double view_h, double width_px,
                       double height_px, std::size_t output_limit)
    : view_x_(view_x), view_y_(view_y), view_w_(view_w), view_h_(view_h), limit_(output_limit) {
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

void svg_player::set_device_resolution(double px_per_mm_x, double px_per_mm_y) {
    if (std::isfinite(px_per_mm_x) && px_per_mm_x > 0) ppmm_x_ = px_per_mm_x;
    if (std::isfinite(px_per_mm_y) && px_per_mm_y > 0) ppmm_y_ = px_per_mm_y;
}

bool svg_player::budget(std::size_t more) const {
    return out_.size() + path_.size() + pending_lines_.size() + more <= limit_;
}

void svg_player::append(std::string_view s) {
    if (failed_) return;
    if (!budget(s.size())) {
        failed_ = true;
        return;
    }
    out_ += s;
}

void svg_player::save_dc() {
    if (saved_.size() < 4096) saved_.push_back(dc_);
}

void svg_player::restore_dc(int which) {
    flush_lines();  // joined lines belong to the clip they were drawn under
    std::size_t n = saved_.size();
    if (which < 0) {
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
    page.e = dc_.viewport_org.x - dc_.window_org.x * sx;
    page.f = dc_.viewport_org.y - dc_.window_org.y * sy;
    affine m = dc_.world.then(page);
    if (!m.finite()) return affine();
    return m;
}

double svg_player::device_scale() const {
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
    w = std::max(w, px_unit_);
    s += " stroke-width=\"";
    append_number(s, w);
    s += '"';
    double unit = geometric ? w : px_unit_;
    std::vector<double> dash;
    switch (p.style & 0xF) {
    case 1: dash = geometric ? std::vector<double>{3, 1} : std::vector<double>{18, 6}; break;
    case 2: dash = geometric ? std::vector<double>{1, 1} : std::vector<double>{3, 3}; break;
    case 3: dash = geometric ? std::vector<double>{3, 1, 1, 1} : std::vector<double>{9, 6, 3, 6}; break;
    case 4: dash = geometric ? std::vector<double>{3, 1, 1, 1, 1, 1} : std::vector<double>{9, 3, 3, 3, 3, 3}; break;
    case 7: {
        double scale = geometric ? device_scale() : px_unit_;
        for (double v : p.dashes) dash.push_back(v * scale / unit);
        break;
    }
    case 8: dash = {1, 1}; break;
    default: break;
    }
    if (!dash.empty()) {
        bool any = false;
        for (double v : dash) any = any || v > 0;
        if (any) {
            s += " stroke-dasharray=\"";
            for (std::size_t i = 0; i < dash.size(); ++i) {
                if (i) s += ' ';
                append_number(s, std::max(0.0, dash[i] * unit));
            }
            s += '"';
        }
    }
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
    if (!budget(p.size() + bmp->data.size() / 3 * 4 + 64)) {
        failed_ = true;
        return "none";
    }
    append_base64(p, bmp->data);
    p += "\"/></pattern>";
    append(p);
    return "url(#p" + std::to_string(id) + ")";
}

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
    if (with_rule && dc_.fill_mode == 2) s += " fill-rule=\"nonzero\"";
    return s;
}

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
    d.swap(pending_lines_);
    std::string s = "<path d=\"" + d + "\" fill=\"none\"" + pending_style_ + "/>";
    sync_clip();
    append(s);
    note_drawn();
}

bool svg_player::emit_shape(const std::string& d, bool fill, bool stroke) {
    if (failed_ || d.empty()) return false;
    bool f = fill && brush_visible(dc_.brush);
    bool s = stroke && pen_visible();
    if (!f && !s) return false;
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
namespace {

struct path_writer {
    const affine& m;
    std::string& d;
    bool ok = true;
    void move(point p) { put('M', p); }
    void line(point p) { put('L', p); }
    void put(char cmd, point p) {
        point q = m.apply(p);
        if (!finite_point(q)) {
            ok = false;
            q = {0, 0};
        }
        d += cmd;
        append_point(d, q);
    }
    void curve(point c1, point c2, point p) {
        put('C', c1);
        d += ' ';
        point q2 = m.apply(c2), q3 = m.apply(p);
        append_point(d, q2);
        d += ' ';
        append_point(d, q3);
    }
};

}  // namespace

void svg_player::move_to(point p) {
    dc_.cur = p;
    if (in_path_) figure_open_ = false;
}

void svg_player::line_to(point p) {
    if (failed_) return;
    point from = dc_.cur;
    dc_.cur = p;
    affine m = to_device();
    if (in_path_) {
        std::string d;
        path_writer w{m, d};
        if (!figure_open_) w.move(from);
        w.line(p);
        add_to_path_or_draw(d, false, false, true);
        figure_open_ = true;
        return;
    }
    if (!pen_visible()) return;
    std::string style = stroke_attrs();
    bool joinable = !pending_lines_.empty() && style == pending_style_ && dc_.clip == pending_clip_;
    if (!joinable) {
        flush_lines();
        pending_style_ = style;
        pending_clip_ = dc_.clip;
    }
    std::string d;
    path_writer w{m, d};
    point dev_from = m.apply(from);
    if (!joinable || dev_from.x != pending_end_.x || dev_from.y != pending_end_.y) w.move(from);
    w.line(p);
    if (!budget(d.size())) {
        failed_ = true;
        return;
    }
    pending_lines_ += d;
    pending_end_ = m.apply(p);
}

void svg_player::figures(const std::vector<point>* sets, std::size_t count, bool closed) {
    if (failed_) return;
    affine m = to_device();
    std::string d;
    path_writer w{m, d};
    for (std::size_t f = 0; f < count; ++f) {
        const std::vector<point>& pts = sets[f];
        if (pts.size() < 2) continue;
        w.move(pts[0]);
        for (std::size_t i = 1; i < pts.size(); ++i) w.line(pts[i]);
        if (closed) d += 'Z';
    }
    if (!d.empty()) add_to_path_or_draw(d, closed, closed, true);
}

void svg_player::polyline(const std::vector<point>& pts) { figures(&pts, 1, false); }

void svg_player::polyline_to(const std::vector<point>& pts) {
    if (pts.empty() || failed_) return;
    affine m = to_device();
    std::string d;
    path_writer w{m, d};
    if (!in_path_ || !figure_open_) w.move(dc_.cur);
    for (const point& p : pts) w.line(p);
    dc_.cur = pts.back();
    add_to_path_or_draw(d, false, false, true);
}

void svg_player::polygon(const std::vector<point>& pts) { figures(&pts, 1, true); }

void svg_player::poly_polygon(const std::vector<std::vector<point>>& polys) {
    figures(polys.data(), polys.size(), true);
}

void svg_player::poly_polyline(const std::vector<std::vector<point>>& polys) {
    figures(polys.data(), polys.size(), false);
}

void svg_player::poly_bezier(const std::vector<point>& pts) {
    if (pts.size() < 4 || failed_) return;
    affine m = to_device();
    std::string d;
    path_writer w{m, d};
    w.move(pts[0]);
    for (std::size_t i = 1; i + 2 < pts.size(); i += 3) w.curve(pts[i], pts[i + 1], pts[i + 2]);
    add_to_path_or_draw(d, false, false, true);
}

void svg_player::poly_bezier_to(const std::vector<point>& pts) {
    if (pts.size() < 3 || failed_) return;
    affine m = to_device();
    std::string d;
    path_writer w{m, d};
    if (!in_path_ || !figure_open_) w.move(dc_.cur);
    std::size_t i = 0;
    for (; i + 2 < pts.size(); i += 3) w.curve(pts[i], pts[i + 1], pts[i + 2]);
    dc_.cur = pts[i - 1];
    add_to_path_or_draw(d, false, false, true);
}

void svg_player::poly_draw(const std::vector<point>& pts, const std::vector<std::uint8_t>& types) {
    if (failed_ || pts.empty() || types.size() != pts.size()) return;
    affine m = to_device();
    std::string d;
    path_writer w{m, d};
    bool open = in_path_ && figure_open_;
    point start = dc_.cur;
    for (std::size_t i = 0; i < pts.size(); ++i) {
        std::uint8_t t = types[i] & 0xFE;
        if (t == 6) {  // PT_MOVETO
            w.move(pts[i]);
            start = pts[i];
            open = true;
        } else if (t == 2) {  // PT_LINETO
            if (!open) w.move(dc_.cur);
            w.line(pts[i]);
            open = true;
        } else if (t == 4 && i + 2 < pts.size()) {  // PT_BEZIERTO
            if (!open) w.move(dc_.cur);
            w.curve(pts[i], pts[i + 1], pts[i + 2]);
            i += 2;
            open = true;
        } else {
            continue;
        }
        dc_.cur = pts[i];
        if (types[i] & 1) {  // PT_CLOSEFIGURE
            d += 'Z';
            dc_.cur = start;
            open = false;
        }
    }
    add_to_path_or_draw(d, !open, false, true);
}

void svg_player::rectangle(double l, double t, double r, double b) {
    if (failed_) return;
    affine m = to_device();
    std::string d;
    path_writer w{m, d};
    w.move({l, t});
    w.line({r, t});
    w.line({r, b});
    w.line({l, b});
    d += 'Z';
    add_to_path_or_draw(d, true, true, true);
}

bool svg_player::clip_spares_view(double tol_x, double tol_y) const {
    for (int id : dc_.clip) {
        if (id < 0 || static_cast<std::size_t>(id) >= clips_.size()) continue;
        const clip_shape& c = clips_[static_cast<std::size_t>(id)];
        if (!c.is_rect || c.rect[0] > view_x_ + tol_x || c.rect[1] > view_y_ + tol_y ||
            c.rect[2] < view_x_ + view_w_ - tol_x || c.rect[3] < view_y_ + view_h_ - tol_y)
            return false;
    }
    return true;
}

void svg_player::ellipse_arc_path(std::string& d, point c, double rx, double ry, double t0, double sweep,
                                  bool move_first) const {
    affine m = to_device();
    path_writer w{m, d};
    int n = std::max(1, static_cast<int>(std::ceil(std::fabs(sweep) / (pi / 2) - 1e-9)));
    n = std::min(n, 4);
    double delta = sweep / n;
    double k = 4.0 / 3.0 * std::tan(delta / 4);
    for (int i = 0; i < n; ++i) {
        double ta = t0 + i * delta, tb = ta + delta;
        point p0{c.x + rx * std::cos(ta), c.y + ry * std::sin(ta)};
        point p3{c.x + rx * std::cos(tb), c.y + ry * std::sin(tb)};
        point c1{p0.x - k * rx * std::sin(ta), p0.y + k * ry * std::cos(ta)};
        point c2{p3.x + k * rx * std::sin(tb), p3.y - k * ry * std::cos(tb)};
        if (i == 0) {
            if (move_first)
                w.move(p0);
            else
                w.line(p0);
        }
        w.curve(c1, c2, p3);
    }
}

void svg_player::ellipse(double l, double t, double r, double b) {
    if (failed_) return;
    double rx = std::fabs(r - l) / 2, ry = std::fabs(b - t) / 2;
    if (!(rx > 0) || !(ry > 0)) return;
    std::string d;
    ellipse_arc_path(d, {(l + r) / 2, (t + b) / 2}, rx, ry, 0, 2 * pi, true);
    d += 'Z';
    add_to_path_or_draw(d, true, true, true);
}

void svg_player::round_rect(double l, double t, double r, double b, double cw, double ch) {
    if (failed_) return;
    if (l > r) std::swap(l, r);
    if (t > b) std::swap(t, b);
    double rx = std::min(std::fabs(cw) / 2, (r - l) / 2), ry = std::min(std::fabs(ch) / 2, (b - t) / 2);
    if (!(rx > 0) || !(ry > 0)) {
        rectangle(l, t, r, b);
        return;
    }
    affine m = to_device();
    std::string d;
    path_writer w{m, d};
    w.move({l + rx, t});
    ellipse_arc_path(d, {r - rx, t + ry}, rx, ry, -pi / 2, pi / 2, false);
    ellipse_arc_path(d, {r - rx, b - ry}, rx, ry, 0, pi / 2, false);
    ellipse_arc_path(d, {l + rx, b - ry}, rx, ry, pi / 2, pi / 2, false);
    ellipse_arc_path(d, {l + rx, t + ry}, rx, ry, pi, pi / 2, false);
    d += 'Z';
    add_to_path_or_draw(d, true, true, true);
}

void svg_player::arc(arc_kind kind, double l, double t, double r, double b, point start, point end) {
    if (failed_) return;
    double rx = std::fabs(r - l) / 2, ry = std::fabs(b - t) / 2;
    if (!(rx > 0) || !(ry > 0)) return;
    point c{(l + r) / 2, (t + b) / 2};
    double t0 = std::atan2((start.y - c.y) / ry, (start.x - c.x) / rx);
    double t1 = std::atan2((end.y - c.y) / ry, (end.x - c.x) / rx);
    // Angles grow clockwise on a y-down device. GDI's counter-clockwise
    // default is as seen on the device, so a flipping mapping reverses it.
    bool ccw = dc_.arc_direction != 2;
    bool flipped = to_device().det() < 0;
    double sign = (ccw != flipped) ? -1 : 1;
    double sweep = sign < 0 ? t0 - t1 : t1 - t0;
    sweep = std::fmod(sweep, 2 * pi);
    if (sweep < 0) sweep += 2 * pi;
    if (sweep < 1e-9) sweep = 2 * pi;
    sweep *= sign;

    affine m = to_device();
    std::string d;
    path_writer w{m, d};
    point p1{c.x + rx * std::cos(t0 + sweep), c.y + ry * std::sin(t0 + sweep)};
    switch (kind) {
    case arc_open:
        ellipse_arc_path(d, c, rx, ry, t0, sweep, true);
        add_to_path_or_draw(d, false, false, true);
        break;
    case arc_to:
        if (!in_path_ || !figure_open_) w.move(dc_.cur);
        ellipse_arc_path(d, c, rx, ry, t0, sweep, false);
        dc_.cur = p1;
        add_to_path_or_draw(d, false, false, true);
        break;
    case arc_chord:
        ellipse_arc_path(d, c, rx, ry, t0, sweep, true);
        d += 'Z';
        add_to_path_or_draw(d, true, true, true);
        break;
    case arc_pie:
        w.move(c);
        ellipse_arc_path(d, c, rx, ry, t0, sweep, false);
        d += 'Z';
        add_to_path_or_draw(d, true, true, true);
        break;
    }
}

void svg_player::angle_arc(point center, double radius, double start_deg, double sweep_deg) {
    if (failed_ || !(radius > 0) || !std::isfinite(start_deg) || !std::isfinite(sweep_deg)) return;
    sweep_deg = std::max(-360.0, std::min(360.0, sweep_deg));
    // Counter-clockwise degrees on a y-down plane are negative angles here.
    double t0 = -start_deg * pi / 180, sweep = -sweep_deg * pi / 180;
    affine m = to_device();
    std::string d;
    path_writer w{m, d};
    if (!in_path_ || !figure_open_) w.move(dc_.cur);
    if (sweep == 0) {
        w.line({center.x + radius * std::cos(t0), center.y + radius * std::sin(t0)});
    } else {
        ellipse_arc_path(d, center, radius, radius, t0, sweep, false);
    }
    dc_.cur = {center.x + radius * std::cos(t0 + sweep), center.y + radius * std::sin(t0 + sweep)};
    add_to_path_or_draw(d, false, false, true);
}

std::string svg_player::rect_path_device(double l, double t, double r, double b) const {
    affine m = to_device();
    std::string d;
    path_writer w{m, d};
    w.move({l, t});
    w.line({r, t});
    w.line({r, b});
    w.line({l, b});
    d += 'Z';
    return d;
}

void svg_player::fill_rects(const std::vector<double>& ltrb, const brush_def& brush, bool device_units) {
    if (failed_ || ltrb.size() < 4 || in_path_) return;
    std::string d;
    affine m = device_units ? affine() : to_device();
    path_writer w{m, d};
    for (std::size_t i = 0; i + 3 < ltrb.size(); i += 4) {
        w.move({ltrb[i], ltrb[i + 1]});
        w.line({ltrb[i + 2], ltrb[i + 1]});
        w.line({ltrb[i + 2], ltrb[i + 3]});
        w.line({ltrb[i], ltrb[i + 3]});
        d += 'Z';
    }
    brush_def saved = dc_.brush;
    int saved_mode = dc_.fill_mode;
    dc_.brush = brush;
    dc_.fill_mode = 2;  // overlapping region rectangles all count
    emit_shape(d, true, false);
    dc_.brush = saved;
    dc_.fill_mode = saved_mode;
}

void svg_player::pattern_blt(double x, double y, double w, double h, std::uint32_t rop) {
    if (failed_ || in_path_) return;
    brush_def b;
    switch (rop) {
    case 0x00F00021: b = dc_.brush; break;           // PATCOPY
    case 0x00000042: b.color = {0, 0, 0}; break;     // BLACKNESS
    case 0x00FF0062: b.color = {255, 255, 255}; break;  // WHITENESS
    default: return;  // inverting and mixing operations have no SVG counterpart
    }
    fill_rects({x, y, x + w, y + h}, b, false);
}

void svg_player::gradient_rect(point a, point b, rgb from, rgb to, bool vertical) {
    if (failed_ || in_path_) return;
    flush_lines();
    affine m = to_device();
    point start = vertical ? point{(a.x + b.x) / 2, a.y} : point{a.x, (a.y + b.y) / 2};
    point end = vertical ? point{(a.x + b.x) / 2, b.y} : point{b.x, (a.y + b.y) / 2};
    point p0 = m.apply(start), p1 = m.apply(end);
    if (!finite_point(p0) || !finite_point(p1)) return;
    int id = next_id_++;
    std::string g = "<linearGradient id=\"g" + std::to_string(id) + "\" gradientUnits=\"userSpaceOnUse\" x1=\"";
    append_number(g, p0.x);
    g += "\" y1=\"";
    append_number(g, p0.y);
    g += "\" x2=\"";
    append_number(g, p1.x);
    g += "\" y2=\"";
    append_number(g, p1.y);
    g += "\"><stop offset=\"0\"" + color_attr("stop-color", from) + "/><stop offset=\"1\"" +
         color_attr("stop-color", to) + "/></linearGradient>";
    std::string d = rect_path_device(a.x, a.y, b.x, b.y);
    sync_clip();
    append(g);
    append("<path d=\"" + d + "\" fill=\"url(#g" + std::to_string(id) + ")\"/>");
    note_drawn();
}

void svg_player::gradient_triangle(const std::vector<point>& pts, rgb color) {
    if (failed_ || in_path_ || pts.size() < 3) return;
    brush_def saved = dc_.brush;
    dc_.brush = brush_def();
    dc_.brush.color = color;
    affine m = to_device();
    std::string d;
    path_writer w{m, d};
    w.move(pts[0]);
    w.line(pts[1]);
    w.line(pts[2]);
    d += 'Z';
    emit_shape(d, true, false);
    dc_.brush = saved;
}

void svg_player::text(const text_run& run) {
    if (failed_) return;
    flush_lines();
    affine m = to_device();
    if (run.has_rect && (run.options & 0x2) && !in_path_) {  // ETO_OPAQUE
        brush_def bk;
        bk.color = dc_.bk_color;
        fill_rects({run.rect[0], run.rect[1], run.rect[2], run.rect[3]}, bk, false);
    }
    if (run.glyph_indices || run.chars.empty() || in_path_) return;

    std::u32string source = run.chars;
    bool symbols = is_symbol_font(dc_.font.face) && map_symbol_run(dc_.font.face, source);

    // Keep only characters XML can carry; a dropped character's advance
    // goes to its neighbour so that the rest stay in place.
    std::u32string chars;
    std::vector<double> adv;
    bool use_adv = run.advances.size() == source.size();
    double lead = 0;
    for (std::size_t i = 0; i < source.size(); ++i) {
        char32_t c = source[i];
        double a = use_adv ? run.advances[i] : 0;
        if (c == U'\t') c = U' ';
        if (!text_char_ok(c)) {
            if (adv.empty())
                lead += a;
            else
                adv.back() += a;
            continue;
        }
        chars += c;
        adv.push_back(a);
    }
    if (chars.empty()) return;

    const font_def& f = dc_.font;
    point ux = m.apply_vector({1, 0}), uy = m.apply_vector({0, 1});
    double sx = std::hypot(ux.x, ux.y), sy = std::hypot(uy.x, uy.y);
    double em_logical = f.height < 0 ? -f.height : f.height / 1.12;
    double em = em_logical > 0 ? em_logical * sy : 12 * px_unit_;
    if (!std::isfinite(em) || em <= 0) return;
    if (em > 1e6) return;

    double base = sx > 0 ? std::atan2(ux.y, ux.x) : 0;
    if (m.det() < 0 && ux.x < 0) base += pi;  // mirrored x: GDI still writes left to right
    double angle = base - f.escapement / 10.0 * pi / 180;
    if (!std::isfinite(angle)) angle = 0;
    point u{std::cos(angle), std::sin(angle)}, v{-std::sin(angle), std::cos(angle)};

    point origin = (dc_.text_align & 1) ? dc_.cur : run.ref;  // TA_UPDATECP
    point o = m.apply(origin);
    if (!finite_point(o)) return;

    double total = lead;
    for (double a : adv) total += a;
    double total_dev = total * sx;

    double voff = 0;
    switch (dc_.text_align & 24) {
    case 0: voff = 0.9 * em; break;    // TA_TOP
    case 8: voff = -0.22 * em; break;  // TA_BOTTOM
    default: break;                    // TA_BASELINE
    }
    const char* anchor = nullptr;
    double uoff = lead * sx;
    switch (dc_.text_align & 6) {
    case 2:  // TA_RIGHT
        if (use_adv) uoff -= total_dev; else anchor = "end";
        break;
    case 6:  // TA_CENTER
        if (use_adv) uoff -= total_dev / 2; else anchor = "middle";
        break;
    default: break;
    }
    point start{o.x + u.x * uoff + v.x * voff, o.y + u.y * uoff + v.y * voff};
    if (dc_.text_align & 1) {
        if (use_adv) dc_.cur.x += total;
    }

    bool rotated = std::fabs(angle) > 1e-6;
    std::string e = "<text xml:space=\"preserve\"";
    if (rotated) {
        e += " transform=\"translate(";
        append_point(e, start);
        e += ") rotate(";
        append_number(e, angle * 180 / pi);
        e += ")\"";
    }
    e += " x=\"";
    double x0 = rotated ? 0 : start.x;
    if (use_adv) {
        double pos = 0;
        for (std::size_t i = 0; i < chars.size(); ++i) {
            if (i) e += ' ';
            append_number(e, x0 + pos * sx);
            pos += adv[i];
        }
    } else {
        append_number(e, x0);
    }
    e += "\" y=\"";
    append_number(e, rotated ? 0 : start.y);
    e += "\" font-family=\"";
    std::string face;
    for (char c : f.face) {
        // No family name holds these; a colon would let a name read as a
        // scheme ("javascript:") to anything that scans the drawing.
        if (c == '\'' || c == '"' || c == '<' || c == '>' || c == '&' || c == ';' || c == ':' || c == '\\' ||
            static_cast<unsigned char>(c) < 0x20)
            continue;
        face += c;
    }
    if (!face.empty() && face[0] == '@') face.erase(0, 1);  // vertical CJK font name
    if (symbols) {
        e += symbol_fallback;  // never the symbol font: it would read the characters as codes again
    } else {
        if (!face.empty()) e += "'" + face + "', ";
        e += generic_family(f);
    }
    e += "\" font-size=\"";
    append_number(e, em);
    e += '"';
    if (f.weight >= 600) e += " font-weight=\"bold\"";
    if (f.italic) e += " font-style=\"italic\"";
    if (f.underline || f.strikeout) {
        e += " text-decoration=\"";
        if (f.underline) e += "underline";
        if (f.underline && f.strikeout) e += ' ';
        if (f.strikeout) e += "line-through";
        e += '"';
    }
    if (anchor) e += std::string(" text-anchor=\"") + anchor + '"';
    e += color_attr("fill", dc_.text_color);
    e += '>';
    std::string utf8;
    for (char32_t c : chars) append_utf8(utf8, c);
    append_attr(e, utf8);  // quotes escaped too, as SVG text always had them
    e += "</text>";
    sync_clip();
    append(e);
    note_drawn();
}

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

void svg_player::place_bitmap(const blit& where, const std::shared_ptr<const bitmap>& bmp, const affine& m) {
    double bw = bmp->width, bh = bmp->height;
    double sx = where.sx, sy = where.sy, sw = where.sw, sh = where.sh;
    if (sw < 0 || sh < 0) {
        sx = 0;
        sy = 0;
        sw = bw;
        sh = bh;
    }
    // Keep the source inside the bitmap, moving the destination with it.
    double dx = where.x, dy = where.y, dw = where.w, dh = where.h;
    if (!(sw > 0) || !(sh > 0) || !std::isfinite(sx + sy + sw + sh + dx + dy + dw + dh)) return;
    double fx = dw / sw, fy = dh / sh;
    if (sx < 0) { dx -= sx * fx; dw += sx * fx; sw += sx; sx = 0; }
    if (sy < 0) { dy -= sy * fy; dh += sy * fy; sh += sy; sy = 0; }
    if (sx + sw > bw) { double cut = sx + sw - bw; sw -= cut; dw -= cut * fx; }
    if (sy + sh > bh) { double cut = sy + sh - bh; sh -= cut; dh -= cut * fy; }
    if (!(sw > 0) || !(sh > 0) || dw == 0 || dh == 0) return;
    bool full = sx == 0 && sy == 0 && sw == bw && sh == bh;

    point p0 = m.apply({dx, dy}), px = m.apply({dx + dw, dy}), py = m.apply({dx, dy + dh});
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
    auto image_el = [&](double w, double h) {
        e += "<image width=\"";
        append_number(e, w);
        e += "\" height=\"";
        append_number(e, h);
        e += "\" preserveAspectRatio=\"none\" " + href;
        if (!budget(e.size() + data_size)) return false;
        append_base64(e, bmp->data);
        e += "\"/>";
        return true;
    };
    if (simple) {
        double x = im.e, y = im.f, w = im.a * sw, h = im.d * sh;
        if (full) {
            e += "<image x=\"";
            append_number(e, x);
            e += "\" y=\"";
            append_number(e, y);
            e += "\" width=\"";
            append_number(e, w);
            e += "\" height=\"";
            append_number(e, h);
            e += "\" preserveAspectRatio=\"none\"" + opacity + " " + href;
            if (!budget(e.size() + data_size)) {
                failed_ = true;
                return;
            }
            append_base64(e, bmp->data);
            e += "\"/>";
        } else {
            e += "<svg x=\"";
            append_number(e, x);
            e += "\" y=\"";
            append_number(e, y);
            e += "\" width=\"";
            append_number(e, w);
            e += "\" height=\"";
            append_number(e, h);
            e += "\" viewBox=\"";
            append_number(e, sx);
            e += ' ';
            append_number(e, sy);
            e += ' ';
            append_number(e, sw);
            e += ' ';
            append_number(e, sh);
            e += "\" preserveAspectRatio=\"none\"" + opacity + ">";
            if (!image_el(bw, bh)) {
                failed_ = true;
                return;
            }
            e += "</svg>";
        }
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
        if (full) {
            if (!image_el(bw, bh)) {
                failed_ = true;
                return;
            }
        } else {
            e += "<svg width=\"";
            append_number(e, sw);
            e += "\" height=\"";
            append_number(e, sh);
            e += "\" viewBox=\"";
            append_number(e, sx);
            e += ' ';
            append_number(e, sy);
            e += ' ';
            append_number(e, sw);
            e += ' ';
            append_number(e, sh);
            e += "\" preserveAspectRatio=\"none\">";
            if (!image_el(bw, bh)) {
                failed_ = true;
                return;
            }
            e += "</svg>";
        }
        e += "</g>";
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
    d.swap(path_);
    emit_shape(d, fill, stroke);
}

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
                x1 = std::max(x0, std::min(x1, last.rect[2]));
                y1 = std::max(y0, std::min(y1, last.rect[3]));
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
    push_clip(add_clip("<path d=\"" + rect_path_device(l, t, r, b) + "\"/>"));
}

std::string svg_player::outside_path() const {
    // A frame far larger than the picture: an even-odd hole cut in it is
    // everything except the hole.
    std::string d = "M";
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
        reset_clip();
        push_clip(add_clip("<path d=\"" + d + "\" clip-rule=\"nonzero\"/>"));
        break;
    default:  // RGN_OR, RGN_XOR: widen to no clipping rather than hide too much
        reset_clip();
        break;
    }
}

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

converted_image svg_player::finish() {
    flush_lines();
    flush_mask();
    if (failed_) {
        converted_image none;
        none.bitmaps_too_large = bitmaps_too_large_;
        return none;
    }
    if (single_bitmap_ok_ && single_bitmap_) return {single_bitmap_->mime, single_bitmap_->data};
    if (drawn_ == 0) return {};
    while (!open_groups_.empty()) {
        append("</g>");
        open_groups_.pop_back();
    }
    append("</g></svg>");
    if (failed_) return {};
    return {"image/svg+xml", std::move(out_)};
}

}  // namespace docx::metafile_detail

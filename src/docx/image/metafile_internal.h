// Shared pieces of the EMF/WMF player: bounds-checked reading, bitmaps,
// text decoding and the device context that both formats draw through.
// Only metafile*.cpp, svg_player*.cpp and render/ (which draws
// through the same SVG builder) include this.
#pragma once

#include "image/metafile.h"

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace docx::metafile_detail {

// Little-endian reads that yield 0 past the end, so a short record can never
// read outside its buffer; callers still check sizes to skip bad records.
class byte_view {
public:
    byte_view() = default;
    explicit byte_view(std::string_view s) : s_(s) {}
    std::size_t size() const { return s_.size(); }
    bool has(std::size_t off, std::size_t n) const { return off <= s_.size() && n <= s_.size() - off; }
    std::uint8_t u8(std::size_t off) const;
    std::uint16_t u16(std::size_t off) const;
    std::int16_t i16(std::size_t off) const { return static_cast<std::int16_t>(u16(off)); }
    std::uint32_t u32(std::size_t off) const;
    std::int32_t i32(std::size_t off) const { return static_cast<std::int32_t>(u32(off)); }
    float f32(std::size_t off) const;
    // The bytes [off, off+n), or empty when that is not inside the buffer.
    std::string_view sub(std::size_t off, std::size_t n) const {
        return has(off, n) ? s_.substr(off, n) : std::string_view();
    }
    std::string_view str() const { return s_; }

private:
    std::string_view s_;
};

struct point {
    double x = 0, y = 0;
};

// x' = a*x + c*y + e, y' = b*x + d*y + f (GDI's XFORM with M11=a, M12=b, M21=c, M22=d).
struct affine {
    double a = 1, b = 0, c = 0, d = 1, e = 0, f = 0;
    point apply(point p) const { return {a * p.x + c * p.y + e, b * p.x + d * p.y + f}; }
    point apply_vector(point p) const { return {a * p.x + c * p.y, b * p.x + d * p.y}; }
    // This transform first, then `next`.
    affine then(const affine& next) const;
    double det() const { return a * d - b * c; }
    bool finite() const;
};

struct rgb {
    std::uint8_t r = 0, g = 0, b = 0;
    bool operator==(const rgb& o) const { return r == o.r && g == o.g && b == o.b; }
    bool operator!=(const rgb& o) const { return !(*this == o); }
};
inline rgb colorref(std::uint32_t v) {
    return {static_cast<std::uint8_t>(v & 0xff), static_cast<std::uint8_t>((v >> 8) & 0xff),
            static_cast<std::uint8_t>((v >> 16) & 0xff)};
}

// A picture file made from a device-independent bitmap.
struct bitmap {
    std::string mime;  // empty when the DIB could not be used
    std::string data;
    int width = 0;
    int height = 0;        // always positive
    bool bottom_up = true; // row 0 of the DIB is the bottom row
    bool has_alpha = false;
    // The DIB it came from (views into the metafile), for masks that must be
    // combined pixel by pixel.
    std::string_view dib_info, dib_bits;
};

// Builds a standalone picture from a DIB: `info` is the BITMAPINFO (header
// and colour table), `bits` the pixels. With use_alpha a 32-bit DIB keeps
// its (premultiplied) alpha and becomes a PNG; otherwise alpha is dropped.
bitmap dib_to_bitmap(std::string_view info, std::string_view bits, bool use_alpha);
// Decodes an uncompressed DIB to top-down RGBA (alpha 255). False when the
// format is not one this reads (RLE, JPEG, PNG).
bool dib_to_rgba(std::string_view info, std::string_view bits, std::vector<std::uint8_t>& rgba, int& width,
                 int& height);
// Top-down RGBA → PNG file.
std::string rgba_to_png(const std::vector<std::uint8_t>& rgba, int width, int height);
// Size of the header, masks and colour table at the start of a packed DIB
// (as WMF stores it), or 0 when the header is not usable.
std::size_t dib_info_size(std::string_view packed);

// Decodes 8-bit text drawn with a font of the given LOGFONT charset to UTF-32.
std::u32string decode_ansi(std::string_view bytes, int charset);

// GDI objects as the device context keeps them: by value, so that deleting
// a selected object does not disturb the drawing.
struct pen_def {
    std::uint32_t style = 0;  // PS_* (low 4 bits style, 0xF00 caps, 0xF000 joins, 0x10000 geometric)
    double width = 0;         // logical units; 0 means one device pixel
    bool cosmetic = true;
    rgb color;
    std::vector<double> dashes;  // PS_USERSTYLE lengths, in logical units
};
struct brush_def {
    std::uint32_t style = 0;  // BS_SOLID 0, BS_NULL 1, BS_HATCHED 2, pattern brushes otherwise
    rgb color{255, 255, 255};
    std::uint32_t hatch = 0;
    std::shared_ptr<const bitmap> pattern;  // for DIB and bitmap pattern brushes
};
struct font_def {
    double height = 0;  // LOGFONT lfHeight: < 0 character height, > 0 cell height, 0 default
    double width = 0;
    int escapement = 0;  // tenths of a degree, counter-clockwise
    int weight = 400;
    bool italic = false, underline = false, strikeout = false;
    int charset = 1;
    int pitch_family = 0;
    std::string face;  // UTF-8
};

// 8-bit text drawn with `f`: a symbol font's bytes are glyph codes whatever
// charset the record names, so they keep their private-use form (U+F000 +
// byte) for the player to map.
std::u32string decode_font_text(std::string_view bytes, const font_def& f);

struct gdi_object {
    enum kind_t { none, pen, brush, font, other } kind = none;
    pen_def pen_v;
    brush_def brush_v;
    font_def font_v;
};

// Stock objects (EMF handles 0x80000000 + n).
bool stock_object(std::uint32_t handle, gdi_object& out);

constexpr int mm_text = 1, mm_lometric = 2, mm_himetric = 3, mm_loenglish = 4, mm_hienglish = 5,
              mm_twips = 6, mm_isotropic = 7, mm_anisotropic = 8;

struct device_context {
    pen_def pen;
    brush_def brush;
    font_def font;
    rgb text_color{0, 0, 0};
    rgb bk_color{255, 255, 255};
    int bk_mode = 2;         // TRANSPARENT 1, OPAQUE 2
    std::uint32_t text_align = 0;
    int fill_mode = 1;       // ALTERNATE 1, WINDING 2
    int map_mode = mm_text;
    int arc_direction = 1;   // AD_COUNTERCLOCKWISE 1, AD_CLOCKWISE 2
    int rop2 = 13;           // R2_COPYPEN
    point window_org, window_ext{1, 1}, viewport_org, viewport_ext{1, 1};
    affine world;
    point cur;               // current position, logical
    std::vector<int> clip;   // clip shapes, intersected (ids into the player's table)
};

struct text_run {
    point ref;                        // logical reference point
    std::u32string chars;
    std::vector<double> advances;     // logical advance per char, or empty
    std::uint32_t options = 0;        // ETO_*
    bool has_rect = false;
    double rect[4] = {0, 0, 0, 0};    // l, t, r, b logical
    bool glyph_indices = false;       // ETO_GLYPH_INDEX: the chars are not text
};

// Where a blitted bitmap goes, in logical units, and which part of it.
struct blit {
    double x = 0, y = 0, w = 0, h = 0;         // destination
    double sx = 0, sy = 0, sw = -1, sh = -1;   // source rectangle in bitmap pixels (top-down); sw < 0: all
    double opacity = 1;
};

constexpr std::uint32_t rop_srccopy = 0x00CC0020;

// Plays GDI drawing calls into an SVG document. Coordinates given to it are
// logical; the device context maps them to device units, which are the
// SVG's user units.
class svg_player {
public:
    // view_*: the picture's rectangle in device units; width_px/height_px
    // its natural size; output_limit the most bytes the SVG may take.
    svg_player(double view_x, double view_y, double view_w, double view_h, double width_px,
               double height_px, std::size_t output_limit);

    device_context& dc() { return dc_; }
    void set_device_resolution(double px_per_mm_x, double px_per_mm_y);
    // The document's allowance for masked bitmaps (input_limits.h), if any.
    void share_mask_pixels(std::uint64_t* document_left) { document_mask_pixels_ = document_left; }
    bool failed() const { return failed_; }

    void save_dc();
    void restore_dc(int which);  // < 0: relative, > 0: absolute (1-based)

    affine to_device() const;

    // Drawing, in logical units.
    void move_to(point p);
    void line_to(point p);
    void polyline(const std::vector<point>& pts);
    void polyline_to(const std::vector<point>& pts);
    void polygon(const std::vector<point>& pts);
    void poly_polygon(const std::vector<std::vector<point>>& polys);
    void poly_polyline(const std::vector<std::vector<point>>& polys);
    // Each set of two or more points as one figure of a single path.
    void figures(const std::vector<point>* sets, std::size_t count, bool closed);
    void poly_bezier(const std::vector<point>& pts);
    void poly_bezier_to(const std::vector<point>& pts);
    void poly_draw(const std::vector<point>& pts, const std::vector<std::uint8_t>& types);
    void rectangle(double l, double t, double r, double b);
    void round_rect(double l, double t, double r, double b, double cw, double ch);
    void ellipse(double l, double t, double r, double b);
    enum arc_kind { arc_open, arc_to, arc_chord, arc_pie };
    void arc(arc_kind kind, double l, double t, double r, double b, point start, point end);
    void angle_arc(point center, double radius, double start_deg, double sweep_deg);
    void text(const text_run& run);
    void draw_bitmap(const blit& where, std::shared_ptr<const bitmap> bmp, std::uint32_t rop = rop_srccopy);
    // A blit without a source: fills with the brush, black or white by raster op.
    void pattern_blt(double x, double y, double w, double h, std::uint32_t rop);
    void fill_rects(const std::vector<double>& ltrb, const brush_def& brush, bool device_units);
    // GradientFill: a rectangle shading from `from` to `to`, or a flat triangle.
    void gradient_rect(point a, point b, rgb from, rgb to, bool vertical);
    void gradient_triangle(const std::vector<point>& pts, rgb color);

    // Paths.
    void begin_path();
    void end_path();
    void abort_path();
    void close_figure();
    void fill_path(bool fill, bool stroke);
    void select_clip_path(int mode);

    // Clipping.
    void intersect_clip_rect(double l, double t, double r, double b);
    void exclude_clip_rect(double l, double t, double r, double b);
    // Region rectangles (l, t, r, b, ...); device_units when already mapped.
    void clip_region(const std::vector<double>& ltrb, int mode, bool device_units);
    void reset_clip();

    // The finished picture: SVG, or the single bitmap when that is all there is.
    converted_image finish();

private:
    device_context dc_;
    std::vector<device_context> saved_;
    double view_x_, view_y_, view_w_, view_h_;
    double px_unit_;  // device units per CSS pixel at natural size
    double ppmm_x_ = 96 / 25.4, ppmm_y_ = 96 / 25.4;
    std::size_t limit_;
    bool failed_ = false;
    std::string out_;

    // Path bracket.
    bool in_path_ = false;
    std::string path_;
    bool figure_open_ = false;

    // Consecutive line_to segments are joined into one element.
    std::string pending_lines_;
    std::string pending_style_;
    std::vector<int> pending_clip_;
    point pending_end_;  // device units

    // Clip shapes: SVG fragments (inside <clipPath>), emitted on first use.
    struct clip_shape {
        std::string body;
        bool emitted = false;
        bool is_rect = false;
        double rect[4] = {0, 0, 0, 0};  // device x0, y0, x1, y1 when is_rect
    };
    std::vector<clip_shape> clips_;
    std::vector<int> open_groups_;

    std::map<std::string, int> patterns_;  // key → id, pattern already written
    // Holding the bitmaps keeps their addresses from being reused by others.
    std::map<std::shared_ptr<const bitmap>, int> image_patterns_;
    int next_id_ = 0;

    // An AND mask waiting for the image that completes a transparent bitmap.
    struct pending_mask {
        blit where;
        std::shared_ptr<const bitmap> bmp;
        affine m;
    };
    std::unique_ptr<pending_mask> mask_;
    std::uint64_t mask_pixels_ = 0;  // spent by this picture
    std::uint64_t* document_mask_pixels_ = nullptr;
    bool bitmaps_too_large_ = false;
    void flush_mask();
    void place_bitmap(const blit& where, const std::shared_ptr<const bitmap>& bmp, const affine& m);
    std::shared_ptr<const bitmap> apply_mask(const pending_mask& k, const blit& where, const bitmap& image);

    // What was drawn, to notice a picture that is one bitmap.
    int drawn_ = 0;
    bool single_bitmap_ok_ = false;
    std::shared_ptr<const bitmap> single_bitmap_;

    // Helpers.
    bool budget(std::size_t more) const;
    void append(std::string_view s);
    void flush_lines();
    void sync_clip();
    void note_drawn() { ++drawn_; single_bitmap_ok_ = false; }
    std::string fill_attrs(const brush_def& brush, bool with_rule);
    std::string stroke_attrs();
    bool pen_visible() const;
    bool brush_visible(const brush_def& b) const;
    double device_scale() const;
    bool emit_shape(const std::string& d, bool fill, bool stroke);
    bool clip_spares_view(double tol_x, double tol_y) const;
    void push_clip(int id);
    std::string outside_path() const;
    void add_to_path_or_draw(const std::string& d, bool closed, bool fill, bool stroke);
    std::string pattern_for_hatch(const brush_def& b);
    std::string pattern_for_image(const brush_def& b);
    int add_clip(std::string body);
    std::string rect_path_device(double l, double t, double r, double b) const;
    void ellipse_arc_path(std::string& d, point c, double rx, double ry, double t0, double sweep,
                          bool move_first) const;
};

// Formats a number compactly: at most `decimals` decimals (trailing zeros
// dropped), never an exponent, held within +-limit.
void append_number(std::string& out, double v, int decimals = 2, double limit = 1e9);

converted_image play_emf(std::string_view bytes, std::uint64_t* mask_pixels_left);
converted_image play_wmf(std::string_view bytes, std::uint64_t* mask_pixels_left);

}  // namespace docx::metafile_detail

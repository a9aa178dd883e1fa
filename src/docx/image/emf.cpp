// EMF records → the shared player. Every field is read through byte_view
// with the record's own bounds; a record that does not hold what its
// counts claim is skipped, and one whose size does not fit ends the picture.
#include "image/metafile_internal.h"

#include "text/utf8.h"

#include <algorithm>
#include <cmath>

namespace docx::metafile_detail {

namespace {

// Record type numbers as they stand in the file. The ones ending in 16 store coordinates as 16-bit
// pairs; their namesakes without it use 32-bit pairs.
enum : std::uint32_t {
    emr_header = 1, emr_polybezier = 2, emr_polygon = 3, emr_polyline = 4, emr_polybezierto = 5,
    emr_polylineto = 6, emr_polypolyline = 7, emr_polypolygon = 8, emr_setwindowextex = 9,
    emr_setwindoworgex = 10, emr_setviewportextex = 11, emr_setviewportorgex = 12, emr_eof = 14,
    emr_setmapmode = 17, emr_setbkmode = 18, emr_setpolyfillmode = 19, emr_setrop2 = 20,
    emr_settextalign = 22, emr_settextcolor = 24, emr_setbkcolor = 25, emr_movetoex = 27,
    emr_excludecliprect = 29, emr_intersectcliprect = 30, emr_scaleviewportextex = 31,
    emr_scalewindowextex = 32, emr_savedc = 33, emr_restoredc = 34, emr_setworldtransform = 35,
    emr_modifyworldtransform = 36, emr_selectobject = 37, emr_createpen = 38,
    emr_createbrushindirect = 39, emr_deleteobject = 40, emr_anglearc = 41, emr_ellipse = 42,
    emr_rectangle = 43, emr_roundrect = 44, emr_arc = 45, emr_chord = 46, emr_pie = 47,
    emr_lineto = 54, emr_arcto = 55, emr_polydraw = 56, emr_setarcdirection = 57, emr_beginpath = 59,
    emr_endpath = 60, emr_closefigure = 61, emr_fillpath = 62, emr_strokeandfillpath = 63,
    emr_strokepath = 64, emr_selectclippath = 67, emr_abortpath = 68, emr_fillrgn = 71,
    emr_paintrgn = 74, emr_extselectcliprgn = 75, emr_bitblt = 76, emr_stretchblt = 77,
    emr_maskblt = 78, emr_setdibitstodevice = 80, emr_stretchdibits = 81,
    emr_extcreatefontindirectw = 82, emr_exttextouta = 83, emr_exttextoutw = 84,
    emr_polybezier16 = 85, emr_polygon16 = 86, emr_polyline16 = 87, emr_polybezierto16 = 88,
    emr_polylineto16 = 89, emr_polypolyline16 = 90, emr_polypolygon16 = 91, emr_polydraw16 = 92,
    emr_createmonobrush = 93, emr_createdibpatternbrushpt = 94, emr_extcreatepen = 95,
    emr_alphablend = 114, emr_transparentblt = 116, emr_gradientfill = 118,
};

// Caps the object table, so a file that creates handles without end cannot grow memory without
// end.
constexpr std::size_t max_objects = 65536;

// Translates one record at a time into calls on the shared player. The drawing state lives in the
// player's device context; the reader itself keeps only the table of created objects. Records must
// arrive in file order, because a drawing record uses whatever state and selections the earlier
// ones left behind. Offsets in all the methods count from the start of the record, including its 8
// bytes of type and size, so the first field is at 8.
class emf_reader {
public:
    emf_reader(svg_player& p) : p_(p) {}
    void record(std::uint32_t type, byte_view r);

private:
    svg_player& p_;
    // Pens, brushes and fonts by the handle index the file gave them. Stock objects are not kept
    // here; stock_object() supplies them.
    std::map<std::uint32_t, gdi_object> objects_;

    static point pt32(byte_view r, std::size_t off) { return {double(r.i32(off)), double(r.i32(off + 4))}; }
    static point pt16(byte_view r, std::size_t off) { return {double(r.i16(off)), double(r.i16(off + 2))}; }
    static bool read_points(byte_view r, std::size_t off, std::uint64_t count, bool small,
                            std::vector<point>& out);
    void poly(std::uint32_t type, byte_view r, bool small);
    void polypoly(std::uint32_t type, byte_view r, bool small);
    void polydraw(byte_view r, bool small);
    void store(std::uint32_t index, gdi_object o);
    void select(std::uint32_t index);
    bool set_state(std::uint32_t type, byte_view r);
    bool create_object(std::uint32_t type, byte_view r);
    static std::vector<double> region_rects(byte_view r, std::size_t off, std::size_t size);
    static std::shared_ptr<const bitmap> dib(byte_view r, std::size_t off_bmi, std::size_t cb_bmi,
                                             std::size_t off_bits, std::size_t cb_bits, std::uint32_t usage,
                                             bool alpha);
    void text(byte_view r, bool wide);
    void blt(std::uint32_t type, byte_view r);
    bool dib_blt(std::uint32_t type, byte_view r, blit& b, std::shared_ptr<const bitmap>& bmp, std::uint32_t& rop);
    bool device_blt(std::uint32_t type, byte_view r, blit& b, std::shared_ptr<const bitmap>& bmp, std::uint32_t& rop);
    void gradient(byte_view r);
};

// Reads count points starting at off, or returns false and leaves out untouched when the record is
// too short for them. No partial list is returned.
bool emf_reader::read_points(byte_view r, std::size_t off, std::uint64_t count, bool small,
                             std::vector<point>& out) {
    std::size_t each = small ? 4 : 8;
    // The first test keeps the subtraction from wrapping, and dividing instead of multiplying
    // keeps a huge count from overflowing. A 44-byte record with points at 28 has 16 bytes left,
    // so it holds at most four small points or two large ones.
    if (off > r.size() || count > (r.size() - off) / each) return false;
    out.clear();
    out.reserve(static_cast<std::size_t>(count));
    for (std::size_t i = 0; i < count; ++i)
        out.push_back(small ? pt16(r, off + i * each) : pt32(r, off + i * each));
    return true;
}

// Handles the records with a single point list, which share one layout: bounds at 8, the point
// count at 24 and the points from 28. Small and large variants differ only in the point size, so
// each pair ends in the same player call.
void emf_reader::poly(std::uint32_t type, byte_view r, bool small) {
    std::vector<point> pts;
    if (!read_points(r, 28, r.u32(24), small, pts)) return;
    switch (type) {
    case emr_polybezier: case emr_polybezier16: p_.poly_bezier(pts); break;
    case emr_polygon: case emr_polygon16: p_.polygon(pts); break;
    case emr_polyline: case emr_polyline16: p_.polyline(pts); break;
    case emr_polybezierto: case emr_polybezierto16: p_.poly_bezier_to(pts); break;
    case emr_polylineto: case emr_polylineto16: p_.polyline_to(pts); break;
    default: break;
    }
}

// Handles several polygons or polylines in one record: their number at 24, the total of points at
// 28, one point count per polygon from 32, and then all the points in one run.
void emf_reader::polypoly(std::uint32_t type, byte_view r, bool small) {
    std::uint64_t n = r.u32(24), total = r.u32(28);
    // The record must reach offset 32 before 32 is subtracted from its size, or the unsigned
    // difference would wrap and let any n through.
    if (!r.has(32, 0) || n > (r.size() - 32) / 4) return;
    std::size_t pts_off = 32 + static_cast<std::size_t>(n) * 4;
    std::vector<point> all;
    if (!read_points(r, pts_off, total, small, all)) return;
    std::vector<std::vector<point>> polys;
    std::size_t at = 0;
    for (std::size_t i = 0; i < n; ++i) {
        std::uint64_t c = r.u32(32 + i * 4);
        // A count that overruns the remaining points ends the split, but the polygons already cut
        // are still drawn. With 8 points and counts 3, 4, 5 the first two are kept, since 5
        // exceeds the 1 point left.
        if (c > all.size() - at) break;
        polys.emplace_back(all.begin() + static_cast<std::ptrdiff_t>(at),
                           all.begin() + static_cast<std::ptrdiff_t>(at + c));
        at += static_cast<std::size_t>(c);
    }
    if (type == emr_polypolygon || type == emr_polypolygon16)
        p_.poly_polygon(polys);
    else
        p_.poly_polyline(polys);
}

void emf_reader::polydraw(byte_view r, bool small) {
    std::uint64_t n = r.u32(24);
    std::vector<point> pts;
    if (!read_points(r, 28, n, small, pts)) return;
    // One type byte per point follows the points directly, so its offset depends on the point
    // size: three small points put the types at 28 + 12 = 40. Without a type for each point the
    // record is skipped.
    std::size_t types_off = 28 + pts.size() * (small ? 4 : 8);
    if (!r.has(types_off, pts.size())) return;
    std::vector<std::uint8_t> types;
    for (std::size_t i = 0; i < pts.size(); ++i) types.push_back(r.u8(types_off + i));
    p_.poly_draw(pts, types);
}

// Files an object under its handle index. A handle already in use is overwritten, which is why a
// full table still accepts an index it knows and refuses only new ones.
void emf_reader::store(std::uint32_t index, gdi_object o) {
    // Indexes with the top bit set denote stock objects and must not be shadowed by the file's
    // own.
    if (index == 0 || index >= 0x80000000u) return;  // 0 is the metafile itself
    if (objects_.size() >= max_objects && objects_.find(index) == objects_.end()) return;
    objects_[index] = std::move(o);
}

// Makes an object current in the device context. The kind decides which slot it goes to, so
// selecting a pen leaves the brush and the font alone.
void emf_reader::select(std::uint32_t index) {
    // o may point at this local, so it must not be used after the function returns.
    gdi_object stock;
    const gdi_object* o = nullptr;
    if (stock_object(index, stock)) {
        o = &stock;
    } else {
        auto it = objects_.find(index);
        // An unknown handle keeps the current selection instead of resetting it.
        if (it == objects_.end()) return;
        o = &it->second;
    }
    device_context& dc = p_.dc();
    switch (o->kind) {
    case gdi_object::pen: dc.pen = o->pen_v; break;
    case gdi_object::brush: dc.brush = o->brush_v; break;
    case gdi_object::font: dc.font = o->font_v; break;
    default: break;
    }
}

// Reads a region's rectangles as a flat list of left, top, right, bottom, four numbers per
// rectangle. A region that does not hold what it claims gives an empty list, which callers cannot
// tell from a region without rectangles.
std::vector<double> emf_reader::region_rects(byte_view r, std::size_t off, std::size_t size) {
    std::vector<double> out;
    byte_view g(r.sub(off, size));
    std::uint32_t header = g.u32(0);
    std::uint64_t count = g.u32(8);
    // The header states its own length and the rectangles start right after it. It must lie within
    // the data before it is subtracted below. In 64 bytes with a 32-byte header there is room for
    // (64 - 32) / 16 = 2 rectangles, or 8 numbers.
    if (header < 32 || header > g.size()) return out;
    if (count > (g.size() - header) / 16) return out;
    out.reserve(static_cast<std::size_t>(count) * 4);
    for (std::size_t i = 0; i < count; ++i)
        for (int k = 0; k < 4; ++k) out.push_back(g.i32(header + i * 16 + k * 4));
    return out;
}

// Builds a bitmap from the header and pixel bits that a record carries at two separate places.
// Every failure comes back as a null pointer, so callers have one thing to test.
std::shared_ptr<const bitmap> emf_reader::dib(byte_view r, std::size_t off_bmi, std::size_t cb_bmi,
                                              std::size_t off_bits, std::size_t cb_bits, std::uint32_t usage,
                                              bool alpha) {
    if (cb_bmi == 0 || usage == 1) return nullptr;  // DIB_PAL_COLORS needs a palette we do not keep
    std::string_view info = r.sub(off_bmi, cb_bmi);
    std::string_view bits = r.sub(off_bits, cb_bits);
    if (info.empty() || bits.empty()) return nullptr;
    auto b = std::make_shared<bitmap>(dib_to_bitmap(info, bits, alpha));
    // An empty mime type is how a failed conversion shows up here.
    if (b->mime.empty()) return nullptr;
    return b;
}

// Gathers a text record into one text_run: reference point, options, optional rectangle,
// characters and advances. Advances are either absent or one per character of run.chars, and the
// steps below work to keep it so.
void emf_reader::text(byte_view r, bool wide) {
    if (!r.has(0, 60)) return;
    text_run run;
    run.ref = pt32(r, 36);
    std::uint64_t chars = r.u32(44);
    std::uint32_t off_string = r.u32(48);
    run.options = r.u32(52);
    // Where the offset of the advance array is stored. A rectangle normally takes 56 to 71 and
    // pushes that field to 72; with the no-rectangle option the field moves up to 56.
    std::size_t dx_field = 72;
    if (run.options & 0x100) {  // ETO_NO_RECT
        dx_field = 56;
    } else {
        if (!r.has(0, 76)) return;
        run.has_rect = true;
        for (int k = 0; k < 4; ++k) run.rect[k] = r.i32(56 + k * 4);
    }
    std::uint32_t off_dx = r.u32(dx_field);
    run.glyph_indices = (run.options & 0x10) != 0;  // ETO_GLYPH_INDEX

    std::size_t unit = wide ? 2 : 1;
    // Bounding the count by the record size first keeps the multiplication by unit small. If the
    // string turns out shorter than claimed, the count becomes 0 and no advances are read either.
    if (chars > r.size() / unit) chars = 0;
    std::string_view str = r.sub(off_string, static_cast<std::size_t>(chars) * unit);
    if (str.size() != chars * unit) chars = 0;

    std::vector<double> dx;
    bool pdy = (run.options & 0x2000) != 0;  // ETO_PDY: x and y advances
    std::size_t dx_each = pdy ? 8 : 4;
    if (chars && off_dx && r.has(off_dx, static_cast<std::size_t>(chars) * dx_each)) {
        // With x and y pairs the step is 8 bytes and only the x half is taken.
        for (std::size_t i = 0; i < chars; ++i) dx.push_back(r.i32(off_dx + i * dx_each));
    }

    byte_view s(str);
    if (wide) {
        for (std::size_t i = 0; i < chars; ++i) {
            char32_t c = s.u16(i * 2);
            double a = dx.empty() ? 0 : dx[i];
            if (c >= 0xD800 && c <= 0xDBFF && i + 1 < chars) {
                char32_t lo = s.u16(i * 2 + 2);
                if (lo >= 0xDC00 && lo <= 0xDFFF) {
                    c = 0x10000 + ((c - 0xD800) << 10) + (lo - 0xDC00);
                    // The pair becomes one character, so its two advances are added to keep the
                    // lists in step: units with advances 10 and 4 give one character with 14. An
                    // unpaired surrogate is passed on as its own character.
                    if (!dx.empty()) a += dx[i + 1];
                    ++i;
                }
            }
            if (c == 0 && i + 1 == chars) break;  // a trailing NUL some writers count
            run.chars += c;
            if (!dx.empty()) run.advances.push_back(a);
        }
    } else {
        run.chars = decode_font_text(str, p_.dc().font);
        if (!dx.empty()) run.advances = dx;
        // Advances are stored per byte. When decoding makes fewer characters than bytes, as when 4
        // bytes give 2 characters, they no longer line up and are dropped as a whole.
        if (run.advances.size() != run.chars.size()) run.advances.clear();
    }
    p_.text(run);
}

// StretchDIBits and SetDIBitsToDevice: a DIB of the record's own. False
// when there is nothing to draw.
bool emf_reader::dib_blt(std::uint32_t type, byte_view r, blit& b, std::shared_ptr<const bitmap>& bmp,
                         std::uint32_t& rop) {
    switch (type) {
    case emr_stretchdibits: {
        if (!r.has(0, 80)) return false;
        b.x = r.i32(24);
        b.y = r.i32(28);
        b.sx = r.i32(32);
        b.sy = r.i32(36);
        b.sw = r.i32(40);
        b.sh = r.i32(44);
        b.w = r.i32(72);
        b.h = r.i32(76);
        rop = r.u32(68);
        bmp = dib(r, r.u32(48), r.u32(52), r.u32(56), r.u32(60), r.u32(64), false);
        // StretchDIBits counts source rows from the bottom of a bottom-up DIB.
        if (bmp && bmp->bottom_up) b.sy = bmp->height - b.sy - b.sh;
        break;
    }
    case emr_setdibitstodevice: {
        if (!r.has(0, 76)) return false;
        b.x = r.i32(24);
        b.y = r.i32(28);
        b.sx = r.i32(32);
        b.sy = r.i32(36);
        b.sw = r.i32(40);
        b.sh = r.i32(44);
        // This record has no scaling, so the destination takes the size of the source.
        b.w = b.sw;
        b.h = b.sh;
        if (r.u32(68) != 0) return false;  // banded output; not worth the bookkeeping
        bmp = dib(r, r.u32(48), r.u32(52), r.u32(56), r.u32(60), r.u32(64), false);
        // Turns the row offset into one counted from the top: with a height of 100, sy 10 and sh
        // 20 the source starts at row 100 - 10 - 20 = 70.
        if (bmp && bmp->bottom_up) b.sy = bmp->height - b.sy - b.sh;
        break;
    }
    default: return false;
    }
    return true;
}

// BitBlt, StretchBlt, MaskBlt, AlphaBlend and TransparentBlt: a source
// device's bitmap, or (without one) a fill with the brush, drawn here.
// False when nothing more is to be drawn.
bool emf_reader::device_blt(std::uint32_t type, byte_view r, blit& b, std::shared_ptr<const bitmap>& bmp,
                            std::uint32_t& rop) {
    switch (type) {
    case emr_bitblt:
    case emr_stretchblt:
    case emr_maskblt:
    case emr_alphablend:
    case emr_transparentblt: {
        // All five records share the layout of their first 100 bytes; the source size at 100 and
        // 104 exists only in some of them and is checked separately.
        if (!r.has(0, 100)) return false;
        b.x = r.i32(24);
        b.y = r.i32(28);
        b.w = r.i32(32);
        b.h = r.i32(36);
        rop = r.u32(40);
        b.sx = r.i32(44);
        b.sy = r.i32(48);
        bool alpha = false;
        // AlphaBlend keeps its blend settings in the four bytes at 40, where others have the
        // raster operation. So rop is replaced, byte 42 gives the overall opacity (128 becomes
        // about 0.5) and byte 43 tells whether the pixels carry alpha.
        if (type == emr_alphablend) {
            rop = rop_srccopy;
            b.opacity = r.u8(42) / 255.0;
            alpha = (r.u8(43) & 1) != 0;  // AC_SRC_ALPHA
        } else if (type == emr_transparentblt) {
            rop = rop_srccopy;
        }
        std::uint32_t cb_bmi = r.u32(88);
        // Without a source bitmap only BitBlt and StretchBlt draw, as a brush fill made right
        // here. The false result then tells blt() to stop, so nothing is drawn twice.
        if (cb_bmi == 0) {
            if (type == emr_bitblt || type == emr_stretchblt) p_.pattern_blt(b.x, b.y, b.w, b.h, rop);
            return false;
        }
        if (type == emr_bitblt || type == emr_maskblt) {
            // The source rectangle is the destination's size through the source transform.
            double m11 = r.f32(52), m22 = r.f32(64);
            // These records store no source size, so it is derived: a width of 200 with a
            // horizontal scale of 0.5 covers 100 source pixels. A zero or non-finite scale counts
            // as 1.
            b.sw = std::fabs(b.w * (std::isfinite(m11) && m11 != 0 ? m11 : 1));
            b.sh = std::fabs(b.h * (std::isfinite(m22) && m22 != 0 ? m22 : 1));
        } else {
            if (!r.has(0, 108)) return false;
            b.sw = r.i32(100);
            b.sh = r.i32(104);
        }
        bmp = dib(r, r.u32(84), cb_bmi, r.u32(92), r.u32(96), r.u32(80), alpha);
        break;
    }
    default: return false;
    }
    return true;
}

// Common end of all bitmap records. One of the two helpers fills in the rectangles, bitmap and
// raster operation; what remains is to choose between a fill, nothing and a picture.
void emf_reader::blt(std::uint32_t type, byte_view r) {
    blit b;
    std::shared_ptr<const bitmap> bmp;
    std::uint32_t rop = rop_srccopy;
    const bool own_dib = type == emr_stretchdibits || type == emr_setdibitstodevice;
    if (!(own_dib ? dib_blt(type, r, b, bmp, rop) : device_blt(type, r, b, bmp, rop))) return;
    if (!bmp) return;
    // Operations that ignore the source are fills, not pictures.
    if (rop == 0x00F00021 || rop == 0x00000042 || rop == 0x00FF0062) {
        p_.pattern_blt(b.x, b.y, b.w, b.h, rop);
        return;
    }
    if (rop == 0x00AA0029) return;  // leaves the destination unchanged
    // A source size that is zero or negative in either direction is replaced in both, so the
    // player gets the pair -1, -1 and never a half-valid size.
    if (b.sw <= 0 || b.sh <= 0) {
        b.sw = -1;
        b.sh = -1;
    }
    p_.draw_bitmap(b, bmp, rop);
}

// Draws gradients from a shared vertex table, 16 bytes each from offset 36, followed by shapes
// that name their corners by index: three indexes per triangle in mode 2, two per rectangle
// otherwise.
void emf_reader::gradient(byte_view r) {
    std::uint64_t nv = r.u32(24), nobj = r.u32(28);
    std::uint32_t mode = r.u32(32);
    // The first test bounds nv before it is multiplied by 16; the second checks that the table
    // really fits.
    if (nv > r.size() / 16 || !r.has(36, static_cast<std::size_t>(nv) * 16)) return;
    std::size_t obj_off = 36 + static_cast<std::size_t>(nv) * 16;
    std::size_t each = mode == 2 ? 12 : 8;
    if (nobj > r.size() / each || !r.has(obj_off, static_cast<std::size_t>(nobj) * each)) return;
    // Looks up a corner. The index comes from the file, so it is checked against the table, and
    // false makes the caller skip that shape only. Colours are 16 bits per channel and the high
    // byte is kept: 0xFF00 becomes 255.
    auto vertex = [&](std::uint32_t i, point& p, rgb& c) {
        if (i >= nv) return false;
        std::size_t o = 36 + static_cast<std::size_t>(i) * 16;
        p = pt32(r, o);
        c = {static_cast<std::uint8_t>(r.u16(o + 8) >> 8), static_cast<std::uint8_t>(r.u16(o + 10) >> 8),
             static_cast<std::uint8_t>(r.u16(o + 12) >> 8)};
        return true;
    };
    for (std::size_t k = 0; k < nobj; ++k) {
        std::size_t o = obj_off + k * each;
        if (mode == 2) {
            // Triangles: one colour, the mean of the corners.
            std::vector<point> pts(3);
            int sum[3] = {0, 0, 0};
            bool ok = true;
            for (int j = 0; j < 3; ++j) {
                rgb c;
                // Once a corner fails, ok stays false and no further lookup is made. The sums are
                // then meaningless, but the shape is skipped before they are used. Red channels of
                // 255, 0 and 0 average to 85.
                ok = ok && vertex(r.u32(o + j * 4), pts[j], c);
                sum[0] += c.r;
                sum[1] += c.g;
                sum[2] += c.b;
            }
            if (!ok) continue;
            p_.gradient_triangle(pts, {static_cast<std::uint8_t>(sum[0] / 3), static_cast<std::uint8_t>(sum[1] / 3),
                                       static_cast<std::uint8_t>(sum[2] / 3)});
        } else {
            point a, b;
            rgb ca, cb;
            if (!vertex(r.u32(o), a, ca) || !vertex(r.u32(o + 4), b, cb)) continue;
            p_.gradient_rect(a, b, ca, cb, mode == 1);
        }
    }
}

// Records that set the device context: mapping, modes, colours, the pen's
// place, saved contexts and the world transform. False for any other.
bool emf_reader::set_state(std::uint32_t type, byte_view r) {
    device_context& dc = p_.dc();
    switch (type) {
    case emr_setwindowextex:
        // An extent acts as a scale factor of the mapping, so a zero in either direction is
        // ignored and the old pair stays whole.
        if (r.i32(8) != 0 && r.i32(12) != 0) dc.window_ext = pt32(r, 8);
        break;
    case emr_setwindoworgex: dc.window_org = pt32(r, 8); break;
    case emr_setviewportextex:
        if (r.i32(8) != 0 && r.i32(12) != 0) dc.viewport_ext = pt32(r, 8);
        break;
    case emr_setviewportorgex: dc.viewport_org = pt32(r, 8); break;
    case emr_scaleviewportextex:
    case emr_scalewindowextex: {
        double xn = r.i32(8), xd = r.i32(12), yn = r.i32(16), yd = r.i32(20);
        // Zero denominators would divide by zero and zero numerators would collapse the extent.
        // The arithmetic is in doubles, so scaling 1000 by 1/3 gives about 333.3 and not a
        // truncated 333.
        if (xn == 0 || xd == 0 || yn == 0 || yd == 0) break;
        point& ext = type == emr_scalewindowextex ? dc.window_ext : dc.viewport_ext;
        ext = {ext.x * xn / xd, ext.y * yn / yd};
        break;
    }
    case emr_setmapmode: {
        std::uint32_t m = r.u32(8);
        if (m >= 1 && m <= 8) dc.map_mode = static_cast<int>(m);
        break;
    }
    case emr_setbkmode: {
        std::uint32_t m = r.u32(8);
        if (m == 1 || m == 2) dc.bk_mode = static_cast<int>(m);
        break;
    }
    case emr_setpolyfillmode: {
        std::uint32_t m = r.u32(8);
        if (m == 1 || m == 2) dc.fill_mode = static_cast<int>(m);
        break;
    }
    case emr_setrop2: {
        std::uint32_t m = r.u32(8);
        if (m >= 1 && m <= 16) dc.rop2 = static_cast<int>(m);
        break;
    }
    case emr_settextalign: dc.text_align = r.u32(8); break;
    case emr_settextcolor: dc.text_color = colorref(r.u32(8)); break;
    case emr_setbkcolor: dc.bk_color = colorref(r.u32(8)); break;
    case emr_setarcdirection: {
        std::uint32_t m = r.u32(8);
        if (m == 1 || m == 2) dc.arc_direction = static_cast<int>(m);
        break;
    }
    case emr_movetoex: p_.move_to(pt32(r, 8)); break;
    case emr_lineto: p_.line_to(pt32(r, 8)); break;
    case emr_savedc: p_.save_dc(); break;
    case emr_restoredc: p_.restore_dc(r.i32(8)); break;
    case emr_setworldtransform:
    case emr_modifyworldtransform: {
        // Only the six matrix values are required here. The mode at 32 belongs to the modify
        // record alone; the set record is treated as mode 4.
        if (!r.has(8, 24)) break;
        affine x{r.f32(8), r.f32(12), r.f32(16), r.f32(20), r.f32(24), r.f32(28)};
        std::uint32_t mode = type == emr_setworldtransform ? 4 : r.u32(32);
        // Handled before the finite test because the identity ignores the matrix, whose values may
        // then be anything.
        if (mode == 1) {  // MWT_IDENTITY
            dc.world = affine();
            break;
        }
        if (!x.finite()) break;
        affine next = dc.world;
        switch (mode) {
        case 2: next = x.then(dc.world); break;  // MWT_LEFTMULTIPLY: x applies first
        case 3: next = dc.world.then(x); break;  // MWT_RIGHTMULTIPLY
        case 4: next = x; break;                 // MWT_SET
        default: break;
        }
        // Checks the product as well as the input, since two finite matrices can overflow when
        // combined. A transform with determinant 0 has no inverse and is refused, keeping the
        // previous one.
        if (next.finite() && next.det() != 0) dc.world = next;
        break;
    }
    default: return false;
    }
    return true;
}

// Records that make or select pens, brushes and fonts. False for any other.
bool emf_reader::create_object(std::uint32_t type, byte_view r) {
    switch (type) {
    case emr_createpen: {
        if (!r.has(0, 28)) break;
        gdi_object o;
        o.kind = gdi_object::pen;
        o.pen_v.style = r.u32(12);
        o.pen_v.width = std::abs(static_cast<double>(r.i32(16)));
        // Width 0 asks for the thinnest line whatever the scale, which is what cosmetic means
        // here.
        o.pen_v.cosmetic = o.pen_v.width == 0;
        o.pen_v.color = colorref(r.u32(24));
        store(r.u32(8), o);
        break;
    }
    case emr_extcreatepen: {
        if (!r.has(0, 52)) break;
        gdi_object o;
        o.kind = gdi_object::pen;
        pen_def& pen = o.pen_v;
        pen.style = r.u32(28);
        pen.cosmetic = (pen.style & 0x10000) == 0;  // PS_GEOMETRIC
        // A cosmetic pen's stored width is ignored, so both kinds of pen record express a thin
        // line as width 0.
        pen.width = pen.cosmetic ? 0 : static_cast<double>(r.u32(32));
        if (r.u32(36) == 1) pen.style = (pen.style & ~0xFu) | 5;  // BS_NULL brush: no pen
        pen.color = colorref(r.u32(40));
        std::uint64_t entries = r.u32(48);
        // Style 7 is the user-defined dash pattern. More than 16 entries, or entries that do not
        // fit in the record, leave the dash list empty while the pen itself is still created.
        if ((pen.style & 0xF) == 7 && entries <= 16 && r.has(52, static_cast<std::size_t>(entries) * 4))
            for (std::size_t i = 0; i < entries; ++i) pen.dashes.push_back(r.u32(52 + i * 4));
        store(r.u32(8), o);
        break;
    }
    case emr_createbrushindirect: {
        if (!r.has(0, 24)) break;
        gdi_object o;
        o.kind = gdi_object::brush;
        std::uint32_t style = r.u32(12);
        // Styles 1 (hollow) and 2 (hatched) are kept; any other is drawn as solid in the brush's
        // colour.
        o.brush_v.style = style == 1 || style == 2 ? style : 0;
        o.brush_v.color = colorref(r.u32(16));
        o.brush_v.hatch = r.u32(20);
        store(r.u32(8), o);
        break;
    }
    case emr_createmonobrush:
    case emr_createdibpatternbrushpt: {
        if (!r.has(0, 32)) break;
        gdi_object o;
        o.kind = gdi_object::brush;
        o.brush_v.style = 5;  // BS_DIBPATTERN
        // Mid grey stands in for the pattern: if the bitmap cannot be read, the style falls back
        // to 0 and the brush fills with this colour.
        o.brush_v.color = {128, 128, 128};
        o.brush_v.pattern = dib(r, r.u32(16), r.u32(20), r.u32(24), r.u32(28), r.u32(12), false);
        if (!o.brush_v.pattern) o.brush_v.style = 0;
        store(r.u32(8), o);
        break;
    }
    case emr_extcreatefontindirectw: {
        if (!r.has(0, 104)) break;
        gdi_object o;
        o.kind = gdi_object::font;
        font_def& f = o.font_v;
        f.height = r.i32(12);
        f.width = r.i32(16);
        // Tenths of a degree, reduced to less than one full turn: 4500 becomes 900, and a negative
        // angle keeps its sign.
        f.escapement = r.i32(20) % 3600;
        f.weight = r.i32(28);
        f.italic = r.u8(32) != 0;
        f.underline = r.u8(33) != 0;
        f.strikeout = r.u8(34) != 0;
        f.charset = r.u8(35);
        f.pitch_family = r.u8(39);
        // The face name is a fixed field of 32 UTF-16 units that ends at the first NUL, or at the
        // field's end when there is none.
        for (std::size_t i = 0; i < 32; ++i) {
            char32_t c = r.u16(40 + i * 2);
            if (c == 0) break;
            append_utf8(f.face, c);
        }
        store(r.u32(8), o);
        break;
    }
    case emr_selectobject: select(r.u32(8)); break;
    case emr_deleteobject: objects_.erase(r.u32(8)); break;
    default: return false;
    }
    return true;
}

// Offers the record first to set_state and create_object, and draws only when neither knows the
// type. Types that nobody handles fall through to the default and are ignored.
void emf_reader::record(std::uint32_t type, byte_view r) {
    if (set_state(type, r) || create_object(type, r)) return;
    device_context& dc = p_.dc();
    switch (type) {
    case emr_polybezier: case emr_polygon: case emr_polyline: case emr_polybezierto: case emr_polylineto:
        poly(type, r, false);
        break;
    case emr_polybezier16: case emr_polygon16: case emr_polyline16: case emr_polybezierto16:
    case emr_polylineto16:
        poly(type, r, true);
        break;
    case emr_polypolyline: case emr_polypolygon: polypoly(type, r, false); break;
    case emr_polypolyline16: case emr_polypolygon16: polypoly(type, r, true); break;
    case emr_polydraw: polydraw(r, false); break;
    case emr_polydraw16: polydraw(r, true); break;

    case emr_rectangle: p_.rectangle(r.i32(8), r.i32(12), r.i32(16), r.i32(20)); break;
    case emr_ellipse: p_.ellipse(r.i32(8), r.i32(12), r.i32(16), r.i32(20)); break;
    case emr_roundrect:
        p_.round_rect(r.i32(8), r.i32(12), r.i32(16), r.i32(20), r.i32(24), r.i32(28));
        break;
    case emr_arc: case emr_chord: case emr_pie: case emr_arcto: {
        // An arc needs its whole 40 bytes: the bounding box, then two points that fix where it
        // starts and ends.
        if (!r.has(0, 40)) break;
        svg_player::arc_kind k = type == emr_arc     ? svg_player::arc_open
                                 : type == emr_chord ? svg_player::arc_chord
                                 : type == emr_pie   ? svg_player::arc_pie
                                                     : svg_player::arc_to;
        p_.arc(k, r.i32(8), r.i32(12), r.i32(16), r.i32(20), pt32(r, 24), pt32(r, 32));
        break;
    }
    case emr_anglearc:
        if (r.has(0, 28)) p_.angle_arc(pt32(r, 8), r.u32(16), r.f32(20), r.f32(24));
        break;

    case emr_beginpath: p_.begin_path(); break;
    case emr_endpath: p_.end_path(); break;
    case emr_closefigure: p_.close_figure(); break;
    case emr_abortpath: p_.abort_path(); break;
    case emr_fillpath: p_.fill_path(true, false); break;
    case emr_strokepath: p_.fill_path(false, true); break;
    case emr_strokeandfillpath: p_.fill_path(true, true); break;
    case emr_selectclippath: p_.select_clip_path(static_cast<int>(r.u32(8))); break;

    case emr_intersectcliprect: p_.intersect_clip_rect(r.i32(8), r.i32(12), r.i32(16), r.i32(20)); break;
    case emr_excludecliprect: p_.exclude_clip_rect(r.i32(8), r.i32(12), r.i32(16), r.i32(20)); break;
    case emr_extselectcliprgn: {
        std::uint32_t cb = r.u32(8);
        int mode = static_cast<int>(r.u32(12));
        // Windows writes clipping regions in device units.
        std::vector<double> rects = cb ? region_rects(r, 16, cb) : std::vector<double>();
        p_.clip_region(rects, mode, true);
        break;
    }
    case emr_fillrgn: {
        // The brush handle at 28 pushes the region to 32; the paint record has no handle, so its
        // region starts at 28.
        std::vector<double> rects = region_rects(r, 32, r.u32(24));
        gdi_object stock;
        const gdi_object* o = nullptr;
        std::uint32_t ih = r.u32(28);
        if (stock_object(ih, stock)) {
            o = &stock;
        } else {
            auto it = objects_.find(ih);
            if (it != objects_.end()) o = &it->second;
        }
        // A handle that is unknown or names a pen or font draws nothing. The brush is used for
        // this fill alone and the current one stays selected.
        if (o && o->kind == gdi_object::brush) p_.fill_rects(rects, o->brush_v, false);
        break;
    }
    case emr_paintrgn: p_.fill_rects(region_rects(r, 28, r.u32(24)), dc.brush, false); break;

    case emr_exttextouta: text(r, false); break;
    case emr_exttextoutw: text(r, true); break;

    case emr_bitblt: case emr_stretchblt: case emr_maskblt: case emr_setdibitstodevice:
    case emr_stretchdibits: case emr_alphablend: case emr_transparentblt:
        blt(type, r);
        break;
    case emr_gradientfill: gradient(r); break;
    default: break;  // comments (EMF+ included), palettes, colour spaces and the rest draw nothing here
    }
}

}  // namespace

// Works out the picture's area and size from the header, then plays the records through one
// player. An empty result means the header gave no usable size.
converted_image play_emf(std::string_view bytes, std::uint64_t* mask_pixels_left) {
    byte_view v(bytes);
    std::uint32_t header_size = v.u32(4);
    double bl = v.i32(8), bt = v.i32(12), br = v.i32(16), bb = v.i32(20);
    double fl = v.i32(24), ft = v.i32(28), fr = v.i32(32), fb = v.i32(36);
    double dev_x = v.i32(72), dev_y = v.i32(76), mm_x = v.i32(80), mm_y = v.i32(84);
    if (header_size >= 108) {
        // Micrometres are the precise size, when they agree with the millimetres.
        double um_x = v.u32(100) / 1000.0, um_y = v.u32(104) / 1000.0;
        // The finer value is accepted within 1 mm or 2 percent, whichever is larger. For 320 mm
        // that allows 6.4, so 325.0 is taken and 330.0 is not.
        if (um_x > 0 && std::fabs(um_x - mm_x) <= std::max(1.0, 0.02 * mm_x)) mm_x = um_x;
        if (um_y > 0 && std::fabs(um_y - mm_y) <= std::max(1.0, 0.02 * mm_y)) mm_y = um_y;
    }
    // Device pixels per millimetre, taken as 96 dpi when the header gives no usable device size.
    double ppmm_x = dev_x > 0 && mm_x > 0 ? dev_x / mm_x : 96 / 25.4;
    double ppmm_y = dev_y > 0 && mm_y > 0 ? dev_y / mm_y : 96 / 25.4;

    double vx, vy, vw, vh, wpx, hpx;
    // The frame is in hundredths of a millimetre. A width of 2540 is 25.4 mm, hence 96 output
    // pixels; on a device of 1280 pixels over 320 mm it covers 25.4 * 4 = 101.6 device units.
    if (fr > fl && fb > ft) {
        vx = fl / 100 * ppmm_x;
        vy = ft / 100 * ppmm_y;
        vw = (fr - fl) / 100 * ppmm_x;
        vh = (fb - ft) / 100 * ppmm_y;
        wpx = (fr - fl) / 100 / 25.4 * 96;
        hpx = (fb - ft) / 100 / 25.4 * 96;
    } else if (br >= bl && bb >= bt) {
        vx = bl;
        vy = bt;
        vw = br - bl + 1;
        vh = bb - bt + 1;
        wpx = vw / ppmm_x / 25.4 * 96;
        hpx = vh / ppmm_y / 25.4 * 96;
    } else {
        return {};
    }
    for (double d : {vx, vy, vw, vh, wpx, hpx})
        if (!std::isfinite(d)) return {};
    if (vw <= 0 || vh <= 0 || wpx <= 0 || hpx <= 0) return {};
    // Only the output size is clamped; the viewed area keeps its real extent, so an extreme
    // picture is scaled and not cropped.
    wpx = std::max(1.0, std::min(wpx, 100000.0));
    hpx = std::max(1.0, std::min(hpx, 100000.0));

    // The player's limit grows with the input: 1000 bytes give 8000 + 1048576 = 1056576.
    std::size_t limit = bytes.size() * 8 + (1u << 20);
    svg_player player(vx, vy, vw, vh, wpx, hpx, limit);
    player.set_device_resolution(ppmm_x, ppmm_y);
    player.share_mask_pixels(mask_pixels_left);
    emf_reader reader(player);

    std::size_t off = 0;
    while (v.has(off, 8) && !player.failed()) {
        std::uint32_t type = v.u32(off), size = v.u32(off + 4);
        // A size below 8 could not even cover its own type and size fields, and a size of 0 would
        // keep the loop at the same place for ever. Records before the bad one have already been
        // played.
        if (size < 8 || !v.has(off, size)) break;
        if (type == emr_eof) break;
        // The reader gets a view of just this record, so a bad offset inside it cannot reach into
        // its neighbours. The header record was used above and is not replayed.
        if (type != emr_header) reader.record(type, byte_view(v.sub(off, size)));
        off += size;
    }
    return player.finish();
}

}  // namespace docx::metafile_detail

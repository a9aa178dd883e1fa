// WMF records → the shared player. A WMF has no device of its own: like
// Windows' player we map its window onto a fixed viewport, the placeable
// header's bounding box (or the first window the file sets).
#include "image/metafile_internal.h"

#include "text/utf8.h"

#include <algorithm>
#include <cmath>
#include <set>

namespace docx::metafile_detail {

namespace {

// These codes are matched against the 16-bit word at byte 4 of each record. The high byte matters
// too: for the bitmap records it gives the parameter words of the form without a bitmap.
enum : std::uint16_t {
    meta_eof = 0x0000, meta_savedc = 0x001E, meta_setbkmode = 0x0102, meta_setmapmode = 0x0103,
    meta_setrop2 = 0x0104, meta_setpolyfillmode = 0x0106, meta_restoredc = 0x0127,
    meta_selectclipregion = 0x012C, meta_selectobject = 0x012D, meta_settextalign = 0x012E,
    meta_dibcreatepatternbrush = 0x0142, meta_deleteobject = 0x01F0, meta_createpatternbrush = 0x01F9,
    meta_setbkcolor = 0x0201, meta_settextcolor = 0x0209, meta_setwindoworg = 0x020B,
    meta_setwindowext = 0x020C, meta_offsetwindoworg = 0x020F, meta_lineto = 0x0213, meta_moveto = 0x0214,
    meta_createpenindirect = 0x02FA, meta_createfontindirect = 0x02FB, meta_createbrushindirect = 0x02FC,
    meta_createpalette = 0x00F7, meta_polygon = 0x0324, meta_polyline = 0x0325,
    meta_scalewindowext = 0x0410, meta_excludecliprect = 0x0415, meta_intersectcliprect = 0x0416,
    meta_ellipse = 0x0418, meta_rectangle = 0x041B, meta_textout = 0x0521, meta_polypolygon = 0x0538,
    meta_roundrect = 0x061C, meta_patblt = 0x061D, meta_createregion = 0x06FF, meta_arc = 0x0817,
    meta_pie = 0x081A, meta_chord = 0x0830, meta_dibbitblt = 0x0940, meta_exttextout = 0x0A32,
    meta_dibstretchblt = 0x0B41, meta_stretchdib = 0x0F43,
};

// Select and delete records name a slot with 16 bits, so every slot of a table this size can be
// reached.
constexpr std::size_t max_objects = 65535;

// Turns one record at a time into calls on the player. The device context lives in the player;
// only the object table is kept here. The player is held by reference and must outlive the reader.
class wmf_reader {
public:
    explicit wmf_reader(svg_player& p) : p_(p) {}
    void record(std::uint16_t fn, byte_view r);

private:
    svg_player& p_;
    std::vector<gdi_object> objects_;  // kind none = free slot
    // Ordered, so that begin() is the lowest free slot. It must match the blank slots exactly:
    // deleting adds an index, store removes it.
    std::set<std::size_t> free_;       // free slots below objects_.size()

    // Parameters start after the 6-byte record header, 16-bit words.
    static double s(byte_view r, std::size_t word) { return r.i16(6 + word * 2); }
    void store(gdi_object o);
    bool set_state(std::uint16_t fn, byte_view r);
    bool create_object(std::uint16_t fn, byte_view r);
    std::shared_ptr<const bitmap> packed_dib(byte_view r, std::size_t off);
    void text_out(byte_view r);
    void ext_text_out(byte_view r);
    bool read_points(byte_view r, std::size_t off, std::size_t count, std::vector<point>& out);
};

// Later records name objects by slot number alone, so the slot chosen here decides what they
// select. With slots 1 and 3 of 0..3 free, the next three objects go to 1, 3 and 4. With no free
// slot and a full table the object is dropped.
void wmf_reader::store(gdi_object o) {
    // A new object takes the lowest free slot, as in Windows' object table.
    // The header's table size is not trusted: the table grows as needed.
    if (!free_.empty()) {
        objects_[*free_.begin()] = std::move(o);
        free_.erase(free_.begin());
    } else if (objects_.size() < max_objects) {
        objects_.push_back(std::move(o));
    }
}

// Splits the bytes from off into the DIB's header part, as long as dib_info_size says, and the
// pixel bytes after it. Null means no usable picture: no header, nothing after it, or a conversion
// that gave no MIME type.
std::shared_ptr<const bitmap> wmf_reader::packed_dib(byte_view r, std::size_t off) {
    std::string_view rest = r.sub(off, r.size() > off ? r.size() - off : 0);
    std::size_t info = dib_info_size(rest);
    if (info == 0 || info >= rest.size()) return nullptr;
    auto b = std::make_shared<bitmap>(dib_to_bitmap(rest.substr(0, info), rest.substr(info), false));
    if (b->mime.empty()) return nullptr;
    return b;
}

// Points are stored x first, unlike the parameters of most records here. On failure out is left as
// it was.
bool wmf_reader::read_points(byte_view r, std::size_t off, std::size_t count, std::vector<point>& out) {
    // Checking off first keeps the subtraction from wrapping, and dividing avoids an overflow of
    // count * 4. With 20 bytes and off 8, at most 3 points fit. This comes before reserve, so a
    // false count claims no memory.
    if (off > r.size() || count > (r.size() - off) / 4) return false;
    out.clear();
    out.reserve(count);
    for (std::size_t i = 0; i < count; ++i) out.push_back({double(r.i16(off + i * 4)), double(r.i16(off + i * 4 + 2))});
    return true;
}

// The string comes before the position and is padded to a whole word. A length of 5 takes 6 bytes
// from byte 8, so y is at 14 and x at 16. No advances are set, so the player aligns the run with
// text-anchor.
void wmf_reader::text_out(byte_view r) {
    std::int64_t len = r.i16(6);
    if (len <= 0) return;
    std::size_t padded = static_cast<std::size_t>((len + 1) & ~std::int64_t(1));
    if (!r.has(8, padded + 4)) return;
    text_run run;
    run.chars = decode_font_text(r.sub(8, static_cast<std::size_t>(len)), p_.dc().font);
    run.ref = {double(r.i16(8 + padded + 2)), double(r.i16(8 + padded))};
    p_.text(run);
}

// Fixed part: y, x, length and options, 14 bytes in all. Then come an optional rectangle, the
// padded string and optional advances, each found from the end of the one before.
void wmf_reader::ext_text_out(byte_view r) {
    if (!r.has(0, 14)) return;
    text_run run;
    run.ref = {s(r, 1), s(r, 0)};
    std::int64_t len = r.i16(10);
    run.options = r.u16(12);
    std::size_t off = 14;
    if (run.options & 0x6) {  // ETO_OPAQUE | ETO_CLIPPED carry a rectangle
        if (!r.has(14, 8)) return;
        run.has_rect = true;
        for (int k = 0; k < 4; ++k) run.rect[k] = r.i16(14 + k * 2);
        off += 8;
    }
    // With an empty or cut-off string the run still goes to the player, which paints an opaque
    // rectangle before it looks at the characters.
    if (len > 0 && r.has(off, static_cast<std::size_t>(len))) {
        run.chars = decode_font_text(r.sub(off, static_cast<std::size_t>(len)), p_.dc().font);
        // The advances start on a word boundary: a string of 3 bytes at 14 puts them at 18.
        std::size_t dx_off = off + static_cast<std::size_t>((len + 1) & ~std::int64_t(1));
        if (r.has(dx_off, static_cast<std::size_t>(len) * 2)) {
            for (std::int64_t i = 0; i < len; ++i) run.advances.push_back(r.i16(dx_off + static_cast<std::size_t>(i) * 2));
            // The record holds one advance per byte. Where decoding joins bytes, say 4 bytes into
            // 2 characters, the advances no longer pair with characters and are dropped.
            if (run.advances.size() != run.chars.size()) run.advances.clear();
        }
    }
    run.glyph_indices = (run.options & 0x10) != 0;
    p_.text(run);
}

// Records that set the device context: modes, colours, the window and
// saved contexts. False for any other.
bool wmf_reader::set_state(std::uint16_t fn, byte_view r) {
    device_context& dc = p_.dc();
    switch (fn) {
    case meta_savedc: p_.save_dc(); break;
    // Read as signed, since in GDI a negative number counts back from the latest saved context.
    case meta_restoredc: p_.restore_dc(static_cast<int>(s(r, 0))); break;
    case meta_setbkmode: {
        // A value out of range leaves the mode as it was; the record still counts as handled. The
        // fill mode and raster operation below follow the same rule.
        int m = r.u16(6);
        if (m == 1 || m == 2) dc.bk_mode = m;
        break;
    }
    case meta_setpolyfillmode: {
        int m = r.u16(6);
        if (m == 1 || m == 2) dc.fill_mode = m;
        break;
    }
    case meta_setrop2: {
        int m = r.u16(6);
        if (m >= 1 && m <= 16) dc.rop2 = m;
        break;
    }
    case meta_settextalign: dc.text_align = r.u16(6); break;
    case meta_settextcolor: dc.text_color = colorref(r.u32(6)); break;
    case meta_setbkcolor: dc.bk_color = colorref(r.u32(6)); break;
    case meta_setmapmode: break;  // the player's viewport decides the mapping
    case meta_setwindoworg: dc.window_org = {s(r, 1), s(r, 0)}; break;
    case meta_setwindowext:
        // A window with a zero side has no scale, so both extents stay as they were.
        if (s(r, 0) != 0 && s(r, 1) != 0) dc.window_ext = {s(r, 1), s(r, 0)};
        break;
    case meta_offsetwindoworg: dc.window_org = {dc.window_org.x + s(r, 1), dc.window_org.y + s(r, 0)}; break;
    case meta_scalewindowext: {
        // Denominator before numerator, y before x. A width of 1000 with xn 1 and xd 2 becomes
        // 500. One zero among the four leaves both axes alone.
        double yd = s(r, 0), yn = s(r, 1), xd = s(r, 2), xn = s(r, 3);
        if (xn == 0 || xd == 0 || yn == 0 || yd == 0) break;
        dc.window_ext = {dc.window_ext.x * xn / xd, dc.window_ext.y * yn / yd};
        break;
    }
    default: return false;
    }
    return true;
}

// Records that make, select or delete objects. False for any other.
bool wmf_reader::create_object(std::uint16_t fn, byte_view r) {
    // A record too short for its object is skipped but still returns true, so record() does not
    // try it as a drawing.
    device_context& dc = p_.dc();
    switch (fn) {
    case meta_createpenindirect: {
        if (!r.has(0, 16)) break;
        gdi_object o;
        o.kind = gdi_object::pen;
        o.pen_v.style = r.u16(6);
        // The width is stored as a point of which only x counts; its y fills the next word, which
        // puts the colour at byte 12. Zero width means a cosmetic pen.
        o.pen_v.width = std::fabs(s(r, 1));
        o.pen_v.cosmetic = o.pen_v.width == 0;
        o.pen_v.color = colorref(r.u32(12));
        store(o);
        break;
    }
    case meta_createbrushindirect: {
        if (!r.has(0, 14)) break;
        gdi_object o;
        o.kind = gdi_object::brush;
        std::uint32_t style = r.u16(6);
        // Only styles 1 and 2 are kept as they are; any other becomes 0.
        o.brush_v.style = style == 1 || style == 2 ? style : 0;
        o.brush_v.color = colorref(r.u32(8));
        o.brush_v.hatch = r.u16(12);
        store(o);
        break;
    }
    case meta_dibcreatepatternbrush: {
        gdi_object o;
        o.kind = gdi_object::brush;
        o.brush_v.style = 5;
        o.brush_v.color = {128, 128, 128};
        if (r.u16(8) != 1) o.brush_v.pattern = packed_dib(r, 10);  // not DIB_PAL_COLORS
        // Without a usable pattern the brush falls back to style 0 with the grey set above, and
        // still takes its slot.
        if (!o.brush_v.pattern) o.brush_v.style = 0;
        store(o);
        break;
    }
    case meta_createpatternbrush: {
        // A device-dependent bitmap pattern: grey stands in for it.
        gdi_object o;
        o.kind = gdi_object::brush;
        o.brush_v.color = {128, 128, 128};
        store(o);
        break;
    }
    case meta_createfontindirect: {
        if (!r.has(0, 24)) break;
        gdi_object o;
        o.kind = gdi_object::font;
        font_def& f = o.font_v;
        f.height = s(r, 0);
        f.width = s(r, 1);
        // Tenths of a degree, reduced to less than one turn with the sign kept: -3700 becomes
        // -100. The player divides by 10 when it rotates the text.
        f.escapement = static_cast<int>(s(r, 2)) % 3600;
        f.weight = static_cast<int>(s(r, 4));
        f.italic = r.u8(16) != 0;
        f.underline = r.u8(17) != 0;
        f.strikeout = r.u8(18) != 0;
        f.charset = r.u8(19);
        f.pitch_family = r.u8(23);
        std::string face;
        // The name has at most 32 bytes and may end at a zero byte or at the end of the record.
        for (std::size_t i = 24; i < r.size() && i < 24 + 32; ++i) {
            char c = static_cast<char>(r.u8(i));
            if (c == 0) break;
            face += c;
        }
        // Charset 2 is for symbol fonts and describes their glyphs, not the letters of the name,
        // so the name is decoded as charset 0. It is stored as UTF-8, which the generic family
        // lookup searches.
        for (char32_t c : decode_ansi(face, f.charset == 2 ? 0 : f.charset)) append_utf8(f.face, c);
        store(o);
        break;
    }
    case meta_createpalette:
    case meta_createregion: {
        // Nothing draws with palettes or regions, but each must hold a slot or the numbers of
        // later objects would shift.
        gdi_object o;
        o.kind = gdi_object::other;
        store(o);
        break;
    }
    case meta_selectobject: {
        std::size_t i = r.u16(6);
        if (i >= objects_.size()) break;
        // Selecting copies the object into the context, so deleting or replacing the slot later
        // does not change what is in use. Free slots and kind other change nothing.
        const gdi_object& o = objects_[i];
        if (o.kind == gdi_object::pen) dc.pen = o.pen_v;
        else if (o.kind == gdi_object::brush) dc.brush = o.brush_v;
        else if (o.kind == gdi_object::font) dc.font = o.font_v;
        break;
    }
    case meta_deleteobject: {
        std::size_t i = r.u16(6);
        // Deleting a slot that is already free, or past the table, does nothing.
        if (i < objects_.size() && objects_[i].kind != gdi_object::none) {
            objects_[i] = gdi_object();
            free_.insert(i);
        }
        break;
    }
    default: return false;
    }
    return true;
}

// State records are tried first, then object records, then drawing; unknown codes are ignored.
// Parameters lie in the reverse order of the GDI call, so a point has y in word 0 and x in word 1,
// and a rectangle has its left side in word 3.
void wmf_reader::record(std::uint16_t fn, byte_view r) {
    if (set_state(fn, r) || create_object(fn, r)) return;
    switch (fn) {
    case meta_moveto: p_.move_to({s(r, 1), s(r, 0)}); break;
    case meta_lineto: p_.line_to({s(r, 1), s(r, 0)}); break;
    case meta_rectangle: p_.rectangle(s(r, 3), s(r, 2), s(r, 1), s(r, 0)); break;
    case meta_ellipse: p_.ellipse(s(r, 3), s(r, 2), s(r, 1), s(r, 0)); break;
    // Words 1 and 0 are the width and height of the corner ellipse.
    case meta_roundrect: p_.round_rect(s(r, 5), s(r, 4), s(r, 3), s(r, 2), s(r, 1), s(r, 0)); break;
    case meta_arc: case meta_pie: case meta_chord: {
        if (!r.has(0, 22)) break;
        svg_player::arc_kind k = fn == meta_arc ? svg_player::arc_open
                                 : fn == meta_pie ? svg_player::arc_pie
                                                  : svg_player::arc_chord;
        p_.arc(k, s(r, 7), s(r, 6), s(r, 5), s(r, 4), {s(r, 3), s(r, 2)}, {s(r, 1), s(r, 0)});
        break;
    }
    case meta_polygon:
    case meta_polyline: {
        std::int64_t n = r.i16(6);
        std::vector<point> pts;
        // A negative count must be refused before the cast, which would turn it into a huge one.
        if (n < 0 || !read_points(r, 8, static_cast<std::size_t>(n), pts)) break;
        if (fn == meta_polygon) p_.polygon(pts); else p_.polyline(pts);
        break;
    }
    case meta_polypolygon: {
        std::size_t n = r.u16(6);
        if (!r.has(8, n * 2)) break;
        // All the counts come first, then all the points in one block. Counts of 3 and 4 put the
        // first outline at byte 12 and the second at 24.
        std::size_t off = 8 + n * 2;
        std::vector<std::vector<point>> polys;
        for (std::size_t i = 0; i < n; ++i) {
            std::size_t c = r.u16(8 + i * 2);
            std::vector<point> pts;
            // Leaves only the loop: the outlines read before a cut-off one are still drawn.
            if (!read_points(r, off, c, pts)) break;
            off += c * 4;
            polys.push_back(std::move(pts));
        }
        p_.poly_polygon(polys);
        break;
    }
    case meta_textout: text_out(r); break;
    case meta_exttextout: ext_text_out(r); break;

    case meta_intersectcliprect: p_.intersect_clip_rect(s(r, 3), s(r, 2), s(r, 1), s(r, 0)); break;
    case meta_excludecliprect: p_.exclude_clip_rect(s(r, 3), s(r, 2), s(r, 1), s(r, 0)); break;
    case meta_selectclipregion: p_.reset_clip(); break;  // regions are not kept; widen

    case meta_patblt:
        if (r.has(0, 18)) p_.pattern_blt(s(r, 5), s(r, 4), s(r, 3), s(r, 2), r.u32(6));
        break;
    case meta_dibstretchblt:
    case meta_stretchdib:
    case meta_dibbitblt: {
        std::uint32_t rop = r.u32(6);
        // Without a bitmap the record is a pattern fill, one word shorter.
        std::size_t no_bitmap_words = static_cast<std::size_t>(fn >> 8) + 3;
        // The high byte counts parameter words and 3 more make up the record header: 0x0940 gives
        // 9 + 3 = 12 words, 24 bytes.
        if (fn != meta_stretchdib && r.size() == no_bitmap_words * 2) {
            if (fn == meta_dibstretchblt)
                p_.pattern_blt(s(r, 9), s(r, 8), s(r, 7), s(r, 6), rop);
            else
                p_.pattern_blt(s(r, 7), s(r, 6), s(r, 5), s(r, 4), rop);
            break;
        }
        blit b;
        std::shared_ptr<const bitmap> bmp;
        if (fn == meta_dibstretchblt) {
            if (!r.has(0, 26)) break;
            b.sh = s(r, 2); b.sw = s(r, 3); b.sy = s(r, 4); b.sx = s(r, 5);
            b.h = s(r, 6); b.w = s(r, 7); b.y = s(r, 8); b.x = s(r, 9);
            bmp = packed_dib(r, 26);
        } else if (fn == meta_stretchdib) {
            // Two bytes longer than the stretch record above, because a colour usage word follows
            // the raster operation and moves each later parameter by one word.
            if (!r.has(0, 28)) break;
            if (r.u16(10) == 1) break;  // DIB_PAL_COLORS
            b.sh = s(r, 3); b.sw = s(r, 4); b.sy = s(r, 5); b.sx = s(r, 6);
            b.h = s(r, 7); b.w = s(r, 8); b.y = s(r, 9); b.x = s(r, 10);
            bmp = packed_dib(r, 28);
            // StretchDIBits counts source rows from the bottom of a bottom-up DIB.
            if (bmp && bmp->bottom_up) b.sy = bmp->height - b.sy - b.sh;
        } else {
            if (!r.has(0, 22)) break;
            b.sy = s(r, 2); b.sx = s(r, 3); b.h = s(r, 4); b.w = s(r, 5); b.y = s(r, 6); b.x = s(r, 7);
            // This record has no source size of its own; it copies at the size of the target,
            // whose sides may be negative.
            b.sw = std::fabs(b.w);
            b.sh = std::fabs(b.h);
            bmp = packed_dib(r, 22);
        }
        if (!bmp) break;
        // PATCOPY, BLACKNESS and WHITENESS take nothing from the bitmap, so the target is filled
        // instead.
        if (rop == 0x00F00021 || rop == 0x00000042 || rop == 0x00FF0062) {
            p_.pattern_blt(b.x, b.y, b.w, b.h, rop);
            break;
        }
        // This operation leaves the target as it is.
        if (rop == 0x00AA0029) break;
        if (b.sw <= 0 || b.sh <= 0) {
            b.sw = -1;
            b.sh = -1;
        }
        p_.draw_bitmap(b, bmp, rop);
        break;
    }
    default: break;
    }
}

// The frame keeps its direction: l may exceed r, and t may exceed b. An inch of 0 means that the
// size of a unit is unknown.
struct wmf_layout {
    std::size_t records = 0;  // offset of the first record
    bool placeable = false;
    double l = 0, t = 0, r = 0, b = 0;
    double inch = 0;
};

// The placeable header's frame and units, or the first window the file
// sets; false when neither frames it.
bool read_layout(const byte_view& v, wmf_layout& w) {
    std::size_t h = 0;
    if (v.u32(0) == 0x9AC6CDD7u) {
        w.placeable = true;
        w.l = v.i16(6);
        w.t = v.i16(8);
        w.r = v.i16(10);
        w.b = v.i16(12);
        w.inch = v.u16(14);
        h = 22;
    }
    // The standard header is 18 bytes and states its own size as 9 words; anything else is not
    // played.
    if (!v.has(h, 18) || v.u16(h + 2) != 9) return false;
    w.records = h + 18;

    // Without a placeable header the first window the file sets frames it.
    if (!w.placeable || w.r == w.l || w.b == w.t) {
        bool have_org = false, have_ext = false;
        double ox = 0, oy = 0, ex = 0, ey = 0;
        std::size_t off = w.records;
        for (int n = 0; v.has(off, 6) && n < 100000 && !(have_org && have_ext); ++n) {
            std::uint64_t words = v.u32(off);
            std::uint16_t fn = v.u16(off + 4);
            // A record shorter than its 3-word header is refused; a length of 0 would keep off
            // from moving.
            if (words < 3 || words > (v.size() - off) / 2 || fn == meta_eof) break;
            if (fn == meta_setwindoworg && !have_org) {
                oy = v.i16(off + 6);
                ox = v.i16(off + 8);
                have_org = true;
            } else if (fn == meta_setwindowext && !have_ext) {
                ey = v.i16(off + 6);
                ex = v.i16(off + 8);
                // An extent with a zero side does not count, so the search goes on to the next
                // one.
                have_ext = ex != 0 && ey != 0;
            }
            off += static_cast<std::size_t>(words) * 2;
        }
        // Only the extent is required; a missing origin stays at 0, 0.
        if (!have_ext) return false;
        w.l = ox;
        w.t = oy;
        w.r = ox + ex;
        w.b = oy + ey;
        w.inch = 0;
    }
    return true;
}

}  // namespace

// Finds the frame, sets up a player whose mapping starts from it, then feeds it the records in
// order. The result is empty when there is no frame or it has no area.
converted_image play_wmf(std::string_view bytes, std::uint64_t* mask_pixels_left) {
    byte_view v(bytes);
    wmf_layout w;
    if (!read_layout(v, w)) return {};
    double l = std::min(w.l, w.r), r = std::max(w.l, w.r), t = std::min(w.t, w.b), b = std::max(w.t, w.b);
    double vw = r - l, vh = b - t;
    if (vw <= 0 || vh <= 0) return {};
    double wpx, hpx;
    if (w.inch > 0) {
        // At 96 pixels an inch, 2880 units with 1440 to the inch give 192 pixels.
        wpx = vw / w.inch * 96;
        hpx = vh / w.inch * 96;
    } else {
        // Unknown units: show it at most about a page wide.
        double scale = std::min(1.0, 800.0 / std::max(vw, vh));
        // A frame of 1600 by 400 is halved to 800 by 200; one within 800 is not enlarged.
        wpx = vw * scale;
        hpx = vh * scale;
    }
    wpx = std::max(1.0, std::min(wpx, 100000.0));
    hpx = std::max(1.0, std::min(hpx, 100000.0));

    std::size_t limit = bytes.size() * 8 + (1u << 20);
    svg_player player(l, t, vw, vh, wpx, hpx, limit);
    player.share_mask_pixels(mask_pixels_left);
    device_context& dc = player.dc();
    dc.map_mode = mm_anisotropic;
    // Window and viewport start out equal, so coordinates map to themselves. Later window records
    // change only the window, and the drawing is scaled into the fixed viewport. The extents keep
    // their signs, which min and max above removed from the picture's size.
    dc.window_org = {w.l, w.t};
    dc.window_ext = {w.r - w.l, w.b - w.t};
    dc.viewport_org = {w.l, w.t};
    dc.viewport_ext = {w.r - w.l, w.b - w.t};
    wmf_reader reader(player);

    std::size_t off = w.records;
    while (v.has(off, 6) && !player.failed()) {
        std::uint64_t words = v.u32(off);
        std::uint16_t fn = v.u16(off + 4);
        // A record with a false length ends the playback, and what was drawn so far is kept.
        if (words < 3 || words > (v.size() - off) / 2) break;
        if (fn == meta_eof) break;
        std::size_t size = static_cast<std::size_t>(words) * 2;
        // The view covers this record alone, so its offsets count from its own header and its
        // bounds checks stop at its end.
        reader.record(fn, byte_view(v.sub(off, size)));
        off += size;
    }
    return player.finish();
}

}  // namespace docx::metafile_detail

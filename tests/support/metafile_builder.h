// EMF and WMF pictures built record by record, for the metafile tests
// and the metafile fuzzer's seeds.
#pragma once

#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <string>
#include <vector>

namespace docx_test::metafiles {

// Low byte first, as both formats need: 0x1234 becomes 34 12. Bits above the sixteenth are
// dropped, so a negative number cast to unsigned keeps its two's complement form.
inline void put16(std::string& s, std::uint32_t v) {
    s += static_cast<char>(v & 0xff);
    s += static_cast<char>((v >> 8) & 0xff);
}
inline void put32(std::string& s, std::uint32_t v) {
    put16(s, v & 0xffff);
    put16(s, v >> 16);
}
inline void putf(std::string& s, float f) {
    std::uint32_t v;
    // Copies the bit pattern rather than converting the value: 1.0f is written as 0x3F800000.
    std::memcpy(&v, &f, 4);
    put32(s, v);
}
inline std::string u32s(std::initializer_list<std::int64_t> values) {
    std::string s;
    // The 64-bit list accepts negative numbers and values above 0x7FFFFFFF side by side; the cast
    // wraps them, so -1 becomes 0xFFFFFFFF.
    for (std::int64_t v : values) put32(s, static_cast<std::uint32_t>(v));
    return s;
}
inline std::string u16s(std::initializer_list<std::int64_t> values) {
    std::string s;
    for (std::int64_t v : values) put16(s, static_cast<std::uint32_t>(v));
    return s;
}
// Writes code units with no terminator; callers pad or cut the result to suit their field.
inline std::string utf16(const std::u16string& text) {
    std::string s;
    for (char16_t c : text) put16(s, c);
    return s;
}
// Red sits in the low byte: rgb(255, 0, 0) is 0x000000FF. Components must be 0 to 255, since
// nothing masks them.
inline std::uint32_t rgb(int r, int g, int b) { return static_cast<std::uint32_t>(r | (g << 8) | (b << 16)); }

// EMF on a 96 dpi reference device, so that device units are CSS pixels;
// the frame is 0..w × 0..h pixels (multiples of 24 pixels are whole
// hundredths of a millimetre).
class emf {
public:
    explicit emf(int w = 96, int h = 96) {
        std::string hdr;
        hdr += u32s({0, 0, w, h});                                   // bounds
        // A pixel at 96 dpi is 25.4 / 96 mm, or 635 / 24 hundredths of a millimetre: 96 pixels
        // give 2540. Other widths round down.
        hdr += u32s({0, 0, w * 635 / 24, h * 635 / 24});             // frame, 0.01 mm
        // The byte count is a placeholder that done() overwrites.
        hdr += u32s({0x464D4520, 0x10000, 0, 0});                    // signature, version, bytes, records
        hdr += u16s({1, 0});                                         // handles, reserved
        // The device is 960 pixels over 254 mm, ten inches, which makes the 96 dpi; the last two
        // fields repeat that size in micrometres. The body comes to 100 bytes, so the header
        // record is 108.
        hdr += u32s({0, 0, 0, 960, 960, 254, 254, 0, 0, 0, 254000, 254000});
        record(1, hdr);
    }
    emf& record(std::uint32_t type, const std::string& body) {
        std::string b = body;
        while (b.size() % 4) b += '\0';
        put32(bytes_, type);
        // The size counts the type and size fields and the padding: a 5-byte body is padded to 8
        // and recorded as 16.
        put32(bytes_, static_cast<std::uint32_t>(8 + b.size()));
        bytes_ += b;
        return *this;
    }
    // Each field takes 32 bits; records with 16-bit points need record() with a body from u16s.
    emf& rec(std::uint32_t type, std::initializer_list<std::int64_t> fields) { return record(type, u32s(fields)); }
    std::string done() {
        // Works on a copy, so more records can be added afterwards and done() called again.
        std::string out = bytes_;
        std::string eof = u32s({14, 20, 0, 16, 20});
        out += eof;
        std::string size;
        put32(size, static_cast<std::uint32_t>(out.size()));
        // Offset 48 is the header's byte count: 8 for type and size, 32 for the two rectangles, 8
        // for signature and version. Patched after the end record is appended, so the total
        // includes it.
        out.replace(48, 4, size);
        return out;
    }

private:
    std::string bytes_;
};

// EMF record types used below.
enum : std::uint32_t {
    POLYGON = 3, POLYLINE = 4, SETWINDOWEXTEX = 9, SETWINDOWORGEX = 10, SETVIEWPORTEXTEX = 11,
    SETMAPMODE = 17, SETBKMODE = 18, SETPOLYFILLMODE = 19, SETTEXTALIGN = 22, SETTEXTCOLOR = 24,
    MOVETOEX = 27, EXCLUDECLIPRECT = 29, INTERSECTCLIPRECT = 30, SAVEDC = 33, RESTOREDC = 34,
    SETWORLDTRANSFORM = 35, MODIFYWORLDTRANSFORM = 36, SELECTOBJECT = 37, CREATEPEN = 38,
    CREATEBRUSHINDIRECT = 39, DELETEOBJECT = 40, ELLIPSE = 42, RECTANGLE = 43, ROUNDRECT = 44, ARC = 45,
    PIE = 47, LINETO = 54, BEGINPATH = 59, ENDPATH = 60, CLOSEFIGURE = 61, FILLPATH = 62,
    STROKEPATH = 64, GDICOMMENT = 70, BITBLT = 76, STRETCHDIBITS = 81, EXTCREATEFONTINDIRECTW = 82,
    EXTTEXTOUTW = 84, POLYGON16 = 86, POLYPOLYGON16 = 91, EXTCREATEPEN = 95, ALPHABLEND = 114,
};
// The high bit tells a stock object from a handle created in the file: stock(NULL_BRUSH) is
// 0x80000005. It is 64-bit so that the value stays positive in a field list.
constexpr std::int64_t stock(int n) { return 0x80000000LL + n; }
constexpr int BLACK_BRUSH = 4, NULL_BRUSH = 5, BLACK_PEN = 7, NULL_PEN = 8;

inline std::string xform(float m11, float m12, float m21, float m22, float dx, float dy) {
    std::string s;
    for (float f : {m11, m12, m21, m22, dx, dy}) putf(s, f);
    return s;
}

inline std::string font_record(std::uint32_t index, int height, const std::u16string& face, int escapement = 0,
                        int weight = 400, int charset = 0) {
    // The escapement, in tenths of a degree, is written twice because the second field is the
    // orientation of the characters.
    std::string s = u32s({index, height, 0, escapement, escapement, weight});
    s += static_cast<char>(0);  // italic
    s += static_cast<char>(0);  // underline
    s += static_cast<char>(0);  // strikeout
    s += static_cast<char>(charset);
    s += std::string(4, '\0');  // precision, quality, pitch and family
    std::string name = utf16(face);
    // The face name is a fixed field of 32 UTF-16 units; a longer name is cut, and one of 32 or
    // more leaves no terminating zero.
    name.resize(64, '\0');
    return s + name;
}

// EMR_EXTTEXTOUTW: the rectangle is left out under ETO_NO_RECT, as Windows does.
inline std::string text_record(int x, int y, const std::u16string& text, const std::vector<int>& dx = {},
                        std::uint32_t options = 0, std::vector<int> rect = {0, 0, 0, 0}) {
    std::string s = u32s({0, 0, -1, -1, 1});  // bounds, GM_COMPATIBLE
    putf(s, 1);
    putf(s, 1);
    bool no_rect = (options & 0x100) != 0;
    // Offsets count from the start of the record, including the 8 bytes record() puts in front.
    // The fixed fields take 60 bytes, and the rectangle adds 16.
    std::uint32_t off_string = no_rect ? 60 : 76;
    std::string str = utf16(text);
    while (str.size() % 4) str += '\0';
    // Uses the padded string size so that the advances start on a 4-byte boundary: "A" takes 2
    // bytes, is padded to 4, and puts them at 80 when there is a rectangle. The character count
    // below stays unpadded.
    std::uint32_t off_dx = dx.empty() ? 0 : static_cast<std::uint32_t>(off_string + str.size());
    s += u32s({x, y, static_cast<std::int64_t>(text.size()), off_string, options});
    if (!no_rect) s += u32s({rect[0], rect[1], rect[2], rect[3]});
    s += u32s({off_dx});
    s += str;
    for (int d : dx) put32(s, static_cast<std::uint32_t>(d));
    return s;
}

// A bottom-up BITMAPINFOHEADER DIB; for <= 8 bpp, `palette` holds BGRX entries.
struct dib {
    std::string info, bits;
};
// The bits are stored as given, so the caller must order the rows bottom first and pad each to 4
// bytes: three pixels at 24 bpp take 12 bytes, not 9.
inline dib make_dib(int w, int h, int bpp, const std::string& bits, const std::vector<std::uint32_t>& palette = {}) {
    dib d;
    d.info = u32s({40, w, h});
    put16(d.info, 1);
    put16(d.info, static_cast<std::uint32_t>(bpp));
    d.info += u32s({0, static_cast<std::int64_t>(bits.size()), 0, 0, static_cast<std::int64_t>(palette.size()), 0});
    for (std::uint32_t c : palette) put32(d.info, c);
    d.bits = bits;
    return d;
}

// EMR_STRETCHDIBITS drawing `d` into (x, y, w, h) with raster operation `rop`.
inline std::string stretchdibits(int x, int y, int w, int h, const dib& d, int src_w, int src_h,
                                 std::uint32_t rop = 0x00CC0020) {
    // 80 is the 8-byte record header plus the 18 fields below. With a two-colour palette the info
    // is 48 bytes, so the bits start at 128.
    std::uint32_t off_bmi = 80, off_bits = static_cast<std::uint32_t>(80 + d.info.size());
    std::string s = u32s({0, 0, x + w, y + h, x, y, 0, 0, src_w, src_h, off_bmi,
                          static_cast<std::int64_t>(d.info.size()), off_bits,
                          static_cast<std::int64_t>(d.bits.size()), 0, rop, w, h});
    return s + d.info + d.bits;
}

// WMF with a placeable header: bounding box 0..w × 0..h at `inch` units per inch.
class wmf {
public:
    wmf(int w, int h, int inch, int objects = 8) : objects_(objects) {
        put32(place_, 0x9AC6CDD7);
        place_ += u16s({0, 0, 0, w, h, inch, 0, 0});
        std::uint16_t sum = 0;
        // The checksum is the XOR of the ten 16-bit words before it. Going through uint8_t keeps
        // bytes of 0x80 and above from being sign-extended into the high half.
        for (std::size_t i = 0; i < 20; i += 2)
            sum ^= static_cast<std::uint16_t>(static_cast<std::uint8_t>(place_[i]) |
                                              (static_cast<std::uint8_t>(place_[i + 1]) << 8));
        put16(place_, sum);
    }
    wmf& record(std::uint16_t fn, const std::string& params) {
        std::string p = params;
        if (p.size() % 2) p += '\0';
        // WMF sizes count 16-bit words, three of them for the size and function fields: two
        // parameter words give 5.
        put32(records_, static_cast<std::uint32_t>(3 + p.size() / 2));
        put16(records_, fn);
        records_ += p;
        return *this;
    }
    // Words are written in the order given, and WMF stores most parameters last first, so a
    // META_LINETO takes y and then x.
    wmf& rec(std::uint16_t fn, std::initializer_list<std::int64_t> words) { return record(fn, u16s(words)); }
    std::string done() {
        std::string recs = records_ + u32s({3}).substr(0, 4) + u16s({0});
        std::string hdr = u16s({1, 9, 0x300});
        // The file size is in words and leaves out the placeable header: with no records but the
        // end one it is (18 + 6) / 2 = 12.
        put32(hdr, static_cast<std::uint32_t>((18 + recs.size()) / 2));
        put16(hdr, static_cast<std::uint32_t>(objects_));
        put32(hdr, 0);
        put16(hdr, 0);
        return place_ + hdr + recs;
    }

private:
    int objects_;
    std::string place_, records_;
};

enum : std::uint16_t {
    META_SETBKMODE = 0x0102, META_SELECTOBJECT = 0x012D, META_DELETEOBJECT = 0x01F0,
    META_SETBKCOLOR = 0x0201, META_SETTEXTCOLOR = 0x0209, META_SETWINDOWORG = 0x020B,
    META_SETWINDOWEXT = 0x020C, META_LINETO = 0x0213, META_MOVETO = 0x0214, META_CREATEPENINDIRECT = 0x02FA,
    META_CREATEFONTINDIRECT = 0x02FB, META_CREATEBRUSHINDIRECT = 0x02FC, META_POLYGON = 0x0324,
    META_RECTANGLE = 0x041B, META_TEXTOUT = 0x0521, META_POLYPOLYGON = 0x0538, META_EXTTEXTOUT = 0x0A32,
    META_DIBSTRETCHBLT = 0x0B41,
};

inline std::string wmf_brush(std::uint32_t color) {
    std::string s = u16s({0});
    put32(s, color);
    return s + u16s({0});
}
inline std::string wmf_font(int height, int charset, const std::string& face) {
    // The cast lets a negative height through as its 16-bit pattern: -12 becomes 0xFFF4.
    std::string s = u16s({static_cast<std::uint16_t>(height), 0, 0, 0, 400});
    s += std::string(3, '\0');
    s += static_cast<char>(charset);
    s += std::string(4, '\0');
    std::string name = face;
    // Here the face is 32 single bytes, to be passed already encoded for the charset.
    name.resize(32, '\0');
    return s + name;
}

}  // namespace docx_test::metafiles

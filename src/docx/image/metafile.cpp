// EMF/WMF conversion: the public entry points and the pieces both formats
// share: little-endian reading, bitmaps to BMP/PNG files, 8-bit text.
#include "image/metafile.h"
#include "image/metafile_internal.h"
#include "text/code_pages.h"
#include "text/symbol_fonts.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <exception>
#include <new>
#include <stdexcept>

namespace docx {
namespace metafile_detail {

// A read that has() refuses gives 0 instead of failing, as in the wider readers below. Code that
// must tell a real zero from missing data calls has() itself first, as parse_dib_header does
// before it uses the fields.
std::uint8_t byte_view::u8(std::size_t off) const {
    return has(off, 1) ? static_cast<std::uint8_t>(s_[off]) : 0;
}

std::uint16_t byte_view::u16(std::size_t off) const {
    if (!has(off, 2)) return 0;
    // Each char goes through uint8_t first, because a signed char of 0x80 or more would be
    // sign-extended and spoil the other byte. Bytes 34 12 give 0x1234.
    return static_cast<std::uint16_t>(static_cast<std::uint8_t>(s_[off]) |
                                      (static_cast<std::uint8_t>(s_[off + 1]) << 8));
}

std::uint32_t byte_view::u32(std::size_t off) const {
    if (!has(off, 4)) return 0;
    std::uint32_t v = 0;
    // Starts from the highest byte and shifts, so the result doesn't depend on the host's byte
    // order: 78 56 34 12 gives 0x12345678.
    for (int i = 3; i >= 0; --i) v = (v << 8) | static_cast<std::uint8_t>(s_[off + i]);
    return v;
}

float byte_view::f32(std::size_t off) const {
    std::uint32_t v = u32(off);
    float f;
    // Copying the bits avoids the undefined behaviour of a pointer cast between the two types. Any
    // bit pattern gets through, so the result may be NaN or infinite.
    std::memcpy(&f, &v, sizeof f);
    return f;
}

// Composes two transforms so that this one is applied first and `n` second, with x' = a*x + c*y +
// e and y' = b*x + d*y + f. The order matters: scaling by 2 and then moving by 10 gives e = 10,
// while moving first and then scaling gives e = 20.
affine affine::then(const affine& n) const {
    affine r;
    r.a = a * n.a + b * n.c;
    r.b = a * n.b + b * n.d;
    r.c = c * n.a + d * n.c;
    r.d = c * n.b + d * n.d;
    r.e = e * n.a + f * n.c + n.e;
    r.f = e * n.b + f * n.d + n.f;
    return r;
}

bool affine::finite() const {
    return std::isfinite(a) && std::isfinite(b) && std::isfinite(c) && std::isfinite(d) &&
           std::isfinite(e) && std::isfinite(f);
}

namespace {

// Appends the low 16 bits, low byte first; higher bits of `v` are dropped without notice.
void put_u16(std::string& s, std::uint32_t v) {
    s += static_cast<char>(v & 0xff);
    s += static_cast<char>((v >> 8) & 0xff);
}
void put_u32(std::string& s, std::uint32_t v) {
    put_u16(s, v & 0xffff);
    put_u16(s, v >> 16);
}
// PNG lengths, sizes and checksums are big-endian, and so is the zlib checksum, while the BMP
// fields use the little-endian helpers above.
void put_u32_be(std::string& s, std::uint32_t v) {
    s += static_cast<char>((v >> 24) & 0xff);
    s += static_cast<char>((v >> 16) & 0xff);
    s += static_cast<char>((v >> 8) & 0xff);
    s += static_cast<char>(v & 0xff);
}

// The value is inverted on entry and again on exit, so the default 0 starts from all ones, and the
// result of one call can be passed as `crc` to continue over the next piece of data.
std::uint32_t crc32(const char* data, std::size_t n, std::uint32_t crc = 0) {
    struct crc_table {
        std::uint32_t v[256];
        crc_table() {
            for (std::uint32_t i = 0; i < 256; ++i) {
                std::uint32_t c = i;
                // Works out one byte's effect on the checksum in eight single-bit steps, so that
                // the loop over the data needs only one lookup per byte.
                for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
                v[i] = c;
            }
        }
    };
    // Being a function-local static, the table is built once, on the first call, and that
    // initialization is thread-safe.
    static const crc_table table;
    crc = ~crc;
    for (std::size_t i = 0; i < n; ++i)
        crc = table.v[(crc ^ static_cast<std::uint8_t>(data[i])) & 0xff] ^ (crc >> 8);
    return ~crc;
}

// `type` must point to at least four characters. The length counts the data alone while the CRC
// covers type and data, which is why the two are joined in `body` first. Empty data, as for IEND,
// still yields a full chunk with length 0.
void png_chunk(std::string& out, const char* type, const std::string& data) {
    put_u32_be(out, static_cast<std::uint32_t>(data.size()));
    std::string body(type, 4);
    body += data;
    out += body;
    put_u32_be(out, crc32(body.data(), body.size()));
}

// RGBA rows (top-down) → PNG. Deflate's stored blocks keep this free of a
// compression library; the size matches the BMP it replaces.
std::string encode_png(const std::vector<std::uint8_t>& rgba, int w, int h) {
    std::string raw;
    // One extra byte per row for the filter type: a 2 by 2 picture takes 2 * (2 * 4 + 1) = 18
    // bytes.
    raw.reserve(static_cast<std::size_t>(h) * (static_cast<std::size_t>(w) * 4 + 1));
    for (int y = 0; y < h; ++y) {
        // Filter type 0 means the row's bytes follow unchanged; without this byte a decoder would
        // take the first red value for the filter.
        raw += '\0';
        raw.append(reinterpret_cast<const char*>(rgba.data()) + static_cast<std::size_t>(y) * w * 4,
                   static_cast<std::size_t>(w) * 4);
    }
    std::string z;
    // The two-byte zlib header. Read as one big-endian number, 0x7801 must be a multiple of 31,
    // which it is (31 * 991), so neither byte can be changed alone.
    z += static_cast<char>(0x78);
    z += static_cast<char>(0x01);
    std::size_t pos = 0;
    do {
        // A stored block has a 16-bit length, hence the cap. 70000 raw bytes become a block of
        // 65535 and a final one of 4465.
        std::size_t n = std::min<std::size_t>(65535, raw.size() - pos);
        bool last = pos + n == raw.size();
        // Bit 0 marks the final block and the next two bits, both zero, mean "stored". A whole
        // byte can be written because the length has to start on a byte boundary, and each stored
        // block ends on one too.
        z += static_cast<char>(last ? 1 : 0);
        put_u16(z, static_cast<std::uint32_t>(n));
        // The length is repeated with its bits inverted, which decoders check.
        put_u16(z, static_cast<std::uint32_t>(~n & 0xffff));
        z.append(raw, pos, n);
        pos += n;
    } while (pos < raw.size());
    // Adler-32 checksum over the uncompressed rows, not over `z`. Reducing both sums at each step
    // keeps them below 65521, so they fit the two 16-bit halves. A single byte 01 would give s1 =
    // 2 and s2 = 2, written as 00 02 00 02.
    std::uint32_t s1 = 1, s2 = 0;
    for (char ch : raw) {
        s1 = (s1 + static_cast<std::uint8_t>(ch)) % 65521;
        s2 = (s2 + s1) % 65521;
    }
    put_u32_be(z, (s2 << 16) | s1);

    std::string png("\x89PNG\r\n\x1a\n", 8);
    std::string ihdr;
    put_u32_be(ihdr, static_cast<std::uint32_t>(w));
    put_u32_be(ihdr, static_cast<std::uint32_t>(h));
    ihdr += static_cast<char>(8);  // bit depth
    ihdr += static_cast<char>(6);  // RGBA
    // Compression method, filter method and interlacing, all 0: deflate, the standard filter set,
    // no interlace.
    ihdr += std::string(3, '\0');
    png_chunk(png, "IHDR", ihdr);
    png_chunk(png, "IDAT", z);
    png_chunk(png, "IEND", std::string());
    return png;
}

// The header fields in one form, whichever header variant they came from. The height keeps its
// sign: positive means the rows are stored bottom-up, negative top-down. The colour table starts
// at header_size + masks_size, and the masks are in the order red, green, blue, alpha.
struct dib_header {
    std::uint32_t header_size = 0;
    std::int64_t width = 0, height = 0;
    int bpp = 0;
    std::uint32_t compression = 0;
    std::size_t masks_size = 0;    // BI_BITFIELDS masks stored after a 40-byte header
    std::size_t colors = 0;        // colour table entries in the file
    std::size_t entry_size = 4;
    std::uint32_t masks[4] = {0, 0, 0, 0};
};

constexpr std::int64_t max_dib_side = 1 << 15;
// Both limits are needed: a square at the side limit would have 2^30 pixels, while this allows
// 2^26, which is 256 MiB as RGBA. They also bound the size arithmetic done later.
constexpr std::uint64_t max_dib_pixels = 1ull << 26;

// Fills `h` and returns false for a header the converters can't use; `h` may then be partly
// filled. It doesn't check that the colour table is present, so callers compare the table's extent
// with their data before reading it.
bool parse_dib_header(byte_view v, dib_header& h) {
    h.header_size = v.u32(0);
    // The old 12-byte header has unsigned 16-bit sizes, so its rows are bottom-up, and it has no
    // compression field, which leaves that at 0. Its colour entries are three bytes long.
    if (h.header_size == 12) {
        if (!v.has(0, 12)) return false;
        h.width = v.u16(4);
        h.height = v.u16(6);
        h.bpp = v.u16(10);
        h.entry_size = 3;
    } else if (h.header_size >= 40 && h.header_size <= 1024) {
        if (!v.has(0, h.header_size)) return false;
        h.width = v.i32(4);
        h.height = v.i32(8);
        h.bpp = v.u16(14);
        h.compression = v.u32(16);
        if (h.compression == 3 || h.compression == 6) {
            // Longer headers hold the masks inside themselves, so masks_size stays 0 and the
            // colour table directly follows the header. From 56 bytes on there is an alpha mask as
            // well.
            if (h.header_size >= 52) {
                for (int i = 0; i < (h.header_size >= 56 ? 4 : 3); ++i) h.masks[i] = v.u32(40 + 4 * i);
            } else {
                // Here the masks sit between header and colour table. With a 40-byte header and
                // three masks the table starts at 40 + 12 = 52.
                h.masks_size = h.compression == 6 ? 16 : 12;
                if (!v.has(40, h.masks_size)) return false;
                for (std::size_t i = 0; i < h.masks_size / 4; ++i) h.masks[i] = v.u32(40 + 4 * i);
            }
        }
        std::uint32_t used = v.u32(32);
        if (h.bpp <= 8 && h.bpp > 0) {
            std::size_t full = std::size_t(1) << h.bpp;
            // A count of 0 stands for the full table, and a count beyond what the depth can index
            // is cut: at 4 bits per pixel both 0 and 20 give 16 entries.
            h.colors = used == 0 ? full : std::min<std::size_t>(used, full);
        } else {
            // At higher depths the table isn't used for decoding, but its entries still take up
            // room before the pixels in a packed bitmap, so dib_info_size has to count them.
            h.colors = std::min<std::uint32_t>(used, 256);
        }
    } else {
        return false;
    }
    if (h.width <= 0 || h.height == 0) return false;
    // The height is held in 64 bits, so even the most negative 32-bit value can be negated without
    // overflow.
    std::int64_t ah = h.height < 0 ? -h.height : h.height;
    if (h.width > max_dib_side || ah > max_dib_side) return false;
    if (static_cast<std::uint64_t>(h.width) * static_cast<std::uint64_t>(ah) > max_dib_pixels) return false;
    // Returns before the depth check, since the embedded picture carries its own depth. Callers
    // must deal with these two compressions before they rely on bpp.
    if (h.compression == 4 || h.compression == 5) return true;  // JPEG / PNG inside
    switch (h.bpp) {
    case 1: case 4: case 8: case 16: case 24: case 32: break;
    default: return false;
    }
    // The 12-byte header has no colour count, so the depth decides: 8 bits give 256 entries. This
    // comes after the depth check, which keeps the shift in range.
    if (h.header_size == 12 && h.bpp <= 8) h.colors = std::size_t(1) << h.bpp;
    switch (h.compression) {
    case 0: break;
    // Run-length data fits one depth each, 8 bits here and 4 bits below, and is only defined for
    // bottom-up rows.
    case 1: if (h.bpp != 8 || h.height < 0) return false; break;
    case 2: if (h.bpp != 4 || h.height < 0) return false; break;
    case 3: case 6: if (h.bpp != 16 && h.bpp != 32) return false; break;
    default: return false;
    }
    return true;
}

// Counts the zero bits below the mask's lowest set bit: 0x7C00 gives 10. A zero mask gives 0;
// without the test on `m` the loop would never end.
int mask_shift(std::uint32_t m) {
    int s = 0;
    while (m && !(m & 1)) { m >>= 1; ++s; }
    return s;
}

// Extracts one channel and stretches it to 0..255. With mask 0x03E0 and pixel 0x0200 the shift is
// 5, the channel is 16 of at most 31, and 16 * 255 / 31 gives 131.
int mask_value(std::uint32_t px, std::uint32_t mask) {
    // A channel without a mask counts as full, which also avoids dividing by zero.
    if (!mask) return 255;
    int s = mask_shift(mask);
    std::uint32_t m = mask >> s;
    std::uint32_t v = (px & mask) >> s;
    return static_cast<int>(m ? v * 255 / m : 0);
}

}  // namespace

// encode_png reads width * height * 4 bytes without checking, so the size has to match exactly
// here. An empty string means the arguments didn't fit.
std::string rgba_to_png(const std::vector<std::uint8_t>& rgba, int width, int height) {
    if (width <= 0 || height <= 0 ||
        rgba.size() != static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4)
        return std::string();
    return encode_png(rgba, width, height);
}

// Decodes to top-down RGBA, fully opaque. Run-length and embedded JPEG or PNG data are refused.
// The three outputs are written only after all the checks have passed, so on false they keep their
// old values.
bool dib_to_rgba(std::string_view info, std::string_view bits, std::vector<std::uint8_t>& rgba, int& width,
                 int& height) {
    byte_view v(info);
    dib_header h;
    if (!parse_dib_header(v, h)) return false;
    if (h.compression != 0 && h.compression != 3 && h.compression != 6) return false;
    std::size_t table_off = h.header_size + h.masks_size;
    if (!v.has(table_off, h.colors * h.entry_size)) return false;
    std::int64_t ah = h.height < 0 ? -h.height : h.height;
    // Rows are padded to whole 32-bit words: 5 pixels of 24 bits are 120 bits, which round up to 4
    // words or 16 bytes.
    std::uint64_t stride = ((static_cast<std::uint64_t>(h.width) * h.bpp + 31) / 32) * 4;
    if (bits.size() < stride * static_cast<std::uint64_t>(ah)) return false;
    std::uint32_t masks[3] = {h.masks[0], h.masks[1], h.masks[2]};
    // Uncompressed pixels have no masks in the header, so the implied ones are filled in: five
    // bits per channel at 16 bits, eight at 32. The lower depths and 24 bits don't use them.
    if (h.compression == 0) {
        if (h.bpp == 16) {
            masks[0] = 0x7C00;
            masks[1] = 0x03E0;
            masks[2] = 0x001F;
        } else {
            masks[0] = 0x00FF0000;
            masks[1] = 0x0000FF00;
            masks[2] = 0x000000FF;
        }
    }
    width = static_cast<int>(h.width);
    height = static_cast<int>(ah);
    // The fill sets alpha to 255; the loop below writes only the three colour bytes.
    rgba.assign(static_cast<std::size_t>(h.width) * static_cast<std::size_t>(ah) * 4, 255);
    byte_view px(bits);
    for (std::int64_t y = 0; y < ah; ++y) {
        // Turns bottom-up rows over: of 3 rows, output row 0 comes from stored row 2.
        std::int64_t src_row = h.height > 0 ? ah - 1 - y : y;
        std::size_t row = static_cast<std::size_t>(src_row * static_cast<std::int64_t>(stride));
        for (std::int64_t x = 0; x < h.width; ++x) {
            std::uint8_t* q = &rgba[static_cast<std::size_t>((y * h.width + x) * 4)];
            if (h.bpp <= 8) {
                std::size_t bit = static_cast<std::size_t>(x) * h.bpp;
                std::uint8_t byte = px.u8(row + bit / 8);
                // The leftmost pixel is in the highest bits of its byte. At 4 bits per pixel, x =
                // 0 shifts by 4 and takes the upper half, and x = 1 shifts by 8 - 4 - 4 = 0 and
                // takes the lower.
                std::size_t index = (byte >> (8 - h.bpp - bit % 8)) & ((1u << h.bpp) - 1);
                // The table may be shorter than the depth allows. Such an index falls back to
                // entry 0 instead of reading whatever follows the table.
                if (index >= h.colors) index = 0;
                std::size_t o = table_off + index * h.entry_size;
                // Colour entries are stored blue, green, red, so the order is reversed for RGBA.
                q[0] = v.u8(o + 2);
                q[1] = v.u8(o + 1);
                q[2] = v.u8(o);
            } else if (h.bpp == 24) {
                std::size_t o = row + static_cast<std::size_t>(x) * 3;
                q[0] = px.u8(o + 2);
                q[1] = px.u8(o + 1);
                q[2] = px.u8(o);
            } else {
                std::uint32_t p = h.bpp == 16 ? px.u16(row + static_cast<std::size_t>(x) * 2)
                                              : px.u32(row + static_cast<std::size_t>(x) * 4);
                q[0] = static_cast<std::uint8_t>(mask_value(p, masks[0]));
                q[1] = static_cast<std::uint8_t>(mask_value(p, masks[1]));
                q[2] = static_cast<std::uint8_t>(mask_value(p, masks[2]));
            }
        }
    }
    return true;
}

// For a packed bitmap, where pixels directly follow the header data, this is the offset of the
// pixels. A 40-byte header at 8 bits with a colour count of 0 gives 40 + 256 * 4 = 1064. The
// result is 0 when the header is unusable or the data ends before the table does.
std::size_t dib_info_size(std::string_view packed) {
    dib_header h;
    if (!parse_dib_header(byte_view(packed), h)) return 0;
    std::size_t n = h.header_size + h.masks_size + h.colors * h.entry_size;
    return n <= packed.size() ? n : 0;
}

namespace {

// Premultiplied 32-bit BGRA pixels as a straight-alpha RGBA PNG; false
// when every alpha byte is zero (a bitmap that never had any).
bool alpha_png(const dib_header& h, std::string_view px, std::uint64_t stride, std::int64_t ah, bitmap& out) {
    std::vector<std::uint8_t> rgba(static_cast<std::size_t>(h.width) * ah * 4);
    bool any_alpha = false;
    for (std::int64_t y = 0; y < ah; ++y) {
        // Relies on the caller having set out.bottom_up from the sign of the height.
        std::int64_t src_row = out.bottom_up ? ah - 1 - y : y;
        const char* row = px.data() + src_row * stride;
        for (std::int64_t x = 0; x < h.width; ++x) {
            const auto* p = reinterpret_cast<const std::uint8_t*>(row + x * 4);
            std::uint8_t* q = &rgba[static_cast<std::size_t>((y * h.width + x) * 4)];
            int a = p[3];
            if (a) any_alpha = true;
            int b = p[0], g = p[1], r = p[2];
            // Undoes the premultiplication: red 64 at alpha 128 becomes 64 * 255 / 128 = 127. A
            // colour larger than its alpha would exceed 255, hence the cap. Alpha 0 can't be
            // divided by and 255 needs no change.
            if (a > 0 && a < 255) {
                r = std::min(255, r * 255 / a);
                g = std::min(255, g * 255 / a);
                b = std::min(255, b * 255 / a);
            }
            q[0] = static_cast<std::uint8_t>(r);
            q[1] = static_cast<std::uint8_t>(g);
            q[2] = static_cast<std::uint8_t>(b);
            q[3] = static_cast<std::uint8_t>(a);
        }
    }
    // Nothing in `out` has been changed yet, so the caller can go on and write an opaque BMP into
    // it.
    if (!any_alpha) return false;
    out.mime = "image/png";
    out.data = encode_png(rgba, static_cast<int>(h.width), static_cast<int>(ah));
    // The PNG rows were written top-down, whatever the order in the source.
    out.bottom_up = false;
    out.has_alpha = true;
    return true;
}

// 32-bit pixels as 24-bit rows: the fourth byte dropped, or with unusual
// masks each channel spelt out.
std::string pixels_24(const dib_header& h, std::string_view px, std::uint64_t stride, std::int64_t ah, bool masked) {
    // The 24-bit rows need their own padding to four bytes; the string is zero-filled, so the
    // padding is already in place. Rows stay in source order, because write_bmp keeps the sign of
    // the height.
    std::uint64_t out_stride = ((static_cast<std::uint64_t>(h.width) * 24 + 31) / 32) * 4;
    std::string pixels(static_cast<std::size_t>(out_stride * ah), '\0');
    for (std::int64_t y = 0; y < ah; ++y) {
        char* dst = &pixels[static_cast<std::size_t>(y * out_stride)];
        if (!masked) {
            const char* row = px.data() + y * stride;
            for (std::int64_t x = 0; x < h.width; ++x) {
                dst[x * 3] = row[x * 4];
                dst[x * 3 + 1] = row[x * 4 + 1];
                dst[x * 3 + 2] = row[x * 4 + 2];
            }
            continue;
        }
        byte_view row(px.substr(static_cast<std::size_t>(y * stride), static_cast<std::size_t>(stride)));
        for (std::int64_t x = 0; x < h.width; ++x) {
            std::uint32_t p = row.u32(static_cast<std::size_t>(x * 4));
            // BMP pixels are stored blue first while the masks are listed red first, so the
            // indices run backwards.
            dst[x * 3] = static_cast<char>(mask_value(p, h.masks[2]));
            dst[x * 3 + 1] = static_cast<char>(mask_value(p, h.masks[1]));
            dst[x * 3 + 2] = static_cast<char>(mask_value(p, h.masks[0]));
        }
    }
    return pixels;
}

// A BMP file with a plain 40-byte header around the pixels, the colour
// table (from `v` at table_off) and the masks it needs.
void write_bmp(const dib_header& h, const byte_view& v, std::size_t table_off, int out_bpp, std::uint32_t compression,
               const std::string& pixels, bitmap& out) {
    std::string table;
    // Above 8 bits the table is left out and the header says 0 colours, so the offset below has to
    // be computed from what is really written.
    std::size_t colors = out_bpp <= 8 ? h.colors : 0;
    for (std::size_t i = 0; i < colors; ++i) {
        std::size_t o = table_off + i * h.entry_size;
        table += static_cast<char>(v.u8(o));
        table += static_cast<char>(v.u8(o + 1));
        table += static_cast<char>(v.u8(o + 2));
        // Entries in the output are always four bytes, so the three-byte ones of the old header
        // are widened and the fourth byte is set to 0.
        table += '\0';
    }
    std::string masks;
    if (compression == 3) {
        for (int i = 0; i < 3; ++i) put_u32(masks, h.masks[i]);
    }
    // Where the pixels start: file header 14, info header 40, then masks and table. With 256
    // colours and no masks that is 14 + 40 + 1024 = 1078.
    std::uint32_t offset = static_cast<std::uint32_t>(14 + 40 + masks.size() + table.size());
    std::string& bmp = out.data;
    // The bytes are appended, so out.data has to be empty on entry for the offsets to hold.
    bmp.reserve(offset + pixels.size());
    bmp += "BM";
    put_u32(bmp, static_cast<std::uint32_t>(offset + pixels.size()));
    put_u32(bmp, 0);
    put_u32(bmp, offset);
    put_u32(bmp, 40);
    put_u32(bmp, static_cast<std::uint32_t>(h.width));
    // The sign is kept: a negative height tells the reader that the rows are top-down, so they
    // needn't be reordered.
    put_u32(bmp, static_cast<std::uint32_t>(static_cast<std::int32_t>(h.height)));
    put_u16(bmp, 1);
    put_u16(bmp, static_cast<std::uint32_t>(out_bpp));
    put_u32(bmp, compression);
    put_u32(bmp, static_cast<std::uint32_t>(pixels.size()));
    put_u32(bmp, 3780);  // 96 dpi
    put_u32(bmp, 3780);
    put_u32(bmp, static_cast<std::uint32_t>(colors));
    put_u32(bmp, 0);
    bmp += masks;
    bmp += table;
    bmp += pixels;
    out.mime = "image/bmp";
}

}  // namespace

// Tries the forms in turn: an embedded JPEG or PNG is passed through, 32-bit pixels with real
// alpha become a PNG, and the rest becomes a BMP. On failure the mime is left unset, though the
// size and the source fields may already be filled in, so callers can't judge success by the
// width.
bitmap dib_to_bitmap(std::string_view info, std::string_view bits, bool use_alpha) {
    bitmap out;
    byte_view v(info);
    dib_header h;
    if (!parse_dib_header(v, h)) return out;
    std::size_t table_off = h.header_size + h.masks_size;
    if (!v.has(table_off, h.colors * h.entry_size)) return out;
    std::int64_t ah = h.height < 0 ? -h.height : h.height;
    out.width = static_cast<int>(h.width);
    out.height = static_cast<int>(ah);
    out.bottom_up = h.height > 0;
    out.dib_info = info;
    out.dib_bits = bits;

    if (h.compression == 4 || h.compression == 5) {
        bool jpeg = bits.size() > 3 && static_cast<std::uint8_t>(bits[0]) == 0xFF &&
                    static_cast<std::uint8_t>(bits[1]) == 0xD8;
        bool png = bits.size() > 8 && bits.substr(0, 8) == std::string_view("\x89PNG\r\n\x1a\n", 8);
        // The signature has to agree with the compression the header declares; otherwise the
        // result carries no picture data.
        if ((h.compression == 4 && !jpeg) || (h.compression == 5 && !png)) return out;
        out.mime = jpeg ? "image/jpeg" : "image/png";
        out.data = std::string(bits);
        out.bottom_up = false;
        return out;
    }

    std::uint64_t stride = ((static_cast<std::uint64_t>(h.width) * h.bpp + 31) / 32) * 4;
    std::uint64_t need = stride * static_cast<std::uint64_t>(ah);
    // Run-length data has no fixed size per row, so `need` says nothing about it; it only has to
    // be non-empty and is copied whole.
    bool rle = h.compression == 1 || h.compression == 2;
    if (!rle && bits.size() < need) return out;
    std::string_view px = rle ? bits : bits.substr(0, static_cast<std::size_t>(need));
    if (rle && px.empty()) return out;

    // alpha_png picks its channels by byte position, so it can only be used when the masks
    // describe that same layout, or when there are none because the pixels are uncompressed.
    bool standard_masks = h.compression == 0 ||
                          (h.masks[0] == 0x00FF0000 && h.masks[1] == 0x0000FF00 && h.masks[2] == 0x000000FF);
    if (h.bpp == 32 && use_alpha && standard_masks && alpha_png(h, px, stride, ah, out)) return out;

    // A BMP file with a plain 40-byte header; 32-bit pixels lose their
    // fourth byte, which GDI ignores outside AlphaBlend but browsers honour.
    int out_bpp = h.bpp;
    std::string pixels;
    // Compression 6 differs from 3 by its alpha mask. The BMP written here has just the three
    // colour masks, so it must be declared as 3.
    std::uint32_t compression = h.compression == 6 ? 3 : h.compression;
    bool drop_alpha = h.bpp == 32 && (compression == 0 || standard_masks);
    // Every 32-bit bitmap ends up as 24-bit: by plain byte copy with the usual layout, through the
    // masks otherwise. Both results are in BGR order, so the compression goes back to 0 and no
    // masks are written.
    if (drop_alpha || (h.bpp == 32 && compression == 3)) {
        pixels = pixels_24(h, px, stride, ah, !drop_alpha);
        out_bpp = 24;
        compression = 0;
    } else {
        pixels = std::string(px);
    }
    write_bmp(h, v, table_off, out_bpp, compression, pixels, out);
    return out;
}

namespace {

bool double_byte_charset(int charset) {
    // SHIFTJIS, HANGUL, JOHAB, GB2312, CHINESEBIG5
    return charset == 128 || charset == 129 || charset == 130 || charset == 134 || charset == 136;
}

}  // namespace

// The result has at most one character per byte. Charset 2 is tested first because it also remaps
// bytes that would otherwise be ASCII: 0x41 becomes U+F041.
std::u32string decode_ansi(std::string_view bytes, int charset) {
    std::u32string out;
    out.reserve(bytes.size());
    const std::uint16_t* table = single_byte_code_page(code_page_of_charset(charset));
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        auto b = static_cast<std::uint8_t>(bytes[i]);
        if (charset == 2) {
            // SYMBOL_CHARSET: Windows puts symbol fonts' glyphs at U+F000 + byte.
            out += static_cast<char32_t>(b < 0x20 ? b : 0xF000 + b);
        } else if (b < 0x80) {
            out += static_cast<char32_t>(b);
        } else if (double_byte_charset(charset)) {
            // No tables for the East Asian code pages: one replacement per character.
            out += U'\uFFFD';
            // Skips the second byte of the pair, so 81 40 41 gives one replacement and an "A". A
            // first byte at the very end still gives its replacement.
            if (i + 1 < bytes.size()) ++i;
        } else {
            // The table begins at byte 0x80, so 0xE9 reads entry 105.
            out += static_cast<char32_t>(table[b - 0x80]);
        }
    }
    return out;
}

// The face outranks the charset: text in a symbol font is decoded as charset 2 even when the font
// declares another one.
std::u32string decode_font_text(std::string_view bytes, const font_def& f) {
    return decode_ansi(bytes, is_symbol_font(f.face) ? 2 : f.charset);
}

// Handles with the top bit set name stock objects; for others it returns false and leaves `o`
// alone. An unlisted stock number still returns true, with kind `other`.
bool stock_object(std::uint32_t handle, gdi_object& o) {
    if (handle < 0x80000000u) return false;
    o = gdi_object();
    switch (handle - 0x80000000u) {
    case 0: o.kind = gdi_object::brush; o.brush_v.color = {255, 255, 255}; break;  // WHITE_BRUSH
    case 1: o.kind = gdi_object::brush; o.brush_v.color = {192, 192, 192}; break;  // LTGRAY_BRUSH
    case 2: o.kind = gdi_object::brush; o.brush_v.color = {128, 128, 128}; break;  // GRAY_BRUSH
    case 3: o.kind = gdi_object::brush; o.brush_v.color = {64, 64, 64}; break;     // DKGRAY_BRUSH
    case 4: o.kind = gdi_object::brush; o.brush_v.color = {0, 0, 0}; break;        // BLACK_BRUSH
    case 5: o.kind = gdi_object::brush; o.brush_v.style = 1; break;                // NULL_BRUSH
    case 6: o.kind = gdi_object::pen; o.pen_v.color = {255, 255, 255}; break;      // WHITE_PEN
    // Cases that set only the kind take their look from the default-constructed pen or brush, so a
    // change to those defaults changes these objects too.
    case 7: o.kind = gdi_object::pen; break;                                       // BLACK_PEN
    case 8: o.kind = gdi_object::pen; o.pen_v.style = 5; break;                    // NULL_PEN
    case 0x0A: case 0x0B: case 0x10:  // OEM_FIXED, ANSI_FIXED, SYSTEM_FIXED
        o.kind = gdi_object::font;
        o.font_v.face = "Courier New";
        o.font_v.pitch_family = 0x31;
        break;
    case 0x0C: case 0x0D: case 0x0E: case 0x11:  // ANSI_VAR, SYSTEM, DEVICE_DEFAULT, DEFAULT_GUI
        o.kind = gdi_object::font;
        o.font_v.face = "Arial";
        o.font_v.pitch_family = 0x22;
        break;
    case 0x12: o.kind = gdi_object::brush; break;  // DC_BRUSH (white until changed)
    case 0x13: o.kind = gdi_object::pen; break;    // DC_PEN (black)
    default: o.kind = gdi_object::other; break;
    }
    return true;
}

// Formats through a rounded integer, so there is never an exponent or a locale's decimal comma.
// With 3 decimals, -1.25 is scaled to -1250 and split into 1 and 250, and the trailing zero is cut
// to give -1.25. `limit` times the scale has to fit a long long.
void append_number(std::string& out, double v, int decimals, double limit) {
    if (!std::isfinite(v)) v = 0;
    v = std::max(-limit, std::min(limit, v));
    long long unit = 1;
    for (int i = 0; i < decimals; ++i) unit *= 10;
    long long scaled = std::llround(v * static_cast<double>(unit));
    // Tested after rounding, so a tiny negative such as -0.0004 at 3 decimals comes out as 0 and
    // not -0.
    if (scaled == 0) {
        out += '0';
        return;
    }
    if (scaled < 0) {
        out += '-';
        scaled = -scaled;
    }
    out += std::to_string(scaled / unit);
    std::string frac = std::to_string(scaled % unit);
    frac.insert(0, static_cast<std::size_t>(decimals) - frac.size(), '0');
    while (!frac.empty() && frac.back() == '0') frac.pop_back();
    if (!frac.empty()) out += '.' + frac;
}

}  // namespace metafile_detail

// Requires a first record of type 1, the signature " EMF" at offset 40, and a header of at least
// 88 bytes that lies within the data.
bool is_emf(std::string_view bytes) {
    metafile_detail::byte_view v(bytes);
    if (!v.has(0, 88)) return false;
    std::uint32_t header_size = v.u32(4);
    return v.u32(0) == 1 && v.u32(40) == 0x464D4520u && header_size >= 88 && header_size <= bytes.size();
}

bool is_wmf(std::string_view bytes) {
    metafile_detail::byte_view v(bytes);
    // The placeable form has 22 bytes in front of the ordinary 18-byte header, and both must be
    // present.
    if (v.has(0, 22 + 18) && v.u32(0) == 0x9AC6CDD7u) return true;
    if (!v.has(0, 18)) return false;
    std::uint16_t type = v.u16(0);
    // A bare header has no signature, so its type and its own size, 9 words or 18 bytes, have to
    // serve as the test.
    return (type == 1 || type == 2) && v.u16(2) == 9;
}

converted_image convert_metafile(std::string_view bytes, std::uint64_t* mask_pixels_left) {
    // One picture that can't be drawn costs that picture, not the document,
    // and the caller is told which way it failed.
    converted_image failed;
    try {
        if (is_emf(bytes) || is_wmf(bytes)) {
            converted_image c = is_emf(bytes) ? metafile_detail::play_emf(bytes, mask_pixels_left)
                                              : metafile_detail::play_wmf(bytes, mask_pixels_left);
            // Gives a reason to a player result that has neither picture nor reason; a more exact
            // reason set by the player is kept.
            if (c.mime.empty() && c.why == converted_image::failure::none) c.why = converted_image::failure::not_drawn;
            return c;
        }
        failed.why = converted_image::failure::not_drawn;
    } catch (const std::bad_alloc&) {
        // This handler must come before the one for std::exception, its base class, or running out
        // of memory would be reported as a player fault.
        failed.why = converted_image::failure::out_of_memory;
    } catch (const std::length_error&) {
        // Strings and vectors throw length_error when asked for more than they can ever hold, so
        // it is counted as lack of memory too.
        failed.why = converted_image::failure::out_of_memory;
    } catch (const std::exception& e) {
        failed.why = converted_image::failure::player_fault;
        // The text is copied into the result, since what() is only valid while the exception
        // exists.
        failed.fault = e.what();
    }
    return failed;
}

}  // namespace docx

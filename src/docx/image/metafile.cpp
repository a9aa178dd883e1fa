// EMF/WMF conversion: the public entry points and the pieces both formats
// share: little-endian reading, bitmaps to BMP/PNG files, 8-bit text.
#include "image/metafile.h"
#include "image/metafile_internal.h"
#include "text/symbol_fonts.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <exception>
#include <new>
#include <stdexcept>

namespace docx {
namespace metafile_detail {

std::uint8_t byte_view::u8(std::size_t off) const {
    return has(off, 1) ? static_cast<std::uint8_t>(s_[off]) : 0;
}

std::uint16_t byte_view::u16(std::size_t off) const {
    if (!has(off, 2)) return 0;
    return static_cast<std::uint16_t>(static_cast<std::uint8_t>(s_[off]) |
                                      (static_cast<std::uint8_t>(s_[off + 1]) << 8));
}

std::uint32_t byte_view::u32(std::size_t off) const {
    if (!has(off, 4)) return 0;
    std::uint32_t v = 0;
    for (int i = 3; i >= 0; --i) v = (v << 8) | static_cast<std::uint8_t>(s_[off + i]);
    return v;
}

float byte_view::f32(std::size_t off) const {
    std::uint32_t v = u32(off);
    float f;
    std::memcpy(&f, &v, sizeof f);
    return f;
}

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

void put_u16(std::string& s, std::uint32_t v) {
    s += static_cast<char>(v & 0xff);
    s += static_cast<char>((v >> 8) & 0xff);
}
void put_u32(std::string& s, std::uint32_t v) {
    put_u16(s, v & 0xffff);
    put_u16(s, v >> 16);
}
void put_u32_be(std::string& s, std::uint32_t v) {
    s += static_cast<char>((v >> 24) & 0xff);
    s += static_cast<char>((v >> 16) & 0xff);
    s += static_cast<char>((v >> 8) & 0xff);
    s += static_cast<char>(v & 0xff);
}

std::uint32_t crc32(const char* data, std::size_t n, std::uint32_t crc = 0) {
    struct crc_table {
        std::uint32_t v[256];
        crc_table() {
            for (std::uint32_t i = 0; i < 256; ++i) {
                std::uint32_t c = i;
                for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
                v[i] = c;
            }
        }
    };
    static const crc_table table;
    crc = ~crc;
    for (std::size_t i = 0; i < n; ++i)
        crc = table.v[(crc ^ static_cast<std::uint8_t>(data[i])) & 0xff] ^ (crc >> 8);
    return ~crc;
}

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
    raw.reserve(static_cast<std::size_t>(h) * (static_cast<std::size_t>(w) * 4 + 1));
    for (int y = 0; y < h; ++y) {
        raw += '\0';
        raw.append(reinterpret_cast<const char*>(rgba.data()) + static_cast<std::size_t>(y) * w * 4,
                   static_cast<std::size_t>(w) * 4);
    }
    std::string z;
    z += static_cast<char>(0x78);
    z += static_cast<char>(0x01);
    std::size_t pos = 0;
    do {
        std::size_t n = std::min<std::size_t>(65535, raw.size() - pos);
        bool last = pos + n == raw.size();
        z += static_cast<char>(last ? 1 : 0);
        put_u16(z, static_cast<std::uint32_t>(n));
        put_u16(z, static_cast<std::uint32_t>(~n & 0xffff));
        z.append(raw, pos, n);
        pos += n;
    } while (pos < raw.size());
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
    ihdr += std::string(3, '\0');
    png_chunk(png, "IHDR", ihdr);
    png_chunk(png, "IDAT", z);
    png_chunk(png, "IEND", std::string());
    return png;
}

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
constexpr std::uint64_t max_dib_pixels = 1ull << 26;

bool parse_dib_header(byte_view v, dib_header& h) {
    h.header_size = v.u32(0);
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
            if (h.header_size >= 52) {
                for (int i = 0; i < (h.header_size >= 56 ? 4 : 3); ++i) h.masks[i] = v.u32(40 + 4 * i);
            } else {
                h.masks_size = h.compression == 6 ? 16 : 12;
                if (!v.has(40, h.masks_size)) return false;
                for (std::size_t i = 0; i < h.masks_size / 4; ++i) h.masks[i] = v.u32(40 + 4 * i);
            }
        }
        std::uint32_t used = v.u32(32);
        if (h.bpp <= 8 && h.bpp > 0) {
            std::size_t full = std::size_t(1) << h.bpp;
            h.colors = used == 0 ? full : std::min<std::size_t>(used, full);
        } else {
            h.colors = std::min<std::uint32_t>(used, 256);
        }
    } else {
        return false;
    }
    if (h.width <= 0 || h.height == 0) return false;
    std::int64_t ah = h.height < 0 ? -h.height : h.height;
    if (h.width > max_dib_side || ah > max_dib_side) return false;
    if (static_cast<std::uint64_t>(h.width) * static_cast<std::uint64_t>(ah) > max_dib_pixels) return false;
    if (h.compression == 4 || h.compression == 5) return true;  // JPEG / PNG inside
    switch (h.bpp) {
    case 1: case 4: case 8: case 16: case 24: case 32: break;
    default: return false;
    }
    if (h.header_size == 12 && h.bpp <= 8) h.colors = std::size_t(1) << h.bpp;
    switch (h.compression) {
    case 0: break;
    case 1: if (h.bpp != 8 || h.height < 0) return false; break;
    case 2: if (h.bpp != 4 || h.height < 0) return false; break;
    case 3: case 6: if (h.bpp != 16 && h.bpp != 32) return false; break;
    default: return false;
    }
    return true;
}

int mask_shift(std::uint32_t m) {
    int s = 0;
    while (m && !(m & 1)) { m >>= 1; ++s; }
    return s;
}

int mask_value(std::uint32_t px, std::uint32_t mask) {
    if (!mask) return 255;
    int s = mask_shift(mask);
    std::uint32_t m = mask >> s;
    std::uint32_t v = (px & mask) >> s;
    return static_cast<int>(m ? v * 255 / m : 0);
}

}  // namespace

std::string rgba_to_png(const std::vector<std::uint8_t>& rgba, int width, int height) {
    if (width <= 0 || height <= 0 ||
        rgba.size() != static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4)
        return std::string();
    return encode_png(rgba, width, height);
}

bool dib_to_rgba(std::string_view info, std::string_view bits, std::vector<std::uint8_t>& rgba, int& width,
                 int& height) {
    byte_view v(info);
    dib_header h;
    if (!parse_dib_header(v, h)) return false;
    if (h.compression != 0 && h.compression != 3 && h.compression != 6) return false;
    std::size_t table_off = h.header_size + h.masks_size;
    if (!v.has(table_off, h.colors * h.entry_size)) return false;
    std::int64_t ah = h.height < 0 ? -h.height : h.height;
    std::uint64_t stride = ((static_cast<std::uint64_t>(h.width) * h.bpp + 31) / 32) * 4;
    if (bits.size() < stride * static_cast<std::uint64_t>(ah)) return false;
    std::uint32_t masks[3] = {h.masks[0], h.masks[1], h.masks[2]};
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
    rgba.assign(static_cast<std::size_t>(h.width) * static_cast<std::size_t>(ah) * 4, 255);
    byte_view px(bits);
    for (std::int64_t y = 0; y < ah; ++y) {
        std::int64_t src_row = h.height > 0 ? ah - 1 - y : y;
        std::size_t row = static_cast<std::size_t>(src_row * static_cast<std::int64_t>(stride));
        for (std::int64_t x = 0; x < h.width; ++x) {
            std::uint8_t* q = &rgba[static_cast<std::size_t>((y * h.width + x) * 4)];
            if (h.bpp <= 8) {
                std::size_t bit = static_cast<std::size_t>(x) * h.bpp;
                std::uint8_t byte = px.u8(row + bit / 8);
                std::size_t index = (byte >> (8 - h.bpp - bit % 8)) & ((1u << h.bpp) - 1);
                if (index >= h.colors) index = 0;
                std::size_t o = table_off + index * h.entry_size;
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

std::size_t dib_info_size(std::string_view packed) {
    dib_header h;
    if (!parse_dib_header(byte_view(packed), h)) return 0;
    std::size_t n = h.header_size + h.masks_size + h.colors * h.entry_size;
    return n <= packed.size() ? n : 0;
}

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
        if ((h.compression == 4 && !jpeg) || (h.compression == 5 && !png)) return out;
        out.mime = jpeg ? "image/jpeg" : "image/png";
        out.data = std::string(bits);
        out.bottom_up = false;
        return out;
    }

    std::uint64_t stride = ((static_cast<std::uint64_t>(h.width) * h.bpp + 31) / 32) * 4;
    std::uint64_t need = stride * static_cast<std::uint64_t>(ah);
    bool rle = h.compression == 1 || h.compression == 2;
    if (!rle && bits.size() < need) return out;
    std::string_view px = rle ? bits : bits.substr(0, static_cast<std::size_t>(need));
    if (rle && px.empty()) return out;

    bool standard_masks = h.compression == 0 ||
                          (h.masks[0] == 0x00FF0000 && h.masks[1] == 0x0000FF00 && h.masks[2] == 0x000000FF);
    if (h.bpp == 32 && use_alpha && standard_masks) {
        // Premultiplied BGRA → straight RGBA, top-down.
        std::vector<std::uint8_t> rgba(static_cast<std::size_t>(h.width) * ah * 4);
        bool any_alpha = false;
        for (std::int64_t y = 0; y < ah; ++y) {
            std::int64_t src_row = out.bottom_up ? ah - 1 - y : y;
            const char* row = px.data() + src_row * stride;
            for (std::int64_t x = 0; x < h.width; ++x) {
                const auto* p = reinterpret_cast<const std::uint8_t*>(row + x * 4);
                std::uint8_t* q = &rgba[static_cast<std::size_t>((y * h.width + x) * 4)];
                int a = p[3];
                if (a) any_alpha = true;
                int b = p[0], g = p[1], r = p[2];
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
        // All-zero alpha is a bitmap that never had any.
        if (any_alpha) {
            out.mime = "image/png";
            out.data = encode_png(rgba, static_cast<int>(h.width), static_cast<int>(ah));
            out.bottom_up = false;
            out.has_alpha = true;
            return out;
        }
    }

    // A BMP file with a plain 40-byte header; 32-bit pixels lose their
    // fourth byte, which GDI ignores outside AlphaBlend but browsers honour.
    int out_bpp = h.bpp;
    std::string pixels;
    std::uint32_t compression = h.compression == 6 ? 3 : h.compression;
    bool drop_alpha = h.bpp == 32 && (compression == 0 || standard_masks);
    if (drop_alpha) {
        out_bpp = 24;
        compression = 0;
        std::uint64_t out_stride = ((static_cast<std::uint64_t>(h.width) * 24 + 31) / 32) * 4;
        pixels.assign(static_cast<std::size_t>(out_stride * ah), '\0');
        for (std::int64_t y = 0; y < ah; ++y) {
            const char* row = px.data() + y * stride;
            char* dst = &pixels[static_cast<std::size_t>(y * out_stride)];
            for (std::int64_t x = 0; x < h.width; ++x) {
                dst[x * 3] = row[x * 4];
                dst[x * 3 + 1] = row[x * 4 + 1];
                dst[x * 3 + 2] = row[x * 4 + 2];
            }
        }
    } else if (h.bpp == 32 && compression == 3) {
        // Unusual masks: spell the pixels out as 24-bit.
        out_bpp = 24;
        compression = 0;
        std::uint64_t out_stride = ((static_cast<std::uint64_t>(h.width) * 24 + 31) / 32) * 4;
        pixels.assign(static_cast<std::size_t>(out_stride * ah), '\0');
        for (std::int64_t y = 0; y < ah; ++y) {
            byte_view row(px.substr(static_cast<std::size_t>(y * stride), static_cast<std::size_t>(stride)));
            char* dst = &pixels[static_cast<std::size_t>(y * out_stride)];
            for (std::int64_t x = 0; x < h.width; ++x) {
                std::uint32_t p = row.u32(static_cast<std::size_t>(x * 4));
                dst[x * 3] = static_cast<char>(mask_value(p, h.masks[2]));
                dst[x * 3 + 1] = static_cast<char>(mask_value(p, h.masks[1]));
                dst[x * 3 + 2] = static_cast<char>(mask_value(p, h.masks[0]));
            }
        }
    } else {
        pixels = std::string(px);
    }

    std::string table;
    std::size_t colors = out_bpp <= 8 ? h.colors : 0;
    for (std::size_t i = 0; i < colors; ++i) {
        std::size_t o = table_off + i * h.entry_size;
        table += static_cast<char>(v.u8(o));
        table += static_cast<char>(v.u8(o + 1));
        table += static_cast<char>(v.u8(o + 2));
        table += '\0';
    }
    std::string masks;
    if (compression == 3) {
        for (int i = 0; i < 3; ++i) put_u32(masks, h.masks[i]);
    }
    std::uint32_t offset = static_cast<std::uint32_t>(14 + 40 + masks.size() + table.size());
    std::string& bmp = out.data;
    bmp.reserve(offset + pixels.size());
    bmp += "BM";
    put_u32(bmp, static_cast<std::uint32_t>(offset + pixels.size()));
    put_u32(bmp, 0);
    put_u32(bmp, offset);
    put_u32(bmp, 40);
    put_u32(bmp, static_cast<std::uint32_t>(h.width));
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
    return out;
}

namespace {

const std::uint16_t cp874[128] = {
    0x20AC, 0xFFFD, 0xFFFD, 0xFFFD, 0xFFFD, 0x2026, 0xFFFD, 0xFFFD, 0xFFFD, 0xFFFD, 0xFFFD, 0xFFFD,
    0xFFFD, 0xFFFD, 0xFFFD, 0xFFFD, 0xFFFD, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0xFFFD, 0xFFFD, 0xFFFD, 0xFFFD, 0xFFFD, 0xFFFD, 0xFFFD, 0xFFFD, 0x00A0, 0x0E01, 0x0E02, 0x0E03,
    0x0E04, 0x0E05, 0x0E06, 0x0E07, 0x0E08, 0x0E09, 0x0E0A, 0x0E0B, 0x0E0C, 0x0E0D, 0x0E0E, 0x0E0F,
    0x0E10, 0x0E11, 0x0E12, 0x0E13, 0x0E14, 0x0E15, 0x0E16, 0x0E17, 0x0E18, 0x0E19, 0x0E1A, 0x0E1B,
    0x0E1C, 0x0E1D, 0x0E1E, 0x0E1F, 0x0E20, 0x0E21, 0x0E22, 0x0E23, 0x0E24, 0x0E25, 0x0E26, 0x0E27,
    0x0E28, 0x0E29, 0x0E2A, 0x0E2B, 0x0E2C, 0x0E2D, 0x0E2E, 0x0E2F, 0x0E30, 0x0E31, 0x0E32, 0x0E33,
    0x0E34, 0x0E35, 0x0E36, 0x0E37, 0x0E38, 0x0E39, 0x0E3A, 0xFFFD, 0xFFFD, 0xFFFD, 0xFFFD, 0x0E3F,
    0x0E40, 0x0E41, 0x0E42, 0x0E43, 0x0E44, 0x0E45, 0x0E46, 0x0E47, 0x0E48, 0x0E49, 0x0E4A, 0x0E4B,
    0x0E4C, 0x0E4D, 0x0E4E, 0x0E4F, 0x0E50, 0x0E51, 0x0E52, 0x0E53, 0x0E54, 0x0E55, 0x0E56, 0x0E57,
    0x0E58, 0x0E59, 0x0E5A, 0x0E5B, 0xFFFD, 0xFFFD, 0xFFFD, 0xFFFD,
};
const std::uint16_t cp1250[128] = {
    0x20AC, 0xFFFD, 0x201A, 0xFFFD, 0x201E, 0x2026, 0x2020, 0x2021, 0xFFFD, 0x2030, 0x0160, 0x2039,
    0x015A, 0x0164, 0x017D, 0x0179, 0xFFFD, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0xFFFD, 0x2122, 0x0161, 0x203A, 0x015B, 0x0165, 0x017E, 0x017A, 0x00A0, 0x02C7, 0x02D8, 0x0141,
    0x00A4, 0x0104, 0x00A6, 0x00A7, 0x00A8, 0x00A9, 0x015E, 0x00AB, 0x00AC, 0x00AD, 0x00AE, 0x017B,
    0x00B0, 0x00B1, 0x02DB, 0x0142, 0x00B4, 0x00B5, 0x00B6, 0x00B7, 0x00B8, 0x0105, 0x015F, 0x00BB,
    0x013D, 0x02DD, 0x013E, 0x017C, 0x0154, 0x00C1, 0x00C2, 0x0102, 0x00C4, 0x0139, 0x0106, 0x00C7,
    0x010C, 0x00C9, 0x0118, 0x00CB, 0x011A, 0x00CD, 0x00CE, 0x010E, 0x0110, 0x0143, 0x0147, 0x00D3,
    0x00D4, 0x0150, 0x00D6, 0x00D7, 0x0158, 0x016E, 0x00DA, 0x0170, 0x00DC, 0x00DD, 0x0162, 0x00DF,
    0x0155, 0x00E1, 0x00E2, 0x0103, 0x00E4, 0x013A, 0x0107, 0x00E7, 0x010D, 0x00E9, 0x0119, 0x00EB,
    0x011B, 0x00ED, 0x00EE, 0x010F, 0x0111, 0x0144, 0x0148, 0x00F3, 0x00F4, 0x0151, 0x00F6, 0x00F7,
    0x0159, 0x016F, 0x00FA, 0x0171, 0x00FC, 0x00FD, 0x0163, 0x02D9,
};
const std::uint16_t cp1251[128] = {
    0x0402, 0x0403, 0x201A, 0x0453, 0x201E, 0x2026, 0x2020, 0x2021, 0x20AC, 0x2030, 0x0409, 0x2039,
    0x040A, 0x040C, 0x040B, 0x040F, 0x0452, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0xFFFD, 0x2122, 0x0459, 0x203A, 0x045A, 0x045C, 0x045B, 0x045F, 0x00A0, 0x040E, 0x045E, 0x0408,
    0x00A4, 0x0490, 0x00A6, 0x00A7, 0x0401, 0x00A9, 0x0404, 0x00AB, 0x00AC, 0x00AD, 0x00AE, 0x0407,
    0x00B0, 0x00B1, 0x0406, 0x0456, 0x0491, 0x00B5, 0x00B6, 0x00B7, 0x0451, 0x2116, 0x0454, 0x00BB,
    0x0458, 0x0405, 0x0455, 0x0457, 0x0410, 0x0411, 0x0412, 0x0413, 0x0414, 0x0415, 0x0416, 0x0417,
    0x0418, 0x0419, 0x041A, 0x041B, 0x041C, 0x041D, 0x041E, 0x041F, 0x0420, 0x0421, 0x0422, 0x0423,
    0x0424, 0x0425, 0x0426, 0x0427, 0x0428, 0x0429, 0x042A, 0x042B, 0x042C, 0x042D, 0x042E, 0x042F,
    0x0430, 0x0431, 0x0432, 0x0433, 0x0434, 0x0435, 0x0436, 0x0437, 0x0438, 0x0439, 0x043A, 0x043B,
    0x043C, 0x043D, 0x043E, 0x043F, 0x0440, 0x0441, 0x0442, 0x0443, 0x0444, 0x0445, 0x0446, 0x0447,
    0x0448, 0x0449, 0x044A, 0x044B, 0x044C, 0x044D, 0x044E, 0x044F,
};
const std::uint16_t cp1252[128] = {
    0x20AC, 0xFFFD, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160, 0x2039,
    0x0152, 0xFFFD, 0x017D, 0xFFFD, 0xFFFD, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0xFFFD, 0x017E, 0x0178, 0x00A0, 0x00A1, 0x00A2, 0x00A3,
    0x00A4, 0x00A5, 0x00A6, 0x00A7, 0x00A8, 0x00A9, 0x00AA, 0x00AB, 0x00AC, 0x00AD, 0x00AE, 0x00AF,
    0x00B0, 0x00B1, 0x00B2, 0x00B3, 0x00B4, 0x00B5, 0x00B6, 0x00B7, 0x00B8, 0x00B9, 0x00BA, 0x00BB,
    0x00BC, 0x00BD, 0x00BE, 0x00BF, 0x00C0, 0x00C1, 0x00C2, 0x00C3, 0x00C4, 0x00C5, 0x00C6, 0x00C7,
    0x00C8, 0x00C9, 0x00CA, 0x00CB, 0x00CC, 0x00CD, 0x00CE, 0x00CF, 0x00D0, 0x00D1, 0x00D2, 0x00D3,
    0x00D4, 0x00D5, 0x00D6, 0x00D7, 0x00D8, 0x00D9, 0x00DA, 0x00DB, 0x00DC, 0x00DD, 0x00DE, 0x00DF,
    0x00E0, 0x00E1, 0x00E2, 0x00E3, 0x00E4, 0x00E5, 0x00E6, 0x00E7, 0x00E8, 0x00E9, 0x00EA, 0x00EB,
    0x00EC, 0x00ED, 0x00EE, 0x00EF, 0x00F0, 0x00F1, 0x00F2, 0x00F3, 0x00F4, 0x00F5, 0x00F6, 0x00F7,
    0x00F8, 0x00F9, 0x00FA, 0x00FB, 0x00FC, 0x00FD, 0x00FE, 0x00FF,
};
const std::uint16_t cp1253[128] = {
    0x20AC, 0xFFFD, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0xFFFD, 0x2030, 0xFFFD, 0x2039,
    0xFFFD, 0xFFFD, 0xFFFD, 0xFFFD, 0xFFFD, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0xFFFD, 0x2122, 0xFFFD, 0x203A, 0xFFFD, 0xFFFD, 0xFFFD, 0xFFFD, 0x00A0, 0x0385, 0x0386, 0x00A3,
    0x00A4, 0x00A5, 0x00A6, 0x00A7, 0x00A8, 0x00A9, 0xFFFD, 0x00AB, 0x00AC, 0x00AD, 0x00AE, 0x2015,
    0x00B0, 0x00B1, 0x00B2, 0x00B3, 0x0384, 0x00B5, 0x00B6, 0x00B7, 0x0388, 0x0389, 0x038A, 0x00BB,
    0x038C, 0x00BD, 0x038E, 0x038F, 0x0390, 0x0391, 0x0392, 0x0393, 0x0394, 0x0395, 0x0396, 0x0397,
    0x0398, 0x0399, 0x039A, 0x039B, 0x039C, 0x039D, 0x039E, 0x039F, 0x03A0, 0x03A1, 0xFFFD, 0x03A3,
    0x03A4, 0x03A5, 0x03A6, 0x03A7, 0x03A8, 0x03A9, 0x03AA, 0x03AB, 0x03AC, 0x03AD, 0x03AE, 0x03AF,
    0x03B0, 0x03B1, 0x03B2, 0x03B3, 0x03B4, 0x03B5, 0x03B6, 0x03B7, 0x03B8, 0x03B9, 0x03BA, 0x03BB,
    0x03BC, 0x03BD, 0x03BE, 0x03BF, 0x03C0, 0x03C1, 0x03C2, 0x03C3, 0x03C4, 0x03C5, 0x03C6, 0x03C7,
    0x03C8, 0x03C9, 0x03CA, 0x03CB, 0x03CC, 0x03CD, 0x03CE, 0xFFFD,
};
const std::uint16_t cp1254[128] = {
    0x20AC, 0xFFFD, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160, 0x2039,
    0x0152, 0xFFFD, 0xFFFD, 0xFFFD, 0xFFFD, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0xFFFD, 0xFFFD, 0x0178, 0x00A0, 0x00A1, 0x00A2, 0x00A3,
    0x00A4, 0x00A5, 0x00A6, 0x00A7, 0x00A8, 0x00A9, 0x00AA, 0x00AB, 0x00AC, 0x00AD, 0x00AE, 0x00AF,
    0x00B0, 0x00B1, 0x00B2, 0x00B3, 0x00B4, 0x00B5, 0x00B6, 0x00B7, 0x00B8, 0x00B9, 0x00BA, 0x00BB,
    0x00BC, 0x00BD, 0x00BE, 0x00BF, 0x00C0, 0x00C1, 0x00C2, 0x00C3, 0x00C4, 0x00C5, 0x00C6, 0x00C7,
    0x00C8, 0x00C9, 0x00CA, 0x00CB, 0x00CC, 0x00CD, 0x00CE, 0x00CF, 0x011E, 0x00D1, 0x00D2, 0x00D3,
    0x00D4, 0x00D5, 0x00D6, 0x00D7, 0x00D8, 0x00D9, 0x00DA, 0x00DB, 0x00DC, 0x0130, 0x015E, 0x00DF,
    0x00E0, 0x00E1, 0x00E2, 0x00E3, 0x00E4, 0x00E5, 0x00E6, 0x00E7, 0x00E8, 0x00E9, 0x00EA, 0x00EB,
    0x00EC, 0x00ED, 0x00EE, 0x00EF, 0x011F, 0x00F1, 0x00F2, 0x00F3, 0x00F4, 0x00F5, 0x00F6, 0x00F7,
    0x00F8, 0x00F9, 0x00FA, 0x00FB, 0x00FC, 0x0131, 0x015F, 0x00FF,
};
const std::uint16_t cp1255[128] = {
    0x20AC, 0xFFFD, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0xFFFD, 0x2039,
    0xFFFD, 0xFFFD, 0xFFFD, 0xFFFD, 0xFFFD, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0x02DC, 0x2122, 0xFFFD, 0x203A, 0xFFFD, 0xFFFD, 0xFFFD, 0xFFFD, 0x00A0, 0x00A1, 0x00A2, 0x00A3,
    0x20AA, 0x00A5, 0x00A6, 0x00A7, 0x00A8, 0x00A9, 0x00D7, 0x00AB, 0x00AC, 0x00AD, 0x00AE, 0x00AF,
    0x00B0, 0x00B1, 0x00B2, 0x00B3, 0x00B4, 0x00B5, 0x00B6, 0x00B7, 0x00B8, 0x00B9, 0x00F7, 0x00BB,
    0x00BC, 0x00BD, 0x00BE, 0x00BF, 0x05B0, 0x05B1, 0x05B2, 0x05B3, 0x05B4, 0x05B5, 0x05B6, 0x05B7,
    0x05B8, 0x05B9, 0xFFFD, 0x05BB, 0x05BC, 0x05BD, 0x05BE, 0x05BF, 0x05C0, 0x05C1, 0x05C2, 0x05C3,
    0x05F0, 0x05F1, 0x05F2, 0x05F3, 0x05F4, 0xFFFD, 0xFFFD, 0xFFFD, 0xFFFD, 0xFFFD, 0xFFFD, 0xFFFD,
    0x05D0, 0x05D1, 0x05D2, 0x05D3, 0x05D4, 0x05D5, 0x05D6, 0x05D7, 0x05D8, 0x05D9, 0x05DA, 0x05DB,
    0x05DC, 0x05DD, 0x05DE, 0x05DF, 0x05E0, 0x05E1, 0x05E2, 0x05E3, 0x05E4, 0x05E5, 0x05E6, 0x05E7,
    0x05E8, 0x05E9, 0x05EA, 0xFFFD, 0xFFFD, 0x200E, 0x200F, 0xFFFD,
};
const std::uint16_t cp1256[128] = {
    0x20AC, 0x067E, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0679, 0x2039,
    0x0152, 0x0686, 0x0698, 0x0688, 0x06AF, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0x06A9, 0x2122, 0x0691, 0x203A, 0x0153, 0x200C, 0x200D, 0x06BA, 0x00A0, 0x060C, 0x00A2, 0x00A3,
    0x00A4, 0x00A5, 0x00A6, 0x00A7, 0x00A8, 0x00A9, 0x06BE, 0x00AB, 0x00AC, 0x00AD, 0x00AE, 0x00AF,
    0x00B0, 0x00B1, 0x00B2, 0x00B3, 0x00B4, 0x00B5, 0x00B6, 0x00B7, 0x00B8, 0x00B9, 0x061B, 0x00BB,
    0x00BC, 0x00BD, 0x00BE, 0x061F, 0x06C1, 0x0621, 0x0622, 0x0623, 0x0624, 0x0625, 0x0626, 0x0627,
    0x0628, 0x0629, 0x062A, 0x062B, 0x062C, 0x062D, 0x062E, 0x062F, 0x0630, 0x0631, 0x0632, 0x0633,
    0x0634, 0x0635, 0x0636, 0x00D7, 0x0637, 0x0638, 0x0639, 0x063A, 0x0640, 0x0641, 0x0642, 0x0643,
    0x00E0, 0x0644, 0x00E2, 0x0645, 0x0646, 0x0647, 0x0648, 0x00E7, 0x00E8, 0x00E9, 0x00EA, 0x00EB,
    0x0649, 0x064A, 0x00EE, 0x00EF, 0x064B, 0x064C, 0x064D, 0x064E, 0x00F4, 0x064F, 0x0650, 0x00F7,
    0x0651, 0x00F9, 0x0652, 0x00FB, 0x00FC, 0x200E, 0x200F, 0x06D2,
};
const std::uint16_t cp1257[128] = {
    0x20AC, 0xFFFD, 0x201A, 0xFFFD, 0x201E, 0x2026, 0x2020, 0x2021, 0xFFFD, 0x2030, 0xFFFD, 0x2039,
    0xFFFD, 0x00A8, 0x02C7, 0x00B8, 0xFFFD, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0xFFFD, 0x2122, 0xFFFD, 0x203A, 0xFFFD, 0x00AF, 0x02DB, 0xFFFD, 0x00A0, 0xFFFD, 0x00A2, 0x00A3,
    0x00A4, 0xFFFD, 0x00A6, 0x00A7, 0x00D8, 0x00A9, 0x0156, 0x00AB, 0x00AC, 0x00AD, 0x00AE, 0x00C6,
    0x00B0, 0x00B1, 0x00B2, 0x00B3, 0x00B4, 0x00B5, 0x00B6, 0x00B7, 0x00F8, 0x00B9, 0x0157, 0x00BB,
    0x00BC, 0x00BD, 0x00BE, 0x00E6, 0x0104, 0x012E, 0x0100, 0x0106, 0x00C4, 0x00C5, 0x0118, 0x0112,
    0x010C, 0x00C9, 0x0179, 0x0116, 0x0122, 0x0136, 0x012A, 0x013B, 0x0160, 0x0143, 0x0145, 0x00D3,
    0x014C, 0x00D5, 0x00D6, 0x00D7, 0x0172, 0x0141, 0x015A, 0x016A, 0x00DC, 0x017B, 0x017D, 0x00DF,
    0x0105, 0x012F, 0x0101, 0x0107, 0x00E4, 0x00E5, 0x0119, 0x0113, 0x010D, 0x00E9, 0x017A, 0x0117,
    0x0123, 0x0137, 0x012B, 0x013C, 0x0161, 0x0144, 0x0146, 0x00F3, 0x014D, 0x00F5, 0x00F6, 0x00F7,
    0x0173, 0x0142, 0x015B, 0x016B, 0x00FC, 0x017C, 0x017E, 0x02D9,
};
const std::uint16_t cp1258[128] = {
    0x20AC, 0xFFFD, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0xFFFD, 0x2039,
    0x0152, 0xFFFD, 0xFFFD, 0xFFFD, 0xFFFD, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0x02DC, 0x2122, 0xFFFD, 0x203A, 0x0153, 0xFFFD, 0xFFFD, 0x0178, 0x00A0, 0x00A1, 0x00A2, 0x00A3,
    0x00A4, 0x00A5, 0x00A6, 0x00A7, 0x00A8, 0x00A9, 0x00AA, 0x00AB, 0x00AC, 0x00AD, 0x00AE, 0x00AF,
    0x00B0, 0x00B1, 0x00B2, 0x00B3, 0x00B4, 0x00B5, 0x00B6, 0x00B7, 0x00B8, 0x00B9, 0x00BA, 0x00BB,
    0x00BC, 0x00BD, 0x00BE, 0x00BF, 0x00C0, 0x00C1, 0x00C2, 0x0102, 0x00C4, 0x00C5, 0x00C6, 0x00C7,
    0x00C8, 0x00C9, 0x00CA, 0x00CB, 0x0300, 0x00CD, 0x00CE, 0x00CF, 0x0110, 0x00D1, 0x0309, 0x00D3,
    0x00D4, 0x01A0, 0x00D6, 0x00D7, 0x00D8, 0x00D9, 0x00DA, 0x00DB, 0x00DC, 0x01AF, 0x0303, 0x00DF,
    0x00E0, 0x00E1, 0x00E2, 0x0103, 0x00E4, 0x00E5, 0x00E6, 0x00E7, 0x00E8, 0x00E9, 0x00EA, 0x00EB,
    0x0301, 0x00ED, 0x00EE, 0x00EF, 0x0111, 0x00F1, 0x0323, 0x00F3, 0x00F4, 0x01A1, 0x00F6, 0x00F7,
    0x00F8, 0x00F9, 0x00FA, 0x00FB, 0x00FC, 0x01B0, 0x20AB, 0x00FF,
};

const std::uint16_t* table_for_charset(int charset) {
    switch (charset) {
    case 161: return cp1253;  // GREEK_CHARSET
    case 162: return cp1254;  // TURKISH_CHARSET
    case 163: return cp1258;  // VIETNAMESE_CHARSET
    case 177: return cp1255;  // HEBREW_CHARSET
    case 178: return cp1256;  // ARABIC_CHARSET
    case 186: return cp1257;  // BALTIC_CHARSET
    case 204: return cp1251;  // RUSSIAN_CHARSET
    case 222: return cp874;   // THAI_CHARSET
    case 238: return cp1250;  // EASTEUROPE_CHARSET
    default: return cp1252;
    }
}

bool double_byte_charset(int charset) {
    // SHIFTJIS, HANGUL, JOHAB, GB2312, CHINESEBIG5
    return charset == 128 || charset == 129 || charset == 130 || charset == 134 || charset == 136;
}

}  // namespace

std::u32string decode_ansi(std::string_view bytes, int charset) {
    std::u32string out;
    out.reserve(bytes.size());
    const std::uint16_t* table = table_for_charset(charset);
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
            if (i + 1 < bytes.size()) ++i;
        } else {
            out += static_cast<char32_t>(table[b - 0x80]);
        }
    }
    return out;
}

std::u32string decode_font_text(std::string_view bytes, const font_def& f) {
    return decode_ansi(bytes, is_symbol_font(f.face) ? 2 : f.charset);
}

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

void append_number(std::string& out, double v, int decimals, double limit) {
    if (!std::isfinite(v)) v = 0;
    v = std::max(-limit, std::min(limit, v));
    long long unit = 1;
    for (int i = 0; i < decimals; ++i) unit *= 10;
    long long scaled = std::llround(v * static_cast<double>(unit));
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

bool is_emf(std::string_view bytes) {
    metafile_detail::byte_view v(bytes);
    if (!v.has(0, 88)) return false;
    std::uint32_t header_size = v.u32(4);
    return v.u32(0) == 1 && v.u32(40) == 0x464D4520u && header_size >= 88 && header_size <= bytes.size();
}

bool is_wmf(std::string_view bytes) {
    metafile_detail::byte_view v(bytes);
    if (v.has(0, 22 + 18) && v.u32(0) == 0x9AC6CDD7u) return true;
    if (!v.has(0, 18)) return false;
    std::uint16_t type = v.u16(0);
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
            if (c.mime.empty() && c.why == converted_image::failure::none) c.why = converted_image::failure::not_drawn;
            return c;
        }
        failed.why = converted_image::failure::not_drawn;
    } catch (const std::bad_alloc&) {
        failed.why = converted_image::failure::out_of_memory;
    } catch (const std::length_error&) {
        failed.why = converted_image::failure::out_of_memory;
    } catch (const std::exception& e) {
        failed.why = converted_image::failure::player_fault;
        failed.fault = e.what();
    }
    return failed;
}

}  // namespace docx

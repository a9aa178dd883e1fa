#include "doc/pictures.h"

#include "doc/doc_error.h"
#include "image/metafile.h"
#include "input_limits.h"

#include <zlib.h>

#include <algorithm>

namespace docx::doc {

namespace {

constexpr const char* where = "a picture";
constexpr std::uint16_t shape_file = 0x0066;  // a picture whose name follows its header
constexpr std::uint16_t blip_store_entry = 0xF007;
constexpr std::uint16_t blip_first = 0xF018, blip_last = 0xF117;

struct blip {
    std::string mime;
    std::string data;
};

// A BMP file around a DIB, which browsers show as it is.
std::string bmp_of_dib(std::string_view dib) {
    std::string out("BM");
    const std::uint32_t size = static_cast<std::uint32_t>(14 + dib.size());
    std::uint32_t header = dib.size() >= 4 ? u32(dib, 0, where) : 40;
    // Colour table after the header: 4 bytes a colour for 8 bits or fewer.
    std::uint32_t colours = 0;
    if (dib.size() >= 36) {
        const std::uint16_t bits = u16(dib, 14, where);
        colours = u32(dib, 32, where);
        if (colours == 0 && bits <= 8) colours = 1u << bits;
    }
    const std::uint32_t offset = 14 + std::min<std::uint32_t>(header + 4 * colours, static_cast<std::uint32_t>(dib.size()));
    for (std::uint32_t v : {size, 0u, offset})
        for (int i = 0; i < 4; ++i) out += static_cast<char>(v >> (8 * i) & 0xFF);
    out.append(dib);
    return out;
}

// One BLIP record: its file, unpacked.
blip read_blip(std::string_view rec, std::uint16_t type, std::uint16_t instance) {
    blip b;
    // One 16-byte id, or two for the instances that say so (odd ones).
    const std::size_t uids = (instance & 1) ? 32 : 16;
    switch (type) {
        case 0xF01D:
        case 0xF02A: b.mime = "image/jpeg"; break;
        case 0xF01E: b.mime = "image/png"; break;
        case 0xF01F: b.mime = "image/bmp"; break;
        case 0xF01A:
        case 0xF01B: break;
        default: return b;  // PICT and TIFF: browsers show neither
    }
    if (!b.mime.empty()) {
        std::string_view file = rec.substr(std::min(rec.size(), uids + 1));
        b.data = b.mime == "image/bmp" ? bmp_of_dib(file) : std::string(file);
        return b;
    }
    // Metafiles: a 34-byte header with the sizes, then the file, deflated or not.
    const std::uint64_t at = uids;
    const std::uint32_t full = u32(rec, at, where);
    const std::uint32_t saved = u32(rec, at + 28, where);
    const std::uint8_t compression = u8(rec, at + 32, where);
    std::string_view packed = slice(rec, at + 34, std::min<std::uint64_t>(saved, rec.size() - std::min<std::uint64_t>(rec.size(), at + 34)), where);
    std::string file;
    if (compression == 0) {
        if (full > limits::max_part_size) return b;
        file.resize(full);
        uLongf out_size = full;
        if (uncompress(reinterpret_cast<Bytef*>(file.data()), &out_size, reinterpret_cast<const Bytef*>(packed.data()),
                       static_cast<uLong>(packed.size())) != Z_OK)
            return b;
        file.resize(out_size);
    } else {
        file.assign(packed);
    }
    // WMF pictures are stored without their placeable header: the player
    // takes a bare one too.
    converted_image c = convert_metafile(file);
    b.mime = std::move(c.mime);
    b.data = std::move(c.data);
    return b;
}

int read_picture_at(doc_context& ctx, std::uint32_t offset) {
    std::string_view data = ctx.data;
    try {
        const std::uint32_t lcb = u32(data, offset, where);
        const std::uint16_t cb_header = u16(data, offset + 4, where);
        std::string_view all = slice(data, offset, lcb, where);
        if (cb_header != 0x44 || lcb < cb_header) throw doc_error("a picture's header has the wrong size");
        const std::uint16_t mm = u16(all, 6, where);
        const double width_twips = u16(all, 28, where) * (u16(all, 32, where) / 1000.0);
        const double height_twips = u16(all, 30, where) * (u16(all, 34, where) / 1000.0);
        std::uint64_t at = cb_header;
        if (mm == shape_file) at += 1 + std::uint64_t{u8(all, at, where)};
        // The shape record, then the picture store entries that hold the file.
        at += 8 + std::uint64_t{u32(all, at + 4, where)};
        while (at + 8 <= all.size()) {
            const std::uint16_t type = u16(all, at + 2, where);
            const std::uint32_t len = u32(all, at + 4, where);
            std::string_view rec = slice(all, at + 8, len, where);
            at += 8ull + len;
            if (type != blip_store_entry || rec.size() < 36) continue;
            // The store entry's fixed part (36 bytes) and name, then the BLIP.
            const std::uint64_t blip_at = 36ull + u8(rec, 33, where);
            const std::uint16_t instance = u16(rec, blip_at, where) >> 4;
            const std::uint16_t blip_type = u16(rec, blip_at + 2, where);
            if (blip_type < blip_first || blip_type > blip_last) continue;
            blip b = read_blip(slice(rec, blip_at + 8, u32(rec, blip_at + 4, where), where), blip_type, instance);
            if (b.mime.empty()) {
                ctx.msgs.add_once("a picture in a format browsers can't show left out");
                return -1;
            }
            ctx.doc.media_parts.push_back(media{std::move(b.mime), std::move(b.data)});
            image img;
            img.media = static_cast<int>(ctx.doc.media_parts.size()) - 1;
            img.width_px = width_twips / 15;
            img.height_px = height_twips / 15;
            ctx.doc.images.push_back(std::move(img));
            return static_cast<int>(ctx.doc.images.size()) - 1;
        }
        ctx.msgs.add_once("a picture without its file left out");
    } catch (const doc_error& e) {
        ctx.msgs.add_once(std::string("a picture left out: ") + e.what());
    }
    return -1;
}

}  // namespace

int read_inline_picture(doc_context& ctx, std::uint32_t offset) {
    // A picture shown many times is read once.
    auto known = ctx.pictures.find(offset);
    if (known != ctx.pictures.end()) return known->second;
    const int image = read_picture_at(ctx, offset);
    ctx.pictures.emplace(offset, image);
    return image;
}

}  // namespace docx::doc

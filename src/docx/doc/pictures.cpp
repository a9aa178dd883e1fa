/*
 * Turns a picture in the Data stream into an image of the document. read_inline_picture looks the
 * offset up in ctx.pictures and calls read_picture_at only for a new one, which checks the header,
 * computes the size, steps over the shape record and takes the first store entry with a usable
 * blip. The file goes to the document's media, and the image refers to it by index.
 */
#include "doc/pictures.h"

#include "doc/blips.h"
#include "doc/doc_error.h"
#include "doc/office_art.h"

namespace docx::doc {

namespace {

constexpr const char* where = "a picture";
constexpr std::uint16_t shape_file = 0x0066;  // a picture whose name follows its header

int read_picture_at(doc_context& ctx, std::uint32_t offset) {
    std::string_view data = ctx.data;
    try {
        const std::uint32_t lcb = u32(data, offset, where);
        const std::uint16_t cb_header = u16(data, offset + 4, where);
        std::string_view all = slice(data, offset, lcb, where);
        // A header of 0x44 bytes within lcb also guarantees that the size and scale fields read
        // below, up to byte 36, lie inside the picture.
        if (cb_header != 0x44 || lcb < cb_header) throw doc_error("a picture's header has the wrong size");
        const std::uint16_t mm = u16(all, 6, where);
        // The scale is in thousandths: 2880 twips at 500 make 1440, which is 96 pixels after the
        // division by 15 below (1440 twips and 96 pixels to the inch).
        const double width_twips = u16(all, 28, where) * (u16(all, 32, where) / 1000.0);
        const double height_twips = u16(all, 30, where) * (u16(all, 34, where) / 1000.0);
        std::uint64_t at = cb_header;
        // The name is a length byte and that many characters; without this step the shape record
        // would be read from the middle of the name.
        if (mm == shape_file) at += 1 + std::uint64_t{u8(all, at, where)};
        // The shape record, then the picture store entries that hold the file.
        const art_record shape = record_at(all, at);
        at += 8 + shape.body.size();
        // Fewer than 8 bytes left can't hold a record header, so a short tail is ignored rather
        // than treated as an error.
        while (at + 8 <= all.size()) {
            const art_record rec = record_at(all, at);
            at += 8ull + rec.body.size();
            if (rec.type != art::store_entry) continue;
            const std::optional<art_record> blip = blip_of_entry(rec.body, {});
            if (!blip) continue;
            const int media = add_blip_media(*blip, ctx.msgs, ctx.doc);
            if (media < 0) return -1;
            image img;
            img.media = media;
            img.width_px = width_twips / 15;
            img.height_px = height_twips / 15;
            img.alt = description_of(shape);
            ctx.doc.images.push_back(std::move(img));
            return static_cast<int>(ctx.doc.images.size()) - 1;
        }
        ctx.msgs.add_once(msg::doc_picture_without_file);
    } catch (const doc_error& e) {
        ctx.msgs.add_once(message(msg::doc_picture_left_out, e.what()));
    }
    return -1;
}

}  // namespace

int read_inline_picture(doc_context& ctx, std::uint32_t offset) {
    // A picture shown many times is read once.
    auto known = ctx.pictures.find(offset);
    if (known != ctx.pictures.end()) return known->second;
    const int image = read_picture_at(ctx, offset);
    // Failures are remembered too: a -1 is stored like an index, so a bad picture isn't read again
    // at each place it appears.
    ctx.pictures.emplace(offset, image);
    return image;
}

}  // namespace docx::doc

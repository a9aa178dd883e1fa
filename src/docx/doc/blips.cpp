/*
 * Turns OfficeArt picture records into media entries of the document. A caller either hands over a
 * BLIP record it already has, or asks the store for a picture by number; the store then finds the
 * entry's record, inside the entry or through its offset into the other stream, and both ways end
 * in the same decoding step. That step signals a picture it can't deliver with an empty MIME type,
 * which becomes a message and the index -1. The store remembers each outcome by number, so shapes
 * sharing a picture share one media entry.
 */
#include "doc/blips.h"

#include "doc/doc_error.h"
#include "image/metafile.h"
#include "input_limits.h"

#include <zlib.h>

#include <algorithm>

namespace docx::doc {

namespace {

constexpr const char* where = "a picture";
constexpr std::uint32_t no_offset = 0xFFFFFFFFu;
constexpr std::size_t entry_fixed = 36;  // a store entry before its name

struct blip_file {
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
        // Zero stands for the full palette at these depths: 8 bits give 256 colours, so with a
        // 40-byte header the pixels start at 14 + 40 + 1024 = 1078.
        if (colours == 0 && bits <= 8) colours = 1u << bits;
    }
    // The clamp keeps the pixel offset from pointing past the end of the file, whatever the header
    // claims.
    const std::uint32_t offset = 14 + std::min<std::uint32_t>(header + 4 * colours, static_cast<std::uint32_t>(dib.size()));
    // File size, a reserved zero and the pixel offset, low byte first: with "BM" they make up the
    // 14 bytes counted above.
    for (std::uint32_t v : {size, 0u, offset})
        for (int i = 0; i < 4; ++i) out += static_cast<char>(v >> (8 * i) & 0xFF);
    out.append(dib);
    return out;
}

blip_file read_blip(const art_record& blip) {
    blip_file b;
    std::string_view rec = blip.body;
    // One 16-byte id, or two for the instances that say so (odd ones).
    const std::size_t uids = (blip.instance & 1) ? 32 : 16;
    switch (blip.type) {
        case 0xF01D:
        case 0xF02A: b.mime = "image/jpeg"; break;
        case 0xF01E: b.mime = "image/png"; break;
        case 0xF01F: b.mime = "image/bmp"; break;
        case 0xF01A:
        // The type stays empty here, which sends these records past the next branch to the
        // metafile player.
        case 0xF01B: break;
        default: return b;  // PICT and TIFF: browsers show neither
    }
    if (!b.mime.empty()) {
        // One more byte sits between the ids and the file, so an odd instance skips 33. The min
        // turns a record shorter than that into an empty file, where substr would throw.
        std::string_view file = rec.substr(std::min(rec.size(), uids + 1));
        b.data = b.mime == "image/bmp" ? bmp_of_dib(file) : std::string(file);
        return b;
    }
    // Metafiles: a 34-byte header with the sizes, then the file, deflated or not.
    const std::uint64_t at = uids;
    const std::uint32_t full = u32(rec, at, where);
    const std::uint32_t saved = u32(rec, at + 28, where);
    const std::uint8_t compression = u8(rec, at + 32, where);
    // The inner min stops the subtraction from wrapping below zero; the outer one cuts a stored
    // size that overruns the record down to the bytes present.
    std::string_view packed = slice(rec, at + 34, std::min<std::uint64_t>(saved, rec.size() - std::min<std::uint64_t>(rec.size(), at + 34)), where);
    std::string file;
    if (compression == 0) {
        // The size is the record's own claim, so it is checked before memory is set aside for it.
        if (full > limits::max_part_size) return b;
        file.resize(full);
        uLongf out_size = full;
        if (uncompress(reinterpret_cast<Bytef*>(file.data()), &out_size, reinterpret_cast<const Bytef*>(packed.data()),
                       static_cast<uLong>(packed.size())) != Z_OK)
            return b;
        // The inflated data may be shorter than claimed; zlib has put the real length in out_size.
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

bool is_blip(const art_record& r) { return r.type >= art::blip_first && r.type <= art::blip_last; }

}  // namespace

std::optional<art_record> blip_of_entry(std::string_view entry, std::string_view delay) {
    if (entry.size() < entry_fixed) return std::nullopt;
    // Byte 33 holds the length of the name, which comes before the record: a 10-byte name puts it
    // at 46.
    const std::uint64_t blip_at = entry_fixed + std::uint64_t{u8(entry, 33, where)};
    std::optional<art_record> blip;
    if (blip_at < entry.size()) {
        blip = record_at(entry, blip_at);
    } else {
        const std::uint32_t offset = u32(entry, 28, where);
        if (offset == no_offset) return std::nullopt;
        blip = record_at(delay, offset);
    }
    if (!is_blip(*blip)) return std::nullopt;
    return blip;
}

int add_blip_media(const art_record& blip, messages& msgs, document& doc) {
    blip_file b = read_blip(blip);
    if (b.mime.empty()) {
        msgs.add_once(msg::doc_picture_format);
        return -1;
    }
    doc.media_parts.push_back(media{std::move(b.mime), std::move(b.data)});
    return static_cast<int>(doc.media_parts.size()) - 1;
}

// Keeps views into `entries`, not copies, so those bytes must outlive the store.
blip_store::blip_store(std::string_view entries) {
    for_each_record(entries, [this](const art_record& r) {
        // Entries of other kinds keep their place: numbers count records.
        entries_.push_back(r.type == art::store_entry ? r.body : std::string_view{});
    });
}

int blip_store::media_of(std::uint32_t number, std::string_view delay, messages& msgs, document& doc) {
    auto known = read_.find(number);
    if (known != read_.end()) return known->second;
    int media = -1;
    try {
        if (number == 0 || number > entries_.size() || entries_[number - 1].empty()) {
            msgs.add_once(msg::doc_floating_picture_not_stored);
        } else if (auto blip = blip_of_entry(entries_[number - 1], delay)) {
            media = add_blip_media(*blip, msgs, doc);
        } else {
            msgs.add_once(msg::doc_floating_picture_without_file);
        }
    } catch (const doc_error& e) {
        // A damaged record costs only its own picture: the error ends here as a message and media
        // stays -1.
        msgs.add_once(message(msg::doc_floating_picture_left_out, e.what()));
    }
    // Failures are stored too, so a bad picture used by many shapes is tried once.
    read_.emplace(number, media);
    return media;
}

}  // namespace docx::doc

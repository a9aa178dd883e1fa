/*
 * Reads OfficeArt records and the property tables inside shapes. record_at decodes one header,
 * for_each_record steps through siblings with it, and description_of uses both to find a shape's
 * alternative text through art_properties. Record bodies and property tables are views, so the
 * bytes they came from must outlive them.
 */
#include "doc/office_art.h"

#include "doc/doc_error.h"
#include "text/utf8.h"

namespace docx::doc {

namespace {
constexpr const char* where = "a drawing record";
constexpr std::uint16_t complex_bit = 0x8000, id_bits = 0x3FFF;
constexpr std::size_t entry_size = 6;
}  // namespace

art_record record_at(std::string_view s, std::uint64_t at) {
    art_record r;
    const std::uint16_t head = u16(s, at, where);
    // The first 16 bits hold two fields: the low 4 are the version and the upper 12 the instance,
    // which property tables use as their entry count.
    r.version = static_cast<std::uint8_t>(head & 0xF);
    r.instance = static_cast<std::uint16_t>(head >> 4);
    r.type = u16(s, at + 2, where);
    r.body = slice(s, at + 8, u32(s, at + 4, where), where);
    return r;
}

void for_each_record(std::string_view s, const std::function<void(const art_record&)>& each) {
    std::uint64_t at = 0;
    while (at < s.size()) {
        const art_record r = record_at(s, at);
        // The 8 header bytes move the offset on even for an empty body, so the loop ends. Records
        // ahead of a damaged one have already reached the callback when it throws.
        at += 8 + r.body.size();
        each(r);
    }
}

std::string description_of(const art_record& shape) {
    std::string out;
    if (shape.type != art::shape) return out;
    try {
        for_each_record(shape.body, [&out](const art_record& r) {
            // The first table with a nonempty description wins, and damage found after it doesn't
            // take it away.
            if (r.type == art::properties && out.empty()) out = art_properties(r).text(art::description);
        });
    } catch (const doc_error&) {
        // A damaged shape costs only its description.
    }
    return out;
}

std::uint32_t art_properties::value(std::uint16_t id, std::uint32_t fallback) const {
    // The count comes from the record header and may exceed the body, so an entry must also fit
    // whole. Entries with the complex bit are passed over because their 4 bytes hold a length, not
    // a value.
    for (std::size_t i = 0; i < count_ && (i + 1) * entry_size <= table_.size(); ++i) {
        const std::uint16_t opid = u16(table_, i * entry_size, where);
        if ((opid & id_bits) == id && !(opid & complex_bit)) return u32(table_, i * entry_size + 2, where);
    }
    return fallback;
}

std::string art_properties::text(std::uint16_t id) const {
    // Long values follow the table in the order of their entries.
    std::uint64_t extra = std::uint64_t{count_} * entry_size;
    for (std::size_t i = 0; i < count_ && (i + 1) * entry_size <= table_.size(); ++i) {
        const std::uint16_t opid = u16(table_, i * entry_size, where);
        if (!(opid & complex_bit)) continue;
        const std::uint32_t size = u32(table_, i * entry_size + 2, where);
        if ((opid & id_bits) != id) {
            // Skipped long values still take up room: with 3 entries the data starts at byte 18,
            // and a 10-byte value ahead of the wanted one moves it to 28.
            extra += size;
            continue;
        }
        if (extra > table_.size() || size > table_.size() - extra) return {};
        std::string out;
        const std::uint64_t end = extra + size;
        for (std::uint64_t k = extra; k + 1 < end; k += 2) {
            char32_t c = u16(table_, k, where);
            if (c == 0) break;
            // The second unit of a pair is looked at only if both its bytes lie inside the value.
            // 0xD83D followed by 0xDE00 becomes 0x1F600; a surrogate without its partner becomes
            // the replacement character.
            const char32_t low = k + 3 < end ? u16(table_, k + 2, where) : 0;
            if (c >= 0xD800 && c <= 0xDBFF && low >= 0xDC00 && low <= 0xDFFF) {
                c = 0x10000 + ((c - 0xD800) << 10) + (low - 0xDC00);
                k += 2;
            } else if (c >= 0xD800 && c <= 0xDFFF) {
                c = replacement_character;
            }
            append_utf8(out, c);
        }
        return out;
    }
    return {};
}

}  // namespace docx::doc

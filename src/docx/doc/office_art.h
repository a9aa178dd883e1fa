// OfficeArt records, the drawing layer Word 97-2003 shares with the other
// Office formats: every record an 8-byte header (version, instance, type,
// length) and its body, containers holding further records. Shapes keep
// their settings in property tables of 6-byte entries, long values after
// the table.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace docx::doc {

namespace art {
constexpr std::uint16_t drawing_group = 0xF000, blip_store = 0xF001, drawing = 0xF002, group = 0xF003, shape = 0xF004;
constexpr std::uint16_t store_entry = 0xF007, group_frame = 0xF009, shape_header = 0xF00A, properties = 0xF00B;
constexpr std::uint16_t child_anchor = 0xF00F;
constexpr std::uint16_t blip_first = 0xF018, blip_last = 0xF117;
// Shape properties: the picture (a number in the drawing group's store) and
// the description, which alternative text is made of.
constexpr std::uint16_t picture_number = 0x0104, description = 0x0381;
}  // namespace art

struct art_record {
    std::uint8_t version = 0;
    std::uint16_t instance = 0;
    std::uint16_t type = 0;
    std::string_view body;
    bool container() const { return version == 0xF; }
};

// The record at `at` of `s`; throws doc_error when its header or body lies
// past the end of `s`.
art_record record_at(std::string_view s, std::uint64_t at);

// Each record of `s`, one after the other, in order. Throws doc_error for a
// record that runs past the end.
void for_each_record(std::string_view s, const std::function<void(const art_record&)>& each);

// A shape container's description (its alternative text); empty when it
// has none or its records can't be read.
std::string description_of(const art_record& shape);

// A shape's property table (its primary, secondary or tertiary one).
class art_properties {
public:
    art_properties() = default;
    explicit art_properties(const art_record& table) : table_(table.body), count_(table.instance) {}
    // The value of property `id`; `fallback` when the table doesn't set it.
    std::uint32_t value(std::uint16_t id, std::uint32_t fallback) const;
    // A property whose value is a UTF-16 string kept after the table, as
    // UTF-8 without its ending zero; empty when not set or cut short.
    std::string text(std::uint16_t id) const;

private:
    std::string_view table_;
    std::uint16_t count_ = 0;
};

}  // namespace docx::doc

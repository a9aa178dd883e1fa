#include "doc/form_fields.h"

#include "doc/doc_error.h"

namespace docx::doc {

namespace {
constexpr const char* where = "a form field's data";
constexpr std::uint16_t header_size = 0x44;  // the picture header the data follows
constexpr unsigned type_check_box = 1, state_default = 25;
}  // namespace

bool check_box_checked(std::string_view data, std::uint32_t at) {
    if (u16(data, std::uint64_t{at} + 4, where) != header_size) throw doc_error("a form field's data has no header");
    const std::uint64_t ff = std::uint64_t{at} + header_size;
    if (u32(data, ff, where) != 0xFFFFFFFFu) throw doc_error("a form field's data is of an unknown version");
    const std::uint16_t bits = u16(data, ff + 4, where);
    if ((bits & 3) != type_check_box) throw doc_error("a form field's data is not a check box's");
    const unsigned state = bits >> 2 & 0x1F;
    if (state != state_default) return state != 0;
    // Its name (a count of UTF-16 units, the units, a NUL), then its default.
    const std::uint64_t name = ff + 10;
    const std::uint64_t default_at = name + 2 + 2ull * u16(data, name, where) + 2;
    return u16(data, default_at, where) != 0;
}

}  // namespace docx::doc

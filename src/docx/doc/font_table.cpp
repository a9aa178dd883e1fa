#include "doc/font_table.h"

#include "doc/doc_error.h"
#include "read/styles.h"
#include "text/utf8.h"

#include <string>

namespace docx::doc {

namespace {
constexpr const char* where = "the font table";
}  // namespace

std::vector<font> read_fonts(std::string_view table, std::uint32_t fc, std::uint32_t lcb) {
    std::vector<font> out;
    if (lcb == 0) return out;
    std::string_view s = slice(table, fc, lcb, where);
    const std::uint16_t count = u16(s, 0, where);
    std::uint64_t at = 4;  // the count, then a 16-bit size of extra data (0)
    for (std::uint16_t i = 0; i < count && at < s.size(); ++i) {
        // One byte: the entry's size minus one. Then its family in bits 4-6
        // of the next byte, and the name as UTF-16 at byte 40.
        const std::size_t size = std::size_t{u8(s, at, where)} + 1;
        std::string_view ffn = slice(s, at, size, where);
        at += size;
        font_family family = font_family::none;
        if (ffn.size() >= 2) {
            switch ((static_cast<unsigned char>(ffn[1]) >> 4) & 7) {
                case 1: family = font_family::serif; break;
                case 2: family = font_family::sans_serif; break;
                case 3: family = font_family::monospace; break;
                default: break;
            }
        }
        std::string name;
        for (std::size_t k = 40; k + 2 <= ffn.size(); k += 2) {
            char32_t c = static_cast<char16_t>(static_cast<unsigned char>(ffn[k]) | static_cast<unsigned char>(ffn[k + 1]) << 8);
            if (c == 0) break;
            if (c >= 0xD800 && c <= 0xDFFF) c = replacement_character;
            append_utf8(name, c);
        }
        // The face's name says more than the family byte, which many East
        // Asian fonts leave unset; the same rule as for .docx.
        font_family by_name = generic_family(name);
        if (by_name != font_family::none) family = by_name;
        out.push_back({std::move(name), family});
    }
    return out;
}

}  // namespace docx::doc

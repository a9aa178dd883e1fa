/*
 * Gets the document's title from the summary information property set. The header is checked
 * first, then one pass over the list of ids and offsets notes the code page and where the title
 * lies. The title is decoded after that pass, so the two may come in either order. Both decoders
 * give UTF-8, which is cleaned before it is returned.
 */
#include "doc/summary_information.h"

#include "doc/doc_error.h"
#include "text/code_pages.h"
#include "text/escape.h"
#include "text/utf8.h"

#include <cstdint>

namespace docx::doc {

namespace {

constexpr const char* where = "the summary information";
constexpr std::uint32_t id_code_page = 1, id_title = 2;
constexpr std::uint16_t vt_i2 = 0x0002, vt_lpstr = 0x001E, vt_lpwstr = 0x001F;
constexpr int utf16_page = 1200, utf8_page = 65001;
// FMTID_SummaryInformation {F29F85E0-4FF9-1068-AB91-08002B27B3D9} as stored.
constexpr char summary_fmtid[16] = {'\xE0', '\x85', '\x9F', '\xF2', '\xF9', '\x4F', '\x68', '\x10',
                                    '\xAB', '\x91', '\x08', '\x00', '\x2B', '\x27', '\xB3', '\xD9'};

std::string from_utf16(std::string_view bytes) {
    std::string out;
    // Stops at the first zero unit, and a single byte left over at the end is ignored.
    for (std::size_t i = 0; i + 1 < bytes.size(); i += 2) {
        char32_t c = u16(bytes, i, where);
        if (c == 0) break;
        if (c >= 0xD800 && c <= 0xDBFF && i + 3 < bytes.size()) {
            const char32_t low = u16(bytes, i + 2, where);
            if (low >= 0xDC00 && low <= 0xDFFF) {
                // Joins a surrogate pair: D83D DE00 gives 0x10000 + 0xF400 + 0x200 = 0x1F600. The
                // extra step of 2 then passes over the low half.
                c = 0x10000 + ((c - 0xD800) << 10) + (low - 0xDC00);
                i += 2;
            }
        }
        append_utf8(out, c);  // a lone surrogate becomes U+FFFD
    }
    return out;
}

std::string from_code_page(std::string_view bytes, int code_page) {
    bytes = bytes.substr(0, bytes.find('\0'));
    if (code_page == utf8_page) return std::string(bytes);
    // A null table matters only once a byte of 0x80 or more turns up, so a plain ASCII title is
    // read whatever its code page.
    const std::uint16_t* high = single_byte_code_page(code_page);
    std::string out;
    for (char ch : bytes) {
        const auto b = static_cast<unsigned char>(ch);
        if (b < 0x80) out += ch;
        else if (high) append_utf8(out, high[b - 0x80]);
        else throw doc_error("the title's code page " + std::to_string(code_page) + " is not one the converter reads");
    }
    return out;
}

}  // namespace

std::string summary_title(std::string_view stream) {
    // The stream's header, then the first set's identifier and offset.
    if (u16(stream, 0, where) != 0xFFFE || u32(stream, 24, where) == 0 ||
        slice(stream, 28, 16, where) != std::string_view(summary_fmtid, 16))
        throw doc_error("the summary information stream is not a summary information property set");
    const std::uint32_t at = u32(stream, 44, where);
    // The set begins with its own size; from here on offsets count from the start of the set, not
    // of the stream.
    const std::string_view set = slice(stream, at, u32(stream, at, where), where);
    const std::uint32_t count = u32(set, 4, where);
    // Covers the whole list of 8-byte pairs before the loop, in 64 bits so that a huge count can't
    // wrap.
    need(set, 8, std::uint64_t{count} * 8, where);
    int code_page = 1252;
    std::uint32_t title_at = 0;
    for (std::uint32_t i = 0; i < count; ++i) {
        const std::uint32_t id = u32(set, 8 + 8 * i, where), offset = u32(set, 12 + 8 * i, where);
        // Read as unsigned, because 65001 would come out negative as a signed 16-bit number.
        if (id == id_code_page && u16(set, offset, where) == vt_i2) code_page = u16(set, offset + 4, where);
        if (id == id_title) title_at = offset;
    }
    // Offset 0 stands for no title found, and gives an empty string, not an error.
    if (title_at == 0) return {};
    const std::uint16_t type = u16(set, title_at, where);
    const std::uint32_t length = u32(set, title_at + 4, where);
    // A wide string counts characters, the others bytes.
    const std::uint64_t bytes = type == vt_lpwstr ? std::uint64_t{length} * 2 : length;
    // Checked in bytes, after the doubling for wide strings and before the text is taken.
    if (bytes > max_title_bytes) throw doc_error("the title is longer than a title can be");
    const std::string_view text = slice(set, title_at + 8, bytes, where);
    // As the .docx reader keeps core.xml's title: only what HTML allows.
    if (type == vt_lpwstr || (type == vt_lpstr && code_page == utf16_page)) return clean_utf8(from_utf16(text));
    if (type == vt_lpstr) return clean_utf8(from_code_page(text, code_page));
    return {};
}

}  // namespace docx::doc

/*
 * Gathers the ranges of all formatting pages the bin table names into one list sorted by start,
 * then finds the range holding a byte offset by binary search. All parsing and checking happens in
 * the constructor, which throws doc_error for a page that contradicts itself; at() only searches.
 */
#include "doc/formatted_runs.h"

#include "doc/doc_error.h"

#include <algorithm>

namespace docx::doc {

namespace {
constexpr std::size_t page_size = 512;
constexpr const char* where = "a formatting page";
}  // namespace

formatted_runs::formatted_runs(std::string_view table, std::uint32_t fc, std::uint32_t lcb, std::string_view wd,
                               bool paragraphs) {
    if (lcb == 0) return;
    std::string_view plc = slice(table, fc, lcb, "the formatting bin table");
    // n + 1 byte offsets, then n page numbers.
    if (plc.size() < 4 || (plc.size() - 4) % 8 != 0) throw doc_error("the formatting bin table has a size that fits no number of pages");
    // The table takes 4(n + 1) + 4n = 8n + 4 bytes, so 20 bytes mean 2 pages.
    const std::size_t n = (plc.size() - 4) / 8;
    for (std::size_t i = 0; i < n; ++i) {
        // Only the low 22 bits are the page number; page 5 starts at byte 2560 of the stream.
        const std::uint32_t pn = u32(plc, 4 * (n + 1) + 4 * i, where) & 0x3FFFFF;
        std::string_view page = slice(wd, std::uint64_t{pn} * page_size, page_size, where);
        const std::size_t count = static_cast<unsigned char>(page[page_size - 1]);
        // count + 1 offsets, then one byte (characters) or 13 bytes
        // (paragraphs) per range, whose first byte is where its properties
        // lie in 16-bit words.
        const std::size_t entry = paragraphs ? 13 : 1;
        // Covers the unchecked indexing of `page` below. The last byte holds the count, so at most
        // 101 character ranges or 29 paragraph ranges fit.
        if (4 * (count + 1) + entry * count > page_size - 1) throw doc_error("a formatting page holds more ranges than fit in it");
        for (std::size_t k = 0; k < count; ++k) {
            formatted_range r;
            r.fc_start = u32(page, 4 * k, where);
            r.fc_end = u32(page, 4 * k + 4, where);
            // Empty and backward ranges can hold no offset and are dropped.
            if (r.fc_end <= r.fc_start) continue;
            const std::size_t off = 2 * static_cast<std::size_t>(static_cast<unsigned char>(page[4 * (count + 1) + entry * k]));
            // Offset 0 means no properties of its own: the range is still kept, with the defaults.
            if (off != 0) {
                if (off >= page_size - 1) throw doc_error("formatting properties lie outside their page");
                if (paragraphs) {
                    // A size in words (minus one byte), or 0 and then a size in words.
                    std::size_t cb = static_cast<unsigned char>(page[off]);
                    std::size_t start = off + 1;
                    // A cb of 3 gives 5 bytes: 2 for the style and 3 of properties. For a cb of 0
                    // this wraps round, but the branch below replaces it before use; there a
                    // second byte of 3 gives 6 bytes.
                    std::size_t size = 2 * cb - 1;
                    if (cb == 0) {
                        cb = u8(page, off + 1, where);
                        start = off + 2;
                        size = 2 * cb;
                    }
                    std::string_view props = slice(page, start, size, where);
                    if (props.size() >= 2) {
                        r.style = u16(props, 0, where);
                        r.grpprl = props.substr(2);
                    }
                } else {
                    // For characters the size counts bytes, not words, and no style comes first.
                    const std::size_t cb = static_cast<unsigned char>(page[off]);
                    r.grpprl = slice(page, off + 1, cb, where);
                }
            }
            ranges_.push_back(r);
        }
    }
    // at() needs the ranges in order of start, which the order of the pages doesn't ensure. Among
    // equal starts the file's order stays, and at() takes the last.
    std::stable_sort(ranges_.begin(), ranges_.end(),
                     [](const formatted_range& a, const formatted_range& b) { return a.fc_start < b.fc_start; });
}

const formatted_range* formatted_runs::at(std::uint32_t fc) const {
    // Finds the first range starting after `fc`, then steps back one. With ranges 100–150 and
    // 150–180, offset 150 gives the second, while 90 and 180 give null.
    auto it = std::upper_bound(ranges_.begin(), ranges_.end(), fc,
                               [](std::uint32_t v, const formatted_range& r) { return v < r.fc_start; });
    if (it == ranges_.begin()) return nullptr;
    --it;
    return fc < it->fc_end ? &*it : nullptr;
}

}  // namespace docx::doc

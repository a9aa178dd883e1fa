#include "arrange/page_flow.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace docx {
namespace {

constexpr long long twips_per_px = 15;

// Widths of text in tenths of an em: CJK characters are square, Latin
// letters about half as wide.
long long text_width_em10(std::string_view s) {
    long long w = 0;
    std::size_t i = 0;
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
    // Eight bytes a step: each byte's top bits say what it is, and the
    // multiply adds up the bytes flagged in one mask.
    constexpr std::uint64_t highs = 0x8080808080808080ull, ones = 0x0101010101010101ull;
    auto count = [](std::uint64_t flags) { return static_cast<long long>((((flags >> 7) & ones) * ones) >> 56); };
    for (; s.size() - i >= 8; i += 8) {
        std::uint64_t x;
        std::memcpy(&x, s.data() + i, 8);
        const std::uint64_t lead = x & (x << 1);  // 11xxxxxx: a sequence starts
        w += 5 * count(~x & highs) + 6 * count(lead & highs) + 4 * count(lead & (x << 2) & highs);
    }
#endif
    for (unsigned char c : s.substr(i)) {
        if (c < 0x80) w += 5;
        else if (c >= 0xE0) w += 10;  // a three- or four-byte sequence starts
        else if (c >= 0xC0) w += 6;
    }
    return w;
}

}  // namespace

bool page_flow::pass(long long height) {
    const long long foot = page.height - page.bottom;
    long long y = this->y() + std::max(0LL, height);
    if (y < foot) {
        y_ = y;
        return false;
    }
    y_ = page.top + (y - foot) % page.text_height();
    return true;
}

long long estimated_height(const paragraph& p, int body_size, int width, const std::vector<image>& images) {
    const long long size = p.size > 0 ? p.size : body_size > 0 ? body_size : 21;
    // Single spacing is about 1.3 times the size; an em is the size in
    // half-points times 10 twips, so a run of tenths of an em is run * size
    // twips wide.
    const long long line = size * 13;
    const long long per_line = std::max<long long>(1, width);
    long long height = 0, run = 0, tallest = 0;
    auto end_line = [&] {
        long long lines = std::max<long long>(1, (run * size + per_line - 1) / per_line);
        height += std::max(lines * line, tallest);
        run = tallest = 0;
    };
    for (const inline_item& it : p.content) {
        if (const text_inline* t = it.as<text_inline>()) run += text_width_em10(t->text);
        else if (it.is<line_break_inline>()) end_line();
        else if (const image_inline* im = it.as<image_inline>()) {
            if (im->image >= 0 && static_cast<std::size_t>(im->image) < images.size()) {
                // A page's height at most; a damaged size may be anything.
                double px = images[im->image].height_px;
                px = px > 0 && px < 2000 ? px : px >= 2000 ? 2000 : 0;
                tallest = std::max(tallest, static_cast<long long>(px) * twips_per_px);
            }
        } else if (it.is<math_inline>()) {
            tallest = std::max(tallest, 2 * line);
        }
    }
    end_line();
    return height;
}

long long estimated_height(const table& t, int body_size, int width, const std::vector<image>& images) {
    long long height = 0;
    for (const row& r : t.rows) {
        long long tallest = r.min_height_twips;
        const int share = std::max<int>(1, width / std::max<int>(1, static_cast<int>(r.cells.size())));
        for (const cell& c : r.cells) {
            long long h = 0;
            for (const block& b : c.blocks) {
                if (const paragraph* p = b.as<paragraph>()) h += estimated_height(*p, body_size, share, images);
                else if (const table* inner = b.as<table>()) h += estimated_height(*inner, body_size, share, images);
            }
            tallest = std::max(tallest, h + c.margins.top + c.margins.bottom);
        }
        height += std::max(tallest, static_cast<long long>(body_size) * 13);
    }
    return height;
}

}  // namespace docx

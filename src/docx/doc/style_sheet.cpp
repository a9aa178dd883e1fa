#include "doc/style_sheet.h"

#include "doc/doc_error.h"
#include "input_limits.h"
#include "text/utf8.h"

#include <cctype>

namespace docx::doc {

namespace {

constexpr const char* where = "the style sheet";
constexpr std::uint16_t no_base = 0x0FFF;

int heading_of_name(const std::string& name) {
    std::string lower;
    for (char c : name) lower += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (lower.size() == 9 && lower.compare(0, 8, "heading ") == 0 && lower[8] >= '1' && lower[8] <= '9') return lower[8] - '0';
    return lower == "title" ? 1 : 0;
}

}  // namespace

style_sheet::style_sheet(std::string_view table, std::uint32_t fc, std::uint32_t lcb) {
    if (lcb == 0) return;
    // Some Mac Word files state a size a few bytes short of the last
    // style: the table stream's end is the bound that matters.
    need(table, fc, lcb, where);
    std::string_view s = table.substr(fc);
    const std::uint16_t cb_header = u16(s, 0, where);
    std::string_view header = slice(s, 2, cb_header, where);
    const std::uint16_t count = u16(header, 0, where);
    const std::uint16_t cb_base = u16(header, 2, where);
    if (cb_base < 10) throw doc_error("the style sheet's style headers are too short");
    std::uint64_t at = 2ull + cb_header;
    styles_.resize(count);
    for (std::uint16_t i = 0; i < count; ++i) {
        const std::uint16_t cb = u16(s, at, where);
        std::string_view d = slice(s, at + 2, cb, where);
        at += 2ull + cb;
        if (cb == 0) continue;
        style& st = styles_[i];
        if (d.size() < cb_base) continue;
        st.present = true;
        st.builtin = u16(d, 0, where) & 0x0FFF;
        const std::uint16_t kind_base = u16(d, 2, where);
        st.kind = kind_base & 0x000F;
        st.base = kind_base >> 4;
        const std::uint16_t upx_count = u16(d, 4, where) & 0x000F;
        // The name: a 16-bit length, UTF-16 and a terminating zero.
        std::uint64_t p = cb_base;
        if (p + 2 > d.size()) continue;
        const std::uint16_t cch = u16(d, p, where);
        if (p + 2 + 2ull * cch > d.size()) continue;
        for (std::uint16_t k = 0; k < cch; ++k) {
            char32_t c = u16(d, p + 2 + 2ull * k, where);
            if (c >= 0xD800 && c <= 0xDFFF) c = replacement_character;
            append_utf8(st.name, c);
        }
        p += 2 + 2ull * cch + 2;
        // Property lists follow, each a 16-bit size and padded to even
        // length: paragraph styles have paragraph (with the style number
        // first) then character properties; character styles characters only.
        for (std::uint16_t k = 0; k < upx_count && p + 2 <= d.size(); ++k) {
            if (p % 2) ++p;
            if (p + 2 > d.size()) break;
            const std::uint16_t cbu = u16(d, p, where);
            if (p + 2 + cbu > d.size()) break;
            std::string_view upx = d.substr(static_cast<std::size_t>(p + 2), cbu);
            p += 2ull + cbu;
            if (st.kind == 1 && k == 0) st.para_grpprl = upx.size() >= 2 ? upx.substr(2) : std::string_view{};
            else if ((st.kind == 1 && k == 1) || (st.kind == 2 && k == 0)) st.char_grpprl = upx;
        }
    }
    resolve();
}

void style_sheet::resolve() {
    for (std::size_t i = 0; i < styles_.size(); ++i) {
        // The chain from this style up, stopped after the longest real chain.
        std::vector<std::size_t> chain;
        for (std::size_t k = i; k < styles_.size() && styles_[k].present && chain.size() < limits::max_style_chain;
             k = styles_[k].base) {
            chain.push_back(k);
            if (styles_[k].base == no_base) break;
        }
        style& st = styles_[i];
        para_props para;
        char_props chars;
        for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
            const style& from = styles_[*it];
            apply_para_sprms(from.para_grpprl, para);
            const char_props before = chars;
            apply_char_sprms(from.char_grpprl, chars, before);
        }
        // As for .docx: the nearest heading name (or Title) up the chain
        // decides, else the nearest outline level a style sets itself.
        int heading = 0, outline = -1;
        for (std::size_t k : chain) {
            const style& from = styles_[k];
            heading = from.builtin >= 1 && from.builtin <= 9 ? from.builtin : heading_of_name(from.name);
            if (heading) break;
            if (outline < 0) {
                para_props own;
                own.outline_level = -1;
                apply_para_sprms(from.para_grpprl, own);
                if (own.outline_level >= 0) outline = own.outline_level;
            }
        }
        if (!heading && outline >= 0 && outline < 9) heading = outline + 1;
        para.style = static_cast<std::uint16_t>(i);
        st.para = para;
        st.chars = chars;
        st.heading = heading;
    }
}

const style& style_sheet::at(std::uint16_t istd) const {
    if (istd < styles_.size() && styles_[istd].present) return styles_[istd];
    if (!styles_.empty() && styles_[0].present) return styles_[0];
    return empty_;
}

}  // namespace docx::doc

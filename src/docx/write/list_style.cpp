#include "write/list_style.h"

#include <limits>

namespace docx {

const char* list_style_type(const list_info& li) {
    if (li.bullet) {
        if (li.label == "•") return "disc";
        if (li.label == "o" || li.label == "◦") return "circle";
        if (li.label == "▪" || li.label == "■") return "square";
        return nullptr;
    }
    constexpr long long any = std::numeric_limits<long long>::max();
    struct entry {
        number_format format;
        const char* suffix;
        const char* css;
        long long lo, hi;  // values for which CSS and Word agree
    };
    static const entry table[] = {
        {number_format::decimal, ".", "decimal", 0, any},
        {number_format::decimal_zero, ".", "decimal-leading-zero", 0, any},
        {number_format::lower_letter, ".", "lower-alpha", 1, 26},  // CSS goes on aa, ab; Word aa, bb
        {number_format::upper_letter, ".", "upper-alpha", 1, 26},
        {number_format::lower_roman, ".", "lower-roman", 1, 3999},
        {number_format::upper_roman, ".", "upper-roman", 1, 3999},
        {number_format::ideograph_digital, "、", "cjk-decimal", 0, any},
        {number_format::chinese_counting, "、", "simp-chinese-informal", 1, 9999},  // CSS's range ends at 9999
        {number_format::chinese_counting_thousand, "、", "simp-chinese-informal", 1, 9999},
        {number_format::chinese_legal_simplified, "、", "simp-chinese-formal", 1, 9999},
        {number_format::taiwanese_counting, "、", "trad-chinese-informal", 1, 9999},
        {number_format::taiwanese_counting_thousand, "、", "trad-chinese-informal", 1, 9999},
        {number_format::ideograph_legal_traditional, "、", "trad-chinese-formal", 1, 9999},
        {number_format::japanese_counting, "、", "japanese-informal", 1, 9999},
        {number_format::ideograph_traditional, "、", "cjk-heavenly-stem", 1, 10},  // CSS goes on 甲甲; Word cycles
        {number_format::ideograph_zodiac, "、", "cjk-earthly-branch", 1, 12},
    };
    for (const entry& e : table)
        if (li.format == e.format && li.suffix == e.suffix && li.value >= e.lo && li.value <= e.hi) return e.css;
    return nullptr;
}

}  // namespace docx

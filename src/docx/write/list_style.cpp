#include "write/list_style.h"

#include <limits>

namespace docx {

const char* bullet_style_type(const list_info& li) {
    if (li.label == "•") return "disc";
    if (li.label == "o" || li.label == "◦") return "circle";
    if (li.label == "▪" || li.label == "■") return "square";
    return nullptr;
}

const char* ordered_list_type(const list_info& li) {
    // Browsers draw the number with a "." after it, whatever the type.
    if (li.bullet || li.suffix != ".") return nullptr;
    constexpr long long any = std::numeric_limits<long long>::max();
    struct entry {
        number_format format;
        const char* type;
        long long lo, hi;  // values for which the browser and Word agree
    };
    static const entry table[] = {
        {number_format::decimal, "1", 0, any},
        {number_format::lower_letter, "a", 1, 26},  // browsers go on aa, ab; Word aa, bb
        {number_format::upper_letter, "A", 1, 26},
        {number_format::lower_roman, "i", 1, 3999},
        {number_format::upper_roman, "I", 1, 3999},
    };
    for (const entry& e : table)
        if (li.format == e.format && li.value >= e.lo && li.value <= e.hi) return e.type;
    return nullptr;
}

}  // namespace docx

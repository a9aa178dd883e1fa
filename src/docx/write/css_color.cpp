#include "write/css_color.h"

namespace docx {

// By hand: snprintf cost as much as writing the rest of a coloured run.
void append_hex_color(std::string& out, std::uint32_t rgb) {
    static const char digits[] = "0123456789ABCDEF";
    char css[7] = {'#'};
    for (int i = 6; i >= 1; --i, rgb >>= 4) css[i] = digits[rgb & 0xF];
    out.append(css, sizeof css);
}

}  // namespace docx

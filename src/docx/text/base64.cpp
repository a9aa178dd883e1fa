/*
 * Grows the string once to the exact encoded length, then fills the new space through a pointer,
 * three bytes to four letters.
 */
#include "text/base64.h"

namespace docx {

void append_base64(std::string& out, std::string_view in) {
    static const char table[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::size_t start = out.size();
    // Rounded up to whole groups: 4 bytes give (4 + 2) / 3 * 4 = 8 characters. The input must not
    // view this string, whose buffer may move here.
    out.resize(start + (in.size() + 2) / 3 * 4);
    char* o = &out[start];
    const auto* p = reinterpret_cast<const unsigned char*>(in.data());
    std::size_t i = 0, n = in.size();
    for (; i + 3 <= n; i += 3) {
        unsigned v = (unsigned(p[i]) << 16) | (unsigned(p[i + 1]) << 8) | p[i + 2];
        *o++ = table[v >> 18];
        *o++ = table[(v >> 12) & 63];
        *o++ = table[(v >> 6) & 63];
        *o++ = table[v & 63];
    }
    // One byte left gives two letters and "==", two give three and "=".
    if (i < n) {
        unsigned v = unsigned(p[i]) << 16;
        if (i + 1 < n) v |= unsigned(p[i + 1]) << 8;
        *o++ = table[v >> 18];
        *o++ = table[(v >> 12) & 63];
        *o++ = i + 1 < n ? table[(v >> 6) & 63] : '=';
        *o++ = '=';
    }
}

}  // namespace docx

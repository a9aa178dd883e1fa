#include "doc/sprm.h"

namespace docx::doc {

namespace {
constexpr std::uint16_t sprm_t_def_table = 0xD608;
constexpr std::uint16_t sprm_p_chg_tabs = 0xC615;

std::size_t byte_at(std::string_view s, std::size_t i) { return i < s.size() ? static_cast<unsigned char>(s[i]) : 0; }

// Size of the operand starting at `at`, or npos when it can't be known.
std::size_t operand_size(std::uint16_t code, std::string_view s, std::size_t at) {
    switch (code >> 13) {
        case 0:
        case 1: return 1;
        case 2:
        case 4:
        case 5: return 2;
        case 3: return 4;
        case 7: return 3;
        default: break;
    }
    if (at >= s.size()) return std::string_view::npos;
    if (code == sprm_t_def_table) {
        // A 16-bit count, one more than the bytes after it.
        std::size_t cb = byte_at(s, at) | byte_at(s, at + 1) << 8;
        return cb == 0 ? 2 : 2 + cb - 1;
    }
    std::size_t cb = byte_at(s, at);
    if (code == sprm_p_chg_tabs && cb == 255) {
        // Tabs removed (two 16-bit lists) then tabs added (a 16-bit and a byte list).
        std::size_t n = 1;
        std::size_t del = byte_at(s, at + n);
        n += 1 + 4 * del;
        std::size_t add = byte_at(s, at + n);
        n += 1 + 3 * add;
        return n;
    }
    return 1 + cb;
}
}  // namespace

void for_each_sprm(std::string_view g, const std::function<void(std::uint16_t, std::string_view)>& each) {
    std::size_t at = 0;
    while (at + 2 <= g.size()) {
        const auto code = static_cast<std::uint16_t>(byte_at(g, at) | byte_at(g, at + 1) << 8);
        at += 2;
        const std::size_t n = operand_size(code, g, at);
        if (n == std::string_view::npos || n > g.size() - at) return;
        std::string_view op = g.substr(at, n);
        // A variable operand's own size byte is not part of its value.
        if (code >> 13 == 6 && code != sprm_t_def_table && !op.empty()) op.remove_prefix(1);
        else if (code == sprm_t_def_table && op.size() >= 2) op.remove_prefix(2);
        each(code, op);
        at += n;
    }
}

std::uint32_t operand_u(std::string_view op) {
    std::uint32_t v = 0;
    for (std::size_t i = 0; i < op.size() && i < 4; ++i) v |= static_cast<std::uint32_t>(static_cast<unsigned char>(op[i])) << (8 * i);
    return v;
}

std::int32_t operand_i16(std::string_view op) { return static_cast<std::int16_t>(operand_u(op.substr(0, 2))); }

}  // namespace docx::doc

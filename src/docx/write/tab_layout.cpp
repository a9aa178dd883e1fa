#include "write/tab_layout.h"

#include "text/utf8.h"

#include <algorithm>
#include <string_view>

namespace docx {
namespace {

// Word's own distance between default stops (settings' w:defaultTabStop).
constexpr int default_stop_twips = 720;
// Up to this many ems, the text after a fill is short enough to keep whole.
constexpr int short_ems = 5;

// Ideographs, kana, hangul and full-width forms take a whole em; anything
// else about half of one.
bool is_wide(char32_t c) {
    return (c >= 0x1100 && c <= 0x115F) || (c >= 0x2E80 && c <= 0xA4CF) || (c >= 0xAC00 && c <= 0xD7A3) ||
           (c >= 0xF900 && c <= 0xFAFF) || (c >= 0xFE30 && c <= 0xFE4F) || (c >= 0xFF00 && c <= 0xFF60) ||
           (c >= 0xFFE0 && c <= 0xFFE6) || (c >= 0x20000 && c <= 0x3FFFD);
}

// The line as widths and tabs: a tab is -1, a line break -2.
constexpr long long tab_token = -1, break_token = -2;

void add_text(std::vector<long long>& tokens, std::string_view s, int size_half_points) {
    const long long em = static_cast<long long>(size_half_points) * 10;  // twips
    long long width2 = 0;  // in half ems
    for (std::size_t i = 0; i < s.size();) {
        utf8_char c = decode_utf8(s, i);
        i += c.length;
        if (c.cp == '\t') {
            tokens.push_back(width2 * em / 2);
            tokens.push_back(tab_token);
            width2 = 0;
        } else {
            width2 += is_wide(c.cp) ? 2 : 1;
        }
    }
    tokens.push_back(width2 * em / 2);
}

std::vector<long long> tokens_of(const paragraph& p, int em_half_points) {
    std::vector<long long> tokens;
    for (const inline_item& it : p.content) {
        int size = it.format.size ? it.format.size : em_half_points;
        if (const text_inline* t = it.as<text_inline>()) add_text(tokens, t->text, size);
        else if (const deleted_inline* d = it.as<deleted_inline>()) add_text(tokens, d->text, size);
        else if (const ruby_inline* r = it.as<ruby_inline>()) tokens.push_back(static_cast<long long>(r->base.size()) * size * 10 / 3);
        else if (it.is<line_break_inline>()) tokens.push_back(break_token);
        else if (it.is<image_inline>()) tokens.push_back(size * 20);  // a small picture's guess
        else if (it.is<math_inline>() || it.is<note_ref_inline>()) tokens.push_back(size * 10);
    }
    return tokens;
}

// Whether anything after token k up to the paragraph's end shows.
bool shows_after(const std::vector<long long>& tokens, std::size_t k) {
    for (std::size_t i = k + 1; i < tokens.size(); ++i)
        if (tokens[i] > 0 || tokens[i] == break_token) return true;
    return false;
}

}  // namespace

bool has_tab(const paragraph& p) {
    for (const inline_item& it : p.content) {
        if (const text_inline* t = it.as<text_inline>(); t && t->text.find('\t') != std::string::npos) return true;
        if (const deleted_inline* d = it.as<deleted_inline>(); d && d->text.find('\t') != std::string::npos) return true;
    }
    return false;
}

tab_plan plan_tabs(const paragraph& p, int em_half_points, int line_twips) {
    tab_plan plan;
    const std::vector<long long> tokens = tokens_of(p, em_half_points);
    const long long left = static_cast<long long>(p.left_indent_em10) * em_half_points;
    const long long first = static_cast<long long>(p.first_line_indent_em10) * em_half_points;
    long long x = left + first;
    bool first_line = true;
    long long line_start = x, last_fill_stop = -1;
    tab_align last_fill_align = tab_align::left;
    int last_fill_grow = 1;
    for (std::size_t k = 0; k < tokens.size(); ++k) {
        if (tokens[k] == break_token) {
            x = line_start = left;
            first_line = false;
            continue;
        }
        if (tokens[k] != tab_token) {
            x += tokens[k];
            continue;
        }
        // The text it carries: up to the next tab or line end.
        long long carried = 0;
        for (std::size_t i = k + 1; i < tokens.size() && tokens[i] >= 0; ++i) carried += tokens[i];
        tab_stop stop;
        stop.position_twips = -1;
        for (const tab_stop& s : p.tab_stops) {
            if (s.position_twips > x) {
                stop = s;
                break;
            }
        }
        // A hanging first line's first tab goes to where the other lines start.
        if (first_line && first < 0 && left > x && (stop.position_twips < 0 || left < stop.position_twips)) {
            stop = tab_stop{};
            stop.position_twips = static_cast<int>(left);
        }
        if (stop.position_twips < 0) {
            stop = tab_stop{};
            stop.position_twips = static_cast<int>((x / default_stop_twips + 1) * default_stop_twips);
        }
        tab_mark mark;
        const bool aligned = stop.align != tab_align::left;
        // A stop short of where the other lines start places a hanging
        // label (a bullet set right against its text): no room to stretch.
        const bool stretches = stop.leader != tab_leader::none || (aligned && stop.position_twips > left);
        if (stretches) {
            mark.shown = tab_shown::fill;
            mark.leader = stop.leader;
            long long from = last_fill_stop >= 0 ? last_fill_stop : line_start;
            mark.grow = static_cast<int>(std::clamp<long long>((stop.position_twips - from) / 100, 1, 1000));
            mark.short_after = carried <= static_cast<long long>(short_ems) * em_half_points * 10;
            plan.fills = true;
            last_fill_stop = stop.position_twips;
            last_fill_align = stop.align;
            last_fill_grow = mark.grow;
        } else if (!shows_after(tokens, k)) {
            mark.shown = tab_shown::nothing;
        }
        plan.tabs.push_back(mark);
        if (stop.align == tab_align::center) x = std::max(x + carried, stop.position_twips + carried / 2);
        else if (aligned) x = std::max(x + carried, static_cast<long long>(stop.position_twips));
        else x = stop.position_twips + carried;
        x -= carried;  // the carried text is added as its tokens come
    }
    if (plan.fills) {
        // A last stop well inside the line leaves the room after it empty;
        // text centred on it has as much room on its right as on its left.
        if (line_twips > 0 && last_fill_stop < line_twips * 95 / 100)
            plan.trailing_grow = static_cast<int>(std::clamp<long long>((line_twips - last_fill_stop) / 100, 1, 1000));
        else if (line_twips <= 0 && last_fill_align == tab_align::center)
            plan.trailing_grow = last_fill_grow;
    }
    return plan;
}

}  // namespace docx

/*
 * Draws a one-line progress bar on stderr and keeps message lines from mixing with it. The public
 * methods of reporter take the mutex and then call draw or erase, which rely on that lock and
 * don't take it themselves. Both share shown_width_, the columns to blank before other text can be
 * written.
 */
#include "progress.h"

#include "platform.h"
#include "text.h"

#include <algorithm>
#include <cstdio>
#include <vector>

namespace cli {

namespace {

// Decodes one code point (lenient: a stray byte counts as one).
char32_t next_code_point(const std::string& s, std::size_t& i) {
    // The lead byte's high bits give the length, and each following byte adds six bits: C3 A9
    // becomes (3 << 6) | 0x29 = 0xE9. The caller must pass i below s.size().
    unsigned char c = static_cast<unsigned char>(s[i]);
    int len = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 1;
    // A sequence cut off by the end of the string counts as a single byte, so the loop below never
    // reads past it.
    if (i + static_cast<std::size_t>(len) > s.size()) len = 1;
    char32_t cp = len == 1 ? c : len == 2 ? (c & 0x1F) : len == 3 ? (c & 0x0F) : (c & 0x07);
    for (int k = 1; k < len; ++k) cp = (cp << 6) | (static_cast<unsigned char>(s[i + static_cast<std::size_t>(k)]) & 0x3F);
    i += static_cast<std::size_t>(len);
    return cp;
}

int width_of(char32_t cp) {
    bool wide = (cp >= 0x1100 && cp <= 0x115F) || (cp >= 0x2E80 && cp <= 0xA4CF) || (cp >= 0xAC00 && cp <= 0xD7A3) ||
                (cp >= 0xF900 && cp <= 0xFAFF) || (cp >= 0xFE30 && cp <= 0xFE4F) || (cp >= 0xFF00 && cp <= 0xFF60) ||
                (cp >= 0xFFE0 && cp <= 0xFFE6) || (cp >= 0x1F300 && cp <= 0x1FAFF) || (cp >= 0x20000 && cp <= 0x3FFFD);
    return wide ? 2 : cp < 0x20 ? 0 : 1;
}

// The end of `s` that fits in `width` columns, led by "..." when cut.
std::string fit_tail(const std::string& s, std::size_t width) {
    if (display_width(s) <= width) return s;
    if (width < 4) return std::string();
    // UTF-8 is decoded forwards but the tail is chosen backwards, so the start of each code point
    // is noted first; the cut then can't split a character.
    std::vector<std::pair<std::size_t, int>> points;  // start byte, width
    for (std::size_t i = 0; i < s.size();) {
        std::size_t at = i;
        points.push_back({at, width_of(next_code_point(s, i))});
    }
    // The count starts at 3 for the dots. For "abcdefgh" in 6 columns, h, g and f bring it to 6, e
    // would make 7, and the result is "...fgh".
    std::size_t used = 3, start = s.size();
    for (auto it = points.rbegin(); it != points.rend(); ++it) {
        if (used + static_cast<std::size_t>(it->second) > width) break;
        used += static_cast<std::size_t>(it->second);
        start = it->first;
    }
    return "..." + s.substr(start);
}

}  // namespace

std::size_t display_width(const std::string& s) {
    std::size_t w = 0;
    for (std::size_t i = 0; i < s.size();) w += static_cast<std::size_t>(width_of(next_code_point(s, i)));
    return w;
}

reporter::reporter(std::size_t total, bool bar)
    : total_(total), bar_(bar), start_(std::chrono::steady_clock::now()) {}

void reporter::started(const std::string& name) {
    std::lock_guard<std::mutex> lock(mutex_);
    current_ = escape_for_terminal(name);  // drawn raw, so made safe here
    draw(false);
}

void reporter::finished() {
    std::lock_guard<std::mutex> lock(mutex_);
    ++done_;
    draw(done_ == total_);
}

void reporter::print(const std::vector<std::string>& lines) {
    std::lock_guard<std::mutex> lock(mutex_);
    erase();
    for (const std::string& line : lines) write_stderr_line(line);
    draw(true);
}

void reporter::close() {
    std::lock_guard<std::mutex> lock(mutex_);
    // A later started or finished would draw the bar again, so this call has to come last.
    erase();
}

void reporter::erase() {
    if (!shown_width_) return;
    write_stderr("\r" + std::string(shown_width_, ' ') + "\r");
    shown_width_ = 0;
}

void reporter::draw(bool force) {
    if (!bar_) return;
    auto now = std::chrono::steady_clock::now();
    // A skipped draw loses nothing, since done_ and current_ are already stored and the next draw
    // shows them. A bar not on screen is drawn at once.
    if (!force && shown_width_ && now - last_draw_ < std::chrono::milliseconds(100)) return;
    last_draw_ = now;

    double seconds = std::chrono::duration<double>(now - start_).count();
    char numbers[96];
    std::snprintf(numbers, sizeof numbers, " %zu/%zu  %.1f docs/s  ", done_, total_,
                  seconds > 0 ? static_cast<double>(done_) / seconds : 0.0);
    // One column short of the terminal, so the line never wraps.
    std::size_t columns = static_cast<std::size_t>(terminal_columns());
    std::size_t room = columns > 1 ? columns - 1 : 0;
    const std::size_t bar_cells = 20;
    std::string line = "[";
    // Whole cells only: 3 of 8 documents fill 3 * 20 / 8 = 7. A total of zero shows a full bar.
    // done_ must not pass total_, or the subtraction below could wrap.
    std::size_t filled = total_ ? done_ * bar_cells / total_ : bar_cells;
    line += std::string(filled, '#') + std::string(bar_cells - filled, '.') + "]" + numbers;
    // Up to here the line is plain ASCII, so bytes equal columns and it can be cut anywhere; the
    // name gets only what room is left.
    if (line.size() > room) line.resize(room);
    else line += fit_tail(current_, room - line.size());

    std::size_t width = display_width(line);
    std::string out = "\r" + line;
    // Spaces cover what a longer earlier line left behind: 40 columns after 50 get 10 more.
    if (width < shown_width_) out += std::string(shown_width_ - width, ' ');
    write_stderr(out);
    shown_width_ = std::max(width, shown_width_);
}

}  // namespace cli

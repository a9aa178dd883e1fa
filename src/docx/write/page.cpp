#include "write/page.h"

#include "text/base64.h"
#include "text/escape.h"

#include <algorithm>
#include <cmath>

namespace docx {
namespace {

// Readable defaults; the fragment's own inline styles still win. Long
// words (URLs, codes) wrap, and a table wider than the screen scrolls in
// its own box instead of widening the page. In a cell words stay whole
// and the cell is never narrower than a short word, so that a wide table
// scrolls rather than breaks its words or squeezes its columns to a letter
// each. Browsers never break an equation, so a paragraph holding one
// scrolls sideways when it is wider than the screen.
const char* const style_sheet = R"(body {
  max-width: 50em;
  margin: 2em auto;
  padding: 0 1em;
  font-family: system-ui, -apple-system, "Segoe UI", Roboto, "Helvetica Neue", Arial, "Noto Sans",
    "PingFang SC", "Hiragino Sans GB", "Microsoft YaHei", "Noto Sans CJK SC", "Source Han Sans SC",
    "Yu Gothic", "Meiryo", "Malgun Gothic", sans-serif;
  line-height: 1.6;
  color: #222;
  background: #fff;
  overflow-wrap: anywhere;
}
table { border-collapse: collapse; margin: 1em 0; }
.table-box { overflow-x: auto; }
td, th { padding: 0.25em 0.5em; vertical-align: top; min-width: 3em; overflow-wrap: break-word; }
table[border] td, table[border] th { border: 1px solid; }
img { max-width: 100%; height: auto; }
p:has(math) { overflow-x: auto; overflow-y: hidden; }
pre { white-space: pre-wrap; }
.footnotes, .endnotes, .comments { font-size: 0.875em; }
a.note-ref, a.note-back { text-decoration: none; }
@media (max-width: 36em) {
  table[style*="float:"], div[style*="float:"] { float: none !important; width: auto !important; }
}
.watermark { position: fixed; top: 50%; left: 50%; z-index: -1; pointer-events: none; user-select: none;
  white-space: nowrap; line-height: 1; }
.watermark img { max-width: 70vw; max-height: 70vh; }
)";

std::string_view trim(std::string_view s) {
    const char* space = " \t\r\n";
    std::size_t b = s.find_first_not_of(space);
    if (b == std::string_view::npos) return {};
    return s.substr(b, s.find_last_not_of(space) - b + 1);
}

// Half-points as CSS pixels (a point is 4/3 px), to two decimals at most.
std::string px_of_half_points(int half_points) {
    const long long hundredths = std::lround(half_points * 200.0 / 3);
    std::string s = std::to_string(hundredths / 100);
    if (int frac = static_cast<int>(hundredths % 100)) {
        s += '.';
        s += static_cast<char>('0' + frac / 10);
        if (frac % 10) s += static_cast<char>('0' + frac % 10);
    }
    return s + "px";
}

// The mark's font size in viewport widths: its text across about 70 % of
// the screen, a Latin letter taken as 0.6 em and any other as 1 em.
double watermark_vw(std::string_view text) {
    double ems = 0;
    for (unsigned char c : text) {
        if (c < 0x80) ems += 0.6;
        else if (c >= 0xC0) ems += 1;
    }
    return std::clamp(70 / std::max(ems, 1.0), 3.0, 20.0);
}

// A fraction of one in hundredths, "0.35", whatever the C locale says.
std::string hundredths(double x) {
    const int h = static_cast<int>(std::lround(std::clamp(x, 0.0, 1.0) * 100));
    return h >= 100 ? "1" : "0." + std::to_string(h / 10) + (h % 10 ? std::to_string(h % 10) : "");
}

void append_watermark(std::string& page, const watermark& mark) {
    page += "<div class=\"watermark\" aria-hidden=\"true\" style=\"transform:translate(-50%,-50%) rotate(";
    page += std::to_string(mark.rotation_degrees) + "deg);opacity:" + hundredths(mark.opacity);
    if (mark.picture.mime.empty()) {
        const long tenths = std::lround(watermark_vw(mark.text) * 10);
        page += ";font-size:" + std::to_string(tenths / 10) + "." + std::to_string(tenths % 10) + "vw;color:";
        append_attr(page, mark.color);
        page += "\">";
        append_text(page, mark.text);
    } else {
        page += "\"><img alt=\"\" src=\"data:";
        page += mark.picture.mime;
        page += ";base64,";
        append_base64(page, mark.picture.data);
        page += "\">";
    }
    page += "</div>\n";
}

}  // namespace

std::string html_page(std::string_view fragment, std::string_view title, const options& opts,
                      font_family body_family, int body_size, const watermark& mark) {
    std::string_view t = trim(title);
    if (t.empty()) t = opts.page_title;
    const bool styled = !opts.structure_only;
    std::string page;
    page.reserve(fragment.size() + 2048);
    page += "<!DOCTYPE html>\n<html>\n<head>\n<meta charset=\"utf-8\">\n";
    page += "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n";
    if (!opts.generator.empty()) {
        page += "<meta name=\"generator\" content=\"";
        append_attr(page, opts.generator);
        page += "\">\n";
    }
    page += "<title>";
    append_attr(page, t);  // quotes escaped too, as the page's title always had them
    page += "</title>\n";
    if (styled) {
        page += "<style>\n";
        page += style_sheet;
        // The body text's own family: the fragment's runs only say where they differ from it.
        if (body_family == font_family::serif)
            page += "body { font-family: \"Times New Roman\", \"Noto Serif\", \"Songti SC\", SimSun, "
                    "\"Noto Serif CJK SC\", \"Source Han Serif SC\", serif; }\n";
        else if (body_family == font_family::monospace)
            page += "body { font-family: ui-monospace, Consolas, \"Noto Sans Mono\", monospace; }\n";
        // And its size, which the fragment's sizes are percentages of.
        if (body_size > 0 && body_size <= 3276) page += "body { font-size: " + px_of_half_points(body_size) + "; }\n";
        page += "</style>\n";
    }
    page += "</head>\n<body>\n";
    if (styled && !mark.empty()) append_watermark(page, mark);
    page += fragment;
    if (!fragment.empty() && fragment.back() != '\n') page += '\n';
    page += "</body>\n</html>\n";
    return page;
}

}  // namespace docx

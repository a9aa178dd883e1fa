#include "standalone.h"

#include "text.h"

#include "text/escape.h"

#include <algorithm>

#ifndef DOCX2HTML_VERSION
#define DOCX2HTML_VERSION "unknown"
#endif

namespace cli {

namespace {

// Readable defaults; the fragment's own inline styles still win. Long
// words (URLs, codes) wrap, and a table wider than the screen scrolls in
// its own box instead of widening the page. In a cell words stay whole
// and the cell is never narrower than a short word, so that a wide table
// scrolls rather than breaks its words or squeezes its columns to a letter
// each.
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
p:has(> math[display="block"]) { overflow-x: auto; overflow-y: hidden; }
pre { white-space: pre-wrap; }
.footnotes, .endnotes, .comments { font-size: 0.875em; }
a.note-ref, a.note-back { text-decoration: none; }
)";

std::string_view trim(std::string_view s) {
    const char* space = " \t\r\n";
    std::size_t b = s.find_first_not_of(space);
    if (b == std::string_view::npos) return {};
    return s.substr(b, s.find_last_not_of(space) - b + 1);
}

// The fragment with each table in a box of its own. Text never holds a
// raw '<' (the converter escapes it), so every "<table" is a tag.
void append_boxed_tables(std::string& page, std::string_view fragment) {
    static constexpr std::string_view open = "<table", close = "</table>";
    std::size_t from = 0;
    for (;;) {
        std::size_t a = fragment.find(open, from), b = fragment.find(close, from);
        std::size_t at = std::min(a, b);
        if (at == std::string_view::npos) break;
        if (at == a) {
            page.append(fragment, from, a - from);
            page += "<div class=\"table-box\">";
            page += open;
            from = a + open.size();
        } else {
            page.append(fragment, from, b + close.size() - from);
            page += "</div>";
            from = b + close.size();
        }
    }
    page.append(fragment, from);
}

}  // namespace

std::string standalone_page(std::string_view fragment, std::string_view title, std::string_view fallback,
                            bool styled, std::string_view body_font) {
    std::string_view t = trim(title);
    if (t.empty()) t = fallback;
    std::string page;
    page.reserve(fragment.size() + 2048);
    page += "<!DOCTYPE html>\n<html>\n<head>\n<meta charset=\"utf-8\">\n";
    page += "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n";
    page += "<meta name=\"generator\" content=\"docx2html " DOCX2HTML_VERSION "\">\n";
    // File names need not be UTF-8, nor a document's title well formed.
    page += "<title>";
    docx::append_attr(page, page_text(t));  // quotes escaped too, as the page's title always had them
    page += "</title>\n";
    if (styled) {
        page += "<style>\n";
        page += style_sheet;
        // The body text's own family: the fragment's runs only say where they differ from it.
        if (body_font == "serif")
            page += "body { font-family: \"Times New Roman\", \"Noto Serif\", \"Songti SC\", SimSun, "
                    "\"Noto Serif CJK SC\", \"Source Han Serif SC\", serif; }\n";
        else if (body_font == "monospace")
            page += "body { font-family: ui-monospace, Consolas, \"Noto Sans Mono\", monospace; }\n";
        page += "</style>\n";
    }
    page += "</head>\n<body>\n";
    // Without the style sheet the boxes would only be noise.
    if (styled) append_boxed_tables(page, fragment);
    else page += fragment;
    if (!fragment.empty() && fragment.back() != '\n') page += '\n';
    page += "</body>\n</html>\n";
    return page;
}

}  // namespace cli

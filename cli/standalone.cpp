#include "standalone.h"

#include "text.h"

#include "write/escape.h"

#ifndef DOCX2HTML_VERSION
#define DOCX2HTML_VERSION "unknown"
#endif

namespace cli {

namespace {

// Readable defaults; the fragment's own inline styles still win.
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
}
table { border-collapse: collapse; margin: 1em 0; }
td, th { padding: 0.25em 0.5em; vertical-align: top; }
table[border] td, table[border] th { border: 1px solid #999; }
img { max-width: 100%; height: auto; }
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

}  // namespace

std::string standalone_page(std::string_view fragment, std::string_view title, std::string_view fallback,
                            bool styled) {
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
        page += "</style>\n";
    }
    page += "</head>\n<body>\n";
    page += fragment;
    if (!fragment.empty() && fragment.back() != '\n') page += '\n';
    page += "</body>\n</html>\n";
    return page;
}

}  // namespace cli

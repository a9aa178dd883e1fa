#include "body_chunks.h"

#include <cstring>

namespace docx {
namespace {

// Walks the markup tag by tag, fast rather than exact: a start tag ends at
// its first '>', so an attribute value holding '>' can mislead it. A wrong
// cut then leaves a slice with an unclosed element, which the parser
// refuses, and the reader starts over with the text whole (see reader.cpp).
class tag_scanner {
public:
    enum kind { start, empty, end, other, done, bad };

    explicit tag_scanner(std::string_view text) : text_(text) {}

    std::size_t pos = 0;  // after next(): just past the tag
    std::size_t tag_begin = 0;
    std::size_t name_begin = 0;  // start, empty and end tags; see name()

    kind next() {
        const char* base = text_.data();
        const std::size_t n = text_.size();
        const void* lt = pos < n ? std::memchr(base + pos, '<', n - pos) : nullptr;
        if (!lt) return done;
        std::size_t i = static_cast<std::size_t>(static_cast<const char*>(lt) - base);
        tag_begin = i;
        if (i + 1 >= n) return bad;
        char c = base[i + 1];
        if (c == '?') return skip_to(i + 2, "?>");
        if (c == '!') {
            if (text_.compare(i, 4, "<!--") == 0) return skip_to(i + 4, "-->");
            if (text_.compare(i, 9, "<![CDATA[") == 0) return skip_to(i + 9, "]]>");
            return bad;  // a DOCTYPE or worse
        }
        name_begin = i + (c == '/' ? 2 : 1);
        const void* gt = std::memchr(base + name_begin, '>', n - name_begin);
        if (!gt) return bad;
        std::size_t j = static_cast<std::size_t>(static_cast<const char*>(gt) - base);
        pos = j + 1;
        if (c == '/') return end;
        return base[j - 1] == '/' ? empty : start;
    }

    // The tag's qualified name; only asked for where it matters.
    std::string_view name() const {
        std::size_t j = name_begin;
        while (j < text_.size() && !is_space(text_[j]) && text_[j] != '>' && text_[j] != '/') ++j;
        return text_.substr(name_begin, j - name_begin);
    }

    static std::string_view local(std::string_view qname) {
        std::size_t colon = qname.find(':');
        return colon == std::string_view::npos ? qname : qname.substr(colon + 1);
    }

private:
    std::string_view text_;

    static bool is_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

    kind skip_to(std::size_t from, std::string_view terminator) {
        std::size_t at = text_.find(terminator, from);
        if (at == std::string_view::npos) return bad;
        pos = at + terminator.size();
        return other;
    }
};

}  // namespace

bool slice_body(std::string_view text, std::size_t chunk_bytes, body_slices& out) {
    out = body_slices();
    if (text.size() < 2 || text[0] == '\0' || text[1] == '\0' || static_cast<unsigned char>(text[0]) >= 0xFE)
        return false;
    tag_scanner s(text);
    // The root element, then the body among its children.
    tag_scanner::kind k;
    std::string_view body_name;
    while ((k = s.next()) == tag_scanner::other) {
    }
    if (k != tag_scanner::start) return false;
    int depth = 0;
    for (;;) {
        k = s.next();
        if (k == tag_scanner::done || k == tag_scanner::bad) return false;
        if (k == tag_scanner::start) {
            if (depth == 0 && tag_scanner::local(s.name()) == "body") {
                body_name = s.name();
                break;
            }
            ++depth;
        } else if (k == tag_scanner::end) {
            if (--depth < 0) return false;  // the root closed without a body
        }
    }
    out.body_open_end = s.pos;
    // Top-level children of the body; a cut may follow any of them, and,
    // inside a top-level table, any of its rows once its properties are past.
    body_slices::slice current;
    current.from = s.pos;
    auto cut = [&](std::size_t at, bool in_table) {
        current.to = at;
        current.ends_in_table = in_table;
        out.slices.push_back(current);
        body_slices::slice next;
        next.from = at;
        next.continues_table = in_table;
        if (in_table) {
            next.table_begin = current.table_begin;
            next.table_head_end = current.table_head_end;
            next.table_name = current.table_name;
        }
        current = next;
    };
    depth = 0;
    std::size_t child_begin = 0;
    bool in_table = false, rows_started = false;
    for (;;) {
        k = s.next();
        if (k == tag_scanner::done || k == tag_scanner::bad) return false;
        if (k == tag_scanner::other) continue;
        if (k == tag_scanner::end && depth == 0) {
            // Anything but the body's own end tag means the scan lost count.
            if (s.name() != body_name) return false;
            out.body_close = s.tag_begin;
            break;
        }
        if (depth == 0) {
            child_begin = s.tag_begin;
            in_table = k == tag_scanner::start && tag_scanner::local(s.name()) == "tbl";
            if (in_table) {
                rows_started = false;
                current.table_begin = s.tag_begin;
                current.table_head_end = s.pos;
                current.table_name = s.name();
            }
        }
        bool child_ended = false, table_child_ended = false;
        if (k == tag_scanner::start) {
            ++depth;
        } else if (k == tag_scanner::end) {
            --depth;
            child_ended = depth == 0;
            table_child_ended = in_table && depth == 1;
        } else {  // empty
            child_ended = depth == 0;
            table_child_ended = in_table && depth == 1;
        }
        if (table_child_ended) {
            std::string_view local = tag_scanner::local(s.name());
            if (!rows_started && (local == "tblPr" || local == "tblGrid")) {
                current.table_head_end = s.pos;
            } else {
                rows_started = true;
                if (s.pos - current.from >= chunk_bytes) cut(s.pos, true);
            }
            continue;
        }
        if (!child_ended) continue;
        if (out.sect_end == 0 && tag_scanner::local(s.name()) == "sectPr") {
            out.sect_begin = child_begin;
            out.sect_end = s.pos;
        }
        in_table = false;
        if (s.pos - current.from >= chunk_bytes) cut(s.pos, false);
    }
    if (out.slices.empty() || current.from != out.body_close) cut(out.body_close, false);
    return true;
}

std::string body_slices::wrap(std::string_view text, std::size_t from, std::size_t to) const {
    slice s;
    s.from = from;
    s.to = to;
    return wrap(text, s);
}

std::string body_slices::wrap(std::string_view text, const slice& s) const {
    std::string out;
    std::size_t head = s.continues_table ? s.table_head_end - s.table_begin : 0;
    out.reserve(body_open_end + head + (s.to - s.from) + s.table_name.size() + 3 + (text.size() - body_close));
    out.append(text.substr(0, body_open_end));
    if (s.continues_table) out.append(text.substr(s.table_begin, head));
    out.append(text.substr(s.from, s.to - s.from));
    if (s.ends_in_table) {
        out += "</";
        out.append(s.table_name);
        out += '>';
    }
    out.append(text.substr(body_close));
    return out;
}

}  // namespace docx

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
    // Top-level children of the body; a cut may follow any of them.
    std::size_t slice_start = s.pos;
    depth = 0;
    std::size_t child_begin = 0;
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
        if (depth == 0) child_begin = s.tag_begin;
        bool child_ended = false;
        if (k == tag_scanner::start) {
            ++depth;
        } else if (k == tag_scanner::end) {
            child_ended = --depth == 0;
        } else {  // empty
            child_ended = depth == 0;
        }
        if (!child_ended) continue;
        if (out.sect_end == 0 && tag_scanner::local(s.name()) == "sectPr") {
            out.sect_begin = child_begin;
            out.sect_end = s.pos;
        }
        if (s.pos - slice_start >= chunk_bytes) {
            out.cuts.push_back(s.pos);
            slice_start = s.pos;
        }
    }
    if (out.cuts.empty() || out.cuts.back() != out.body_close) out.cuts.push_back(out.body_close);
    return true;
}

std::string body_slices::wrap(std::string_view text, std::size_t from, std::size_t to) const {
    std::string out;
    out.reserve(body_open_end + (to - from) + (text.size() - body_close));
    out.append(text.substr(0, body_open_end));
    out.append(text.substr(from, to - from));
    out.append(text.substr(body_close));
    return out;
}

}  // namespace docx

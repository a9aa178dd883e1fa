#include "read/body_slices.h"

#include <algorithm>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace docx {
namespace {

bool is_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// The qualified name at the start of a tag's text (up to space, '/' or the end).
std::string_view name_of(std::string_view tag_text) {
    std::size_t k = 0;
    while (k < tag_text.size() && !is_space(tag_text[k]) && tag_text[k] != '/') ++k;
    return tag_text.substr(0, k);
}

// The '>' that ends a tag whose text goes on from p, outside quoted
// attribute values (where '>' is allowed); `quote` is the quote open at p,
// or 0. Null when the text ends first, with `quote` as it then stands, so
// that the scan goes on from the end with the next piece: a long tag (or a
// stray quote) is looked through once, not again with every piece.
// Every byte inside the body's tags passes here: sixteen at a step, each
// step's quotes and '>'s taken from one mask without looking again.
const char* tag_close(const char* p, const char* end, char& quote) {
    auto stop = [&quote](char c) {
        if (quote) {
            if (c == quote) quote = 0;
            return false;
        }
        if (c == '>') return true;
        if (c == '"' || c == '\'') quote = c;
        return false;
    };
#if defined(__SSE2__)
    const __m128i gt = _mm_set1_epi8('>'), dq = _mm_set1_epi8('"'), sq = _mm_set1_epi8('\'');
    for (; end - p >= 16; p += 16) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
        unsigned m = static_cast<unsigned>(_mm_movemask_epi8(
            _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(v, gt), _mm_cmpeq_epi8(v, dq)), _mm_cmpeq_epi8(v, sq))));
        for (; m; m &= m - 1) {
            const char* at = p + __builtin_ctz(m);
            if (stop(*at)) return at;
        }
    }
#endif
    for (; p != end; ++p)
        if (stop(*p)) return p;
    return nullptr;
}

std::string_view local_name(std::string_view qname) {
    std::size_t colon = qname.find(':');
    return colon == std::string_view::npos ? qname : qname.substr(colon + 1);
}

bool ends_with(std::string_view s, std::string_view tail) {
    return s.size() > tail.size() && s.substr(s.size() - tail.size()) == tail;
}

// Elements that read the same cut in two, each half opened with the same
// start tag and properties: runs and the wrappers around runs, or around
// a table's rows, and a table's grid.
bool reopenable(std::string_view qname, bool in_table) {
    std::string_view n = local_name(qname);
    if (n == "sdt" || n == "sdtContent" || n == "customXml" || n == "ins" || n == "moveTo") return true;
    if (in_table) return n == "tblGrid";
    return n == "r" || n == "hyperlink" || n == "smartTag" || n == "del" || n == "moveFrom";
}

constexpr std::size_t max_inner_levels = 4;
constexpr std::size_t none = static_cast<std::size_t>(-1);

// An element's content from `from` up to `to`, scanned at its own level:
// its first child if that holds its properties (rPr, sdtPr...), the child
// still open at `to`, and where the last closed child ended.
struct content_scan {
    bool ok = false;           // the markup was followed
    bool props_done = false;   // past the point where properties could still come
    std::size_t props_end = 0;
    std::size_t open_begin = none, open_start_end = 0;
    std::string_view open_name;
    std::size_t last_end = 0;
};

content_scan scan_content(std::string_view text, std::size_t from, std::size_t to) {
    content_scan r;
    r.last_end = from;
    int depth = 0;
    bool first = true, open_is_props = false;
    std::size_t i = from;
    for (;;) {
        std::size_t lt = text.find('<', i);
        if (lt == std::string_view::npos || lt >= to) break;
        if (lt + 1 >= to) return r;
        const char c = text[lt + 1];
        if (c == '!' || c == '?') {
            std::string_view close = c == '?' ? "?>" : text.compare(lt, 4, "<!--") == 0 ? "-->"
                                   : text.compare(lt, 9, "<![CDATA[") == 0          ? "]]>"
                                                                                    : "";
            if (close.empty()) return r;
            std::size_t e = text.find(close, lt + 2);
            if (e == std::string_view::npos || e + close.size() > to) return r;
            i = e + close.size();
            continue;
        }
        std::size_t gt;
        if (c == '/') {
            gt = text.find('>', lt);
            if (gt == std::string_view::npos || gt >= to || --depth < 0) return r;
            if (depth == 0) {
                r.last_end = gt + 1;
                if (open_is_props) r.props_end = gt + 1;
                r.open_begin = none;
                open_is_props = false;
            }
        } else {
            char quote = 0;
            const char* g = tag_close(text.data() + lt + 1, text.data() + to, quote);
            if (!g) return r;
            gt = static_cast<std::size_t>(g - text.data());
            const bool empty = text[gt - 1] == '/';
            if (depth == 0) {
                std::string_view name = name_of(text.substr(lt + 1, gt - lt - 1));
                const bool props = first && ends_with(local_name(name), "Pr");
                first = false;
                if (empty) {
                    r.last_end = gt + 1;
                    if (props) r.props_end = gt + 1;
                } else {
                    r.open_begin = lt;
                    r.open_start_end = gt + 1;
                    r.open_name = name;
                    open_is_props = props;
                }
            }
            if (!empty) ++depth;
        }
        i = gt + 1;
    }
    r.ok = true;
    r.props_done = !first && !open_is_props;
    return r;
}

}  // namespace

body_slicer::tag body_slicer::next_tag(std::size_t& tag_end, std::string_view& name) {
    const char* base = buf_.data();
    const std::size_t n = buf_.size();
    std::size_t i = scan_ - base_;
    // A tag, comment or section left open by the last piece goes on where
    // its scan stopped.
    const bool resumed = open_tag_ == scan_;
    auto wait = [&](std::size_t upto, char quote) {
        open_tag_ = scan_;
        open_scanned_ = base_ + upto;
        open_quote_ = quote;
        return last_ ? tag::bad : tag::more;
    };
    auto find = [&](std::size_t from, std::string_view what) -> std::size_t {
        if (resumed) from = std::max(from, open_scanned_ - base_ - (what.size() - 1));
        std::size_t at = std::string_view(buf_).find(what, from);
        return at == std::string_view::npos ? at : at + what.size();
    };
    std::size_t end;
    if (i + 1 >= n) return last_ ? tag::bad : tag::more;
    char c = base[i + 1];
    if (c == '?') {
        end = find(i + 2, "?>");
    } else if (c == '!') {
        if (n - i < 9 && !last_) return tag::more;
        if (buf_.compare(i, 4, "<!--") == 0) end = find(i + 4, "-->");
        else if (buf_.compare(i, 9, "<![CDATA[") == 0) end = find(i + 9, "]]>");
        else return tag::bad;  // a DOCTYPE or worse
    } else {
        std::size_t name_begin = i + (c == '/' ? 2 : 1);
        std::size_t from = resumed ? open_scanned_ - base_ : name_begin;
        char quote = resumed ? open_quote_ : 0;
        const char* gt = c == '/' ? static_cast<const char*>(std::memchr(base + from, '>', n - from))
                                  : tag_close(base + from, base + n, quote);
        if (!gt) return wait(n, quote);
        std::size_t j = static_cast<std::size_t>(gt - base);
        // The name is only looked at near the top of the tree; it is found
        // on demand (name_of) from here.
        name = std::string_view(base + name_begin, j - name_begin);
        tag_end = base_ + j + 1;
        if (c == '/') return tag::end;
        return base[j - 1] == '/' ? tag::empty : tag::start;
    }
    if (end == std::string_view::npos) return wait(n, 0);
    tag_end = base_ + end;
    return tag::other;
}

bool body_slicer::feed(std::string_view piece) {
    if (whole_) {
        buf_.append(piece.data(), piece.size());
        return true;
    }
    if (phase_ == phase::failed) return false;
    buf_.append(piece.data(), piece.size());
    return scan() || read_whole_instead();
}

bool body_slicer::finish() {
    if (!whole_) {
        if (phase_ == phase::failed) return false;
        last_ = true;
        bool ok = scan();
        if (ok && phase_ != phase::after_body) {
            phase_ = phase::failed;
            ok = false;
        }
        // A body that never filled a slice is read whole too.
        if (ok && handed_out_) return true;
        if (!read_whole_instead()) return false;
    }
    slice s;
    s.xml = std::move(buf_);
    s.whole = true;
    ready_.push_back(std::move(s));
    handed_out_ = true;
    return true;
}

bool body_slicer::read_whole_instead() {
    phase_ = phase::failed;
    if (handed_out_ || too_complex_) return false;
    ready_.clear();
    whole_ = true;
    return true;
}

bool body_slicer::scan() {
    if (scan_ == 0 && buf_.size() >= 2) {
        // UTF-16 and other encodings are left to the parser, whole.
        if (buf_[0] == '\0' || buf_[1] == '\0' || static_cast<unsigned char>(buf_[0]) >= 0xFE) {
            phase_ = phase::failed;
            return false;
        }
    }
    for (;;) {
        if (phase_ == phase::after_body) {
            // The rest goes with the last slice, once all of it is here. A
            // body that never filled a slice is better parsed in place.
            if (last_ && handed_out_) cut(base_ + buf_.size(), false, {});
            return true;
        }
        end_small_slices(scan_);
        if (phase_ == phase::body && open_tag_ != scan_) skip_inside_child();
        if (too_complex_) return false;
        // Tags mostly follow one another directly: look before calling memchr.
        const std::size_t at = scan_ - base_;
        if (at >= buf_.size()) return true;
        if (buf_[at] != '<') {
            const void* lt = std::memchr(buf_.data() + at, '<', buf_.size() - at);
            if (!lt) {
                scan_ = base_ + buf_.size();
                return true;  // text only; finish() decides whether that is an end
            }
            scan_ = base_ + static_cast<std::size_t>(static_cast<const char*>(lt) - buf_.data());
        }
        std::size_t tag_begin = scan_, tag_end = 0;
        std::string_view name;
        tag k = next_tag(tag_end, name);
        if (k == tag::more) return true;
        if (k == tag::bad) {
            phase_ = phase::failed;
            return false;
        }
        scan_ = tag_end;
        if (k == tag::other) continue;
        if (k != tag::end && phase_ == phase::body && !count_element()) return false;

        if (phase_ == phase::prolog || phase_ == phase::root) {
            if (!before_body(k, name, tag_end)) return false;
            continue;
        }
        if (!body_tag(k, name, tag_begin, tag_end)) return false;
    }
}

// A tag before the body (the root, or what stands in it before the body).
// False when the document is no document with a body.
bool body_slicer::before_body(tag k, std::string_view name, std::size_t tag_end) {
    if (phase_ == phase::prolog) {
        if (k != tag::start) {
            phase_ = phase::failed;
            return false;
        }
        root_name_ = std::string(name_of(name));
        phase_ = phase::root;
        return true;
    }
    if (k == tag::start && depth_ == 0 && local_name(name_of(name)) == "body") {
        body_name_ = std::string(name_of(name));
        head_ = std::string(text(base_, tag_end));
        closing_ = "</" + body_name_ + "></" + root_name_ + ">";
        from_ = tag_end;
        phase_ = phase::body;
        return true;
    }
    if (k == tag::start) ++depth_;
    if (k == tag::end && --depth_ < 0) {
        phase_ = phase::failed;  // the root closed without a body
        return false;
    }
    return true;
}

// A tag of the body: where slices may be cut, by the level it stands at.
// False when the scan lost count.
bool body_slicer::body_tag(tag k, std::string_view name, std::size_t tag_begin, std::size_t tag_end) {
    if (k == tag::end && depth_ == 0) {
        // Anything but the body's own end tag means the scan lost count.
        if (name_of(name) != body_name_) {
            phase_ = phase::failed;
            return false;
        }
        phase_ = phase::after_body;
        // The last slice: from from_ to the end of the text.
        return true;
    }
    if (depth_ == 0) {
        // Tables are cut between rows, paragraphs between runs (and
        // whatever else they hold at their top).
        std::string_view local = k == tag::start ? local_name(name_of(name)) : std::string_view();
        in_parent_ = local == "tbl" || local == "p";
        parent_is_table_ = local == "tbl";
        if (in_parent_) {
            children_started_ = false;
            parent_begin_ = tag_begin;
            parent_start_end_ = tag_end;
            parent_name_ = std::string(name_of(name));
            parent_head_.clear();
            inner_.clear();
            pending_cut_ = 0;
            set_boundary(tag_end);
        }
    }
    // A cut waiting inside an inner level is made once another child
    // follows there.
    if (pending_cut_ && k != tag::end && depth_ == cut_depth()) {
        cut(pending_cut_, true, closing_);
        pending_cut_ = 0;
    }
    bool child_ended = false, inner_child_ended = false;
    if (k == tag::start) {
        ++depth_;
    } else {
        if (k == tag::end) --depth_;
        child_ended = depth_ == 0;
        if (in_parent_ && k == tag::end && !inner_.empty() && depth_ == static_cast<int>(inner_.size())) {
            // The innermost level closed: its own level goes on.
            inner_.pop_back();
            pending_cut_ = 0;
        }
        inner_child_ended = in_parent_ && depth_ == cut_depth();
    }
    if (inner_child_ended) {
        set_boundary(tag_end);
        if (!inner_.empty() && inner_.back().props_may_follow) {
            // Its first child: when that is its properties, they go
            // into its head, and no cut comes between the two.
            inner_level& level = inner_.back();
            level.props_may_follow = false;
            if (ends_with(local_name(name_of(name)), "Pr")) {
                level.head = std::string(text(level.begin, tag_end));
                return true;
            }
        }
        if (!inner_.empty()) {
            // A note reference's custom mark is the text after it.
            std::string_view local = local_name(name_of(name));
            if (tag_end - from_ >= slice_bytes_ && local != "footnoteReference" && local != "endnoteReference")
                pending_cut_ = tag_end;
            return true;
        }
        if (!children_started_) {
            // Not between the table's or paragraph's properties and
            // grid and what follows: the reader takes them from the
            // first slice, and a grid of a million columns parsed again
            // in every slice would cost its square.
            std::string_view local = local_name(name_of(name));
            if (local == "tblPr" || local == "tblGrid" || local == "pPr") return true;
            children_started_ = true;
        }
        // A paragraph is cut only when it alone outgrows a slice.
        if (tag_end - from_ >= slice_bytes_ && (parent_is_table_ || tag_end - parent_begin_ >= slice_bytes_))
            cut(tag_end, true, closing_);
        return true;
    }
    if (!child_ended) return true;
    in_parent_ = false;
    inner_.clear();
    pending_cut_ = 0;
    if (tag_end - from_ >= slice_bytes_) cut(tag_end, false, closing_);
    return true;
}

bool body_slicer::count_element() {
    if (++elements_ <= max_elements_) return true;
    too_complex_ = true;
    phase_ = phase::failed;
    return false;
}

void body_slicer::set_boundary(std::size_t at) {
    boundary_ = at;
    next_look_ = at + slice_bytes_;
}

// The child of the innermost level open at `at` has outgrown a slice: when
// it reads the same cut in two, it becomes the innermost level (and so on
// down, while the child open in it is as large).
void body_slicer::descend(std::size_t at) {
    next_look_ = none;
    const std::string_view t(buf_);
    while (inner_.size() < max_inner_levels) {
        content_scan level = scan_content(t, boundary_ - base_, at - base_);
        if (!level.ok || level.open_begin == none || !reopenable(level.open_name, parent_is_table_)) return;
        if (at - base_ - level.open_begin < slice_bytes_) {
            next_look_ = base_ + level.open_begin + slice_bytes_;
            return;
        }
        content_scan inside = scan_content(t, level.open_start_end, at - base_);
        if (!inside.ok) return;
        std::size_t head_end = inside.props_end ? inside.props_end : level.open_start_end;
        inner_.push_back({std::string(t.substr(level.open_begin, head_end - level.open_begin)), std::string(level.open_name),
                          base_ + level.open_begin, !inside.props_done});
        set_boundary(base_ + inside.last_end);
        // The new level's open child is looked at at once: it may be as large.
        next_look_ = none;
    }
}

void body_slicer::skip_inside_child() {
    // Inside a top-level child (or a table's row, a large paragraph's run)
    // only the depth matters, so most tags pass through this loop and
    // nothing else. It stops before a tag that starts or ends a child or a
    // row, and before comments, processing instructions and CDATA, which
    // the general path reads. A paragraph's own children only matter once
    // it outgrows a slice.
    int top = in_parent_ && parent_is_table_ ? cut_depth() : 0;
    const bool paragraph = in_parent_ && !parent_is_table_;
    const char* const begin = buf_.data();
    const char* const end = begin + buf_.size();
    const char* p = begin + (scan_ - base_);
    while (p != end) {
        if (*p != '<') {
            p = static_cast<const char*>(std::memchr(p, '<', static_cast<std::size_t>(end - p)));
            if (!p) {
                p = end;
                break;
            }
        }
        const std::size_t pos = base_ + static_cast<std::size_t>(p - begin);
        if (late_bytes_ && pos >= small_until_) break;  // the general path switches sizes
        if (paragraph && !top && pos - parent_begin_ >= slice_bytes_) top = cut_depth();
        if (top && depth_ > top && pos >= next_look_) {
            descend(pos);
            top = cut_depth();
        }
        if (end - p < 2) break;
        const char c = p[1];
        if (c == '?' || c == '!') break;
        if (c == '/' ? depth_ - 1 <= top : depth_ <= top) break;
        // End tags have no attributes, so no quotes to look past.
        char quote = 0;
        const char* gt = c == '/' ? static_cast<const char*>(std::memchr(p + 2, '>', static_cast<std::size_t>(end - p - 2)))
                                  : tag_close(p + 1, end, quote);
        if (!gt) break;  // the general path decides: more text, or a bad tag
        if (c == '/') --depth_;
        else if (gt[-1] != '/') ++depth_;
        p = gt + 1;
        if (c != '/' && !count_element()) break;
    }
    scan_ = base_ + static_cast<std::size_t>(p - begin);
}

void body_slicer::cut(std::size_t at, bool in_parent, std::string_view tail) {
    // The parent's start tag, for the slices that go on with it: taken at
    // its first cut, while its text is still here.
    if (in_parent && parent_head_.empty()) parent_head_ = std::string(text(parent_begin_, parent_start_end_));
    slice s;
    s.scanned_to = scan_;
    s.continues_parent = continues_parent_;
    s.ends_in_parent = in_parent;
    // After the body, text(from_, at) already runs through the document's end.
    std::string_view body = text(from_, at);
    s.xml.reserve(head_.size() + continued_head_.size() + body.size() + parent_name_.size() + 3 + tail.size());
    s.xml += head_;
    if (continues_parent_) s.xml += continued_head_;
    s.xml += body;
    if (in_parent) {
        for (auto level = inner_.rbegin(); level != inner_.rend(); ++level) {
            s.xml += "</";
            s.xml += level->name;
            s.xml += '>';
        }
        s.xml += "</";
        s.xml += parent_name_;
        s.xml += '>';
    }
    s.xml += tail;
    ready_.push_back(std::move(s));
    handed_out_ = true;
    continues_parent_ = in_parent;
    // Other tables or paragraphs may start before the next cut.
    if (in_parent) {
        continued_head_ = parent_head_;
        for (const inner_level& level : inner_) continued_head_ += level.head;
    }
    from_ = at;
    elements_ = 0;
    release(at);
}

void body_slicer::release(std::size_t upto) {
    // Drop text no slice needs any more; compact only when it pays.
    std::size_t dead = upto - base_;
    if (dead < (1u << 16) || dead < buf_.size() / 2) return;
    buf_.erase(0, dead);
    base_ = upto;
}

std::string body_slicer::unsliced_text() const {
    std::string out = head_;
    if (continues_parent_) out += continued_head_;
    out += text(from_, base_ + buf_.size());
    return out;
}

bool body_slicer::take(slice& out) {
    if (ready_.empty()) return false;
    out = std::move(ready_.front());
    ready_.pop_front();
    return true;
}

}  // namespace docx

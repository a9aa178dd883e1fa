#include "xml/xml.h"

#include "input_limits.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string_view>
#include <utility>
#include <vector>

namespace docx {
namespace {

struct known_namespace {
    const char* uri;
    const char* prefix;
};

// Transitional and Strict URIs side by side; both map to one prefix.
constexpr known_namespace known_namespaces[] = {
    {"http://schemas.openxmlformats.org/wordprocessingml/2006/main", "w"},
    {"http://purl.oclc.org/ooxml/wordprocessingml/main", "w"},
    {"http://schemas.openxmlformats.org/officeDocument/2006/relationships", "r"},
    {"http://purl.oclc.org/ooxml/officeDocument/relationships", "r"},
    {"http://schemas.openxmlformats.org/officeDocument/2006/math", "m"},
    {"http://purl.oclc.org/ooxml/officeDocument/math", "m"},
    {"http://schemas.openxmlformats.org/drawingml/2006/main", "a"},
    {"http://purl.oclc.org/ooxml/drawingml/main", "a"},
    {"http://schemas.openxmlformats.org/drawingml/2006/picture", "pic"},
    {"http://purl.oclc.org/ooxml/drawingml/picture", "pic"},
    {"http://schemas.openxmlformats.org/drawingml/2006/wordprocessingDrawing", "wp"},
    {"http://purl.oclc.org/ooxml/drawingml/wordprocessingDrawing", "wp"},
    {"http://schemas.openxmlformats.org/drawingml/2006/chart", "c"},
    {"http://purl.oclc.org/ooxml/drawingml/chart", "c"},
    {"http://schemas.openxmlformats.org/drawingml/2006/diagram", "dgm"},
    {"http://purl.oclc.org/ooxml/drawingml/diagram", "dgm"},
    {"http://schemas.microsoft.com/office/drawing/2008/diagram", "dsp"},
    {"http://schemas.openxmlformats.org/markup-compatibility/2006", "mc"},
    {"http://schemas.microsoft.com/office/word/2010/wordprocessingShape", "wps"},
    {"http://schemas.microsoft.com/office/word/2010/wordprocessingGroup", "wpg"},
    {"http://schemas.microsoft.com/office/word/2010/wordprocessingCanvas", "wpc"},
    {"http://schemas.microsoft.com/office/word/2010/wordprocessingDrawing", "wp14"},
    {"http://schemas.microsoft.com/office/word/2010/wordml", "w14"},
    {"http://schemas.microsoft.com/office/word/2012/wordml", "w15"},
    {"http://schemas.microsoft.com/office/drawing/2010/main", "a14"},
    {"http://schemas.microsoft.com/office/drawing/2016/SVG/main", "asvg"},
    {"urn:schemas-microsoft-com:vml", "v"},
    {"urn:schemas-microsoft-com:office:office", "o"},
    {"urn:schemas-microsoft-com:office:word", "w10"},
    {"http://schemas.openxmlformats.org/package/2006/relationships", ""},
    {"http://schemas.openxmlformats.org/package/2006/content-types", ""},
    {"http://schemas.openxmlformats.org/package/2006/metadata/core-properties", "cp"},
    {"http://purl.org/dc/elements/1.1/", "dc"},
    {"http://purl.org/dc/terms/", "dcterms"},
};

// Namespaces whose mc:Choice content the reader understands.
constexpr std::string_view understood_choice_prefixes[] = {
    "w", "r", "m", "a", "pic", "wp", "mc", "wps", "wpg", "wpc", "wp14", "w14", "w15", "a14", "v", "o", "w10",
};

const char* canonical_prefix(std::string_view uri) {
    for (const auto& k : known_namespaces)
        if (uri == k.uri) return k.prefix;
    return nullptr;
}

bool is_canonical_name(std::string_view prefix) {
    for (const auto& k : known_namespaces)
        if (prefix == k.prefix) return true;
    return false;
}

struct binding {
    std::string_view prefix;  // "" for the default namespace
    const char* canonical;    // nullptr: a namespace we don't know
    bool renames;             // names under this binding change
};

class canonicaliser {
public:
    // Returns false when the tree is deeper than the limit. With
    // `below_root_plain` (see needs_walk), only the root element's
    // declarations are looked at, and the walk is skipped when they bind
    // every namespace to its usual prefix.
    bool run(pugi::xml_node root, bool below_root_plain);

private:
    std::vector<binding> scope_;

    const binding* find(std::string_view prefix) const {
        for (auto it = scope_.rbegin(); it != scope_.rend(); ++it)
            if (it->prefix == prefix) return &*it;
        return nullptr;
    }

    // Bindings in scope whose names change. Word binds every namespace to
    // its usual prefix, so this stays 0 and renaming is skipped entirely.
    std::size_t renaming_ = 0;

    void bind(std::string_view prefix, const char* canonical) {
        bool renames = canonical ? prefix != canonical : (prefix.empty() || is_canonical_name(prefix));
        scope_.push_back({prefix, canonical, renames});
        renaming_ += renames;
    }

    void unbind_to(std::size_t mark) {
        while (scope_.size() > mark) {
            renaming_ -= scope_.back().renames;
            scope_.pop_back();
        }
    }

    void declare(pugi::xml_node n) {
        for (pugi::xml_attribute a = n.first_attribute(); a; a = a.next_attribute()) {
            const char* raw = a.name();
            if (raw[0] != 'x' || std::strncmp(raw, "xmlns", 5) != 0) continue;
            std::string_view name = raw;
            if (name == "xmlns")
                bind("", canonical_prefix(a.value()));
            else if (name.size() > 6 && name[5] == ':')
                bind(name.substr(6), canonical_prefix(a.value()));
        }
    }

    // The canonical qualified name for `qname`, or empty when it stays.
    std::string rename(std::string_view qname, bool is_attribute) const {
        std::size_t colon = qname.find(':');
        std::string_view prefix = colon == std::string_view::npos ? std::string_view() : qname.substr(0, colon);
        std::string_view local = colon == std::string_view::npos ? qname : qname.substr(colon + 1);
        if (prefix == "xmlns" || prefix == "xml") return {};
        if (is_attribute && prefix.empty()) return {};  // unprefixed attributes have no namespace
        const binding* b = find(prefix);
        if (b && b->canonical) {
            std::string_view canon = b->canonical;
            if (canon == prefix) return {};
            std::string out(canon);
            if (!out.empty()) out += ':';
            out += local;
            return out;
        }
        // Unknown namespace that borrows one of our prefixes: move it aside so
        // it can never be mistaken for ours.
        if (!prefix.empty() && is_canonical_name(prefix)) return "x-" + std::string(prefix) + ":" + std::string(local);
        if (prefix.empty() && b && !b->canonical) return "x-:" + std::string(local);
        return {};
    }

    bool understood(pugi::xml_node choice) {
        std::string_view req = choice.attribute("Requires").value();
        std::size_t i = 0;
        while (i < req.size()) {
            while (i < req.size() && req[i] == ' ') ++i;
            std::size_t j = i;
            while (j < req.size() && req[j] != ' ') ++j;
            if (j > i) {
                const binding* b = find(req.substr(i, j - i));
                if (!b || !b->canonical) return false;
                bool ok = false;
                for (auto p : understood_choice_prefixes) ok = ok || p == b->canonical;
                if (!ok) return false;
            }
            i = j;
        }
        return true;
    }

    // Keeps one branch of mc:AlternateContent and drops the others.
    void resolve_alternate(pugi::xml_node ac) {
        pugi::xml_node keep;
        for (pugi::xml_node c : ac.children()) {
            if (c.type() != pugi::node_element) continue;
            std::string name = rename(c.name(), false);
            std::string_view n = name.empty() ? std::string_view(c.name()) : std::string_view(name);
            if (n == "mc:Choice" && !keep) {
                std::size_t mark = scope_.size();
                declare(c);
                if (understood(c)) keep = c;
                unbind_to(mark);
            } else if (n == "mc:Fallback" && !keep) {
                keep = c;
            }
        }
        for (pugi::xml_node c = ac.first_child(); c;) {
            pugi::xml_node next = c.next_sibling();
            if (c != keep) ac.remove_child(c);
            c = next;
        }
    }
};

// Nesting depth check without renaming anything: pugixml's own traversal is
// far cheaper than the walk above.
class depth_check : public pugi::xml_tree_walker {
public:
    bool too_deep = false;
    bool for_each(pugi::xml_node&) override {
        // depth() counts from 0 for the top element, the walk above from 1.
        if (depth() + 1 > limits::max_xml_depth) too_deep = true;
        return !too_deep;
    }
};

bool canonicaliser::run(pugi::xml_node root, bool below_root_plain) {
    if (below_root_plain) {
        pugi::xml_node top = root.first_child();
        while (top && top.type() != pugi::node_element) top = top.next_sibling();
        bool other_top = false;
        for (pugi::xml_node n = top.next_sibling(); n && !other_top; n = n.next_sibling())
            other_top = n.type() == pugi::node_element;
        if (top && !other_top) {
            declare(top);
            bool plain = renaming_ == 0;
            unbind_to(0);
            if (plain) {
                depth_check check;
                root.traverse(check);
                if (!check.too_deep) return true;
                // Deep: the walk below finds where and refuses the part.
            }
        }
    }
    struct frame {
        pugi::xml_node node;
        std::size_t scope_mark;
    };
    std::vector<frame> stack;
    for (pugi::xml_node top = root.first_child(); top; top = top.next_sibling()) {
        if (top.type() != pugi::node_element) continue;
        // Pre-order walk without recursion.
        pugi::xml_node n = top;
        int depth = 1;
        for (;;) {
            std::size_t mark = scope_.size();
            declare(n);
            if (renaming_) {
                std::string new_name = rename(n.name(), false);
                if (!new_name.empty()) n.set_name(new_name.c_str());
                for (pugi::xml_attribute a = n.first_attribute(); a; a = a.next_attribute()) {
                    std::string an = rename(a.name(), true);
                    if (!an.empty()) a.set_name(an.c_str());
                }
            }
            const char* nm = n.name();
            if (nm[0] == 'm' && nm[1] == 'c' && nm[2] == ':' && is(n, "mc:AlternateContent")) resolve_alternate(n);

            pugi::xml_node child = n.first_child();
            while (child && child.type() != pugi::node_element) child = child.next_sibling();
            if (child) {
                if (++depth > limits::max_xml_depth) return false;
                stack.push_back({n, mark});
                n = child;
                continue;
            }
            unbind_to(mark);
            bool done = false;
            for (;;) {
                if (n == top) {
                    done = true;
                    break;
                }
                pugi::xml_node sib = n.next_sibling();
                while (sib && sib.type() != pugi::node_element) sib = sib.next_sibling();
                if (sib) {
                    n = sib;
                    break;
                }
                frame f = stack.back();
                stack.pop_back();
                unbind_to(f.scope_mark);
                --depth;
                n = f.node;
            }
            if (done) break;
        }
        stack.clear();
        unbind_to(0);
    }
    return true;
}

// Word never writes a DOCTYPE. When a part has one, the entities it declares
// are never expanded (no DTD processing at all), and their references are
// removed rather than shown as "&name;" text.
void drop_declared_entities(std::string& text) {
    std::size_t head = std::min<std::size_t>(text.size(), 4096);
    std::size_t doctype = std::string_view(text).substr(0, head).find("<!DOCTYPE");
    if (doctype == std::string::npos) return;
    std::size_t end = text.find("]>", doctype);
    if (end == std::string::npos) end = text.find('>', doctype);
    if (end == std::string::npos) return;
    std::vector<std::string> names;
    for (std::size_t at = text.find("<!ENTITY", doctype); at != std::string::npos && at < end;
         at = text.find("<!ENTITY", at + 8)) {
        std::size_t i = at + 8;
        while (i < end && (text[i] == ' ' || text[i] == '\t' || text[i] == '%')) ++i;
        std::size_t j = i;
        while (j < end && text[j] != ' ' && text[j] != '\t') ++j;
        if (j > i && names.size() < 64) names.push_back("&" + text.substr(i, j - i) + ";");
    }
    if (names.empty()) return;
    // One pass, so a flood of references stays linear.
    std::string out;
    out.reserve(text.size());
    out.append(text, 0, end);
    for (std::size_t i = end; i < text.size(); ++i) {
        if (text[i] == '&') {
            bool dropped = false;
            for (const std::string& ref : names) {
                if (text.compare(i, ref.size(), ref) == 0) {
                    i += ref.size() - 1;
                    dropped = true;
                    break;
                }
            }
            if (dropped) continue;
        }
        out += text[i];
    }
    text.swap(out);
}

// A look at the raw text, before in-place parsing changes it: false when
// the tree walk above would change nothing but the root's bindings, i.e.
// there is no namespace declaration after the root element's start tag and
// no mc:AlternateContent. Anything this look is unsure of (UTF-16, a
// DOCTYPE, no root found) answers true.
bool needs_walk(std::string_view t) {
    if (t.size() < 2 || t[0] == '\0' || t[1] == '\0' || static_cast<unsigned char>(t[0]) >= 0xFE) return true;
    const char* p = t.data();
    const char* const end = p + t.size();
    // memchr for the first byte (rare in markup for these patterns), then compare.
    auto find = [&](const char* from, std::string_view what) -> const char* {
        while (static_cast<std::size_t>(end - from) >= what.size()) {
            const void* hit = std::memchr(from, what[0], static_cast<std::size_t>(end - from) - what.size() + 1);
            if (!hit) return nullptr;
            from = static_cast<const char*>(hit);
            if (std::memcmp(from, what.data(), what.size()) == 0) return from;
            ++from;
        }
        return nullptr;
    };
    if (find(p, "AlternateContent")) return true;
    // The root's start tag: the first '<' not opening a declaration, PI or comment.
    while ((p = static_cast<const char*>(std::memchr(p, '<', static_cast<std::size_t>(end - p))))) {
        if (++p >= end) return true;
        if (*p == '?') {
            if (!(p = find(p, "?>"))) return true;
        } else if (*p == '!') {
            if (std::string_view(p, static_cast<std::size_t>(end - p)).compare(0, 3, "!--") != 0) return true;
            if (!(p = find(p, "-->"))) return true;
        } else {
            break;
        }
    }
    if (!p) return true;
    // Its end: attribute values may hold '>'.
    while (p < end && *p != '>') {
        if (*p == '"' || *p == '\'') {
            const void* close = std::memchr(p + 1, *p, static_cast<std::size_t>(end - p - 1));
            if (!close) return true;
            p = static_cast<const char*>(close);
        }
        ++p;
    }
    return p >= end || find(p, "xmlns") != nullptr;
}

}  // namespace

namespace {

// Whether the text holds more than `max` tags that open something (start
// and empty tags, comments, declarations).
bool more_elements_than(std::string_view text, std::size_t max) {
    std::size_t n = 0;
    for (const char *p = text.data(), *end = p + text.size();;) {
        p = static_cast<const char*>(std::memchr(p, '<', static_cast<std::size_t>(end - p)));
        if (!p || ++p == end) return false;
        if (*p != '/' && ++n > max) return true;
    }
}

}  // namespace

void parse_xml(std::string buffer, xml_part& out, std::size_t max_elements) {
    out.ok = false;
    if (max_elements != static_cast<std::size_t>(-1) && more_elements_than(buffer, max_elements)) {
        out.too_large = true;
        out.error = "more than " + std::to_string(max_elements) + " elements";
        return;
    }
    drop_declared_entities(buffer);
    const bool walk = needs_walk(buffer);
    out.buffer = std::move(buffer);
    out.ok = false;
    pugi::xml_parse_result r = out.doc.load_buffer_inplace(out.buffer.data(), out.buffer.size(),
                                                           pugi::parse_default | pugi::parse_ws_pcdata_single,
                                                           pugi::encoding_auto);
    // pugixml keeps the tree it built before a fault. Nesting past the limit
    // in it came first in the bytes: that is the part's error, as it is for
    // a reader that meets the part a slice at a time and stops at the first
    // problem (read/body_slices.h).
    if (!canonicaliser().run(out.doc, !walk)) {
        out.error = "elements nested too deeply";
        out.too_deep = true;
        return;
    }
    if (!r) {
        out.error = std::string(r.description()) + " at byte " + std::to_string(r.offset);
        return;
    }
    out.ok = true;
}

pugi::xml_node find_child(const pugi::xml_node& parent, const char* qname) {
    for (pugi::xml_node c = parent.first_child(); c; c = c.next_sibling()) {
        if (is(c, qname)) return c;
        if (is(c, "mc:AlternateContent")) {
            for (pugi::xml_node branch = c.first_child(); branch; branch = branch.next_sibling()) {
                if (pugi::xml_node inner = branch.child(qname)) return inner;
            }
        }
    }
    return {};
}

bool on_off_value(const char* val) {
    std::string_view v = val ? val : "";
    return !(v == "0" || v == "false" || v == "off" || v == "none");
}

int on_off(const pugi::xml_node& parent, const char* child) {
    pugi::xml_node c = parent.child(child);
    if (!c) return -1;
    pugi::xml_attribute v = c.attribute("w:val");
    if (!v) return 1;
    return on_off_value(v.value()) ? 1 : 0;
}

long long parse_int(const char* s, long long def, long long lo, long long hi) {
    if (!s || !*s) return def;
    // Plain integers, by far the common case, without the locale machinery.
    const char* p = s;
    bool negative = *p == '-';
    if (*p == '-' || *p == '+') ++p;
    if (*p >= '0' && *p <= '9') {
        long long v = 0;
        bool overflow = false;
        while (*p >= '0' && *p <= '9') {
            if (v > (1LL << 58)) overflow = true;
            else v = v * 10 + (*p - '0');
            ++p;
        }
        if (*p == '\0') {
            if (overflow) return negative ? lo : hi;
            if (negative) v = -v;
            return v < lo ? lo : v > hi ? hi : v;
        }
    }
    errno = 0;
    char* end = nullptr;
    long double v = std::strtold(s, &end);
    if (end == s) return def;
    if (v != v) return def;  // NaN
    if (v < lo) return lo;
    if (v > hi) return hi;
    return static_cast<long long>(v);
}

}  // namespace docx

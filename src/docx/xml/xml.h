// XML parts: parsing with safe options and namespace canonicalisation.
//
// pugixml matches names as written. OOXML producers may bind any prefix,
// and Strict documents use other namespace URIs, so after parsing every
// element and attribute whose namespace we know is renamed to one canonical
// prefix (w:, r:, m:, a:, pic:, wp:, v:, o:, mc:, wps:, wpg:, ...), Strict
// URIs mapping to the Transitional prefix. The rest of the reader then
// matches canonical qualified names such as "w:p" directly.
//
// mc:AlternateContent is resolved at the same time: the first mc:Choice
// whose required namespaces we understand is kept, else the mc:Fallback;
// the other branches are removed, so readers see exactly one.
#pragma once

#include "input_limits.h"

#include <pugixml.hpp>

#include <cstring>
#include <string>
#include <string_view>

namespace docx {

struct xml_part {
    std::string buffer;  // the parsed text lives here (in-place parsing)
    pugi::xml_document doc;
    bool ok = false;
    bool too_deep = false;  // refused for nesting past limits::max_xml_depth
    bool too_large = false; // refused unparsed: more elements than allowed
    std::string error;      // parser's description when !ok
};

// Parses a part (UTF-8 or UTF-16 with BOM). Takes the buffer by value and
// parses in place. No DTD, no entity expansion beyond the predefined ones.
// Also enforces the nesting limit (see input_limits.h): in a part that is
// not well-formed too, when the nesting comes before the fault, since that
// is the problem a reader going through the bytes in order meets first.
// A part of more than `max_elements` elements is refused before its tree
// is built (a tree costs 60 bytes and more an element); the body's slices,
// counted as they are cut, pass no limit.
void parse_xml(std::string buffer, xml_part& out, std::size_t max_elements = limits::max_part_elements);

inline bool is(const pugi::xml_node& n, const char* qname) { return std::strcmp(n.name(), qname) == 0; }
// Direct child named qname, also looking inside a resolved
// mc:AlternateContent (in the one branch left of it).
pugi::xml_node find_child(const pugi::xml_node& parent, const char* qname);

// Whether `name` is the literal `lit`, compared in line: names are short,
// and the hottest loops look at every child's or attribute's. Stops at the
// first difference, so a shorter name is never read past its end.
template <std::size_t N>
inline bool name_is(const char* name, const char (&lit)[N]) {
    for (std::size_t i = 0; i < N; ++i)
        if (name[i] != lit[i]) return false;
    return true;
}

// The part after the prefix: "w:p" → "p".
inline const char* local_name(const char* qname) {
    const char* colon = std::strchr(qname, ':');
    return colon ? colon + 1 : qname;
}

// A properties element by its local name (rPr, pPr, tcPr, sectPr, ...):
// read by whoever reads its parent, skipped by walks over content.
inline bool is_properties(const char* local) {
    const std::size_t n = std::strlen(local);
    return n > 2 && local[n - 2] == 'P' && local[n - 1] == 'r';
}

// Attribute value or "" (pugixml's null attribute yields "").
inline const char* attr(const pugi::xml_node& n, const char* qname) { return n.attribute(qname).value(); }

// w:val of child `child`, or nullptr when the child is absent.
inline const char* child_val(const pugi::xml_node& n, const char* child) {
    pugi::xml_node c = n.child(child);
    if (!c) return nullptr;
    return c.attribute("w:val").value();
}

// OOXML on/off: element present with no w:val, or val true/1/on → true.
bool on_off_value(const char* val);
// Tri-state read of an on/off child: -1 absent, 0 off, 1 on.
int on_off(const pugi::xml_node& parent, const char* child);

// Integer parse that never overflows: clamps into [lo, hi], returns def on junk.
long long parse_int(const char* s, long long def, long long lo, long long hi);

}  // namespace docx

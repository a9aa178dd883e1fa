/*
 * Parses an SVG, prunes the tree in place to a fixed set of elements and harmless attributes, and
 * writes what is left as UTF-8 text. clean_svg drives it: it checks the root, drops every other
 * top-level node, then hands the root to cleaner, which walks the tree depth first and settles an
 * element's attributes before its children. The free functions are the tests cleaner applies to
 * names, CSS text and references. Refusal at any stage returns the result with an empty svg, so a
 * half-cleaned tree is never serialised.
 */
#include "image/svg_clean.h"

#include "input_limits.h"

#include <pugixml.hpp>

#include <cstring>
#include <sstream>
#include <string>

namespace docx {
namespace {

constexpr const char* svg_namespace = "http://www.w3.org/2000/svg";
constexpr const char* xlink_namespace = "http://www.w3.org/1999/xlink";

// Drawing, text, paint servers, clipping and filters: nothing that runs,
// animates, embeds other documents or fetches (feImage does).
bool is_static_element(std::string_view name) {
    // The match is exact and case-sensitive, so a prefixed name such as "svg:path" is not in the
    // list and is removed with its whole subtree.
    static constexpr std::string_view allowed[] = {
        "svg", "g", "defs", "title", "desc", "symbol", "use", "switch", "path", "rect", "circle", "ellipse", "line",
        "polyline", "polygon", "text", "tspan", "textPath", "linearGradient", "radialGradient", "stop", "clipPath",
        "mask", "pattern", "marker", "image", "style", "filter", "feBlend", "feColorMatrix", "feComponentTransfer",
        "feComposite", "feConvolveMatrix", "feDiffuseLighting", "feDisplacementMap", "feDistantLight", "feDropShadow",
        "feFlood", "feFuncA", "feFuncB", "feFuncG", "feFuncR", "feGaussianBlur", "feMerge", "feMergeNode",
        "feMorphology", "feOffset", "fePointLight", "feSpecularLighting", "feSpotLight", "feTile", "feTurbulence"};
    for (std::string_view a : allowed)
        if (name == a) return true;
    return false;
}

// Makes the form the tests search; the document keeps its original text. Only ASCII letters are
// folded, so the process locale has no effect.
std::string lower_without_space(std::string_view s) {
    std::string out;
    out.reserve(s.size());
    for (char c : s) {
        // Without the unsigned cast, UTF-8 bytes above 0x7F would be negative where char is
        // signed, and would be dropped as if they were spaces.
        if (static_cast<unsigned char>(c) <= ' ') continue;  // "java\tscript:" is still javascript:
        out += c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
    }
    return out;
}

// CSS (a style attribute, a presentation attribute, a <style> sheet) that
// can only refer to things inside the picture.
bool is_static_css(std::string_view css) {
    std::string s = lower_without_space(css);
    if (s.find('\\') != std::string::npos || s.find('<') != std::string::npos) return false;  // escapes hide words
    for (const char* word : {"@import", "expression", "javascript:", "behavior", "-moz-binding", "image-set", "@font-face"})
        if (s.find(word) != std::string::npos) return false;
    // Checks each url( in turn: after an optional quote the target must begin with '#'. "url(
    // '#p1' )" arrives as "url('#p1')" and passes; "url(a.png)" fails, as does a url( at the very
    // end of the text.
    for (std::size_t at = s.find("url("); at != std::string::npos; at = s.find("url(", at + 4)) {
        std::size_t target = at + 4;
        if (target < s.size() && (s[target] == '"' || s[target] == '\'')) ++target;
        if (target >= s.size() || s[target] != '#') return false;
    }
    return true;
}

// A reference that stays inside the picture, or raster data embedded in
// an <image>.
bool is_static_href(std::string_view value, bool in_image) {
    std::string v = lower_without_space(value);
    if (!v.empty() && v[0] == '#') return true;
    if (!in_image) return false;
    // The semicolon is part of the prefix, so the media type must match in full. SVG data is
    // absent from the list, so an image cannot carry a nested document in.
    for (const char* prefix : {"data:image/png;", "data:image/jpeg;", "data:image/gif;", "data:image/webp;"})
        if (v.compare(0, std::strlen(prefix), prefix) == 0) return true;
    return false;
}

// A <style> element: text only (CDATA included, every piece of it), and
// nothing in it that fetches.
bool is_static_sheet(const pugi::xml_node& style) {
    std::string sheet;
    for (pugi::xml_node c = style.first_child(); c; c = c.next_sibling()) {
        if (c.type() != pugi::node_pcdata && c.type() != pugi::node_cdata) return false;
        // The pieces are joined before the test, since a word may be split between text and CDATA:
        // "@im" followed by "port" must be seen as "@import".
        sheet += c.value();
    }
    return is_static_css(sheet);
}

class cleaner {
public:
    bool removed = false;

    // False when the tree is deeper than a picture can sensibly be.
    bool clean(pugi::xml_node element, int depth) {
        if (depth > limits::max_xml_depth) return false;
        clean_attributes(element);
        for (pugi::xml_node c = element.first_child(); c;) {
            // Taken before the switch because remove_child destroys c, and its sibling link with
            // it.
            pugi::xml_node next = c.next_sibling();
            switch (c.type()) {
                case pugi::node_pcdata:
                case pugi::node_cdata:
                    break;
                case pugi::node_element: {
                    std::string_view name = c.name();
                    if (name == "a") {
                        // A link's drawing stays, the link goes.
                        c.set_name("g");
                        removed = true;
                    }
                    // Read again because set_name may have rewritten the buffer the view pointed
                    // into. The new "g" is in the allowed list, and the recursive call then
                    // filters the former link's attributes.
                    name = c.name();
                    if (!is_static_element(name) || (name == "style" && !is_static_sheet(c))) {
                        element.remove_child(c);
                        // Set for elements, attributes and links only; the default branch below
                        // drops other nodes without reporting it.
                        removed = true;
                    } else if (!clean(c, depth + 1)) {
                        return false;
                    }
                    break;
                }
                default:  // comments, processing instructions, doctype
                    element.remove_child(c);
                    break;
            }
            c = next;
        }
        return true;
    }

private:
    void clean_attributes(pugi::xml_node element) {
        bool in_image = std::strcmp(element.name(), "image") == 0;
        for (pugi::xml_attribute a = element.first_attribute(); a;) {
            pugi::xml_attribute next = a.next_attribute();
            if (!keep(a, in_image)) {
                element.remove_attribute(a);
                removed = true;
            }
            a = next;
        }
    }

    // Decides by name first, then by value. Names that begin with "on" in any case go, as do
    // prefixed names other than those listed here; what remains is tested as CSS, because
    // attributes such as fill or clip-path can hold a url().
    static bool keep(const pugi::xml_attribute& a, bool in_image) {
        std::string_view name = a.name();
        std::string_view value = a.value();
        if (name.size() >= 2 && (name[0] == 'o' || name[0] == 'O') && (name[1] == 'n' || name[1] == 'N')) return false;
        if (name == "href" || name == "xlink:href") return is_static_href(value, in_image);
        if (name == "xmlns") return value == svg_namespace;
        if (name == "xmlns:xlink") return value == xlink_namespace;
        if (name.find(':') != std::string_view::npos && name != "xml:space" && name != "xml:lang") return false;
        if (lower_without_space(value).find("javascript:") != std::string::npos) return false;
        return is_static_css(value);
    }
};

}  // namespace

cleaned_svg clean_svg(std::string_view bytes) {
    cleaned_svg out;
    pugi::xml_document doc;
    // No DOCTYPE, so no entities beyond XML's own.
    unsigned flags = pugi::parse_default & ~pugi::parse_doctype & ~pugi::parse_pi & ~pugi::parse_comments;
    if (!doc.load_buffer(bytes.data(), bytes.size(), flags, pugi::encoding_auto)) return out;
    pugi::xml_node root = doc.document_element();
    // With no root element name() is an empty string, so that case is refused here too.
    if (std::strcmp(root.name(), "svg") != 0) return out;
    for (pugi::xml_node n = doc.first_child(); n;) {
        pugi::xml_node next = n.next_sibling();
        if (n != root) doc.remove_child(n);
        n = next;
    }
    cleaner c;
    if (!c.clean(root, 0)) return out;
    std::ostringstream text;
    // Raw format adds no indentation or line breaks, which could otherwise change the spacing of
    // text. The output is UTF-8 whatever the input encoding was, so it needs no declaration.
    doc.save(text, "", pugi::format_raw | pugi::format_no_declaration, pugi::encoding_utf8);
    out.svg = text.str();
    out.removed = c.removed;
    return out;
}

}  // namespace docx

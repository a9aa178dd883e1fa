/*
 * Looks through a document part's headers for a VML shape whose id marks it as a watermark, and
 * turns it into words or a picture with a rotation and an opacity. The work on a header rises in
 * cost: its raw text is searched, then parsed, then the tree is walked for the shape.
 * read_watermark drives this and stops at the first shape that gives something to draw. Output
 * without a standalone page, or a picture that can't be shown, ends the search with a message and
 * an empty result.
 */
#include "read/watermark.h"

#include "read/image_type.h"
#include "read/shape.h"
#include "text/escape.h"
#include "xml/xml.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string_view>

namespace docx {
namespace {

// Headers looked into: a document has at most three a section.
constexpr std::size_t max_headers = 32;

// Compares prefixes, since a suffix may follow the name. 24 and 20 are the lengths of the two
// literals and must change with them.
bool is_watermark(const pugi::xml_node& shape) {
    const char* id = attr(shape, "id");
    return !std::strncmp(id, "PowerPlusWaterMarkObject", 24) || !std::strncmp(id, "WordPictureWatermark", 20);
}

pugi::xml_node find_watermark(const pugi::xml_node& root) {
    // Document order; the parser already bounds the tree's depth.
    for (pugi::xml_node n = root.first_child(); n;) {
        if (n.type() == pugi::node_element && !std::strncmp(n.name(), "v:", 2) && is_watermark(n)) return n;
        if (n.first_child()) {
            n = n.first_child();
            continue;
        }
        while (n && !n.next_sibling() && n != root) n = n.parent();
        // Climbing back to the root means the walk is done. The root itself is never tested.
        if (!n || n == root) break;
        n = n.next_sibling();
    }
    return {};
}

// VML's fillcolor: "#C0C0C0", "silver", or either with a theme index after
// it ("#4F81BD [3204]"); anything else is silver.
std::string css_color(std::string_view v) {
    v = v.substr(0, v.find(' '));
    // The cast to unsigned char matters: the character tests are undefined for negative values,
    // which bytes above 127 can be.
    auto all = [&](std::size_t from, auto pred) {
        for (std::size_t i = from; i < v.size(); ++i)
            if (!pred(static_cast<unsigned char>(v[i]))) return false;
        return true;
    };
    if ((v.size() == 7 || v.size() == 4) && v[0] == '#' && all(1, [](unsigned char c) { return std::isxdigit(c) != 0; }))
        return std::string(v);
    if (!v.empty() && v.size() <= 20 && all(0, [](unsigned char c) { return std::isalpha(c) != 0; })) return std::string(v);
    return "silver";
}

// A VML fraction: "0.5", ".5" or 16.16 fixed point ("32768f").
double fraction(std::string_view v, double otherwise) {
    if (v.empty()) return otherwise;
    std::string s(v);
    char* end = nullptr;
    double x = std::strtod(s.c_str(), &end);
    if (end == s.c_str() || !std::isfinite(x)) return otherwise;
    // "32768f" stops at the f and gives 32768 / 65536 = 0.5.
    if (*end == 'f') x /= 65536;
    return x;
}

}  // namespace

watermark read_watermark(package& pkg, const std::string& main, const options& opts, messages& msgs) {
    watermark mark;
    std::size_t looked = 0;
    for (const relationship& r : pkg.relationships(main)) {
        if (r.type != "header" || r.external) continue;
        // Unreadable headers and those without a watermark count towards the limit too.
        if (++looked > max_headers) break;
        std::string text;
        if (pkg.read(r.target, text).kind != error_kind::none) continue;
        // Most headers hold none: no tree for them.
        if (text.find("WaterMarkObject") == std::string::npos && text.find("PictureWatermark") == std::string::npos)
            continue;
        // Owns the tree that shape and the style view point into, so it must live as long as they
        // are used.
        xml_part x;
        parse_xml(std::move(text), x, 1u << 16);
        pugi::xml_node shape = x.ok ? find_watermark(x.doc.document_element()) : pugi::xml_node();
        if (!shape) continue;
        if (!opts.standalone || opts.structure_only) {
            msgs.add(msg::watermark_needs_page);
            return {};
        }
        std::string_view style = attr(shape, "style");
        double turn = fraction(vml_style_value(style, "rotation"), 0);
        // The double fmod brings negative turns into range: -45 becomes 315.
        mark.rotation_degrees = static_cast<int>(std::lround(std::fmod(std::fmod(turn, 360) + 360, 360)));
        if (pugi::xml_node path = shape.child("v:textpath")) {
            mark.text = clean_utf8(attr(path, "string"));
            mark.color = css_color(attr(shape, "fillcolor"));
            // The limits apply before halving, so the result lies between 0.05 and 0.5, and an
            // empty opacity gives 0.5.
            mark.opacity = std::clamp(fraction(attr(shape.child("v:fill"), "opacity"), 1.0), 0.1, 1.0) * 0.5;
        } else if (pugi::xml_node data = shape.child("v:imagedata")) {
            // The id is looked up among the header's own relationships, not those of main.
            const relationship* pic = pkg.find_relationship(r.target, attr(data, "r:id"));
            std::string bytes, kind;
            if (pic && !pic->external && pkg.read(pic->target, bytes).kind == error_kind::none)
                mark.picture.mime = sniff_image(bytes, kind);
            if (mark.picture.mime.empty() || mark.picture.mime == "image/svg+xml") {
                msgs.add(msg::watermark_picture_not_shown);
                return {};
            }
            mark.picture.data = std::move(bytes);
            // Word washes the picture out unless told not to.
            mark.opacity = *attr(data, "gain") || *attr(data, "blacklevel") ? 0.3 : 0.6;
        }
        if (!mark.empty()) return mark;
        // Clears the rotation and colour of a shape that drew nothing, so they don't leak into the
        // next header's.
        mark = {};
    }
    return mark;
}

}  // namespace docx

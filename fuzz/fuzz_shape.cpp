// Input → drawn shapes: a drawing's a:graphicData (wps shapes, groups), a
// SmartArt layout (dsp:drawing) or data part (dgm:dataModel, its tree laid
// out), or a VML shape
// element; after the part separator, a theme part. Whatever the bytes, the
// shapes stay within their bounds, the text is clean UTF-8 and the picture
// is nothing or a well-formed static SVG within the shape bound.
#include "fuzz_support.h"
#include "render/shape_svg.h"
#include "input_limits.h"
#include "read/shape.h"
#include "read/smartart.h"
#include "render/smartart_layout.h"
#include "text/escape.h"
#include "xml/xml.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

namespace {

[[noreturn]] void broken(const std::string& what) {
    std::fprintf(stderr, "shape result breaks an invariant: %s\n", what.c_str());
    std::abort();
}

void check(const docx::shape_reading& r) {
    if (r.drawing.shapes.size() > docx::limits::max_shapes_per_drawing) broken("shapes past the bound");
    for (const docx::shape& s : r.drawing.shapes) {
        std::size_t points = 0;
        for (const docx::shape_path& p : s.paths) points += p.ops.size();
        if (points > docx::limits::max_shape_path_points) broken(std::to_string(points) + " path points");
        for (double v : {s.x, s.y, s.width, s.height, s.rotation, s.line_px})
            if (!std::isfinite(v) || std::fabs(v) > 1e7) broken("a number out of range");
        for (const std::string& t : s.text)
            if (docx::clean_utf8(t) != t) broken("shape text not clean UTF-8");
    }
    if (docx::clean_utf8(r.text) != r.text) broken("alt text not clean UTF-8");
    for (const docx::message& m : r.left_out) {
        const std::string kind = docx::text_of(m);
        if (kind.size() > 200 || docx::clean_utf8(kind) != kind) broken("message not short clean UTF-8: " + kind);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    docx::xml_part x;
    const docx::theme_colors theme =
        fuzz::parse_part_and_theme(std::string_view(reinterpret_cast<const char*>(data), size), x);
    if (!x.ok) return 0;
    pugi::xml_node root = x.doc.document_element();
    // The frame's size is picked from the input, as a drawing's extent would be.
    double w = static_cast<double>(size % 700), h = static_cast<double>(size % 300);
    docx::shape_reading r;
    if (docx::is(root, "dgm:dataModel")) {
        std::string text = docx::diagram_text(root);
        if (docx::clean_utf8(text) != text) broken("diagram text not clean UTF-8");
        // Its tree, laid out as one of the layouts (picked from the input).
        docx::smartart tree;
        if (!docx::read_smartart(root, tree)) return 0;
        if (tree.nodes.size() > docx::limits::max_diagram_nodes) broken("diagram nodes past the bound");
        tree.layout = static_cast<docx::smartart_layout>(size % 8);
        r.drawing = docx::lay_out_smartart(tree, w, h);
        if (r.drawing.shapes.size() > 2 * tree.nodes.size() + 1) broken("more than two shapes a node");
    } else if (docx::is(root, "dsp:drawing"))
        docx::read_diagram_drawing(root, w, h, theme, r);
    else if (std::string_view(root.name()).substr(0, 2) == "v:")
        docx::read_vml_shape(root, r);
    else
        docx::read_wps_shapes(root, w, h, theme, r);
    check(r);
    // The look a shape holding text lends its text: bounded numbers whatever the input.
    std::size_t looked = 0;
    for (pugi::xml_node n = root; n && looked < 64;) {
        if (n.type() == pugi::node_element) {
            ++looked;
            docx::box_look look = docx::text_box_look(n, theme);
            if (!std::isfinite(look.line_px) || !std::isfinite(look.corner_px) || look.corner_px < 0 ||
                look.corner_px > 60)
                broken("text box look out of range");
        }
        if (n.first_child()) {
            n = n.first_child();
            continue;
        }
        while (n != root && !n.next_sibling()) n = n.parent();
        n = n == root ? pugi::xml_node() : n.next_sibling();
    }
    docx::drawn_shapes d = docx::draw_shapes(r.drawing);
    std::string problem = fuzz::drawn_svg_problem(d.image, docx::limits::max_shape_svg_bytes);
    if (!problem.empty()) broken(problem);
    if (!d.image.mime.empty() && (!(d.width > 0) || !(d.height > 0) || d.width > 3e5 || d.height > 3e5))
        broken("picture size out of range");
    return 0;
}

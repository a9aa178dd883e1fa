// EMF/WMF → SVG. Metafiles are built record by record (metafile_builder.h), so each test
// states exactly which GDI calls it plays and what the SVG must show.
#include "corpus.h"
#include "image/metafile.h"
#include "metafile_builder.h"
#include "package/package.h"

#include <gtest/gtest.h>
#include <pugixml.hpp>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <initializer_list>
#include <set>
#include <string>
#include <vector>

namespace {

using namespace docx_test::metafiles;

// ------------------------------------------------------------ reading the SVG

struct svg {
    // Kept next to the parsed document so that a failed check can print the raw SVG.
    docx::converted_image image;
    pugi::xml_document doc;
    // Stays false until the output has parsed and its root is an svg element. Tests assert it
    // before they look at doc.
    bool ok = false;
};

// Converts and parses; the caller asserts `ok`.
std::unique_ptr<svg> render(const std::string& bytes) {
    // On the heap because a pugi::xml_document can't be copied. The pointer is returned on failure
    // too, so a caller can always read ok.
    auto s = std::make_unique<svg>();
    s->image = docx::convert_metafile(bytes);
    if (s->image.mime != "image/svg+xml") {
        ADD_FAILURE() << "mime " << s->image.mime;
        return s;
    }
    // load_buffer parses a copy of its own, so image.data keeps the exact bytes for checks on
    // escaping and for failure messages.
    pugi::xml_parse_result r = s->doc.load_buffer(s->image.data.data(), s->image.data.size());
    s->ok = r && std::string(s->doc.document_element().name()) == "svg";
    EXPECT_TRUE(s->ok) << r.description() << "\n" << s->image.data;
    return s;
}

// An EMF of the given records, converted.
std::unique_ptr<svg> render_emf(const std::function<void(emf&)>& records) {
    // Starts from a builder with its default frame. Tests that need a particular frame size build
    // their own emf and call render().
    emf e;
    records(e);
    return render(e.done());
}

// Tests index into the result as the order of drawing: element 0 is what was drawn first.
std::vector<pugi::xml_node> all(const svg& s, const char* xpath) {
    std::vector<pugi::xml_node> out;
    for (const pugi::xpath_node& n : s.doc.select_nodes(xpath)) out.push_back(n.node());
    return out;
}

// pugixml gives an empty string for an attribute that isn't there, and likewise for a null node.
// The tables below rely on it: an expected "" means the attribute is absent.
std::string attr(const pugi::xml_node& n, const char* name) { return n.attribute(name).value(); }

std::string base64_decode(const std::string& in) {
    static const std::string chars = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    std::uint32_t acc = 0;
    int bits = 0;
    // Each character adds six bits, and a byte is taken off the top as soon as eight are there.
    // "Qk0=" is 16, 36, 52: after two characters 12 bits hold 42 hex and four spare bits, after
    // the third 10 bits hold 4D hex and two spare bits, which are dropped. That is "BM". The
    // padding sign is not in the table and is skipped. Old bits left in acc are removed by the
    // mask on output.
    for (char c : in) {
        std::size_t v = chars.find(c);
        if (v == std::string::npos) continue;
        acc = (acc << 6) | static_cast<std::uint32_t>(v);
        bits += 6;
        if (bits >= 8) {
            bits -= 8;
            out += static_cast<char>((acc >> bits) & 0xff);
        }
    }
    return out;
}

// The decoded bytes of an <image href="data:...">, and its mime.
std::string image_payload(const pugi::xml_node& image, std::string* mime = nullptr) {
    // Anything but a base64 data URI gives an empty string and leaves mime alone. For a PNG the
    // marker ";base64," is found at 14, so the mime is the 9 characters from 5, and the payload
    // starts 8 characters past the marker.
    std::string href = attr(image, "href");
    std::size_t comma = href.find(";base64,");
    if (href.rfind("data:", 0) != 0 || comma == std::string::npos) return std::string();
    if (mime) *mime = href.substr(5, comma - 5);
    return base64_decode(href.substr(comma + 8));
}

// Reads from the highest byte down. The cast to an unsigned byte matters where char is signed: a
// byte of 80 hex or more would otherwise fill the upper bits with ones. There is no bounds check;
// off + 3 must lie inside the string.
std::uint32_t le32(const std::string& s, std::size_t off) {
    std::uint32_t v = 0;
    for (int i = 3; i >= 0; --i) v = (v << 8) | static_cast<std::uint8_t>(s[off + static_cast<std::size_t>(i)]);
    return v;
}
std::uint16_t le16(const std::string& s, std::size_t off) {
    return static_cast<std::uint16_t>(static_cast<std::uint8_t>(s[off]) | (static_cast<std::uint8_t>(s[off + 1]) << 8));
}

// Checks that nothing in the SVG can run or fetch: only our element set,
// and every href a data: URI.
void expect_safe_svg(const pugi::xml_node& root, const std::string& where) {
    static const std::set<std::string> allowed = {"svg",  "g",        "path",     "text",           "image",
                                                  "rect", "clipPath", "pattern", "linearGradient", "stop"};
    // Walks the tree with an explicit stack. The checks are EXPECTs, so one run reports every
    // offending element and attribute instead of stopping at the first. References such as
    // url(#p0) sit in fill and clip-path, not in an href, and so don't meet the data: rule.
    std::vector<pugi::xml_node> stack{root};
    while (!stack.empty()) {
        pugi::xml_node n = stack.back();
        stack.pop_back();
        if (n.type() != pugi::node_element) continue;
        EXPECT_TRUE(allowed.count(n.name())) << where << ": element " << n.name();
        for (pugi::xml_attribute a : n.attributes()) {
            std::string name = a.name();
            // rfind with position 0 can match at the start alone, so this rejects names that begin
            // with "on", the form of event handler attributes.
            EXPECT_NE(name.rfind("on", 0), 0u) << where << ": attribute " << name;
            if (name == "href" || name == "xlink:href") {
                EXPECT_EQ(std::string(a.value()).rfind("data:image/", 0), 0u) << where;
            }
        }
        for (pugi::xml_node c : n.children()) stack.push_back(c);
    }
}

// ------------------------------------------------------------ detection

TEST(Metafile, DetectsBothFormatsAndNothingElse) {
    std::string e = emf().rec(RECTANGLE, {0, 0, 10, 10}).done();
    std::string w = wmf(10, 10, 96).rec(META_RECTANGLE, {10, 10, 0, 0}).done();
    EXPECT_TRUE(docx::is_emf(e));
    EXPECT_FALSE(docx::is_wmf(e));
    EXPECT_TRUE(docx::is_wmf(w));
    EXPECT_FALSE(docx::is_emf(w));
    // A bare WMF header (no placeable part) is still a WMF.
    EXPECT_TRUE(docx::is_wmf(w.substr(22)));

    // The length is given because the bytes contain zeros: 8 of signature, 4 of chunk length and 4
    // of chunk name make 16. Without it the string would end at the first zero.
    std::string png("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16);
    // The last entry is a real EMF cut inside its header, so the right first bytes alone are not
    // enough to be recognised.
    for (const std::string& junk : {std::string(), std::string("BM"), png, std::string(200, 'x'), e.substr(0, 60)}) {
        EXPECT_FALSE(docx::is_emf(junk));
        EXPECT_FALSE(docx::is_wmf(junk));
        // convert_metafile can be called without asking is_emf or is_wmf first: input it doesn't
        // know gives an empty mime and a reason.
        const docx::converted_image img = docx::convert_metafile(junk);
        EXPECT_TRUE(img.mime.empty());
        EXPECT_EQ(img.why, docx::converted_image::failure::not_drawn);
    }
}

// ------------------------------------------------------------ EMF geometry

TEST(MetafileEmf, SizeComesFromTheFrameAndViewBoxIsInDeviceUnits) {
    auto s = render(emf(192, 48).rec(RECTANGLE, {0, 0, 10, 10}).done());
    ASSERT_TRUE(s->ok);
    pugi::xml_node root = s->doc.document_element();
    EXPECT_EQ(attr(root, "xmlns"), "http://www.w3.org/2000/svg");
    EXPECT_EQ(attr(root, "width"), "192");
    EXPECT_EQ(attr(root, "height"), "48");
    EXPECT_EQ(attr(root, "viewBox"), "0 0 192 48");
}

TEST(MetafileEmf, ReferenceDeviceResolutionScalesTheViewBox) {
    // Same 96-pixel frame, recorded on a 192 dpi device: twice the units.
    emf e(96, 96);
    std::string bytes = e.rec(RECTANGLE, {0, 0, 10, 10}).done();
    std::string dev = u32s({1920, 1920});
    // Bytes 72 to 79 of the EMF header hold the reference device's size in pixels. The size in
    // millimetres behind them is left alone, so the device gets twice the pixels per millimetre
    // and the same frame covers 192 units instead of 96. The width in CSS pixels must not change.
    bytes.replace(72, 8, dev);
    auto s = render(bytes);
    ASSERT_TRUE(s->ok);
    EXPECT_EQ(attr(s->doc.document_element(), "viewBox"), "0 0 192 192");
    EXPECT_EQ(attr(s->doc.document_element(), "width"), "96");
}

// One drawing and what to expect of a single element in its SVG. Attributes that are not listed
// are not checked.
struct shape_case {
    const char* name;
    std::function<void(emf&)> records;
    const char* xpath;                                     // the element to look at
    std::vector<std::pair<const char*, const char*>> attrs;  // attributes it must have; "" = absent
};

TEST(MetafileEmf, ShapesPensAndBrushes) {
    const std::vector<shape_case> cases = {
        {"rectangle with the default pen and brush",
         [](emf& e) { e.rec(RECTANGLE, {10, 20, 30, 40}); },
         "//path",
         {{"d", "M10 20L30 20L30 40L10 40Z"}, {"fill", "#ffffff"}, {"stroke", "#000000"}, {"stroke-width", "1"}}},
        {"created brush and geometric pen",
         [](emf& e) {
             // The record gives handle, style, colour and hatch. Creating an object changes
             // nothing by itself; the rectangle uses it because of the SELECTOBJECT that follows.
             e.rec(CREATEBRUSHINDIRECT, {1, 0, rgb(255, 0, 0), 0});
             e.rec(SELECTOBJECT, {1});
             // Handle, style, width as a point of two numbers, colour. The 3 is the width that has
             // to reach stroke-width.
             e.rec(CREATEPEN, {2, 0, 3, 0, rgb(0, 0, 255)});
             e.rec(SELECTOBJECT, {2});
             e.rec(RECTANGLE, {0, 0, 5, 5});
         },
         "//path",
         {{"fill", "#ff0000"}, {"stroke", "#0000ff"}, {"stroke-width", "3"}}},
        {"stock null brush and null pen",
         [](emf& e) {
             // The ellipse uses the black pen without a fill and the rectangle the black brush
             // without a pen. The XPath picks the second path, so the case also shows that the
             // null brush and the first pen don't stay in force.
             e.rec(SELECTOBJECT, {stock(NULL_BRUSH)});
             e.rec(SELECTOBJECT, {stock(BLACK_PEN)});
             e.rec(ELLIPSE, {0, 0, 10, 10});
             e.rec(SELECTOBJECT, {stock(BLACK_BRUSH)});
             e.rec(SELECTOBJECT, {stock(NULL_PEN)});
             e.rec(RECTANGLE, {0, 0, 5, 5});
         },
         "//path[2]",
         {{"fill", "#000000"}, {"stroke", ""}}},
        {"ellipse is four curves from its right end",
         [](emf& e) { e.rec(ELLIPSE, {0, 0, 20, 10}); },
         "//path",
         {{"d", "M20 5C20 7.76 15.52 10 10 10C4.48 10 0 7.76 0 5C0 2.24 4.48 0 10 0C15.52 0 20 2.24 20 5Z"}}},
        {"polygon with winding fill",
         [](emf& e) {
             // Mode 2 is winding, which SVG calls nonzero. The record that follows has 16 bytes of
             // bounds, the count 3 and then 16-bit points; zero bounds don't keep it from being
             // drawn.
             e.rec(SETPOLYFILLMODE, {2});
             e.record(POLYGON16, u32s({0, 0, 0, 0, 3}) + u16s({1, 2, 30, 2, 15, 40}));
         },
         "//path",
         {{"d", "M1 2L30 2L15 40Z"}, {"fill-rule", "nonzero"}}},
        {"polyline is never filled",
         [](emf& e) { e.rec(POLYLINE, {0, 0, 0, 0, 2, 1, 1, 9, 9}); },
         "//path",
         {{"d", "M1 1L9 9"}, {"fill", "none"}}},
        {"poly-polygon keeps its sub-paths in one element",
         [](emf& e) {
             // After the bounds come the number of polygons, the total number of points and one
             // count per polygon: 2, 6, 3 and 3. Both must end up in one path, since overlapping
             // parts fill differently when drawn as separate elements.
             e.record(POLYPOLYGON16, u32s({0, 0, 0, 0, 2, 6, 3, 3}) +
                                         u16s({0, 0, 10, 0, 10, 10, 20, 20, 30, 20, 30, 30}));
         },
         "//path",
         {{"d", "M0 0L10 0L10 10ZM20 20L30 20L30 30Z"}}},
        {"consecutive lines become one path",
         [](emf& e) {
             // A second MOVETOEX doesn't end the path: it starts a new sub-path in the same
             // element, so five records give a single d.
             e.rec(MOVETOEX, {0, 0});
             e.rec(LINETO, {10, 0});
             e.rec(LINETO, {10, 10});
             e.rec(MOVETOEX, {50, 50});
             e.rec(LINETO, {60, 50});
         },
         "/svg/g/path",
         {{"d", "M0 0L10 0L10 10M50 50L60 50"}, {"fill", "none"}}},
        {"round rectangle",
         [](emf& e) { e.rec(ROUNDRECT, {0, 0, 40, 20, 10, 10}); },
         "//path",
         {{"d", "M5 0L35 0C37.76 0 40 2.24 40 5L40 15C40 17.76 37.76 20 35 20L5 20C2.24 20 0 17.76 0 15L0 5C0 "
                "2.24 2.24 0 5 0Z"}}},
        {"pie runs counter-clockwise from the start radial",
         [](emf& e) { e.rec(PIE, {0, 0, 20, 20, 20, 10, 10, 0}); },
         "//path",
         {{"d", "M10 10L20 10C20 4.48 15.52 0 10 0Z"}}},
        {"dashed cosmetic pen",
         [](emf& e) {
             // Style 1 is a dashed pen, and width 0 makes it as thin as the device can draw. It
             // has to come out with width 1, as an SVG stroke of width 0 would not be painted.
             e.rec(CREATEPEN, {1, 1, 0, 0, 0});
             e.rec(SELECTOBJECT, {1});
             e.rec(MOVETOEX, {0, 0});
             e.rec(LINETO, {50, 0});
         },
         "//path",
         {{"stroke-dasharray", "18 6"}, {"stroke-width", "1"}}},
        {"geometric pen with flat caps and miter joins",
         [](emf& e) {
             // The four zeros after the handle are the offsets and sizes of a pattern bitmap,
             // which this pen doesn't have. The style joins three flags: geometric, flat caps and
             // miter joins. Width, brush style and colour follow.
             e.rec(EXTCREATEPEN, {1, 0, 0, 0, 0, 0x10000 | 0x200 | 0x2000, 4, 0, rgb(0, 128, 0), 0, 0});
             e.rec(SELECTOBJECT, {1});
             e.rec(POLYLINE, {0, 0, 0, 0, 2, 0, 0, 9, 9});
         },
         "//path",
         {{"stroke", "#008000"}, {"stroke-width", "4"}, {"stroke-linecap", "butt"}, {"stroke-linejoin", "miter"}}},
        {"hatched brush fills through a pattern",
         [](emf& e) {
             // Style 2 is a hatched brush, and background mode 1 is transparent. The pattern holds
             // a path of its own for the hatch lines, so the XPath asks for the path that has a
             // fill.
             e.rec(CREATEBRUSHINDIRECT, {1, 2, rgb(255, 0, 0), 4});
             e.rec(SELECTOBJECT, {1});
             e.rec(SETBKMODE, {1});
             e.rec(RECTANGLE, {0, 0, 50, 50});
         },
         "//path[@fill]",
         {{"fill", "url(#p0)"}}},
    };
    for (const shape_case& c : cases) {
        SCOPED_TRACE(c.name);
        auto s = render_emf(c.records);
        // ASSERT leaves the whole test, so a case that fails here hides those after it;
        // SCOPED_TRACE names the case that was running.
        ASSERT_TRUE(s->ok);
        pugi::xpath_node n = s->doc.select_node(c.xpath);
        ASSERT_TRUE(n) << s->image.data;
        for (const auto& [name, value] : c.attrs)
            EXPECT_EQ(attr(n.node(), name), value) << name << " in " << s->image.data;
    }
}

TEST(MetafileEmf, DeletedObjectsStaySelectedAndUnknownHandlesChangeNothing) {
    emf e;
    e.rec(CREATEBRUSHINDIRECT, {1, 0, rgb(0, 255, 0), 0});
    e.rec(SELECTOBJECT, {1});
    // Deleting a handle that is selected frees the handle, but the brush stays in use by the
    // device context. Both selections that follow must leave it there, so the rectangle is still
    // green.
    e.rec(DELETEOBJECT, {1});
    e.rec(SELECTOBJECT, {1});   // gone: no effect
    e.rec(SELECTOBJECT, {77});  // never made
    e.rec(RECTANGLE, {0, 0, 5, 5});
    auto s = render(e.done());
    ASSERT_TRUE(s->ok);
    EXPECT_EQ(attr(s->doc.select_node("//path").node(), "fill"), "#00ff00");
}

TEST(MetafileEmf, HatchPatternIsDefinedOnceWithItsColour) {
    emf e;
    e.rec(CREATEBRUSHINDIRECT, {1, 2, rgb(255, 0, 0), 0});
    e.rec(SELECTOBJECT, {1});
    e.rec(RECTANGLE, {0, 0, 50, 50});
    e.rec(RECTANGLE, {50, 50, 90, 90});
    auto s = render(e.done());
    ASSERT_TRUE(s->ok);
    // Two shapes filled with the same brush share one definition. Its hatch lines carry the colour
    // of the brush, and both paths refer to it by the same id.
    auto patterns = all(*s, "//pattern");
    ASSERT_EQ(patterns.size(), 1u);
    EXPECT_EQ(attr(patterns[0].child("path"), "stroke"), "#ff0000");
    // Default background mode is opaque: the pattern paints the background colour too.
    EXPECT_EQ(attr(patterns[0].child("rect"), "fill"), "#ffffff");
    EXPECT_EQ(all(*s, "//path[@fill='url(#p0)']").size(), 2u);
}

TEST(MetafileEmf, WindowViewportAndWorldTransformsMapPoints) {
    struct mapping_case {
        const char* name;
        std::function<void(emf&)> setup;
        const char* d;
    };
    // The last case turns x into y and y into 50 - y... that is, (10, 0) goes to (50, 10) and (0,
    // 10) to (40, 0). In tenths of a millimetre 10 units are 1 mm, or 96 / 25.4 = 3.78 pixels,
    // with y negative because that axis points up. Scale then translate gives 2x + 5 and 3y + 7,
    // so the corner (10, 10) lands on (25, 37).
    const std::vector<mapping_case> cases = {
        {"anisotropic window onto viewport",
         [](emf& e) {
             // Mode 8 is anisotropic: each axis has a scale of its own. x is (0 - 100) * 100 /
             // 1000 = -10 and y is (0 - 100) * 50 / 1000 = -5. The far corner at 10 gives -9 and
             // -4.5.
             e.rec(SETMAPMODE, {8});
             e.rec(SETWINDOWORGEX, {100, 100});
             e.rec(SETWINDOWEXTEX, {1000, 1000});
             e.rec(SETVIEWPORTEXTEX, {100, 50});
         },
         "M-10 -5L-9 -5L-9 -4.5L-10 -4.5Z"},
        {"MM_TEXT ignores extents but keeps the origin",
         [](emf& e) {
             // The map mode is left at its default, so the extent has no effect and there is no
             // scaling. The origin is subtracted: 0 - (-5) = 5.
             e.rec(SETWINDOWEXTEX, {1000, 1000});
             e.rec(SETWINDOWORGEX, {-5, 0});
         },
         "M5 0L15 0L15 10L5 10Z"},
        {"MM_LOMETRIC: tenths of a millimetre, y up",
         [](emf& e) { e.rec(SETMAPMODE, {2}); },
         "M0 0L3.78 0L3.78 -3.78L0 -3.78Z"},
        {"world transform: scale then translate",
         [](emf& e) { e.record(SETWORLDTRANSFORM, xform(2, 0, 0, 3, 5, 7)); },
         "M5 7L25 7L25 37L5 37Z"},
        {"left multiply applies the new transform first",
         [](emf& e) {
             // Mode 2 puts the new matrix in front of the current one: points are moved by 10
             // first and doubled after, so x 0 becomes 20 and x 10 becomes 40.
             e.record(SETWORLDTRANSFORM, xform(2, 0, 0, 2, 0, 0));
             e.record(MODIFYWORLDTRANSFORM, xform(1, 0, 0, 1, 10, 0) + u32s({2}));
         },
         "M20 0L40 0L40 20L20 20Z"},
        {"right multiply applies it last",
         [](emf& e) {
             // The same two matrices in the other order: x is doubled and then moved by 10, so 0
             // becomes 10 and 10 becomes 30. Swapping the two modes would fail both cases.
             e.record(SETWORLDTRANSFORM, xform(2, 0, 0, 2, 0, 0));
             e.record(MODIFYWORLDTRANSFORM, xform(1, 0, 0, 1, 10, 0) + u32s({3}));
         },
         "M10 0L30 0L30 20L10 20Z"},
        {"rotation by 90 degrees",
         [](emf& e) { e.record(SETWORLDTRANSFORM, xform(0, 1, -1, 0, 50, 0)); },
         "M50 0L50 10L40 10L40 0Z"},
    };
    for (const mapping_case& c : cases) {
        SCOPED_TRACE(c.name);
        emf e;
        c.setup(e);
        // The same rectangle is drawn in each case, after the setup, because a mapping applies to
        // the records that follow it.
        e.rec(RECTANGLE, {0, 0, 10, 10});
        auto s = render(e.done());
        ASSERT_TRUE(s->ok);
        EXPECT_EQ(attr(s->doc.select_node("//path").node(), "d"), c.d);
    }
}

TEST(MetafileEmf, SaveAndRestoreBringBackBrushAndTransform) {
    emf e;
    // This first save holds the default white brush and the identity transform, which is what the
    // rectangle after the -2 restore must show. Going back one level would leave the black brush
    // and the doubled size.
    e.rec(SAVEDC, {});
    e.rec(SELECTOBJECT, {stock(BLACK_BRUSH)});
    e.record(SETWORLDTRANSFORM, xform(2, 0, 0, 2, 0, 0));
    e.rec(SAVEDC, {});
    e.rec(SELECTOBJECT, {stock(NULL_BRUSH)});
    e.rec(RESTOREDC, {-2});  // back past both saves
    e.rec(RECTANGLE, {0, 0, 10, 10});
    e.rec(RESTOREDC, {-1});  // nothing left to restore: ignored
    e.rec(RECTANGLE, {0, 0, 1, 1});
    auto s = render(e.done());
    ASSERT_TRUE(s->ok);
    auto paths = all(*s, "//path");
    // The second rectangle is there to be counted: the restore with an empty stack must not end
    // the picture.
    ASSERT_EQ(paths.size(), 2u);
    EXPECT_EQ(attr(paths[0], "fill"), "#ffffff");
    EXPECT_EQ(attr(paths[0], "d"), "M0 0L10 0L10 10L0 10Z");
}

TEST(MetafileEmf, PathBracketDrawsOnlyWhenFilledOrStroked) {
    emf e;
    // Between BEGINPATH and ENDPATH drawing records only collect geometry; even the ellipse gives
    // no element of its own. The brush is chosen after the bracket ends, so the fill has to use
    // what is selected at FILLPATH and not what was selected while the path was built.
    e.rec(BEGINPATH, {});
    e.rec(MOVETOEX, {0, 0});
    e.rec(LINETO, {10, 0});
    e.rec(LINETO, {10, 10});
    e.rec(CLOSEFIGURE, {});
    e.rec(ELLIPSE, {20, 20, 40, 40});
    e.rec(ENDPATH, {});
    e.rec(SELECTOBJECT, {stock(BLACK_BRUSH)});
    e.rec(FILLPATH, {0, 0, 0, 0});
    e.rec(STROKEPATH, {0, 0, 0, 0});  // the path was used up by the fill
    auto s = render(e.done());
    ASSERT_TRUE(s->ok);
    auto paths = all(*s, "//path");
    ASSERT_EQ(paths.size(), 1u) << s->image.data;
    // The closed triangle comes first. The ellipse follows as a second sub-path that starts at its
    // right end, x 40 and y 30, the middle of the box from 20 to 40.
    std::string d = attr(paths[0], "d");
    EXPECT_EQ(d.rfind("M0 0L10 0L10 10ZM40 30C", 0), 0u) << d;
    EXPECT_EQ(attr(paths[0], "fill"), "#000000");
    EXPECT_EQ(attr(paths[0], "stroke"), "");
}

TEST(MetafileEmf, ClipRectanglesWrapLaterDrawingUntilRestored) {
    emf e;
    // SAVEDC comes before the clips so that RESTOREDC can drop them. The two rectangles overlap
    // from 10 to 50 on both axes, hence one clip of 40 by 40 at 10, 10 and not two nested ones.
    e.rec(SAVEDC, {});
    e.rec(INTERSECTCLIPRECT, {0, 0, 50, 50});
    e.rec(INTERSECTCLIPRECT, {10, 10, 80, 80});  // intersected into one rectangle
    e.rec(RECTANGLE, {0, 0, 100, 100});
    e.rec(RESTOREDC, {-1});
    // Starts from no clip at all, because the restore removed the earlier one. An excluded area
    // can't be given as one rectangle, so this clip is a path whose even-odd rule turns the inner
    // rectangle into a hole.
    e.rec(EXCLUDECLIPRECT, {0, 0, 10, 10});
    e.rec(RECTANGLE, {0, 0, 20, 20});
    auto s = render(e.done());
    ASSERT_TRUE(s->ok);
    auto clips = all(*s, "//clipPath");
    ASSERT_EQ(clips.size(), 2u) << s->image.data;
    pugi::xml_node rect = clips[0].child("rect");
    EXPECT_EQ(attr(rect, "x") + " " + attr(rect, "y") + " " + attr(rect, "width") + " " + attr(rect, "height"),
              "10 10 40 40");
    EXPECT_EQ(attr(clips[1].child("path"), "clip-rule"), "evenodd");
    auto groups = all(*s, "//g[@clip-path]");
    ASSERT_EQ(groups.size(), 2u);
    EXPECT_EQ(attr(groups[0], "clip-path"), "url(#" + attr(clips[0], "id") + ")");
    // The geometry is written whole and not cut to the clip; the surrounding group does the
    // clipping.
    EXPECT_EQ(attr(groups[0].child("path"), "d"), "M0 0L100 0L100 100L0 100Z");
    EXPECT_EQ(attr(groups[1].child("path"), "d"), "M0 0L20 0L20 20L0 20Z");
}

// ------------------------------------------------------------ EMF text

TEST(MetafileEmf, TextKeepsFontColourAdvancesAndEscapesMarkup) {
    emf e;
    // Handle, height, face, escapement and weight. A negative height gives the size of the em
    // itself, so -20 becomes font-size 20, and weight 700 becomes bold.
    e.record(EXTCREATEFONTINDIRECTW, font_record(1, -20, u"Arial", 0, 700));
    e.rec(SELECTOBJECT, {1});
    e.rec(SETTEXTCOLOR, {rgb(0x12, 0x34, 0x56)});
    e.rec(SETTEXTALIGN, {24});  // TA_BASELINE
    // Each advance moves the next character: from 5 in steps of 10 the five characters stand at 5,
    // 15, 25, 35 and 45. The last advance has nothing after it to move.
    e.record(EXTTEXTOUTW, text_record(5, 50, u"a<&>\"", {10, 10, 10, 10, 10}, 0x100));
    auto s = render(e.done());
    ASSERT_TRUE(s->ok);
    pugi::xml_node t = s->doc.select_node("//text").node();
    ASSERT_TRUE(t) << s->image.data;
    EXPECT_EQ(std::string(t.child_value()), "a<&>\"");
    // The parser has already undone the escaping in child_value(), so the escaped form can be
    // checked in the raw bytes alone.
    EXPECT_NE(s->image.data.find("a&lt;&amp;&gt;&quot;"), std::string::npos);
    EXPECT_EQ(attr(t, "x"), "5 15 25 35 45");
    EXPECT_EQ(attr(t, "y"), "50");
    EXPECT_EQ(attr(t, "font-size"), "20");
    EXPECT_EQ(attr(t, "font-family"), "'Arial', sans-serif");
    EXPECT_EQ(attr(t, "font-weight"), "bold");
    EXPECT_EQ(attr(t, "fill"), "#123456");
    EXPECT_EQ(attr(t, "xml:space"), "preserve");
}

// The font's em is 10 and the reference point is 20, 30. Top alignment puts the baseline one
// ascent lower, 30 + 9 = 39; bottom alignment one descent higher, 30 - 2.2 = 27.8. Centred text
// with advances 4 and 4 is 8 wide and starts at 20 - 4 = 16.
TEST(MetafileEmf, TextAlignmentMovesTheBaselineAndAnchor) {
    struct align_case {
        int align;
        // Advances per character; empty means the record has none. The width is then not known
        // from the record, so right alignment is left to the viewer through text-anchor.
        std::vector<int> dx;
        const char* x;
        const char* y;
        const char* anchor;
    };
    // Font height -10: ascent ~9, descent ~2.2 of the em.
    const std::vector<align_case> cases = {
        {0, {}, "20", "39", ""},                  // TA_TOP|TA_LEFT: baseline one ascent down
        {24 | 2, {}, "20", "30", "end"},          // TA_BASELINE|TA_RIGHT without advances
        {24 | 6, {4, 4}, "16 20", "30", ""},      // centred over the advances
        {8, {}, "20", "27.8", ""},                // TA_BOTTOM
    };
    for (const align_case& c : cases) {
        SCOPED_TRACE(c.align);
        emf e;
        e.record(EXTCREATEFONTINDIRECTW, font_record(1, -10, u"Times New Roman"));
        e.rec(SELECTOBJECT, {1});
        e.rec(SETTEXTALIGN, {c.align});
        e.record(EXTTEXTOUTW, text_record(20, 30, u"ab", c.dx, 0x100));
        auto s = render(e.done());
        ASSERT_TRUE(s->ok);
        pugi::xml_node t = s->doc.select_node("//text").node();
        EXPECT_EQ(attr(t, "x"), c.x);
        EXPECT_EQ(attr(t, "y"), c.y);
        EXPECT_EQ(attr(t, "text-anchor"), c.anchor);
        EXPECT_EQ(attr(t, "font-family"), "'Times New Roman', serif");
    }
}

TEST(MetafileEmf, EscapementRotatesTextCounterClockwise) {
    emf e;
    // Escapement counts tenths of a degree counter-clockwise, so 900 is 90 degrees. SVG angles run
    // clockwise on its downward y axis, hence -90. The position moves into the transform so that
    // the text turns around its own start, which leaves x at 0.
    e.record(EXTCREATEFONTINDIRECTW, font_record(1, -10, u"Arial", 900));
    e.rec(SELECTOBJECT, {1});
    e.rec(SETTEXTALIGN, {24});
    e.record(EXTTEXTOUTW, text_record(40, 60, u"up", {}, 0x100));
    auto s = render(e.done());
    ASSERT_TRUE(s->ok);
    pugi::xml_node t = s->doc.select_node("//text").node();
    EXPECT_EQ(attr(t, "transform"), "translate(40 60) rotate(-90)");
    EXPECT_EQ(attr(t, "x"), "0");
}

TEST(MetafileEmf, OpaqueTextRectangleIsFilledAndControlCharactersDropped) {
    emf e;
    // Four UTF-16 units with four advances: x, a control character, y and half of a surrogate
    // pair. Neither the control character nor the lone half can stand in XML. y keeps its place at
    // 3 + 4 = 7. Option 2 asks for the rectangle given last, as left, top, right and bottom, to be
    // filled with the background colour, white by default.
    e.record(EXTTEXTOUTW, text_record(0, 0, std::u16string(u"x\x01y") + char16_t(0xD800), {3, 4, 5, 6}, 0x2,
                                      {1, 2, 30, 12}));
    auto s = render(e.done());
    ASSERT_TRUE(s->ok);
    pugi::xml_node fill = s->doc.select_node("//path").node();
    EXPECT_EQ(attr(fill, "d"), "M1 2L30 2L30 12L1 12Z");
    EXPECT_EQ(attr(fill, "fill"), "#ffffff");
    pugi::xml_node t = s->doc.select_node("//text").node();
    EXPECT_EQ(std::string(t.child_value()), "xy");
    EXPECT_EQ(attr(t, "x"), "0 7");  // the dropped character's advance stays
}

TEST(MetafileEmf, SurrogatePairsBecomeOneCharacter) {
    emf e;
    // The two halves of the pair each have an advance, but they form one character and get one x.
    // The exclamation mark therefore stands at 5 + 5 = 10.
    e.record(EXTTEXTOUTW, text_record(0, 0, std::u16string(u"\xD83D\xDE00!"), {5, 5, 6}, 0x100));
    auto s = render(e.done());
    ASSERT_TRUE(s->ok);
    pugi::xml_node t = s->doc.select_node("//text").node();
    EXPECT_EQ(std::string(t.child_value()), "\xF0\x9F\x98\x80!");
    EXPECT_EQ(attr(t, "x"), "0 10");
}

// ------------------------------------------------------------ EMF bitmaps

// 2×2 24-bit pixels, bottom-up rows padded to 4 bytes.
dib four_pixels() {
    // Channels are stored blue, green, red. A row has 2 * 3 = 6 bytes and two of padding, 16 bytes
    // in all. The row stored first is the lower one on screen: red and green below, blue and white
    // above.
    std::string bits;
    bits += std::string("\x00\x00\xff\x00\xff\x00", 6) + std::string(2, '\0');  // red, green
    bits += std::string("\xff\x00\x00\xff\xff\xff", 6) + std::string(2, '\0');  // blue, white
    return make_dib(2, 2, 24, bits);
}

TEST(MetafileEmf, OneBitmapOverTheFrameIsReturnedAsThatBitmap) {
    emf e(48, 24);
    // The destination is the whole 48 by 24 frame. The bitmap is then returned in its own 2 by 2
    // size, without an SVG around it.
    e.record(STRETCHDIBITS, stretchdibits(0, 0, 48, 24, four_pixels(), 2, 2));
    docx::converted_image img = docx::convert_metafile(e.done());
    ASSERT_EQ(img.mime, "image/bmp");
    // 54 bytes are the 14-byte file header and the 40-byte info header; 16 are the pixels. This
    // must be an ASSERT, as the reads below don't check their offsets.
    ASSERT_GE(img.data.size(), 54u + 16u);
    EXPECT_EQ(img.data.substr(0, 2), "BM");
    EXPECT_EQ(le32(img.data, 2), img.data.size());
    EXPECT_EQ(le32(img.data, 10), 54u);  // pixels right after the 40-byte header
    EXPECT_EQ(le32(img.data, 18), 2u);
    EXPECT_EQ(le32(img.data, 22), 2u);
    EXPECT_EQ(le16(img.data, 28), 24u);
    EXPECT_EQ(img.data.substr(54), four_pixels().bits);
}

TEST(MetafileEmf, BitmapBesideOtherDrawingIsAnEmbeddedImage) {
    emf e(96, 96);
    e.rec(RECTANGLE, {0, 0, 100, 100});  // covered by the bitmap, but it has a pen
    e.record(STRETCHDIBITS, stretchdibits(10, 20, 30, 40, four_pixels(), 2, 2));
    auto s = render(e.done());
    ASSERT_TRUE(s->ok);
    pugi::xml_node img = s->doc.select_node("//image").node();
    ASSERT_TRUE(img) << s->image.data;
    EXPECT_EQ(attr(img, "x"), "10");
    EXPECT_EQ(attr(img, "y"), "20");
    EXPECT_EQ(attr(img, "width"), "30");
    EXPECT_EQ(attr(img, "height"), "40");
    // The bitmap is 2 by 2 and its target 30 by 40. Without this attribute a viewer would keep it
    // square and leave part of the target empty.
    EXPECT_EQ(attr(img, "preserveAspectRatio"), "none");
    std::string mime;
    std::string bmp = image_payload(img, &mime);
    EXPECT_EQ(mime, "image/bmp");
    // The pixels follow the 54 bytes of BMP headers and must arrive unchanged.
    EXPECT_EQ(bmp.substr(54), four_pixels().bits);
}

TEST(MetafileEmf, FullFrameBitmapIsThePictureOnlyWhenNothingShowsBesideIt) {
    // before and after are records played on either side of the same full-frame bitmap. The mime
    // alone tells which way the converter went: a BMP when nothing else would be seen, an SVG
    // otherwise.
    struct cover_case {
        const char* name;
        std::function<void(emf&)> before, after;
        const char* mime;
    };
    const std::vector<cover_case> cases = {
        {"drawing underneath is hidden", [](emf& e) { e.rec(ELLIPSE, {0, 0, 48, 24}); }, [](emf&) {},
         "image/bmp"},
        {"a clip the size of the frame changes nothing", [](emf& e) { e.rec(INTERSECTCLIPRECT, {0, 0, 48, 24}); },
         [](emf&) {}, "image/bmp"},
        {"drawing on top shows", [](emf&) {}, [](emf& e) { e.rec(RECTANGLE, {1, 1, 5, 5}); }, "image/svg+xml"},
        {"a clip narrows the bitmap", [](emf& e) { e.rec(INTERSECTCLIPRECT, {0, 0, 20, 24}); }, [](emf&) {},
         "image/svg+xml"},
    };
    for (const cover_case& c : cases) {
        SCOPED_TRACE(c.name);
        emf e(48, 24);
        c.before(e);
        e.record(STRETCHDIBITS, stretchdibits(0, 0, 48, 24, four_pixels(), 2, 2));
        c.after(e);
        EXPECT_EQ(docx::convert_metafile(e.done()).mime, c.mime);
    }
}

TEST(MetafileEmf, StretchDibitsCountsSourceRowsFromTheBottom) {
    // Source row 0 of a bottom-up DIB is its last row on screen: y 1 from the top.
    emf e(96, 96);
    // Asks for 2 columns but one row of the 2-row bitmap. Counted from the bottom, source row 0 is
    // y = 2 - 0 - 1 = 1 from the top.
    std::string body = stretchdibits(10, 10, 20, 10, four_pixels(), 2, 1);
    e.rec(RECTANGLE, {50, 50, 60, 60});
    e.record(STRETCHDIBITS, body);
    auto s = render(e.done());
    ASSERT_TRUE(s->ok);
    // The crop is a nested svg element whose viewBox selects the source row, while the image
    // inside keeps its full 2 by 2 size. The position and size of the nested element are the
    // destination.
    pugi::xml_node crop = s->doc.select_node("//svg/g/svg").node();
    ASSERT_TRUE(crop) << s->image.data;
    EXPECT_EQ(attr(crop, "viewBox"), "0 1 2 1");
    EXPECT_EQ(attr(crop, "x") + " " + attr(crop, "y") + " " + attr(crop, "width") + " " + attr(crop, "height"),
              "10 10 20 10");
    EXPECT_EQ(attr(crop.child("image"), "width"), "2");
    EXPECT_EQ(attr(crop.child("image"), "height"), "2");
}

TEST(MetafileEmf, ThirtyTwoBitPixelsLoseTheirUnusedAlphaByte) {
    // GDI ignores the fourth byte in StretchDIBits; a browser would not.
    // Pixels with masks of their own are spelt out channel by channel.
    const std::string bits = std::string("\x01\x02\x03\x00\x04\x05\x06\x7f", 8);
    struct row {
        const char* name;
        // Red, green and blue in this order. For a pixel stored as 01 02 03 00 the standard masks
        // read red 03, green 02, blue 01. With red and blue swapped red is 01, so the BMP, which
        // stores blue first, gets 03 02 01.
        std::vector<std::int64_t> masks;  // red, green, blue; none: plain BI_RGB
        std::string pixels;               // the BMP's one 24-bit row, padded
    };
    const row rows[] = {
        {"plain", {}, std::string("\x01\x02\x03\x04\x05\x06\x00\x00", 8)},
        {"standard masks", {0xFF0000, 0xFF00, 0xFF}, std::string("\x01\x02\x03\x04\x05\x06\x00\x00", 8)},
        {"red and blue swapped", {0xFF, 0xFF00, 0xFF0000}, std::string("\x03\x02\x01\x06\x05\x04\x00\x00", 8)},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.name);
        dib d = make_dib(2, 1, 32, bits);
        if (!r.masks.empty()) {
            // Offset 16 of the info header is the compression field; 3 says that channel masks
            // follow the header, and they are appended here. They go into info and not into bits,
            // so the pixels still start right behind them.
            d.info.replace(16, 4, u32s({3}));  // BI_BITFIELDS
            for (std::int64_t m : r.masks) d.info += u32s({m});
        }
        emf e(48, 24);
        e.record(STRETCHDIBITS, stretchdibits(0, 0, 48, 24, d, 2, 1));
        docx::converted_image img = docx::convert_metafile(e.done());
        ASSERT_EQ(img.mime, "image/bmp");
        // Whatever the masks were, the result is plain 24-bit: two pixels of three bytes and two
        // bytes of padding.
        EXPECT_EQ(le16(img.data, 28), 24u);
        EXPECT_EQ(le32(img.data, 30), 0u);  // BI_RGB
        EXPECT_EQ(img.data.substr(54), r.pixels);
    }
}

TEST(MetafileEmf, AlphaBlendKeepsStraightAlphaAsPng) {
    // One premultiplied pixel: half-transparent red.
    std::string bits = std::string("\x00\x00\x80\x80", 4);
    dib d = make_dib(1, 1, 32, bits);
    // Bounds, then the destination as x, y, width and height. After the blend bytes come the
    // source position, the transform and the background colour and usage. Offsets count from the
    // start of the record with its 8-byte type and size: 8 + 32 + 4 + 8 + 24 + 32 = 108, where the
    // bitmap header begins. The pixels begin right after it.
    std::string body = u32s({0, 0, 10, 10, 0, 0, 10, 10});
    body += std::string("\x00\x00\xff\x01", 4);  // AC_SRC_OVER, constant alpha 255, AC_SRC_ALPHA
    body += u32s({0, 0}) + xform(1, 0, 0, 1, 0, 0) + u32s({0, 0, 108, static_cast<std::int64_t>(d.info.size()),
                                                            108 + static_cast<std::int64_t>(d.info.size()), 4, 1, 1});
    body += d.info + d.bits;
    emf e(96, 96);
    e.record(ALPHABLEND, body);
    auto s = render(e.done());
    ASSERT_TRUE(s->ok);
    pugi::xml_node img = s->doc.select_node("//image").node();
    std::string mime;
    std::string png = image_payload(img, &mime);
    EXPECT_EQ(mime, "image/png");
    ASSERT_GT(png.size(), 8u);
    EXPECT_EQ(png.substr(0, 8), std::string("\x89PNG\r\n\x1a\n", 8));
    // Byte 25 is the colour type: 8 bytes of signature, 4 of chunk length, 4 of chunk name, 4 of
    // width, 4 of height and 1 of bit depth come before it.
    EXPECT_EQ(png[25], 6);  // colour type RGBA
    // The one stored row: filter 0, then R G B A un-premultiplied.
    std::string row = std::string("\x00\xff\x00\x00\x80", 5);
    // Red is 80 hex at alpha 80 hex, so dividing by alpha gives FF, and the alpha stays 80.
    // Searching the file for the raw row works because the pixel data is stored without
    // compression; a writer that compressed it would need a decoder here.
    EXPECT_NE(png.find(row), std::string::npos);
}

TEST(MetafileEmf, BitBltWithoutSourceFillsWithTheBrush) {
    emf e;
    e.rec(SELECTOBJECT, {stock(BLACK_BRUSH)});
    // The raster operation 00F00021 is PATCOPY, which needs no source, so the bitmap fields are
    // all zero. The destination is x 5, y 6, width 7, height 8, which makes the far corner 12, 14.
    std::string body = u32s({0, 0, 0, 0, 5, 6, 7, 8, 0x00F00021, 0, 0}) + xform(1, 0, 0, 1, 0, 0) +
                       u32s({0, 0, 0, 0, 0, 0});
    e.record(BITBLT, body);
    auto s = render(e.done());
    ASSERT_TRUE(s->ok);
    pugi::xml_node p = s->doc.select_node("//path").node();
    EXPECT_EQ(attr(p, "d"), "M5 6L12 6L12 14L5 14Z");
    EXPECT_EQ(attr(p, "fill"), "#000000");
}

TEST(MetafileEmf, CommentsAreSkippedAndDualFilesDrawTheirGdiPart) {
    emf e;
    // The data size 16 covers the 4-byte "EMF+" mark and 12 more bytes. The ordinary rectangle
    // after it must still be the one path drawn.
    e.record(GDICOMMENT, u32s({16}) + "EMF+" + std::string(12, '\x01'));
    e.rec(RECTANGLE, {0, 0, 4, 4});
    auto s = render(e.done());
    ASSERT_TRUE(s->ok);
    EXPECT_EQ(all(*s, "//path").size(), 1u);
}

TEST(MetafileEmf, NothingDrawnIsNotConverted) {
    emf e;
    e.rec(SELECTOBJECT, {stock(NULL_BRUSH)});
    e.rec(SELECTOBJECT, {stock(NULL_PEN)});
    e.rec(RECTANGLE, {0, 0, 4, 4});  // invisible
    // The records are valid, yet nothing visible remains, so the outcome is the same as for input
    // that is no metafile: no mime, and not_drawn as the reason.
    const docx::converted_image img = docx::convert_metafile(e.done());
    EXPECT_TRUE(img.mime.empty());
    EXPECT_EQ(img.why, docx::converted_image::failure::not_drawn);
}

// ------------------------------------------------------------ WMF

TEST(MetafileWmf, PlaceableHeaderGivesSizeAndWindowMapsOntoIt) {
    // The last number is units per inch: 1440 / 1440 * 96 = 96 pixels wide, 720 / 1440 * 96 = 48
    // high. The window of 72 by 36 is stretched by 20 on both axes, so its full rectangle covers
    // 1440 by 720.
    wmf w(1440, 720, 1440);  // one inch by half an inch
    w.rec(META_SETWINDOWORG, {0, 0});
    w.rec(META_SETWINDOWEXT, {36, 72});  // y, x: window 72 × 36 stretched over the box
    w.rec(META_RECTANGLE, {36, 72, 0, 0});  // bottom, right, top, left
    auto s = render(w.done());
    ASSERT_TRUE(s->ok);
    pugi::xml_node root = s->doc.document_element();
    EXPECT_EQ(attr(root, "width"), "96");
    EXPECT_EQ(attr(root, "height"), "48");
    EXPECT_EQ(attr(root, "viewBox"), "0 0 1440 720");
    EXPECT_EQ(attr(s->doc.select_node("//path").node(), "d"), "M0 0L1440 0L1440 720L0 720Z");
}

TEST(MetafileWmf, NewObjectsTakeTheLowestFreeSlot) {
    wmf w(100, 100, 96);
    w.record(META_CREATEBRUSHINDIRECT, wmf_brush(rgb(255, 0, 0)));  // slot 0
    w.record(META_CREATEBRUSHINDIRECT, wmf_brush(rgb(0, 255, 0)));  // slot 1
    w.record(META_CREATEBRUSHINDIRECT, wmf_brush(rgb(1, 1, 1)));    // slot 2
    // Slot 2 is freed before slot 0, so reusing slots in the order they were freed would put blue
    // into slot 2. WMF records don't name the slot of a new object; both sides have to count the
    // same way, or later selections pick the wrong brush.
    w.rec(META_DELETEOBJECT, {2});
    w.rec(META_DELETEOBJECT, {0});
    w.record(META_CREATEBRUSHINDIRECT, wmf_brush(rgb(0, 0, 255)));  // the lower of 0 and 2
    w.record(META_CREATEBRUSHINDIRECT, wmf_brush(rgb(9, 9, 9)));    // then 2
    w.record(META_CREATEBRUSHINDIRECT, wmf_brush(rgb(7, 7, 7)));    // then a new slot 3
    // Draws once with each slot, so the list of fills shows which brush ended up where.
    for (int slot : {0, 1, 2, 3}) {
        w.rec(META_SELECTOBJECT, {slot});
        w.rec(META_RECTANGLE, {10, 10, 0, 0});
    }
    auto s = render(w.done());
    ASSERT_TRUE(s->ok);
    std::vector<std::string> fills;
    for (const pugi::xml_node& p : all(*s, "//path")) fills.push_back(attr(p, "fill"));
    EXPECT_EQ(fills, (std::vector<std::string>{"#0000ff", "#00ff00", "#090909", "#070707"}));
}

TEST(MetafileWmf, AnsiTextIsDecodedByTheFontCharset) {
    struct charset_case {
        int charset;
        std::string bytes;
        const char* utf8;
    };
    const std::vector<charset_case> cases = {
        {0, "\x80 caf\xe9", "\xE2\x82\xAC caf\xC3\xA9"},  // Windows-1252: euro sign, é
        {204, "\xcf\xf0\xe8", "\xD0\x9F\xD1\x80\xD0\xB8"},  // RUSSIAN_CHARSET: При
        {238, "\xb9", "\xC4\x85"},                          // EASTEUROPE_CHARSET: ą
    };
    for (const charset_case& c : cases) {
        SCOPED_TRACE(c.charset);
        wmf w(100, 100, 96);
        w.record(META_CREATEFONTINDIRECT, wmf_font(-12, c.charset, "Arial"));
        w.rec(META_SELECTOBJECT, {0});
        // META_TEXTOUT holds the byte count, the text and then the position. The count leaves out
        // the padding byte added below, which keeps the position on a word boundary when the text
        // has an odd length, as "\xb9" has.
        std::string params = u16s({static_cast<std::int64_t>(c.bytes.size())}) + c.bytes;
        if (params.size() % 2) params += '\0';
        params += u16s({40, 10});  // y, x
        w.record(META_TEXTOUT, params);
        auto s = render(w.done());
        ASSERT_TRUE(s->ok);
        pugi::xml_node t = s->doc.select_node("//text").node();
        EXPECT_EQ(std::string(t.child_value()), c.utf8);
        EXPECT_EQ(attr(t, "x"), "10");
        EXPECT_EQ(attr(t, "font-size"), "12");
    }
}

TEST(MetafileWmf, ExtTextOutWithOpaqueRectangleAndAdvances) {
    wmf w(100, 100, 96);
    // Parameters are 16-bit words, so a colour is split in two, low word first.
    w.rec(META_SETBKCOLOR, {rgb(0, 0, 255) & 0xffff, rgb(0, 0, 255) >> 16});
    w.rec(META_SETTEXTCOLOR, {rgb(255, 255, 0) & 0xffff, rgb(255, 255, 0) >> 16});
    // y, x, count and options come first, then the rectangle as left, top, right and bottom, the
    // text, and one advance per character. The second letter stands at 5 + 7 = 12.
    std::string params = u16s({30, 5, 2, 0x2, 5, 20, 25, 32}) + "hi" + u16s({7, 8});
    w.record(META_EXTTEXTOUT, params);
    auto s = render(w.done());
    ASSERT_TRUE(s->ok);
    pugi::xml_node fill = s->doc.select_node("//path").node();
    EXPECT_EQ(attr(fill, "d"), "M5 20L25 20L25 32L5 32Z");
    EXPECT_EQ(attr(fill, "fill"), "#0000ff");
    pugi::xml_node t = s->doc.select_node("//text").node();
    EXPECT_EQ(std::string(t.child_value()), "hi");
    EXPECT_EQ(attr(t, "x"), "5 12");
    EXPECT_EQ(attr(t, "fill"), "#ffff00");
}

TEST(MetafileWmf, PolygonsAndLines) {
    wmf w(100, 100, 96);
    // Point lists run x before y, unlike the position records below, which have y first. The first
    // number is the count of points; META_POLYPOLYGON has the number of polygons and then one
    // count for each.
    w.rec(META_POLYGON, {3, 0, 0, 10, 0, 5, 8});
    w.rec(META_POLYPOLYGON, {2, 3, 3, 20, 20, 30, 20, 25, 28, 40, 40, 50, 40, 45, 48});
    w.rec(META_MOVETO, {90, 1});  // y, x
    w.rec(META_LINETO, {90, 60});
    auto s = render(w.done());
    ASSERT_TRUE(s->ok);
    auto paths = all(*s, "//path");
    ASSERT_EQ(paths.size(), 3u);
    EXPECT_EQ(attr(paths[0], "d"), "M0 0L10 0L5 8Z");
    EXPECT_EQ(attr(paths[1], "d"), "M20 20L30 20L25 28ZM40 40L50 40L45 48Z");
    EXPECT_EQ(attr(paths[2], "d"), "M1 90L60 90");
}

// An icon as Windows records it: an AND mask, then the colour image XORed on.
TEST(MetafileWmf, MaskThenImageBecomesOneTransparentPng) {
    // 1-bit mask 2×1: left pixel black (opaque), right white (transparent).
    dib mask = make_dib(2, 1, 1, std::string("\x40\0\0\0", 4), {0x000000, 0xffffff});
    // 24-bit image 2×1: left red, right black.
    dib image = make_dib(2, 1, 24, std::string("\x00\x00\xff\x00\x00\x00\x00\x00", 8));
    // Builds a stretch record with its parameters in the reversed order WMF uses, each height
    // before its width and y before x. The source is the whole 2 by 1 bitmap; the target is 20
    // wide and 10 high at x 6, y 5.
    auto blt = [](std::uint32_t rop, const dib& d) {
        std::string p;
        put32(p, rop);
        p += u16s({1, 2, 0, 0, 10, 20, 5, 6});  // src h, w, y, x; dest h, w, y, x
        return p + d.info + d.bits;
    };
    wmf w(100, 100, 96);
    // The mask is drawn with SRCAND and the image with SRCINVERT, in this order. On a real device
    // the first blit blackens the opaque pixels and the second adds the colours there. The
    // converter has to recognise the pair and give one image in place of two.
    w.record(META_DIBSTRETCHBLT, blt(0x008800C6, mask));
    w.record(META_DIBSTRETCHBLT, blt(0x00660046, image));
    auto s = render(w.done());
    ASSERT_TRUE(s->ok);
    auto images = all(*s, "//image");
    ASSERT_EQ(images.size(), 1u) << s->image.data;
    EXPECT_EQ(attr(images[0], "x"), "6");
    EXPECT_EQ(attr(images[0], "y"), "5");
    EXPECT_EQ(attr(images[0], "width"), "20");
    EXPECT_EQ(attr(images[0], "height"), "10");
    std::string mime;
    std::string png = image_payload(images[0], &mime);
    EXPECT_EQ(mime, "image/png");
    // One row of RGBA after filter byte 0: an opaque red pixel, then one with alpha 0 where the
    // mask was white.
    EXPECT_NE(png.find(std::string("\x00\xff\x00\x00\xff\x00\x00\x00\x00", 9)), std::string::npos);
}

// The same in an EMF, the image a 1-bit bitmap of two palette colours:
// each pixel takes its own entry's red, green and blue.
TEST(MetafileEmf, MaskedPaletteBitmapKeepsEachColour) {
    // A 1-bit row uses its highest bit for the left pixel. Byte 0 gives two pixels with index 0,
    // so the mask is black throughout and both come out opaque; 40 hex in the image gives index 0,
    // then 1.
    dib mask = make_dib(2, 1, 1, std::string("\x00\0\0\0", 4), {0x000000, 0xffffff});  // both opaque
    dib image = make_dib(2, 1, 1, std::string("\x40\0\0\0", 4), {0xff0000, 0x0000ff});  // red, then blue
    emf e(96, 96);
    e.record(STRETCHDIBITS, stretchdibits(0, 0, 96, 48, mask, 2, 1, 0x008800C6));
    e.record(STRETCHDIBITS, stretchdibits(0, 0, 96, 48, image, 2, 1, 0x00EE0086));
    auto s = render(e.done());
    ASSERT_TRUE(s->ok);
    auto images = all(*s, "//image");
    ASSERT_EQ(images.size(), 1u) << s->image.data;
    std::string mime;
    std::string png = image_payload(images[0], &mime);
    EXPECT_EQ(mime, "image/png");
    // Filter byte 0, then red and blue, both with alpha FF. Channels read in the wrong order, or
    // both pixels from one entry, would not match.
    EXPECT_NE(png.find(std::string("\x00\xff\x00\x00\xff\x00\x00\xff\xff", 9)), std::string::npos);
}

// A bitmap drawn through its mask is spelled out pixel by pixel (the mask,
// the bitmap and the result): paid for before, per picture and from the
// document's share, so that a few KB of 1-bit bitmaps can't claim gigabytes.
TEST(MetafileEmf, MaskedBitmapsArePaidForBeforeTheyAreSpelledOut) {
    // 1-bit mask and image of w × h, the source rectangle sw × sh of each.
    auto picture = [](int w, int h, int sw, int sh) {
        // Rows of 1-bit pixels are padded to 32 bits: a width of 4096 takes 512 bytes, so 2048
        // rows are 1 MiB. The same bitmap serves as mask and as image.
        dib d = make_dib(w, h, 1, std::string(static_cast<std::size_t>((w + 31) / 32 * 4) * h, '\0'),
                         {0x000000, 0xffffff});
        emf e(96, 96);
        e.record(STRETCHDIBITS, stretchdibits(0, 0, 96, 96, d, sw, sh, 0x008800C6));  // SRCAND
        e.record(STRETCHDIBITS, stretchdibits(0, 0, 96, 96, d, sw, sh, 0x00EE0086));  // SRCPAINT
        return e.done();
    };
    // Stands for "no share" in the table and is turned into a null pointer for the call; it is not
    // passed on as a number.
    constexpr std::uint64_t none = ~0ull;  // no document share given
    struct budget_case {
        const char* name;
        int w, h, sw, sh;
        std::uint64_t share;  // the document's pixels left before
        bool drawn;
    };
    // Mask and image of 4096 × 2048 are 2 × 8,388,608 pixels, the shown
    // 16 × 16 corner 256 more: 256 past the picture's 16,777,216.
    const budget_case cases[] = {
        {"at the picture's limit", 4096, 2047, 16, 16, none, true},
        {"past the picture's limit", 4096, 2048, 16, 16, none, false},
        {"two 1-bit 32768 x 2048 halves", 32768, 2048, 32768, 2048, none, false},
        {"the document's share just enough", 64, 64, 16, 16, 2 * 64 * 64 + 256, true},
        {"the document's share one short", 64, 64, 16, 16, 2 * 64 * 64 + 255, false},
        {"the document's share more than enough", 64, 64, 16, 16, 100000, true},
    };
    for (const budget_case& c : cases) {
        SCOPED_TRACE(c.name);
        // A copy, because the converter subtracts from the number it is pointed to and c.share is
        // needed afterwards for comparison.
        std::uint64_t share = c.share;
        docx::converted_image img = docx::convert_metafile(picture(c.w, c.h, c.sw, c.sh), c.share == none ? nullptr : &share);
        const std::uint64_t cost = 2ull * c.w * c.h + std::uint64_t(c.sw) * c.sh;
        if (c.drawn) {
            EXPECT_FALSE(img.mime.empty());
            EXPECT_EQ(img.why, docx::converted_image::failure::none);
            if (c.share != none) {
                EXPECT_EQ(share, c.share - cost) << "the share pays for what was spelled out";
            }
        } else {
            EXPECT_TRUE(img.mime.empty());
            EXPECT_EQ(img.why, docx::converted_image::failure::bitmaps_too_large);
            // The cost is checked as a whole before anything is taken, so a refused picture leaves
            // the full share to the pictures after it.
            EXPECT_EQ(share, c.share) << "nothing spent on a refused picture";
        }
    }
}

TEST(MetafileWmf, BareHeaderTakesItsFrameFromTheFirstWindow) {
    wmf w(0, 0, 0);
    w.rec(META_SETWINDOWORG, {0, 0});
    w.rec(META_SETWINDOWEXT, {200, 400});
    w.rec(META_RECTANGLE, {100, 100, 0, 0});
    // Cuts off the 22-byte placeable header, whose numbers are all zero here. With no size given,
    // the frame comes from the window extent, 400 by 200, as the record has y first.
    std::string bytes = w.done().substr(22);
    auto s = render(bytes);
    ASSERT_TRUE(s->ok);
    EXPECT_EQ(attr(s->doc.document_element(), "viewBox"), "0 0 400 200");
}

// ------------------------------------------------------------ equation pictures

// Equation Editor and MathType draw Greek, operators and bracket pieces as
// codes in Symbol and MT Extra; the SVG must carry the characters they stand for.
TEST(MetafileSymbols, SymbolFontCodesBecomeTheirCharacters) {
    // The font list used once a run's codes have been turned into real characters. The symbol font
    // itself must not be named then, as it would show those characters wrongly or not at all.
    const std::string fallback = "'Cambria Math', 'STIX Two Math', 'Segoe UI Symbol', serif";
    struct symbol_case {
        const char* name;
        const char* face;
        int charset;
        bool wide;             // EMR_EXTTEXTOUTW, else WMF META_TEXTOUT bytes
        std::string bytes;     // for WMF
        std::u16string text;   // for EMF
        const char* utf8;
        std::string family;    // "" = the face with its generic family
    };
    // A run is translated as a whole or not at all: one code without a known character leaves the
    // entire run as private-use codes, F000 hex plus the byte, under its own font. A mix would
    // need two fonts in one element. Byte 61 hex becomes U+F061, which is EF 81 A1 in UTF-8.
    const std::vector<symbol_case> cases = {
        {"Symbol bytes under SYMBOL_CHARSET", "Symbol", 2, false, "a\xE5\xF2", u"",
         "\xCE\xB1\xE2\x88\x91\xE2\x88\xAB", fallback},  // α∑∫
        {"Symbol bytes under ANSI_CHARSET", "Symbol", 0, false, "\xB1\xAE", u"", "\xC2\xB1\xE2\x86\x92",
         fallback},  // ±→
        {"Symbol bracket pieces as private-use UTF-16", "Symbol", 2, true, "",
         u"\uF0E6\uF0E7\uF0E8\uF0F6\uF0F7\uF0F8", "\xE2\x8E\x9B\xE2\x8E\x9C\xE2\x8E\x9D\xE2\x8E\x9E\xE2\x8E\x9F\xE2\x8E\xA0",
         fallback},  // ⎛⎜⎝⎞⎟⎠
        {"Symbol square and curly pieces", "Symbol", 2, true, "", u"\uF0E9\uF0EA\uF0EB\uF0EC\uF0ED\uF0EE\uF0EF",
         "\xE2\x8E\xA1\xE2\x8E\xA2\xE2\x8E\xA3\xE2\x8E\xA7\xE2\x8E\xA8\xE2\x8E\xA9\xE2\x8E\xAA", fallback},  // ⎡⎢⎣⎧⎨⎩⎪
        {"Symbol angle brackets are the mathematical ones", "Symbol", 2, false, "\xE1" "c\xF1", u"",
         "\xE2\x9F\xA8\xCF\x87\xE2\x9F\xA9", fallback},  // ⟨χ⟩
        {"Symbol plain letters in UTF-16", "Symbol", 0, true, "", u"p=", "\xCF\x80=", fallback},  // π=
        {"face matched without case or trailing spaces", "SYMBOL ", 2, false, "D", u"", "\xCE\x94", fallback},
        {"Euclid Symbol shares Symbol's codes", "Euclid Symbol", 2, false, "l", u"", "\xCE\xBB", fallback},  // λ
        {"MT Extra ellipses and h-bar", "MT Extra", 2, false, "\x4C\x4D\x68", u"",
         "\xE2\x8B\xAF\xE2\x8B\xAE\xE2\x84\x8F", fallback},  // ⋯⋮ℏ
        {"MT Extra as private-use UTF-16", "MT Extra", 2, true, "", u"\uF04E\uF04F\uF06C",
         "\xE2\x8B\xB0\xE2\x8B\xB1\xE2\x84\x93", fallback},  // ⋰⋱ℓ
        {"characters that are text already stay", "MT Extra", 2, true, "", u"\uF04C\u22EF", "\xE2\x8B\xAF\xE2\x8B\xAF",
         fallback},  // ⋯⋯
        {"other private-use codes leave the run to the font", "MT Extra", 2, true, "", u"\uF04C\uEC00",
         "\xEF\x81\x8C\xEE\xB0\x80", "'MT Extra', sans-serif"},
        {"Wingdings check mark above 0x80", "Wingdings", 2, false, "\xFC\x81", u"", "\xE2\x9C\x93\xE2\x91\xA0",
         fallback},  // ✓①
        {"a code without a character leaves the run to the font", "Symbol", 2, false, "a\x80", u"",
         "\xEF\x81\xA1\xEF\x82\x80", "'Symbol', sans-serif"},  // U+F061 U+F080
        {"unknown symbol fonts keep their codes", "Euclid Extra", 2, false, "a", u"", "\xEF\x81\xA1",
         "'Euclid Extra', sans-serif"},
        {"ordinary fonts are text", "Times New Roman", 0, false, "a+b", u"", "a+b", "'Times New Roman', serif"},
    };
    for (const symbol_case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string bytes;
        // The two formats carry the text differently: EMF as UTF-16 units, WMF as bytes that the
        // charset explains. The table fills in text or bytes accordingly, and the checks after the
        // branch are shared.
        if (c.wide) {
            emf e;
            std::u16string face16;
            // Widening character by character is enough because the face names in the table are
            // plain ASCII.
            for (const char* p = c.face; *p; ++p) face16 += static_cast<char16_t>(*p);
            e.record(EXTCREATEFONTINDIRECTW, font_record(1, -20, face16, 0, 400, c.charset));
            e.rec(SELECTOBJECT, {1});
            e.record(EXTTEXTOUTW, text_record(5, 50, c.text, {}, 0x100));
            bytes = e.done();
        } else {
            wmf w(100, 100, 96);
            w.record(META_CREATEFONTINDIRECT, wmf_font(-12, c.charset, c.face));
            w.rec(META_SELECTOBJECT, {0});
            std::string params = u16s({static_cast<std::int64_t>(c.bytes.size())}) + c.bytes;
            // Keeps the position that follows on a word boundary when the text has an odd number
            // of bytes. The count in front stays without the padding.
            if (params.size() % 2) params += '\0';
            params += u16s({40, 10});
            w.record(META_TEXTOUT, params);
            bytes = w.done();
        }
        auto s = render(bytes);
        ASSERT_TRUE(s->ok);
        pugi::xml_node t = s->doc.select_node("//text").node();
        ASSERT_TRUE(t) << s->image.data;
        EXPECT_EQ(std::string(t.child_value()), c.utf8);
        EXPECT_EQ(attr(t, "font-family"), c.family);
    }
}

// Fraction bars and radical rules: hairline pens and slivers of fill must
// come out at least one CSS pixel wide. At 1440 units per inch a pixel is 15.
TEST(MetafileSymbols, HairlinesAndThinBarsAreAtLeastOnePixel) {
    struct thin_case {
        const char* name;
        std::function<void(wmf&)> records;
        const char* stroke;        // "" = no stroke attribute
        const char* stroke_width;
    };
    const std::vector<thin_case> cases = {
        {"zero-width pen line",
         [](wmf& w) {
             // Style, width as two words, then the colour as four bytes. Width 0 must be raised to
             // one pixel, 1440 / 96 = 15 units.
             w.record(META_CREATEPENINDIRECT, u16s({0, 0, 0}) + u32s({rgb(0, 0, 255)}));
             w.rec(META_SELECTOBJECT, {0});
             w.rec(META_MOVETO, {700, 100});
             w.rec(META_LINETO, {700, 1300});
         },
         "#0000ff", "15"},
        {"one-unit geometric pen polyline",
         [](wmf& w) {
             w.record(META_CREATEPENINDIRECT, u16s({0, 1, 0}) + u32s({0}));
             w.rec(META_SELECTOBJECT, {0});
             // The number of points, then x and y of each. The line turns a corner, so this can't
             // pass through a rule for a single straight line.
             w.rec(0x0325, {3, 100, 100, 700, 100, 700, 1300});  // META_POLYLINE
         },
         "#000000", "15"},
        {"filled sliver without a pen grows to a pixel in its own colour",
         [](wmf& w) {
             w.record(META_CREATEPENINDIRECT, u16s({5, 0, 0}) + u32s({0}));  // PS_NULL
             w.rec(META_SELECTOBJECT, {0});
             // The pen already has slot 0, so this brush gets slot 1, which the next record
             // selects.
             w.record(META_CREATEBRUSHINDIRECT, wmf_brush(rgb(255, 0, 0)));
             w.rec(META_SELECTOBJECT, {1});
             // 703 - 700 = 3 units is less than a pixel. A stroke in the fill's colour lies half
             // outside on each side, so a width of 12 makes the bar 6 + 3 + 6 = 15 units high.
             w.rec(META_RECTANGLE, {703, 1300, 700, 100});  // bottom, right, top, left: 3 units high
         },
         "#ff0000", "12"},
        {"a bar a pixel high or more is left as drawn",
         [](wmf& w) {
             w.record(META_CREATEPENINDIRECT, u16s({5, 0, 0}) + u32s({0}));
             w.rec(META_SELECTOBJECT, {0});
             w.record(META_CREATEBRUSHINDIRECT, wmf_brush(rgb(255, 0, 0)));
             w.rec(META_SELECTOBJECT, {1});
             // 30 units are two pixels, so no stroke may be added and both attributes stay absent.
             w.rec(META_RECTANGLE, {730, 1300, 700, 100});
         },
         "", ""},
    };
    for (const thin_case& c : cases) {
        SCOPED_TRACE(c.name);
        wmf w(1440, 1440, 1440);
        c.records(w);
        auto s = render(w.done());
        ASSERT_TRUE(s->ok);
        pugi::xml_node p = s->doc.select_node("//path").node();
        ASSERT_TRUE(p) << s->image.data;
        EXPECT_EQ(attr(p, "stroke"), c.stroke) << s->image.data;
        EXPECT_EQ(attr(p, "stroke-width"), c.stroke_width) << s->image.data;
    }
}

// A hatched or pattern fill paints only the shape it fills: the pattern is
// a fill of that shape's own element, never a layer over the picture.
TEST(MetafileSymbols, PatternFillsStayInsideTheirShapes) {
    struct pattern_case {
        const char* name;
        std::function<void(emf&)> records;
        // Compared as a complete list in drawing order, so an extra pattern-filled element fails
        // the case just as a missing one does.
        std::vector<std::string> shapes;  // d of each element filled with a pattern
    };
    const std::vector<pattern_case> cases = {
        {"hatched rectangle and ellipse under an opaque background",
         [](emf& e) {
             e.rec(CREATEBRUSHINDIRECT, {1, 2, rgb(255, 0, 0), 5});
             e.rec(SELECTOBJECT, {1});
             e.rec(RECTANGLE, {10, 10, 40, 30});
             e.rec(ELLIPSE, {50, 50, 70, 60});
         },
         {"M10 10L40 10L40 30L10 30Z", "M70 55C70 57.76 65.52 60 60 60C54.48 60 50 57.76 50 55C50 52.24 54.48 50 "
                                       "60 50C65.52 50 70 52.24 70 55Z"}},
        {"pattern blit with a hatched brush",
         [](emf& e) {
             e.rec(CREATEBRUSHINDIRECT, {1, 2, rgb(0, 0, 0), 3});
             e.rec(SELECTOBJECT, {1});
             // A PATCOPY blit with a hatched brush takes the pattern like any shape. The target is
             // 30 by 10 at 20, 20, which gives the far corner 50, 30.
             e.record(BITBLT, u32s({0, 0, 0, 0, 20, 20, 30, 10, 0x00F00021, 0, 0}) + xform(1, 0, 0, 1, 0, 0) +
                                   u32s({0, 0, 0, 0, 0, 0}));
         },
         {"M20 20L50 20L50 30L20 30Z"}},
    };
    for (const pattern_case& c : cases) {
        SCOPED_TRACE(c.name);
        auto s = render_emf(c.records);
        ASSERT_TRUE(s->ok);
        std::vector<std::string> filled;
        // Takes elements of any name, so that a rect or group filled with a pattern would also be
        // found; the check inside then requires a path.
        for (const pugi::xpath_node& n : s->doc.select_nodes("//*[starts-with(@fill, 'url(')]")) {
            EXPECT_STREQ(n.node().name(), "path");
            filled.push_back(attr(n.node(), "d"));
        }
        EXPECT_EQ(filled, c.shapes) << s->image.data;
        // Whatever the pattern draws is inside it, not loose in the picture.
        for (const pugi::xpath_node& n : s->doc.select_nodes("//rect | //pattern/path"))
            EXPECT_TRUE(n.node().parent().name() == std::string("pattern") ||
                        n.node().parent().name() == std::string("clipPath"))
                << s->image.data;
        // A pattern inside another would tile the tiles, so the definitions have to stand side by
        // side.
        EXPECT_FALSE(s->doc.select_node("//pattern//pattern")) << s->image.data;
    }
}

// ------------------------------------------------------------ hostile input

TEST(MetafileHostile, BadSizesAndCountsEndOrSkipRecordsSafely) {
    {
        // A record of size 0 ends the picture; what came before is kept.
        emf e;
        e.rec(RECTANGLE, {0, 0, 5, 5});
        std::string bytes = e.done();
        // The last 20 bytes are the end record, so the bad one goes in right before it: a type and
        // the size 0. A reader that moved on by the size would stay on this record forever.
        bytes.insert(bytes.size() - 20, u32s({RECTANGLE, 0}));
        auto s = render(bytes);
        ASSERT_TRUE(s->ok);
        EXPECT_EQ(all(*s, "//path").size(), 1u);
    }
    {
        // Counts far past the record are ignored.
        emf e;
        e.rec(POLYGON, {0, 0, 0, 0, 0xFFFFFFFF, 1, 1, 2, 2});
        e.record(POLYPOLYGON16, u32s({0, 0, 0, 0, 0x40000000, 3, 3}) + u16s({0, 0, 1, 1, 2, 2}));
        // Offset 36 of the record's data is the character count, after 16 bytes of bounds, 12 of
        // mode and scales and 8 of position. The text behind it is still three characters long.
        e.record(EXTTEXTOUTW, text_record(0, 0, u"abc").replace(36, 4, u32s({0x7FFFFFFF})));
        // Drawn after three records with impossible counts. It has to appear, which shows that
        // such records are skipped and don't end the picture.
        e.rec(RECTANGLE, {0, 0, 5, 5});
        auto s = render(e.done());
        ASSERT_TRUE(s->ok);
        EXPECT_EQ(all(*s, "//path").size(), 1u);
        EXPECT_EQ(all(*s, "//text").size(), 0u);
    }
    {
        // A record claiming more bytes than remain ends the picture.
        emf e;
        e.rec(RECTANGLE, {0, 0, 5, 5});
        std::string bytes = e.done();
        // Counting from the end: 20 bytes for the end record, 24 for the rectangle, and 4 forward
        // to its size field. The claimed 65536 bytes don't exist. As this was the first drawing,
        // nothing is left to show.
        bytes.replace(bytes.size() - 20 - 24 + 4, 4, u32s({0x10000}));
        EXPECT_TRUE(docx::convert_metafile(bytes).mime.empty());
    }
    {
        // A bitmap whose pixels are shorter than its header says is dropped.
        dib d = four_pixels();
        // The header still describes 2 by 2 pixels in 16 bytes. The bitmap was the only drawing,
        // so dropping it leaves nothing to convert.
        d.bits.resize(10);
        emf e(48, 24);
        e.record(STRETCHDIBITS, stretchdibits(0, 0, 48, 24, d, 2, 2));
        EXPECT_TRUE(docx::convert_metafile(e.done()).mime.empty());
    }
    {
        // WMF: a record of fewer than three words ends it.
        wmf w(10, 10, 96);
        w.rec(META_RECTANGLE, {5, 5, 0, 0});
        std::string bytes = w.done();
        // The last 6 bytes are the three-word end record. The inserted record gives its size as 1
        // word, less than its own size and function number take.
        bytes.insert(bytes.size() - 6, u32s({1}) + u16s({META_RECTANGLE}));
        auto s = render(bytes);
        ASSERT_TRUE(s->ok);
        EXPECT_EQ(all(*s, "//path").size(), 1u);
    }
}

TEST(MetafileHostile, EveryTruncationAndByteFlipStaysBounded) {
    // The records cover fonts, text with advances, a hatched brush, polygons with counts, a clip,
    // a bitmap and an arc, so that damage can hit counts, offsets and sizes of many kinds.
    emf e;
    e.record(EXTCREATEFONTINDIRECTW, font_record(1, -10, u"Arial"));
    e.rec(SELECTOBJECT, {1});
    e.record(EXTTEXTOUTW, text_record(5, 5, u"hello", {5, 5, 5, 5, 5}));
    e.rec(CREATEBRUSHINDIRECT, {2, 2, rgb(1, 2, 3), 3});
    e.rec(SELECTOBJECT, {2});
    e.record(POLYPOLYGON16, u32s({0, 0, 0, 0, 2, 6, 3, 3}) + u16s({0, 0, 10, 0, 10, 10, 20, 20, 30, 20, 30, 30}));
    e.rec(INTERSECTCLIPRECT, {0, 0, 50, 50});
    e.record(STRETCHDIBITS, stretchdibits(10, 20, 30, 40, four_pixels(), 2, 2));
    e.rec(ARC, {0, 0, 20, 20, 20, 10, 10, 0});
    std::string good_emf = e.done();

    wmf w(100, 100, 96);
    w.record(META_CREATEFONTINDIRECT, wmf_font(-12, 0, "Arial"));
    w.rec(META_SELECTOBJECT, {0});
    w.record(META_EXTTEXTOUT, u16s({30, 5, 2, 0x2, 5, 20, 25, 32}) + "hi" + u16s({7, 8}));
    w.rec(META_POLYPOLYGON, {2, 3, 3, 20, 20, 30, 20, 25, 28, 40, 40, 50, 40, 45, 48});
    dib d = four_pixels();
    std::string blt;
    put32(blt, 0x00CC0020);
    blt += u16s({2, 2, 0, 0, 10, 20, 5, 6}) + d.info + d.bits;
    w.record(META_DIBSTRETCHBLT, blt);
    std::string good_wmf = w.done();

    auto check = [](const std::string& bytes, const std::string& what) {
        docx::converted_image img = docx::convert_metafile(bytes);
        // The limit is eight times the input plus 1 MiB, so that even a tiny damaged file can't
        // make a huge result. An SVG that is returned must still parse; returning nothing is also
        // acceptable.
        EXPECT_LE(img.data.size(), bytes.size() * 8 + (1u << 20)) << what;
        if (img.mime == "image/svg+xml") {
            pugi::xml_document doc;
            EXPECT_TRUE(doc.load_buffer(img.data.data(), img.data.size())) << what;
        }
    };
    for (const std::string* good : {&good_emf, &good_wmf}) {
        // Cuts the file at every length from 0 up to one byte short, so an end of data falls
        // inside each field once.
        for (std::size_t n = 0; n < good->size(); ++n) check(good->substr(0, n), "prefix " + std::to_string(n));
        // A fixed seed gives the same damage on every run, so a round number in a failure message
        // is enough to repeat it. The generator relies on unsigned wrap-around.
        std::uint32_t seed = 12345;
        for (int round = 0; round < 3000; ++round) {
            std::string bytes = *good;
            for (int k = 0; k < 4; ++k) {
                seed = seed * 1103515245u + 12345u;
                // The first 40 bytes stay intact. In the WMF these are the 22-byte placeable
                // header and the 18-byte header after it; in the EMF the signature starts at 40
                // and can be hit. The low bits of such a generator repeat quickly, hence the
                // shift.
                std::size_t at = 40 + (seed >> 8) % (bytes.size() - 40);
                seed = seed * 1103515245u + 12345u;
                // Zero, one and the edges of signed and unsigned bytes: the values most likely to
                // turn a count or size into something extreme.
                static const std::uint8_t values[] = {0x00, 0xff, 0x7f, 0x80, 0x01};
                bytes[at] = static_cast<char>(values[(seed >> 16) % 5]);
            }
            check(bytes, "flip round " + std::to_string(round));
        }
    }
}

TEST(MetafileHostile, OutputThatWouldOutgrowItsBudgetIsRefused) {
    // Each exclusion adds a clip; past the nesting cap every drawing closes
    // and reopens all the clip groups, far more bytes out than in.
    emf e;
    // The two remainders run out of step, so neighbouring records differ and can't be merged as
    // repeats. The result has to be refused outright, not cut short.
    for (int i = 0; i < 30000; ++i) {
        e.rec(EXCLUDECLIPRECT, {i % 97, 0, i % 97 + 1, 1});
        e.rec(LINETO, {i % 89, i % 83});
    }
    std::string bytes = e.done();
    docx::converted_image img = docx::convert_metafile(bytes);
    EXPECT_TRUE(img.mime.empty()) << img.data.size() << " bytes from " << bytes.size();
}

// ------------------------------------------------------------ corpus

// Every EMF/WMF part of every corpus document, found through relationships.
std::vector<std::pair<std::string, std::string>> corpus_metafiles(const std::filesystem::path& root) {
    std::vector<std::pair<std::string, std::string>> found;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(root)) {
        if (!entry.is_regular_file()) continue;
        std::string ext = entry.path().extension().string();
        // Compared as written, so a file with its extension in capitals is passed over.
        if (ext != ".docx" && ext != ".docm" && ext != ".dotx") continue;
        std::ifstream in(entry.path(), std::ios::binary);
        std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        docx::package pkg;
        // A document that can't be opened is skipped; opening packages is not what this test is
        // about.
        if (pkg.open(bytes).kind != docx::error_kind::none) continue;
        // The empty name stands for the package itself, whose relationships lead to the main
        // parts. From there the search follows each part found.
        std::vector<std::string> todo{""};
        std::set<std::string> seen{""};
        while (!todo.empty()) {
            std::string part = todo.back();
            todo.pop_back();
            for (const docx::relationship& r : pkg.relationships(part)) {
                // External targets are not parts of the package. Parts can refer to one another in
                // circles, so each target is taken the first time it is seen and skipped after
                // that.
                if (r.external || !seen.insert(r.target).second) continue;
                std::string lower = r.target;
                std::transform(lower.begin(), lower.end(), lower.begin(), ::tolower);
                // The size is tested first because size() - 4 would wrap around for a shorter
                // name. The lowered copy serves for this comparison; reading uses the target in
                // its own spelling.
                bool meta = lower.size() > 4 && (lower.compare(lower.size() - 4, 4, ".emf") == 0 ||
                                                 lower.compare(lower.size() - 4, 4, ".wmf") == 0);
                if (meta) {
                    std::string data;
                    if (pkg.read(r.target, data).kind == docx::error_kind::none)
                        found.emplace_back(entry.path().string() + ":" + r.target, data);
                } else if (lower.size() > 4 && lower.compare(lower.size() - 4, 4, ".xml") == 0) {
                    // Of the remaining parts only XML ones are searched further, since they can
                    // have relationships that lead to more pictures.
                    todo.push_back(r.target);
                }
            }
        }
    }
    return found;
}

TEST(MetafileCorpus, EveryMetafileConvertsToSafeWellFormedOutput) {
    const std::filesystem::path root = docx_test::corpus_dir();
    CORPUS_REQUIRED(root);
    auto files = corpus_metafiles(root);
    if (files.empty()) GTEST_SKIP() << "no EMF/WMF parts in the corpus";
    int svg_count = 0, bitmap_count = 0;
    for (const auto& [name, bytes] : files) {
        SCOPED_TRACE(name);
        EXPECT_TRUE(docx::is_emf(bytes) || docx::is_wmf(bytes));
        docx::converted_image img = docx::convert_metafile(bytes);
        // Ends the test at the first metafile without output; the checks after it would have
        // nothing to look at.
        ASSERT_FALSE(img.mime.empty());
        EXPECT_LE(img.data.size(), bytes.size() * 8 + (1u << 20));
        if (img.mime == "image/svg+xml") {
            ++svg_count;
            pugi::xml_document doc;
            pugi::xml_parse_result r = doc.load_buffer(img.data.data(), img.data.size());
            ASSERT_TRUE(r) << r.description();
            pugi::xml_node root_el = doc.document_element();
            EXPECT_EQ(std::string(root_el.name()), "svg");
            EXPECT_FALSE(attr(root_el, "viewBox").empty());
            // std::stod throws when the text doesn't start with a number, so a missing width fails
            // the test as well.
            EXPECT_GT(std::stod(attr(root_el, "width")), 0);
            EXPECT_GT(std::stod(attr(root_el, "height")), 0);
            // Drawing made it through, not just the frame.
            EXPECT_FALSE(doc.select_nodes("//path | //text | //image").empty());
            expect_safe_svg(root_el, name);
        } else {
            // The other allowed form is the single bitmap, which has to be a BMP whose size field
            // matches the bytes returned.
            ++bitmap_count;
            EXPECT_EQ(img.mime, "image/bmp");
            EXPECT_EQ(img.data.substr(0, 2), "BM");
            EXPECT_EQ(le32(img.data, 2), img.data.size());
        }
    }
    // Printed so that a run shows how many files took each way, which the checks themselves don't
    // fix.
    std::cout << "[ corpus   ] " << files.size() << " metafiles: " << svg_count << " SVG, " << bitmap_count
              << " bitmap\n";
}

}  // namespace

/*
 * Supplies what the fuzz targets share: a valid package to put fuzzed parts into, options derived
 * from the input, and checks on what the converter returns. A target builds or passes on package
 * bytes and hands them to convert_and_check, which converts them and runs the result through
 * UTF-8, markup and SVG checks. The checkers return a description of the first problem they settle
 * on, or an empty string when there is none; the outermost functions turn a description into an
 * abort, which the fuzzer records as a crash. A mutator that repeats elements and helpers that
 * pull pictures and texts out of results complete the set.
 */
#include "fuzz_support.h"

#include "chart_xml.h"

#include "convert_in_slices.h"

#include <pugixml.hpp>
#include "xml/xml.h"

#include <regex>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <stdexcept>

namespace fuzz {
namespace {

const char* const xml_decl = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n";

using docx_test::wordml_part;

std::string rel(const char* id, const char* type, const char* target, bool external = false) {
    return docx_test::relationship_xml(id, type, target, external);
}

// A 1x1 greyscale PNG.
const char png_bytes[] =
    "\x89\x50\x4e\x47\x0d\x0a\x1a\x0a\x00\x00\x00\x0d\x49\x48\x44\x52\x00\x00\x00\x01\x00\x00\x00\x01\x08\x00\x00"
    "\x00\x00\x3a\x7e\x9b\x55\x00\x00\x00\x0a\x49\x44\x41\x54\x78\x9c\x63\x60\x00\x00\x00\x02\x00\x01\x48\xaf\xa4"
    "\x71\x00\x00\x00\x00\x49\x45\x4e\x44\xae\x42\x60\x82";

// Changes ASCII letters only and keeps the length, so a position in the lowered copy is the same
// position in the original.
std::string lower(std::string_view s) {
    std::string out(s);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return out;
}

// substr stops at the end of s, so a string shorter than the prefix compares unequal instead of
// reading past its end.
bool starts_with(std::string_view s, std::string_view prefix) { return s.substr(0, prefix.size()) == prefix; }

bool is_name_char(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_' ||
           c == ':';
}

// The writer promises UTF-8 without control characters other than tab
// and newline (the escaper drops the rest).
std::string utf8_problem(std::string_view s, const char* what) {
    // Decodes strictly and reports the byte where the offending character starts, not the byte
    // inside it that failed. Positions therefore point at something that can be looked up in the
    // output.
    std::size_t i = 0;
    while (i < s.size()) {
        unsigned char c = static_cast<unsigned char>(s[i]);
        std::size_t n = c < 0x80 ? 1 : (c & 0xE0) == 0xC0 ? 2 : (c & 0xF0) == 0xE0 ? 3 : (c & 0xF8) == 0xF0 ? 4 : 0;
        // n is 0 for a continuation byte without a lead and for 0xF8 and above; the second test
        // catches a sequence cut off by the end, before its bytes are read.
        if (n == 0 || i + n > s.size())
            return std::string(what) + ": invalid UTF-8 at byte " + std::to_string(i);
        std::uint32_t cp = n == 1 ? c : n == 2 ? (c & 0x1F) : n == 3 ? (c & 0x0F) : (c & 0x07);
        for (std::size_t k = 1; k < n; ++k) {
            unsigned char d = static_cast<unsigned char>(s[i + k]);
            if ((d & 0xC0) != 0x80) return std::string(what) + ": invalid UTF-8 at byte " + std::to_string(i);
            cp = (cp << 6) | (d & 0x3F);
        }
        // Indexed by sequence length, this is the smallest code point that needs that many bytes.
        // It refuses overlong forms: C0 AF decodes to 0x2F, which is below 0x80 and should have
        // been one byte. Surrogates and values past 0x10FFFF are refused along with them.
        static const std::uint32_t min_for[5] = {0, 0, 0x80, 0x800, 0x10000};
        if (cp < min_for[n] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
            return std::string(what) + ": invalid UTF-8 at byte " + std::to_string(i);
        // Carriage return is refused too, since only tab and newline are let through.
        if (cp < 0x20 && cp != '\t' && cp != '\n')
            return std::string(what) + ": control character at byte " + std::to_string(i);
        i += n;
    }
    return {};
}

}  // namespace

std::string base64_decoded(std::string_view in) {
    std::string out;
    // bits collects six bits per character and count says how many of them have not been written
    // yet. For TWE= the count goes 6, 12, 10: the second character releases M and leaves 4 bits,
    // the third releases a and leaves 2, which are dropped.
    std::uint32_t bits = 0;
    int count = 0;
    for (char c : in) {
        int v = c >= 'A' && c <= 'Z' ? c - 'A' : c >= 'a' && c <= 'z' ? c - 'a' + 26 : c >= '0' && c <= '9' ? c - '0' + 52
              : c == '+' ? 62 : c == '/' ? 63 : -1;
        // Padding, line breaks and any other character outside the alphabet are passed over, so
        // decoding never fails; damaged data shows up later as a picture that does not parse.
        if (v < 0) continue;
        bits = (bits << 6) | static_cast<std::uint32_t>(v);
        if ((count += 6) >= 8) {
            count -= 8;
            out += static_cast<char>((bits >> count) & 0xFF);
        }
    }
    return out;
}


// An SVG picture passed on (embedded or as a file) must be a static drawing.
std::string svg_problem(std::string_view svg) {
    pugi::xml_document doc;
    if (!doc.load_buffer(svg.data(), svg.size())) return "SVG picture that is not well-formed";
    std::string problem;
    // A lambda can't name itself, so it is handed to itself as the first argument to make the
    // recursion possible.
    auto walk = [&](auto&& self, const pugi::xml_node& n, int depth) -> void {
        // The depth cap bounds the stack used, however deeply the input nests. Once a problem is
        // set, the pending calls return without looking further.
        if (depth > 300 || !problem.empty()) return;
        for (pugi::xml_node c = n.first_child(); c && problem.empty(); c = c.next_sibling()) {
            if (c.type() != pugi::node_element) continue;
            std::string name = lower(c.name());
            for (const char* bad : {"script", "foreignobject", "set", "animate", "animatemotion", "animatetransform",
                                    "handler", "listener", "iframe", "feimage"})
                if (name == bad) problem = "SVG picture holding <" + name + ">";
            // The loop runs through all the attributes even after a hit, so the last problem of an
            // element is the one reported.
            for (pugi::xml_attribute a = c.first_attribute(); a; a = a.next_attribute()) {
                std::string attr = lower(a.name()), value = lower(a.value());
                if (starts_with(attr, "on")) problem = "SVG picture with an event attribute " + attr;
                if (value.find("javascript:") != std::string::npos) problem = "SVG picture with javascript: in " + attr;
                // Only a fragment of the same drawing or an inline image passes. An empty
                // reference matches neither prefix and is reported as well.
                if ((attr == "href" || attr == "xlink:href") && !starts_with(value, "#") &&
                    !starts_with(value, "data:image/"))
                    problem = "SVG picture referring outside itself: " + value.substr(0, 60);
            }
            self(self, c, depth + 1);
        }
    };
    // Starting at the document node makes the root element a child like the others, so its own
    // name and attributes are checked too.
    walk(walk, doc, 0);
    return problem;
}

namespace {

// Elements and attribute values through which a document could run script
// or load things in the reader's browser.
std::string markup_problem(std::string_view html, const docx::options& opts) {
    // svg is on the list because a drawing may only arrive as an image source, where its contents
    // go through svg_problem.
    static const char* const forbidden[] = {"script", "iframe", "object", "embed", "style",    "link",
                                            "meta",   "base",   "form",   "frame", "frameset", "svg",
                                            "template", "textarea", "title", "noscript"};
    const std::size_t n = html.size();
    std::size_t i = 0;
    // A small scanner rather than an HTML parser: it jumps from one < to the next and accepts only
    // the strict form the writer produces. Anything looser, such as an unquoted value, is reported
    // even if a browser would put up with it. Text between tags is not looked at here.
    while ((i = html.find('<', i)) != std::string_view::npos) {
        auto at = [&](std::size_t pos) { return " (byte " + std::to_string(pos) + ")"; };
        if (html.compare(i, 4, "<!--") == 0) {
            std::size_t end = html.find("-->", i + 4);
            if (end == std::string_view::npos) return "unterminated comment" + at(i);
            i = end + 3;
            continue;
        }
        std::size_t j = i + 1;
        // Closing tags take the same path as opening ones, so a stray closing tag of a forbidden
        // element is reported as well.
        if (j < n && html[j] == '/') ++j;
        std::size_t name_start = j;
        while (j < n && is_name_char(html[j])) ++j;
        // A < in text has to be written as an entity, so one without a name behind it means that
        // something was not escaped.
        if (j == name_start) return "'<' that starts no tag" + at(i);
        std::string name = lower(html.substr(name_start, j - name_start));
        for (const char* f : forbidden)
            if (name == f) return "forbidden element <" + name + ">" + at(i);
        for (;;) {
            while (j < n && (html[j] == ' ' || html[j] == '\n' || html[j] == '\t')) ++j;
            if (j >= n) return "unterminated tag <" + name + ">" + at(i);
            if (html[j] == '>') {
                ++j;
                break;
            }
            if (html[j] == '/' && j + 1 < n && html[j + 1] == '>') {
                j += 2;
                break;
            }
            std::size_t attr_start = j;
            while (j < n && is_name_char(html[j])) ++j;
            // Without this test a character that is neither a name, a space nor the end of the tag
            // would leave j where it is and the loop would not end.
            if (j == attr_start) return "junk inside tag <" + name + ">" + at(j);
            std::string attr = lower(html.substr(attr_start, j - attr_start));
            if (starts_with(attr, "on")) return "event handler attribute " + attr + at(attr_start);
            // An attribute without = is accepted, and the loop simply goes on to the next one.
            if (j < n && html[j] == '=') {
                ++j;
                if (j >= n || html[j] != '"') return "unquoted value of " + attr + at(j);
                std::size_t end = html.find('"', j + 1);
                if (end == std::string_view::npos) return "unterminated value of " + attr + at(j);
                // Kept so that the value can be read again from the original html: the tests use a
                // lowered copy, but lowering would ruin base64, where case matters.
                const std::size_t value_begin = j + 1;
                std::string value = lower(html.substr(value_begin, end - value_begin));
                j = end + 1;
                if (attr == "href") {
                    bool ok = false;
                    for (const char* s : {"#", "http:", "https:", "mailto:", "ftp:", "tel:"}) ok = ok || starts_with(value, s);
                    // A relative reference: no scheme before its path, no
                    // other host, nothing a browser would strip or turn.
                    std::size_t path_end = value.find_first_of("/?#");
                    // Only the part before the first /, ? or # can hold a scheme. In a:b/c that
                    // part is a:b and the value is refused; in x/a:b it is x and the colon does no
                    // harm. The value is already lowered, so %3A is caught as %3a.
                    if (value.substr(0, path_end).find(':') == std::string::npos &&
                        value.substr(0, path_end).find("%3a") == std::string::npos && !starts_with(value, "//") &&
                        value.find_first_of("\\ \t\n\r") == std::string::npos && !value.empty())
                        ok = true;
                    // A bare # passes the prefix list above but leads nowhere, so it is refused
                    // separately.
                    if (!ok || value == "#") return "unsafe href=\"" + value.substr(0, 80) + "\"" + at(attr_start);
                } else if (attr == "src") {
                    // The prefix is lowered because the value was. It must be tested for being
                    // empty first, since every string starts with an empty prefix and any source
                    // would then pass.
                    bool ok = starts_with(value, "data:image/") || starts_with(value, "http:") ||
                              starts_with(value, "https:") ||
                              (!opts.image_prefix.empty() && starts_with(value, lower(opts.image_prefix)));
                    if (!ok) return "unsafe src=\"" + value.substr(0, 80) + "\"" + at(attr_start);
                    const std::string_view svg_prefix = "data:image/svg+xml;base64,";
                    // An inline SVG is decoded and checked as a document of its own; the position
                    // added to its problem is that of the src attribute in the page.
                    if (starts_with(value, svg_prefix)) {
                        std::string p = svg_problem(base64_decoded(html.substr(value_begin + svg_prefix.size(),
                                                                               end - value_begin - svg_prefix.size())));
                        if (!p.empty()) return p + at(attr_start);
                    }
                } else if (attr == "style") {
                    // The backslash is on the list because CSS escapes could otherwise spell one
                    // of the other words without it being found.
                    for (const char* bad : {"url(", "expression", "\\", "javascript", "@import", "<"})
                        if (value.find(bad) != std::string::npos)
                            return "style attribute holding " + std::string(bad) + at(attr_start);
                }
            }
        }
        // Continues behind the tag just read, so a < inside an attribute value is not taken for
        // the start of another tag.
        i = j;
    }
    return {};
}

}  // namespace

std::string make_zip(const std::vector<entry>& entries, bool deflate) {
    docx_test::zip_options opts;
    opts.deflate = deflate;
    opts.leave_out_refused = true;
    return docx_test::make_zip(entries, opts);
}

std::string styles_xml(const std::string& inner) { return wordml_part("styles", inner); }
std::string numbering_xml(const std::string& inner) { return wordml_part("numbering", inner); }
std::string footnotes_xml(const std::string& inner) { return wordml_part("footnotes", inner); }

// Builds a package in which a fuzzed body finds something at the other end of its references, good
// and bad alike. The entries agree by name and id: the relationships name the parts added further
// down, and the styles and numbering refer to each other. Changing an id in one part means
// changing it in the others.
std::vector<entry> base_package() {
    std::vector<entry> p;
    p.push_back({"[Content_Types].xml",
                 std::string(xml_decl) +
                     "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
                     "<Default Extension=\"rels\" ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>"
                     "<Default Extension=\"xml\" ContentType=\"application/xml\"/>"
                     "<Default Extension=\"png\" ContentType=\"image/png\"/>"
                     "<Override PartName=\"/word/document.xml\" "
                     "ContentType=\"application/vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml\"/>"
                     "</Types>"});
    p.push_back({"_rels/.rels", std::string(xml_decl) +
                                    "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">" +
                                    rel("rId1", "officeDocument", "word/document.xml") +
                                    "<Relationship Id=\"rId2\" Type=\"http://schemas.openxmlformats.org/package/2006/"
                                    "relationships/metadata/core-properties\" Target=\"docProps/core.xml\"/>"
                                    "</Relationships>"});
    p.push_back({"docProps/core.xml",
                 std::string(xml_decl) +
                     "<cp:coreProperties xmlns:cp=\"http://schemas.openxmlformats.org/package/2006/metadata/"
                     "core-properties\" xmlns:dc=\"http://purl.org/dc/elements/1.1/\"><dc:title>Fuzz</dc:title>"
                     "</cp:coreProperties>"});
    // rId1 and rId2 are ordinary targets. rId3, rId4 and rId6 carry javascript:, data: and file:
    // addresses, rId7 climbs out of the package, and rId8 and rId9 name parts that the package
    // does not contain. A body can reach any of them just by using the id.
    p.push_back({"word/_rels/document.xml.rels",
                 std::string(xml_decl) +
                     "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">" +
                     rel("rIdStyles", "styles", "styles.xml") + rel("rIdNumbering", "numbering", "numbering.xml") +
                     rel("rIdFootnotes", "footnotes", "footnotes.xml") + rel("rIdEndnotes", "endnotes", "endnotes.xml") +
                     rel("rIdComments", "comments", "comments.xml") + rel("rIdSettings", "settings", "settings.xml") +
                     rel("rId1", "image", "media/image1.png") + rel("rId2", "hyperlink", "http://example.com/a?b=1&amp;c", true) +
                     rel("rId3", "hyperlink", "javascript:alert(1)", true) +
                     rel("rId4", "hyperlink", "data:text/html,&lt;script&gt;alert(1)&lt;/script&gt;", true) +
                     rel("rId5", "image", "http://example.com/linked.png", true) +
                     rel("rId6", "image", "file:///etc/passwd", true) + rel("rId7", "image", "../../outside.png") +
                     rel("rId8", "image", "media/missing.png") + rel("rId9", "header", "header1.xml") +
                     rel("rIdChunk", "aFChunk", "chunk.html") + rel("rIdChart", "chart", "charts/chart1.xml") +
                     "</Relationships>"});
    p.push_back({"word/document.xml", document_xml("<w:p><w:r><w:t>Hello</w:t></w:r></w:p>")});
    // A chart the body may refer to (r:id rIdChart), drawn from its cache.
    p.push_back({"word/charts/chart1.xml",
                 docx_test::charts::chart_space(
                     docx_test::charts::title("Chart &amp; title"),
                     docx_test::charts::group("c:barChart", "<c:barDir val=\"col\"/>",
                                              {{"S1", {"a", "b"}, {"1", "-2"}, "", {}}, {"S2", {"a", "b"}, {"3", "4"}, "", {}}}) +
                         docx_test::charts::axes())});
    // Loop1 and Loop2 are based on each other, so code that follows basedOn needs a way to stop.
    // ListNumber takes its list from numId 1 in the numbering part.
    p.push_back({"word/styles.xml",
                 styles_xml("<w:docDefaults><w:rPrDefault><w:rPr><w:sz w:val=\"22\"/></w:rPr></w:rPrDefault>"
                            "<w:pPrDefault><w:pPr><w:spacing w:after=\"160\"/></w:pPr></w:pPrDefault></w:docDefaults>"
                            "<w:style w:type=\"paragraph\" w:default=\"1\" w:styleId=\"Normal\"><w:name w:val=\"Normal\"/></w:style>"
                            "<w:style w:type=\"paragraph\" w:styleId=\"Heading1\"><w:name w:val=\"heading 1\"/>"
                            "<w:basedOn w:val=\"Normal\"/><w:pPr><w:outlineLvl w:val=\"0\"/></w:pPr>"
                            "<w:rPr><w:b/><w:sz w:val=\"32\"/></w:rPr></w:style>"
                            "<w:style w:type=\"paragraph\" w:styleId=\"ListNumber\"><w:basedOn w:val=\"Normal\"/>"
                            "<w:pPr><w:numPr><w:numId w:val=\"1\"/></w:numPr></w:pPr></w:style>"
                            "<w:style w:type=\"paragraph\" w:styleId=\"Loop1\"><w:basedOn w:val=\"Loop2\"/></w:style>"
                            "<w:style w:type=\"paragraph\" w:styleId=\"Loop2\"><w:basedOn w:val=\"Loop1\"/></w:style>"
                            "<w:style w:type=\"character\" w:styleId=\"Strong\"><w:rPr><w:b/><w:color w:val=\"FF0000\"/>"
                            "</w:rPr></w:style>"
                            "<w:style w:type=\"character\" w:styleId=\"Hidden\"><w:rPr><w:vanish/></w:rPr></w:style>"
                            "<w:style w:type=\"table\" w:styleId=\"Grid\"><w:tblPr><w:tblBorders>"
                            "<w:top w:val=\"single\" w:sz=\"4\"/><w:insideH w:val=\"double\" w:sz=\"8\"/>"
                            "<w:insideV w:val=\"dashed\"/></w:tblBorders></w:tblPr></w:style>")});
    // numId 4 takes the longest way round: it uses abstract list 2, which links to the style
    // ListNumber, whose numId 1 leads to abstract list 0. numId 3 uses list 0 directly but starts
    // its first level at 5.
    p.push_back({"word/numbering.xml",
                 numbering_xml("<w:abstractNum w:abstractNumId=\"0\">"
                               "<w:lvl w:ilvl=\"0\"><w:start w:val=\"1\"/><w:numFmt w:val=\"decimal\"/><w:lvlText w:val=\"%1.\"/></w:lvl>"
                               "<w:lvl w:ilvl=\"1\"><w:start w:val=\"1\"/><w:numFmt w:val=\"lowerLetter\"/><w:lvlText w:val=\"%1.%2)\"/></w:lvl>"
                               "<w:lvl w:ilvl=\"2\"><w:numFmt w:val=\"upperRoman\"/><w:lvlText w:val=\"%3\"/></w:lvl>"
                               "<w:lvl w:ilvl=\"3\"><w:numFmt w:val=\"chineseCounting\"/><w:lvlText w:val=\"%4、\"/></w:lvl>"
                               "</w:abstractNum>"
                               "<w:abstractNum w:abstractNumId=\"1\"><w:lvl w:ilvl=\"0\"><w:numFmt w:val=\"bullet\"/>"
                               "<w:lvlText w:val=\"\xef\x82\xb7\"/><w:rPr><w:rFonts w:ascii=\"Symbol\"/></w:rPr></w:lvl></w:abstractNum>"
                               "<w:abstractNum w:abstractNumId=\"2\"><w:numStyleLink w:val=\"ListNumber\"/></w:abstractNum>"
                               "<w:num w:numId=\"1\"><w:abstractNumId w:val=\"0\"/></w:num>"
                               "<w:num w:numId=\"2\"><w:abstractNumId w:val=\"1\"/></w:num>"
                               "<w:num w:numId=\"3\"><w:abstractNumId w:val=\"0\"/><w:lvlOverride w:ilvl=\"0\">"
                               "<w:startOverride w:val=\"5\"/></w:lvlOverride></w:num>"
                               "<w:num w:numId=\"4\"><w:abstractNumId w:val=\"2\"/></w:num>")});
    // Note 2 refers to itself, so a reader that follows references while it renders a note has to
    // notice the cycle.
    p.push_back({"word/footnotes.xml",
                 footnotes_xml("<w:footnote w:type=\"separator\" w:id=\"-1\"><w:p><w:r><w:separator/></w:r></w:p></w:footnote>"
                               "<w:footnote w:id=\"1\"><w:p><w:r><w:t>Note one</w:t></w:r></w:p></w:footnote>"
                               "<w:footnote w:id=\"2\"><w:p><w:r><w:footnoteReference w:id=\"2\"/><w:t>self</w:t></w:r></w:p>"
                               "</w:footnote>")});
    p.push_back({"word/endnotes.xml", wordml_part("endnotes", "<w:endnote w:id=\"1\"><w:p><w:r><w:t>End</w:t></w:r></w:p></w:endnote>")});
    p.push_back({"word/comments.xml",
                 wordml_part("comments", "<w:comment w:id=\"0\" w:author=\"A\"><w:p><w:r><w:t>Remark</w:t></w:r></w:p></w:comment>")});
    p.push_back({"word/settings.xml", wordml_part("settings", "<w:footnotePr><w:numFmt w:val=\"lowerRoman\"/></w:footnotePr>")});
    // The length is given because the image holds zero bytes, at which a plain C string would end;
    // the 1 taken off is the literal's own terminator.
    p.push_back({"word/media/image1.png", std::string(png_bytes, sizeof png_bytes - 1)});
    // The chunk holds a script element, which markup_problem reports if it gets into the page as
    // markup.
    p.push_back({"word/chunk.html", "<html><body><p>Chunk &amp; more</p><script>x()</script></body></html>"});
    return p;
}

// Replaces the first entry of that name in place, so the order in the package stays as it was and
// no second entry of the same name arises. An unknown name is added at the end.
void set_entry(std::vector<entry>& entries, const std::string& name, std::string bytes) {
    for (entry& e : entries) {
        if (e.name == name) {
            e.bytes = std::move(bytes);
            return;
        }
    }
    entries.push_back({name, std::move(bytes)});
}

docx::options options_for(std::string_view data) {
    // The options depend on nothing but the input, so a saved input runs with the same options
    // again. Separate bits decide the switches: for h = 53, binary 110101, comments are on, empty
    // paragraphs are not kept, changes is 13 % 3 = 1, the image prefix is set and math is TeX.
    std::uint32_t h = 2166136261u;  // FNV-1a
    for (char c : data) h = (h ^ static_cast<unsigned char>(c)) * 16777619u;
    docx::options o;
    o.comments = h & 1;
    o.keep_empty_paragraphs = (h >> 1) & 1;
    o.changes = static_cast<docx::track_changes>((h >> 2) % 3);
    if ((h >> 4) & 1) o.image_prefix = "doc_files/";
    o.math = (h >> 5) & 1 ? docx::math_output::tex : docx::math_output::mathml;
    return o;
}

std::string result_problem(const docx::result& r, const docx::options& opts) {
    // A failed conversion has its own rules, no HTML and some message, and ends here; the checks
    // below apply to successful ones only.
    if (!r.ok()) {
        if (!r.html.empty()) return "HTML returned along with an error";
        if (r.error_message.empty()) return "error without a message";
        return {};
    }
    if (r.html.empty()) return "success with empty HTML";
    // Without a prefix the page has no way to refer to separate files, so returning any would mean
    // pictures nobody can find.
    if (opts.image_prefix.empty() && !r.files.empty()) return "image files returned without an image prefix";
    for (const docx::output_file& f : r.files) {
        // A file called just .svg is too short for this test, but the leading dot gets it refused
        // in the next loop.
        std::string p = f.name.size() > 4 && f.name.compare(f.name.size() - 4, 4, ".svg") == 0 ? svg_problem(f.bytes) : "";
        if (!p.empty()) return p + " in " + f.name;
    }
    for (const docx::output_file& f : r.files)
        if (f.name.empty() || f.name.find('/') != std::string::npos || f.name.find('\\') != std::string::npos ||
            f.name[0] == '.')
            return "output file name that is not a plain name: " + f.name;
    // Each check runs only if the one before found nothing. UTF-8 comes first, so markup problems
    // are reported only for text known to be well encoded.
    std::string p = utf8_problem(r.html, "html");
    if (p.empty()) p = utf8_problem(r.title, "title");
    if (p.empty()) p = markup_problem(r.html, opts);
    return p;
}

void convert_and_check(std::string_view package_bytes, const docx::options& opts) {
    docx::result r = docx::convert(package_bytes, opts);
    std::string problem = result_problem(r, opts);
    if (!problem.empty()) {
        // The reason is printed before the abort, because the crash by itself would only say that
        // some check failed.
        std::fprintf(stderr, "conversion result breaks an invariant: %s\n", problem.c_str());
        std::abort();
    }
}

void check_sliced_reading(std::string_view package_bytes, const docx::options& opts) {
    // The same input is converted with the smallest slice size, 1, and the largest possible one,
    // which stands for reading the body whole.
    const docx::result sliced = docx::convert_in_slices(package_bytes, opts, 1);
    const docx::result whole = docx::convert_in_slices(package_bytes, opts, static_cast<std::size_t>(-1));
    // A damaged body is told in slices as soon as the scan or a slice's
    // parse fails, so its message need not name the whole part's position.
    // A body the slices can't find is told at their first one; read whole,
    // the part's nesting further on is met first. Both refuse the document.
    const bool body_missing_first = sliced.error == docx::error_kind::damaged &&
                                    sliced.error_message.find("has no body") != std::string::npos &&
                                    whole.error == docx::error_kind::too_large;
    // Errors must be of the same kind, apart from the case above. Their messages must match too,
    // except for damaged input, where the place named may differ.
    const bool same_error = body_missing_first ||
                            (sliced.error == whole.error &&
                             (sliced.error_message == whole.error_message || sliced.error == docx::error_kind::damaged));
    // HTML and messages are compared even when both readings fail, so a refusal must leave the
    // same output behind on either path.
    if (!same_error || sliced.html != whole.html || sliced.messages != whole.messages) {
        std::fprintf(stderr, "sliced reading differs from whole reading: %s / %s\n", sliced.error_message.c_str(),
                     whole.error_message.c_str());
        std::abort();
    }
}

}  // namespace fuzz

namespace fuzz {

std::size_t repeat_mutation(std::uint8_t* data, std::size_t size, std::size_t max_size, unsigned seed,
                            std::size_t (*other)(std::uint8_t*, std::size_t, std::size_t)) {
    // The 1 added keeps seed 0 from giving x = 0, a state the shifts below could never leave.
    std::uint32_t x = seed * 2654435761u + 1;
    auto next = [&x](std::uint32_t bound) {
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        return bound ? x % bound : 0;
    };
    // Three calls in four go to the other mutator, as does empty input, which has no element to
    // repeat.
    if (size == 0 || next(4) != 0) return other(data, size, max_size);
    // An element: a '<' and the '>' that closes it or a later one.
    std::size_t start = next(static_cast<std::uint32_t>(size));
    while (start < size && data[start] != '<') ++start;
    // end comes to rest one past the last > counted: in <a><b> from 0, two closes give 6. If the
    // input runs out first, the span reaches to its end.
    std::size_t end = start;
    for (std::uint32_t closes = 1 + next(3); end < size && closes > 0; ++end)
        if (data[end] == '>') --closes;
    if (start >= size || end <= start || end - start > 4096) return other(data, size, max_size);
    const std::size_t span = end - start;
    std::size_t times = 1 + next(2000);
    // Cuts the count to what fits: with size 100, span 30 and 50 copies against a limit of 1000,
    // 900 / 30 leaves 30. This relies on size not being above max_size, or the subtraction would
    // wrap.
    if (size + span * times > max_size) times = (max_size - size) / span;
    if (times == 0) return other(data, size, max_size);
    // Both pieces are copied out first because the repeats are written over the bytes that follow
    // the element. The original stays in place, so it ends up in the data times + 1 times.
    std::string element(reinterpret_cast<const char*>(data + start), span);
    std::string rest(reinterpret_cast<const char*>(data + end), size - end);
    std::uint8_t* out = data + end;
    for (std::size_t i = 0; i < times; ++i, out += span) std::memcpy(out, element.data(), span);
    std::memcpy(out, rest.data(), rest.size());
    return size + span * times;
}

std::vector<std::string> svg_pictures(const std::string& html) {
    const std::string prefix = "data:image/svg+xml;base64,";
    std::vector<std::string> out;
    // Searching on from at + 1 is enough to move past the current hit. A picture without a closing
    // quote ends the search, and what was found until then is returned.
    for (std::size_t at = html.find(prefix); at != std::string::npos; at = html.find(prefix, at + 1)) {
        std::size_t end = html.find('"', at);
        if (end == std::string::npos) break;
        out.push_back(base64_decoded(std::string_view(html).substr(at + prefix.size(), end - at - prefix.size())));
    }
    return out;
}

std::vector<std::string> svg_texts(const std::string& svg) {
    std::vector<std::string> out;
    // The iterators keep a pointer to the expression, so it has to be a named object that outlives
    // the loop. Only texts without child elements match, and entities in them come back as they
    // were written.
    std::regex text_re("<text[^>]*>([^<]*)</text>");
    for (auto it = std::sregex_iterator(svg.begin(), svg.end(), text_re); it != std::sregex_iterator(); ++it)
        out.push_back((*it)[1]);
    return out;
}

docx::theme_colors parse_part_and_theme(std::string_view input, docx::xml_part& part) {
    std::size_t cut = input.find(part_separator);
    // Without a separator cut is npos and substr takes the whole input as the part. Whether it
    // parsed is left in part.ok for the caller to test.
    docx::parse_xml(std::string(input.substr(0, cut)), part);
    docx::theme_colors theme;
    if (cut != std::string_view::npos) {
        docx::xml_part t;
        docx::parse_xml(std::string(input.substr(cut + 1)), t);
        // A theme that is absent or doesn't parse leaves the default colors, so a bad second half
        // doesn't keep the first from being used.
        if (t.ok) theme = docx::read_theme_colors(t.doc.child("a:theme"));
    }
    return theme;
}

std::string drawn_svg_problem(const docx::converted_image& img, std::size_t max_bytes) {
    // No mime type means nothing was drawn, which is a valid outcome as long as no data comes with
    // it.
    if (img.mime.empty()) return img.data.empty() ? std::string() : "data without a mime type";
    if (img.mime != "image/svg+xml") return "unexpected mime type " + img.mime;
    // The size is tested before the parse, with 64 bytes allowed over the caller's bound, so an
    // oversized drawing is reported as such and not parsed.
    if (img.data.size() > max_bytes + 64) return "SVG of " + std::to_string(img.data.size()) + " bytes, past its bound";
    return svg_problem(img.data);
}

}  // namespace fuzz

/*
 * Builds the XML parts and filler data of a .docx package as plain strings. The smaller builders
 * nest by concatenation: document_xml goes through wordml_part, and root_relationships_xml through
 * relationship_xml and then relationships_xml. Nothing is escaped or checked, so callers pass text
 * that is already valid XML, and a malformed snippet comes out just as malformed. The same
 * arguments give the same string each time.
 */
#include "wordml.h"

#include <cstdint>

namespace docx_test {

// Each piece starts with a space, so the list can follow an element name directly, as wordml_part
// does.
const char* const ooxml_namespaces =
    " xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\""
    " xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\""
    " xmlns:m=\"http://schemas.openxmlformats.org/officeDocument/2006/math\""
    " xmlns:a=\"http://schemas.openxmlformats.org/drawingml/2006/main\""
    " xmlns:pic=\"http://schemas.openxmlformats.org/drawingml/2006/picture\""
    " xmlns:wp=\"http://schemas.openxmlformats.org/drawingml/2006/wordprocessingDrawing\""
    " xmlns:v=\"urn:schemas-microsoft-com:vml\""
    " xmlns:o=\"urn:schemas-microsoft-com:office:office\""
    " xmlns:w10=\"urn:schemas-microsoft-com:office:word\""
    " xmlns:mc=\"http://schemas.openxmlformats.org/markup-compatibility/2006\""
    " xmlns:wps=\"http://schemas.microsoft.com/office/word/2010/wordprocessingShape\""
    " xmlns:wpg=\"http://schemas.microsoft.com/office/word/2010/wordprocessingGroup\""
    " xmlns:wp14=\"http://schemas.microsoft.com/office/word/2010/wordprocessingDrawing\""
    " xmlns:w14=\"http://schemas.microsoft.com/office/word/2010/wordml\"";

// `root` comes without its prefix, since both tags add "w:" themselves: "document" gives
// <w:document ...> and </w:document>.
std::string wordml_part(const char* root, const std::string& inner) {
    return std::string("<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n<w:") + root +
           ooxml_namespaces + ">" + inner + "</w:" + root + ">";
}

std::string document_xml(const std::string& body) { return wordml_part("document", "<w:body>" + body + "</w:body>"); }

std::string relationship_xml(const std::string& id, const std::string& type, const std::string& target,
                             bool external) {
    // TargetMode is written only for external targets; without it a target counts as a part inside
    // the package.
    return "<Relationship Id=\"" + id + "\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/" +
           type + "\" Target=\"" + target + "\"" + (external ? " TargetMode=\"External\"" : "") + "/>";
}

std::string relationships_xml(const std::string& inner) {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>"
           "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">" +
           inner + "</Relationships>";
}

std::string root_relationships_xml() {
    // Relative to the package root, so no leading slash; it must name the same part as the
    // Override in content_types_xml.
    return relationships_xml(relationship_xml("rId1", "officeDocument", "word/document.xml"));
}

// An Override wins over a Default, so word/document.xml gets the main document type while other
// .xml parts stay application/xml.
std::string content_types_xml() {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>"
           "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
           "<Default Extension=\"rels\" ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>"
           "<Default Extension=\"xml\" ContentType=\"application/xml\"/>"
           "<Default Extension=\"png\" ContentType=\"image/png\"/>"
           "<Default Extension=\"jpeg\" ContentType=\"image/jpeg\"/>"
           "<Default Extension=\"html\" ContentType=\"text/html\"/>"
           "<Override PartName=\"/word/document.xml\" "
           "ContentType=\"application/vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml\"/>"
           "</Types>";
}

std::string repeat(const std::string& s, int n) {
    std::string out;
    // A negative n counts as 0 here; cast directly it would become a huge size and reserve would
    // throw.
    out.reserve(s.size() * static_cast<std::size_t>(n > 0 ? n : 0));
    for (int i = 0; i < n; ++i) out += s;
    return out;
}

// The signature is written whole, so a `size` below 8 still gives 8 bytes. No PNG chunks follow
// it.
std::string noise_png(std::size_t size) {
    std::string png = "\x89PNG\r\n\x1a\n";
    // A fixed seed gives the same bytes on each run. It must not be 0, because xorshift never
    // leaves zero.
    std::uint32_t x = 2463534242u;  // xorshift32
    while (png.size() < size) {
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        png += static_cast<char>(x & 0xFF);
    }
    return png;
}

// Only lowercase letters use up a bit, the first letter taking the lowest. For "a.png" and i = 5
// (binary 101), a and n are raised and the dot is skipped: "A.pNg".
std::string spelled(const std::string& name, int i) {
    std::string out = name;
    int bit = 0;
    for (char& c : out) {
        if (c < 'a' || c > 'z') continue;
        if ((i >> bit++) & 1) c = static_cast<char>(c - 'a' + 'A');
    }
    return out;
}

}  // namespace docx_test

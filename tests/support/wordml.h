// WordprocessingML pieces shared by the tests, fuzzers and benchmarks:
// namespace declarations, part wrappers, relationships, content types.
#pragma once

#include <cstddef>
#include <string>

namespace docx_test {

// Namespace declarations for the usual prefixes (w, r, m, a, pic, wp, v, o,
// w10, mc, wps, wpg, wp14, w14), for writing snippets with them.
extern const char* const ooxml_namespaces;

// An XML declaration and <w:ROOT ooxml_namespaces>inner</w:ROOT>.
std::string wordml_part(const char* root, const std::string& inner);
// word/document.xml with `body` inside <w:body>.
std::string document_xml(const std::string& body);

// One <Relationship>; `type` is the last segment of the officeDocument
// relationship type ("image", "hyperlink", ...).
std::string relationship_xml(const std::string& id, const std::string& type, const std::string& target,
                             bool external = false);
// A .rels part holding `inner`.
std::string relationships_xml(const std::string& inner);
// _rels/.rels pointing at word/document.xml.
std::string root_relationships_xml();
// [Content_Types].xml: rels, xml, png, jpeg and html by extension, and the
// main document.
std::string content_types_xml();

// `s` n times.
std::string repeat(const std::string& s, int n);
// `name` with the letters chosen by the bits of `i` in upper case: one part
// name spelled many ways (part names match without letter case).
std::string spelled(const std::string& name, int i);
// A PNG signature followed by bytes that do not compress, `size` in all.
std::string noise_png(std::size_t size);

}  // namespace docx_test

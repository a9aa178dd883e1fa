// A tiny .docx writer for tests: builds a package in memory from snippets.
#pragma once

#include "docx/convert.h"
#include "wordml.h"
#include "zip_writer.h"

#include <map>
#include <string>
#include <vector>

namespace docx_test {

class docx_builder {
public:
    // word/document.xml with this inside <w:body>.
    docx_builder& body(const std::string& body_xml);
    // word/styles.xml, word/numbering.xml, word/footnotes.xml,
    // word/endnotes.xml, word/comments.xml with this inside their root.
    docx_builder& styles(const std::string& inner_xml);
    docx_builder& numbering(const std::string& inner_xml);
    docx_builder& footnotes(const std::string& inner_xml);
    docx_builder& endnotes(const std::string& inner_xml);
    docx_builder& comments(const std::string& inner_xml);
    // A relationship of word/document.xml (external when target_mode_external).
    docx_builder& relationship(const std::string& id, const std::string& type, const std::string& target,
                               bool external = false);
    // Any part, raw (e.g. "word/media/image1.png").
    docx_builder& part(const std::string& name, const std::string& bytes);
    // Drops a generated part (to test packages that lack one).
    docx_builder& without(const std::string& name);

    // The zip bytes.
    std::string build() const;

private:
    std::map<std::string, std::string> parts_;
    std::vector<std::string> rels_;
    std::vector<std::string> omitted_;
    std::string body_;
};

// Converts a document whose body is `body_xml` (plus optional parts) and
// returns the HTML; on a typed error returns "ERROR: " + message.
std::string html_of(const docx_builder& b, const docx::options& opts = {});
std::string html_of_body(const std::string& body_xml);

}  // namespace docx_test

/*
 * Gathers a Word package as a map of named parts plus a list of relationships, then zips it and
 * can run the result through the converter. Setters return the builder, so calls chain. Nothing is
 * assembled until build(), which adds the generated parts around the stored ones and applies the
 * omissions last.
 */
#include "docx_builder.h"

#include <utility>

namespace docx_test {

docx_builder& docx_builder::body(const std::string& body_xml) {
    body_ = body_xml;
    return *this;
}

docx_builder& docx_builder::styles(const std::string& inner) {
    parts_["word/styles.xml"] = wordml_part("styles", inner);
    // The target is relative to word/, where the document part lives, so it carries no folder.
    return relationship("rIdStyles", "styles", "styles.xml");
}

docx_builder& docx_builder::numbering(const std::string& inner) {
    parts_["word/numbering.xml"] = wordml_part("numbering", inner);
    return relationship("rIdNumbering", "numbering", "numbering.xml");
}

docx_builder& docx_builder::footnotes(const std::string& inner) {
    parts_["word/footnotes.xml"] = wordml_part("footnotes", inner);
    return relationship("rIdFootnotes", "footnotes", "footnotes.xml");
}

docx_builder& docx_builder::endnotes(const std::string& inner) {
    parts_["word/endnotes.xml"] = wordml_part("endnotes", inner);
    return relationship("rIdEndnotes", "endnotes", "endnotes.xml");
}

docx_builder& docx_builder::comments(const std::string& inner) {
    parts_["word/comments.xml"] = wordml_part("comments", inner);
    return relationship("rIdComments", "comments", "comments.xml");
}

docx_builder& docx_builder::relationship(const std::string& id, const std::string& type, const std::string& target,
                                         bool external) {
    rels_.push_back(relationship_xml(id, type, target, external));
    return *this;
}

docx_builder& docx_builder::part(const std::string& name, const std::string& bytes) {
    parts_[name] = bytes;
    return *this;
}

docx_builder& docx_builder::without(const std::string& name) {
    omitted_.push_back(name);
    return *this;
}

std::string docx_builder::build() const {
    // Copied because the last loop moves the bytes out, while the builder itself must stay usable
    // for another build.
    std::map<std::string, std::string> parts = parts_;
    // emplace keeps an existing entry, so a part stored by part() under this name wins over the
    // generated one. The same goes for the generated parts below: a raw word/document.xml makes
    // body() moot.
    parts.emplace("[Content_Types].xml", content_types_xml());
    parts.emplace("_rels/.rels", root_relationships_xml());
    parts.emplace("word/document.xml", document_xml(body_));
    std::string rels;
    for (const std::string& r : rels_) rels += r;
    parts.emplace("word/_rels/document.xml.rels", relationships_xml(rels));
    // Erasing after the insertions lets without() beat part() as well, whichever was called first.
    for (const std::string& name : omitted_) parts.erase(name);
    std::vector<zip_entry> entries;
    for (auto& [name, bytes] : parts) entries.push_back({name, std::move(bytes)});
    return make_zip(entries);
}

std::string html_of(const docx_builder& b, const docx::options& opts) {
    std::string bytes = b.build();
    docx::result r = docx::convert(bytes, opts);
    if (!r.ok()) return "ERROR: " + r.error_message;
    return r.html;
}

std::string html_of_body(const std::string& body_xml) { return html_of(docx_builder().body(body_xml)); }

}  // namespace docx_test

/*
 * Builds .docx packages in memory for tests and can take them on through the converter. The
 * chained setters only record things: part contents by their name in the zip, relationship
 * elements and names to leave out. Nothing is packed until build(), which works on a copy of the
 * parts, fills in the standard ones the test did not supply, removes the omitted names and zips
 * the rest with libzip. The html_of helpers pass those bytes to docx::convert and return HTML or
 * an error text.
 */
#include "docx_builder.h"

#include <zip.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <stdexcept>

namespace docx_test {

// Starts with a space so that it can follow an element name directly. Test XML placed inside
// wrap() can use these prefixes without declaring them.
const char* const ooxml_namespaces =
    " xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\""
    " xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\""
    " xmlns:m=\"http://schemas.openxmlformats.org/officeDocument/2006/math\""
    " xmlns:a=\"http://schemas.openxmlformats.org/drawingml/2006/main\""
    " xmlns:pic=\"http://schemas.openxmlformats.org/drawingml/2006/picture\""
    " xmlns:wp=\"http://schemas.openxmlformats.org/drawingml/2006/wordprocessingDrawing\""
    " xmlns:v=\"urn:schemas-microsoft-com:vml\""
    " xmlns:o=\"urn:schemas-microsoft-com:office:office\""
    " xmlns:mc=\"http://schemas.openxmlformats.org/markup-compatibility/2006\""
    " xmlns:wps=\"http://schemas.microsoft.com/office/word/2010/wordprocessingShape\""
    " xmlns:wpg=\"http://schemas.microsoft.com/office/word/2010/wordprocessingGroup\""
    " xmlns:w14=\"http://schemas.microsoft.com/office/word/2010/wordml\"";

namespace {

// `root` comes without its prefix: "styles" gives <w:styles ...>. The inner XML goes in as it is,
// so it must already be well formed and escaped.
std::string wrap(const char* root, const std::string& inner) {
    return std::string("<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n<w:") + root +
           ooxml_namespaces + ">" + inner + "</w:" + root + ">";
}

}  // namespace

// Replaces any earlier body. The text is wrapped into word/document.xml in build().
docx_builder& docx_builder::body(const std::string& body_xml) {
    body_ = body_xml;
    return *this;
}

// Adds the part together with the relationship that points to it; the target is relative to word/.
// Call it once on a builder: a second call replaces the part but adds another relationship with
// the same Id. The four setters below work the same way.
docx_builder& docx_builder::styles(const std::string& inner) {
    parts_["word/styles.xml"] = wrap("styles", inner);
    return relationship("rIdStyles", "styles", "styles.xml");
}

docx_builder& docx_builder::numbering(const std::string& inner) {
    parts_["word/numbering.xml"] = wrap("numbering", inner);
    return relationship("rIdNumbering", "numbering", "numbering.xml");
}

docx_builder& docx_builder::footnotes(const std::string& inner) {
    parts_["word/footnotes.xml"] = wrap("footnotes", inner);
    return relationship("rIdFootnotes", "footnotes", "footnotes.xml");
}

docx_builder& docx_builder::endnotes(const std::string& inner) {
    parts_["word/endnotes.xml"] = wrap("endnotes", inner);
    return relationship("rIdEndnotes", "endnotes", "endnotes.xml");
}

docx_builder& docx_builder::comments(const std::string& inner) {
    parts_["word/comments.xml"] = wrap("comments", inner);
    return relationship("rIdComments", "comments", "comments.xml");
}

// `type` is the last segment of the relationship type's URI, such as "styles". The arguments go
// into attributes unescaped, so an & in a target has to be given as &amp;.
docx_builder& docx_builder::relationship(const std::string& id, const std::string& type, const std::string& target,
                                         bool external) {
    rels_.push_back("<Relationship Id=\"" + id +
                    "\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/" + type +
                    "\" Target=\"" + target + "\"" + (external ? " TargetMode=\"External\"" : "") + "/>");
    return *this;
}

// Stores the bytes under the full zip name, with no wrapper and no relationship. A part given here
// wins over the one build() would generate under that name.
docx_builder& docx_builder::part(const std::string& name, const std::string& bytes) {
    parts_[name] = bytes;
    return *this;
}

// Applied at the end of build(), so it also removes generated parts, and the order of calls to
// part() and without() makes no difference.
docx_builder& docx_builder::without(const std::string& name) {
    omitted_.push_back(name);
    return *this;
}

std::string docx_builder::build() const {
    // The copy keeps the builder unchanged, so build() can be called again, or after further
    // setters.
    std::map<std::string, std::string> parts = parts_;
    // emplace does nothing when the key exists, which is how a part set by the test replaces a
    // default.
    parts.emplace("[Content_Types].xml",
                  "<?xml version=\"1.0\" encoding=\"UTF-8\"?>"
                  "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
                  "<Default Extension=\"rels\" ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>"
                  "<Default Extension=\"xml\" ContentType=\"application/xml\"/>"
                  "<Default Extension=\"png\" ContentType=\"image/png\"/>"
                  "<Default Extension=\"jpeg\" ContentType=\"image/jpeg\"/>"
                  "<Override PartName=\"/word/document.xml\" "
                  "ContentType=\"application/vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml\"/>"
                  "</Types>");
    parts.emplace("_rels/.rels",
                  "<?xml version=\"1.0\" encoding=\"UTF-8\"?>"
                  "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
                  "<Relationship Id=\"rId1\" "
                  "Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument\" "
                  "Target=\"word/document.xml\"/></Relationships>");
    // When the test supplied word/document.xml itself, body_ has no effect.
    parts.emplace("word/document.xml", wrap("document", "<w:body>" + body_ + "</w:body>"));
    std::string rels =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>"
        "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">";
    for (const std::string& r : rels_) rels += r;
    rels += "</Relationships>";
    parts.emplace("word/_rels/document.xml.rels", rels);
    // Has to come after the emplace calls, or an omitted part would be put back. Erasing a name
    // that isn't there does nothing.
    for (const std::string& name : omitted_) parts.erase(name);

    zip_error_t err;
    zip_error_init(&err);
    zip_source_t* src = zip_source_buffer_create(nullptr, 0, 0, &err);
    zip_t* z = zip_open_from_source(src, ZIP_TRUNCATE, &err);
    if (!z) throw std::runtime_error("zip_open_from_source failed");
    // The archive owns the source it was opened from and releases it in zip_close. This extra
    // reference keeps the buffer alive so that the finished zip can be read afterwards.
    zip_source_keep(src);
    for (const auto& [name, bytes] : parts) {
        // libzip never frees a zero-length buffer, so empty parts get none.
        void* copy = bytes.empty() ? nullptr : std::malloc(bytes.size());
        if (copy) std::memcpy(copy, bytes.data(), bytes.size());
        // libzip reads the data when the archive is closed, after this loop. The flag 1 makes it
        // release the copy with free(), which is why the copy comes from malloc.
        zip_source_t* s = zip_source_buffer(z, copy, bytes.size(), copy ? 1 : 0);
        zip_file_add(z, name.c_str(), s, ZIP_FL_ENC_UTF_8 | ZIP_FL_OVERWRITE);
    }
    // The zip is written into `src` here; before this the buffer holds nothing to read.
    if (zip_close(z) != 0) throw std::runtime_error("zip_close failed");
    std::string out;
    if (zip_source_open(src) == 0) {
        // Seeking to the end and asking for the position gives the size; the read then starts from
        // 0 again.
        zip_source_seek(src, 0, SEEK_END);
        zip_int64_t size = zip_source_tell(src);
        zip_source_seek(src, 0, SEEK_SET);
        out.resize(static_cast<std::size_t>(size));
        zip_source_read(src, out.data(), static_cast<zip_uint64_t>(size));
        zip_source_close(src);
    }
    // Drops the reference taken by zip_source_keep.
    zip_source_free(src);
    zip_error_fini(&err);
    return out;
}

std::string html_of(const docx_builder& b, const docx::options& opts) {
    std::string bytes = b.build();
    docx::result r = docx::convert(bytes, opts);
    // A failed conversion comes back as text, so a test comparing HTML shows the reason in its
    // failure output.
    if (!r.ok()) return "ERROR: " + r.error_message;
    return r.html;
}

std::string html_of_body(const std::string& body_xml) { return html_of(docx_builder().body(body_xml)); }

}  // namespace docx_test

#include "docx/convert.h"
#include "convert_in_slices.h"

#include "write/html_writer.h"
#include "write/page.h"
#include "input_limits.h"
#include "conversion_error.h"
#include "messages.h"
#include "package/package.h"
#include "read/reader.h"
#include "arrange/page_arranger.h"
#include "doc/doc_reader.h"
#include "package/compound_file.h"

#include <exception>
#include <memory>
#include <new>

namespace docx {

result convert(std::string_view bytes, const options& opts) { return convert_in_slices(bytes, opts, limits::body_slice_bytes); }

namespace {

// A .docx: the body is written as each slice is read, so one slice's model
// is held at a time. The HTML may grow with the input read so far.
package_error write_docx(std::string_view bytes, const options& opts, std::size_t slice_bytes, messages& msgs,
                         messages& written, document& doc, result& r) {
    package pkg;
    package_error e = pkg.open(bytes);
    if (e.kind != error_kind::none) return e;
    html_writer writer(doc, written, opts, &r.files, limits::html_budget(pkg.unpacked_bytes()));
    page_arranger arrangement(doc);
    e = read_document(pkg, opts, msgs, slice_bytes, doc, arrangement, [&](const std::vector<block>& blocks) {
        writer.set_max_size(limits::html_budget(pkg.unpacked_bytes()));
        writer.body(blocks);
    });
    if (e.kind != error_kind::none) return e;
    writer.set_max_size(limits::html_budget(pkg.unpacked_bytes()));
    r.html = writer.finish();
    return e;
}

// An OLE2 compound file: a Word 97-2003 document is read whole, then
// written; an encrypted .docx is said to be one.
package_error write_compound(std::string_view bytes, const options& opts, messages& msgs, messages& written,
                             document& doc, result& r) {
    std::unique_ptr<compound_file> file;
    try {
        file = std::make_unique<compound_file>(bytes);
    } catch (const compound_file_error& ex) {
        // The old check by name still tells a damaged encrypted package.
        package pkg;
        package_error e = pkg.open(bytes);
        if (e.kind == error_kind::encrypted) return e;
        return {error_kind::damaged, ex.what()};
    }
    if (file->has_stream("EncryptedPackage"))
        return {error_kind::encrypted, "the document is password-protected (encrypted package)"};
    if (!file->has_stream("WordDocument"))
        return {error_kind::legacy_doc, "this OLE2 compound file holds no Word document (no WordDocument stream)"};
    page_arranger arrangement(doc);
    package_error e = read_doc(*file, opts, msgs, doc, arrangement);
    if (e.kind != error_kind::none) return e;
    html_writer writer(doc, written, opts, &r.files, limits::html_budget(file->bytes_read()));
    writer.body(doc.body);
    r.html = writer.finish();
    return e;
}

}  // namespace

result convert_in_slices(std::string_view bytes, const options& opts, std::size_t slice_bytes) {
    result r;
    try {
        messages msgs, written;
        document doc;
        // Content decides, not the file's name. The writer's own messages
        // come after the reader's, as if the two ran one after the other.
        package_error e = compound_file::has_signature(bytes) ? write_compound(bytes, opts, msgs, written, doc, r)
                                                               : write_docx(bytes, opts, slice_bytes, msgs, written, doc, r);
        if (e.kind == error_kind::none) {
            msgs.add_all(written);
            // A Word document always has at least one paragraph; an empty
            // answer would read as a failure to every caller.
            if (r.html.empty()) r.html = "<p></p>\n";
            if (opts.standalone) r.html = html_page(r.html, doc.title, opts, doc.body_family, doc.body_size, doc.mark);
            r.title = doc.title;
            r.body_font = doc.body_family == font_family::serif      ? generic_font::serif
                        : doc.body_family == font_family::sans_serif ? generic_font::sans_serif
                        : doc.body_family == font_family::monospace  ? generic_font::monospace
                                                                     : generic_font::unknown;
            r.messages = msgs.take();
            if (r.html.size() > limits::max_html_size) {
                r.html.clear();
                e = {error_kind::too_large, "the HTML would be larger than the converter accepts"};
            }
        }
        r.error = e.kind;
        r.error_message = e.message;
    } catch (const conversion_error& ex) {
        r = {};
        r.error = ex.kind;
        r.error_message = ex.what();
    } catch (const std::bad_alloc&) {
        r = {};
        r.error = error_kind::too_large;
        r.error_message = "the document needs more memory than is available";
    } catch (const std::exception& ex) {
        r = {};
        r.error = error_kind::damaged;
        r.error_message = std::string("the document can't be converted (") + ex.what() + ")";
    }
    return r;
}

const char* describe(error_kind kind) {
    switch (kind) {
        case error_kind::none: return "no error";
        case error_kind::not_a_zip: return "not a Word document";
        case error_kind::legacy_doc: return "Word 95 or older document, or not a Word document";
        case error_kind::encrypted: return "password-protected document";
        case error_kind::no_main_document: return "no main document";
        case error_kind::damaged: return "damaged document";
        case error_kind::too_large: return "document exceeds the converter's limits";
    }
    return "unknown error";
}

}  // namespace docx

/*
 * Turns an opened compound file into the document model in one pass: the header decides whether
 * the file can be read at all, the tables go into a doc_context, and the body is built from that
 * context. Structures the body depends on are read under the outer try, where a doc_error ends the
 * whole read as damaged. Optional ones have a try of their own and cost a message. Later steps use
 * what earlier ones left in the context, so the order of the reads matters.
 */
#include "doc/doc_reader.h"

#include "doc/doc_context.h"
#include "doc/bookmarks.h"
#include "doc/doc_error.h"
#include "doc/floating_pictures.h"
#include "doc/font_table.h"
#include "doc/list_tables.h"
#include "doc/notes.h"
#include "doc/sections.h"
#include "doc/summary_information.h"
#include "doc/text_boxes.h"
#include "doc/text_builder.h"

namespace docx {

namespace {

// Word 97 wrote 193 (0xC1); Word 6 and 95 wrote 101 to 105.
constexpr std::uint16_t first_word97_version = 193;

}  // namespace

// A failure late in the read can leave `doc` and `msgs` partly filled, so only the returned error
// tells whether the result is complete.
package_error read_doc(const compound_file& file, const options& opts, messages& msgs, document& doc,
                       const page_arrangement& arrangement) {
    using namespace doc;
    try {
        // The stream strings live here, while the header and the context hold views of them. They
        // are declared before `ctx` so that they are destroyed after it.
        const std::string word_document = file.read_stream("WordDocument");
        const fib header = read_fib(word_document);
        if (header.nfib < first_word97_version)
            return {error_kind::legacy_doc,
                    "this is a Word 6.0 or Word 95 document, an older format than Word 97-2003 that the converter doesn't read"};
        // Tested before any table is read: encrypted bytes taken for structures could end in a
        // misleading damaged error.
        if (header.encrypted || header.obfuscated)
            return {error_kind::encrypted, "the Word 97-2003 document is password-protected (encrypted)"};
        if (!file.has_stream(header.table_stream))
            return {error_kind::damaged, "the Word 97-2003 document has no " + header.table_stream + " stream"};
        const std::string table = file.read_stream(header.table_stream);

        // A missing Data stream is no error. Its view is empty, and the checked readers throw for
        // an offset into it.
        const std::string data = file.has_stream("Data") ? file.read_stream("Data") : std::string();
        // The initialisers follow the members' order in doc_context, so a new member needs its
        // value at the same place. The empty braces stand for the members from `fonts` to
        // `sections`, most of which are filled below.
        doc_context ctx{word_document,
                        table,
                        data,
                        header,
                        read_piece_table(table, header.fc(fc_lcb::clx), header.lcb(fc_lcb::clx)),
                        formatted_runs(table, header.fc(fc_lcb::plcf_bte_chpx), header.lcb(fc_lcb::plcf_bte_chpx), word_document, false),
                        formatted_runs(table, header.fc(fc_lcb::plcf_bte_papx), header.lcb(fc_lcb::plcf_bte_papx), word_document, true),
                        style_sheet(table, header.fc(fc_lcb::stshf), header.lcb(fc_lcb::stshf)),
                        opts,
                        msgs,
                        doc,
                        arrangement,
                        {},
                        {},
                        {},
                        {},
                        {},
                        {},
                        {},
                        {}};
        // A font table that can't be read costs only the fonts' families.
        try {
            ctx.fonts = read_fonts(table, header.fc(fc_lcb::sttbf_ffn), header.lcb(fc_lcb::sttbf_ffn));
        } catch (const doc_error& e) {
            msgs.add(message(msg::doc_fonts_left_out, e.what()));
        }
        const style& normal = ctx.styles.at(0);
        doc.body_size = normal.chars.half_points;
        // After a failed font table `fonts` is empty, so this test also keeps the index from
        // running past it.
        if (normal.chars.font < ctx.fonts.size()) doc.body_family = ctx.fonts[normal.chars.font].family;
        load_lists(ctx);
        try {
            // Stored before the bookmarks are read, so the field types survive when only the
            // bookmarks fail. If the field types fail, the bookmarks are not tried.
            ctx.field_types = read_field_types(ctx);
            ctx.bookmarks = read_bookmarks(ctx);
        } catch (const doc_error& e) {
            msgs.add(message(msg::doc_bookmarks_left_out, e.what()));
        }
        try {
            ctx.text_boxes = read_text_boxes(ctx);
        } catch (const doc_error& e) {
            msgs.add(message(msg::doc_text_boxes_left_out, e.what()));
        }
        try {
            // Has to come before the floating pictures: side_of() finds an anchor's page geometry
            // in these sections, and uses a default page when they are empty.
            ctx.sections = read_sections(ctx);
        } catch (const doc_error& e) {
            msgs.add(message(msg::doc_columns_left_out, e.what()));
        }
        try {
            ctx.drawings = read_floating_pictures(ctx);
        } catch (const doc_error& e) {
            msgs.add(message(msg::doc_floating_pictures_left_out, e.what()));
        }

        const note_lookup note_at = read_notes(ctx);
        // The main text is the first part of the text, so it starts at position 0 and runs for
        // ccp_text characters.
        doc.body = build_blocks(ctx, 0, header.ccp_text, note_at);

        // A title that can't be read costs only the page's title.
        const char* summary = "\005SummaryInformation";
        if (file.has_stream(summary)) {
            try {
                doc.title = summary_title(file.read_stream(summary));
            } catch (const doc_error& e) {
                msgs.add(message(msg::doc_title_left_out, e.what()));
            } catch (const compound_file_error& e) {
                // The stream is read inside this try, so a broken compound file costs only the
                // title here; for the streams read above, the same error ends the read.
                msgs.add(message(msg::doc_title_left_out, e.what()));
            }
        }

        if (header.ccp_hdd) msgs.add(msg::headers_footers_left_out);
        if (header.ccp_atn && !opts.comments) msgs.add_once(msg::comments_left_out);
        if (header.ccp_hdr_txbx) msgs.add(msg::doc_header_text_boxes_left_out);
        return {};
    } catch (const doc_error& e) {
        return {error_kind::damaged, std::string("the Word 97-2003 document is damaged: ") + e.what()};
    } catch (const compound_file_error& e) {
        return {error_kind::damaged, e.what()};
    }
}

}  // namespace docx

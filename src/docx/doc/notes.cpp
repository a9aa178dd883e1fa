#include "doc/notes.h"

#include "doc/doc_error.h"
#include "read/number_formats.h"

#include <memory>
#include <unordered_map>

namespace docx::doc {

namespace {

constexpr const char* where = "the notes' tables";

// The references' entries: a number for notes, the author's initials and
// name and a bookmark for comments.
constexpr std::size_t note_entry = 2, comment_entry = 30;

// What a note's reference shows and its id, as the .docx reader gives them.
void name_note(note& nt, int number) {
    switch (nt.kind) {
        case note_kind::footnote:
        case note_kind::endnote: {
            const bool foot = nt.kind == note_kind::footnote;
            bool known = true;
            // Word's own numbering: 1, 2, 3 for footnotes, i, ii, iii for endnotes.
            nt.mark = format_value(number, foot ? "decimal" : "lowerRoman", known);
            nt.id = (foot ? "fn" : "en") + std::to_string(number);
            break;
        }
        case note_kind::comment:
            nt.mark = "[" + std::to_string(number) + "]";
            nt.id = "cm" + std::to_string(number);
            break;
    }
}

void read_kind(doc_context& ctx, note_kind kind, fc_lcb refs_at, fc_lcb texts_at, std::uint32_t text_base,
               std::uint32_t text_length, std::unordered_map<std::uint32_t, int>& by_cp) {
    const std::uint32_t lcb_ref = ctx.header.lcb(refs_at), lcb_txt = ctx.header.lcb(texts_at);
    if (lcb_ref < 4 || lcb_txt < 8 || text_length == 0) return;
    // The references: n + 1 positions and an entry each; the texts: n + 1
    // boundaries in the notes' text (and one more that means nothing).
    std::string_view refs = slice(ctx.table, ctx.header.fc(refs_at), lcb_ref, where);
    std::string_view texts = slice(ctx.table, ctx.header.fc(texts_at), lcb_txt, where);
    const std::size_t n = (refs.size() - 4) / (4 + (kind == note_kind::comment ? comment_entry : note_entry));
    const std::size_t boundaries = texts.size() / 4;
    std::uint32_t read_up_to = 0;
    for (std::size_t i = 0; i < n && i + 1 < boundaries; ++i) {
        const std::uint32_t ref_cp = u32(refs, 4 * i, where);
        const std::uint32_t start = u32(texts, 4 * i, where), end = u32(texts, 4 * i + 4, where);
        // Notes follow one another: text read twice would let a small
        // table repeat a long note many times over.
        if (end <= start || end > text_length || start < read_up_to) continue;
        read_up_to = end;
        note nt;
        nt.kind = kind;
        name_note(nt, static_cast<int>(i) + 1);
        nt.blocks = build_blocks(ctx, text_base + start, text_base + end, nullptr);
        by_cp.emplace(ref_cp, static_cast<int>(ctx.doc.notes.size()));
        ctx.doc.notes.push_back(std::move(nt));
    }
}

}  // namespace

note_lookup read_notes(doc_context& ctx) {
    auto by_cp = std::make_shared<std::unordered_map<std::uint32_t, int>>();
    const fib& h = ctx.header;
    try {
        read_kind(ctx, note_kind::footnote, fc_lcb::plcffnd_ref, fc_lcb::plcffnd_txt, h.ccp_text, h.ccp_ftn, *by_cp);
        read_kind(ctx, note_kind::endnote, fc_lcb::plcfend_ref, fc_lcb::plcfend_txt,
                  h.ccp_text + h.ccp_ftn + h.ccp_hdd + h.ccp_atn, h.ccp_edn, *by_cp);
    } catch (const doc_error& e) {
        ctx.msgs.add(message(msg::doc_notes_left_out, e.what()));
    }
    // Comments only when asked for, as .docx ones.
    try {
        if (ctx.opts.comments)
            read_kind(ctx, note_kind::comment, fc_lcb::plcfand_ref, fc_lcb::plcfand_txt, h.ccp_text + h.ccp_ftn + h.ccp_hdd,
                      h.ccp_atn, *by_cp);
    } catch (const doc_error& e) {
        ctx.msgs.add(message(msg::doc_comments_unreadable, e.what()));
    }
    return [by_cp](std::uint32_t cp) {
        auto it = by_cp->find(cp);
        return it == by_cp->end() ? -1 : it->second;
    };
}

}  // namespace docx::doc

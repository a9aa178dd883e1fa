/*
 * Turns a reference to a footnote, endnote or comment into an inline that points at an entry of
 * doc_->notes, reading the note's content at the first reference and reusing the entry later.
 * Automatic marks are only queued while reading, so number_notes has to run after the last
 * reference.
 */
#include "read/reader.h"

namespace docx {

// how to number them usually comes last.
void reader::number_notes() {
    // Comments get their mark at once and are never queued, so what isn't a footnote here is an
    // endnote.
    for (const auto& [index, number] : auto_marks_) {
        note& n = doc_->notes[static_cast<std::size_t>(index)];
        n.mark = format_number(number, n.kind == note_kind::footnote ? footnote_format_ : endnote_format_);
    }
    auto_marks_.clear();
}

void reader::note_reference(const pugi::xml_node& ref, note_kind kind, const run_format& fmt, paragraph& para,
                            const std::string& custom_mark) {
    std::string id = attr(ref, "w:id");
    const auto& nodes = kind == note_kind::footnote ? ctx_.footnotes.by_id
                        : kind == note_kind::endnote ? ctx_.endnotes.by_id
                                                     : ctx_.comments.by_id;
    auto found = nodes.find(id);
    if (found == nodes.end()) {
        warn_once(msg::missing_note_reference, place());
        return;
    }
    // The prefix keeps kinds with equal ids apart: id 2 gives "f2" or "e2". It depends on the
    // numeric order of note_kind.
    std::string key = std::string(1, "fec"[static_cast<int>(kind)]) + id;
    int index;
    auto seen = notes_seen_.find(key);
    if (seen != notes_seen_.end()) {
        index = seen->second;
    } else {
        note n;
        n.kind = kind;
        if (kind == note_kind::footnote) {
            ++footnote_count_;
            n.mark = custom_mark;
            // The note isn't stored yet; the current size is the index push_back will give it.
            if (custom_mark.empty()) auto_marks_.emplace_back(static_cast<int>(doc_->notes.size()), footnote_count_);
            n.id = "fn" + std::to_string(footnote_count_);
        } else if (kind == note_kind::endnote) {
            ++endnote_count_;
            n.mark = custom_mark;
            if (custom_mark.empty()) auto_marks_.emplace_back(static_cast<int>(doc_->notes.size()), endnote_count_);
            n.id = "en" + std::to_string(endnote_count_);
        } else {
            ++comment_count_;
            n.mark = "[" + std::to_string(comment_count_) + "]";
            n.id = "cm" + std::to_string(comment_count_);
        }
        doc_->notes.push_back(std::move(n));
        index = static_cast<int>(doc_->notes.size()) - 1;
        // Entered before the content is read, so a note that refers to itself finds this entry
        // instead of being read without end.
        notes_seen_.emplace(key, index);

        // Read the note's own content with its part's relationships and a
        // fresh field state.
        std::string saved_part = part_;
        field_stack saved_fields;
        std::swap(saved_fields, fields_);
        std::vector<std::string> saved_anchors;
        saved_anchors.swap(pending_anchors_);
        part_ = kind == note_kind::footnote ? ctx_.footnotes.part : kind == note_kind::endnote ? ctx_.endnotes.part : ctx_.comments.part;
        std::vector<block> blocks;
        read_blocks(found->second, blocks);
        part_ = saved_part;
        std::swap(fields_, saved_fields);
        pending_anchors_.swap(saved_anchors);
        // Looked up by index again, because read_blocks may add further notes and move the
        // vector's elements.
        doc_->notes[static_cast<std::size_t>(index)].blocks = std::move(blocks);
    }
    // The writer shows the note's mark, known at the end.
    para.content.emplace_back(note_ref_inline{index}).format = fmt;
}

}  // namespace docx

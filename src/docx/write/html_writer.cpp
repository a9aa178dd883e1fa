// The writer: the body a slice at a time, its size watched, and the ids
// bookmarks give the elements they start.
#include "write/html_writer_impl.h"

namespace docx {

using namespace html_detail;

void html_writer::impl::body(const std::vector<block>& list) {
    if (!started_) {
        started_ = true;
        // Known once the styles are read, before the first slice.
        para_size_ = doc_.body_size;
        // One allocation of about the right size when the body comes
        // whole: growing by doubling holds the old and the new copy at once.
        std::size_t size = estimate(list);
        for (const note& n : doc_.notes) size += estimate(n.blocks) + 128;
        size += size / 8;
        out_.reserve(std::min(size, max_size_));
    } else {
        // A large slice (a table's rows) gets its room at once: doubling
        // would hold the old and the new copy beside the whole model.
        std::size_t need = out_.size() + estimate(list);
        if (need > out_.capacity())
            out_.reserve(std::min(std::max(need + need / 8, out_.capacity() + out_.capacity() / 2), max_size_));
    }
    blocks(list, body_lists_);
}

std::string html_writer::impl::finish() {
    frame_for(nullptr);
    close_lists(body_lists_);
    notes(note_kind::footnote, "footnotes");
    notes(note_kind::endnote, "endnotes");
    notes(note_kind::comment, "comments");
    return marks_.resolve(out_, max_size_);
}

void html_writer::impl::make_room(std::size_t n) const {
    if (out_.size() + marks_.pending() + n > max_size_) throw limit_error("too large or too complex: the HTML would be far larger than the document");
}

std::size_t html_writer::impl::estimate(const std::vector<block>& list) const {
    // Images written as files leave only their name in the HTML.
    std::size_t size = 0;
    for (const block& b : list) {
        size += 16;
        if (const table* t = b.as<table>()) {
            for (const row& r : t->rows) {
                size += 16;
                for (const cell& c : r.cells) size += 16 + estimate(c.blocks);
            }
        } else if (const paragraph* p = b.as<paragraph>()) {
            size += estimate(p->content);
        } else if (const math_block* m = b.as<math_block>()) {
            size += estimate(m->content);
        }
    }
    return size;
}

std::size_t html_writer::impl::estimate(const inline_list& content) const {
    std::size_t size = 0;
    for (const inline_item& it : content) {
        size += 12;
        if (const text_inline* t = it.as<text_inline>()) size += t->text.size();
        else if (const deleted_inline* d = it.as<deleted_inline>()) size += d->text.size();
        else if (const ruby_inline* r = it.as<ruby_inline>()) size += r->base.size() + r->annotation.size();
        else if (const math_inline* m = it.as<math_inline>()) size += m->equations.text.size() + 24 * m->equations.nodes.size();
        else if (const anchor_inline* a = it.as<anchor_inline>()) size += a->name.size();
        else if (const image_inline* i = it.as<image_inline>(); i && !(files_ && !image_prefix_.empty())) {
            const image& img = doc_.images[static_cast<std::size_t>(i->image)];
            // A drawing's size is known once it is drawn, where it is shown.
            if (img.media >= 0) size += doc_.media_parts[static_cast<std::size_t>(img.media)].data.size() / 3 * 4 + 64;
        }
    }
    return size;
}

std::size_t html_writer::impl::leading_anchors(const inline_list& c) {
    std::size_t n = 0;
    while (n < c.size() && c[n].is<anchor_inline>()) ++n;
    return n;
}

void html_writer::impl::id_attr(const inline_list& c, std::size_t begin, std::size_t end) {
    std::vector<std::string> names;
    for (std::size_t i = begin; i < end; ++i)
        if (const anchor_inline* a = c[i].as<anchor_inline>()) names.push_back(a->name);
    marks_.element_id(out_, std::move(names));
}

html_writer::html_writer(const document& doc, messages& msgs, const options& opts, std::vector<output_file>* files,
                         std::size_t max_size)
    : impl_(std::make_unique<impl>(doc, msgs, opts, files, max_size)) {}

html_writer::~html_writer() = default;

void html_writer::body(const std::vector<block>& blocks) { impl_->body(blocks); }

std::string html_writer::finish() { return impl_->finish(); }

void html_writer::set_max_size(std::size_t max_size) { impl_->set_max_size(max_size); }

std::string write_html(const document& doc, messages& msgs, const options& opts, std::vector<output_file>* files,
                       std::size_t max_size) {
    html_writer w(doc, msgs, opts, files, max_size);
    w.body(doc.body);
    return w.finish();
}

}  // namespace docx

// The writer stage: document model → HTML fragment, one block element per
// line; equations through write/mathml.h. Every text goes through
// text/escape.h; every URL through the scheme allow-list; style values only
// from validated fields. Nothing before this stage writes markup.
#pragma once

#include "docx/convert.h"
#include "messages.h"
#include "model/model.h"

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

namespace docx {

// Writes a document whose body comes in pieces as it is read, so that the
// model of one piece at a time is held: body() with each piece in order
// (lists go on across calls), then finish() once the whole document is
// read — the notes, note marks and bookmark ids are known only then. The
// document's images, drawings, links and notes are looked up as they are
// met, so they must be read before the blocks that use them are given; a
// drawing is drawn (render/) where it is first shown, and only if shown.
class html_writer {
public:
    html_writer(const document& doc, messages& msgs, const options& opts, std::vector<output_file>* files,
                std::size_t max_size);
    ~html_writer();
    void body(const std::vector<block>& blocks);
    std::string finish();
    // The HTML's size limit, which may grow with the input read so far.
    void set_max_size(std::size_t max_size);

private:
    class impl;
    std::unique_ptr<impl> impl_;
};

// The whole document at once.
// With an empty opts.image_prefix images are embedded as data: URIs;
// otherwise they are named image1.png, image2.jpeg ... and listed in
// `files`. opts.math chooses MathML or TeX for equations.
// Throws limit_error as soon as the HTML grows past `max_size` bytes.
std::string write_html(const document& doc, messages& msgs, const options& opts = {},
                       std::vector<output_file>* files = nullptr, std::size_t max_size = static_cast<std::size_t>(-1));

}  // namespace docx

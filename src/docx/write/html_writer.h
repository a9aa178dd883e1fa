// The writer stage: document model → HTML fragment, one block element per
// line; equations through write/mathml.h. Every text goes through
// write/escape.h; every URL through the scheme allow-list; style values only
// from validated fields. Nothing before this stage writes markup.
#pragma once

#include "docx/convert.h"
#include "messages.h"
#include "model/model.h"

#include <cstddef>
#include <string>

namespace docx {

// With an empty opts.image_prefix images are embedded as data: URIs;
// otherwise they are named image1.png, image2.jpeg ... and listed in
// `files`. opts.math chooses MathML or TeX for equations.
// Throws limit_error as soon as the HTML grows past `max_size` bytes.
std::string write_html(const document& doc, messages& msgs, const options& opts = {},
                       std::vector<output_file>* files = nullptr, std::size_t max_size = static_cast<std::size_t>(-1));

}  // namespace docx

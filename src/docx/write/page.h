// A whole HTML5 page around the fragment (options::standalone): title,
// viewport, a small style sheet and the body text's own family. The
// writer has already put each table in its scrolling box.
#pragma once

#include "docx/convert.h"
#include "model/model.h"

#include <string>
#include <string_view>

namespace docx {

// The page; `title` is the document's own, `opts.page_title` when blank.
// The body text is set at its family and at its size (`body_size`
// half-points: 21 is 10.5 pt, 14 px), which the fragment's sizes are
// percentages of.
// A watermark, when there is one, stands fixed behind the text.
std::string html_page(std::string_view fragment, std::string_view title, const options& opts,
                      font_family body_family, int body_size, const watermark& mark = {});

}  // namespace docx

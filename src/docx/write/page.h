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
std::string html_page(std::string_view fragment, std::string_view title, const options& opts,
                      font_family body_family);

}  // namespace docx

// --standalone: the converter's fragment inside a whole HTML5 page.
#pragma once

#include <string>
#include <string_view>

namespace cli {

// The page, titled `title` (escaped here), or `fallback` when the title is blank.
// Without the style sheet when `styled` is false (--structure-only).
// `body_font`: the document's body family ("serif", "monospace"; others
// leave the page's own).
std::string standalone_page(std::string_view fragment, std::string_view title, std::string_view fallback,
                            bool styled = true, std::string_view body_font = {});

}  // namespace cli

// The text of a list bullet as a browser can show it: glyphs of the
// Symbol and Wingdings fonts as the Unicode characters that look alike.
#pragma once

#include <string>
#include <string_view>

namespace docx {

enum class symbol_font { none, symbol, wingdings };

// The symbol font a bullet's w:rFonts names, if any.
symbol_font font_kind(std::string_view font);

// The bullet's lvlText in Unicode; glyphs of unknown symbol fonts become "•".
std::string bullet_text(std::string_view text, symbol_font font);

}  // namespace docx

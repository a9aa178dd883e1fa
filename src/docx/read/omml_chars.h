// Equations: how the characters of math text are classified and shown.
#pragma once

#include "model/math.h"

#include <cstddef>
#include <string_view>

namespace docx {

// Decodes one UTF-8 character at s[i] and advances i. Invalid bytes are
// skipped (returns false); append_text would drop them anyway.
bool next_char(std::string_view s, std::size_t& i, char32_t& cp);

enum class char_kind { letter, digit, text, space, mark, invisible, symbol };

char_kind classify(char32_t c);

// Word shows these keyboard characters as their mathematical forms.
std::string_view operator_form(std::string_view unit);

// Names set upright even outside m:func.
bool is_function_name(std::string_view s);

// The spacing form of a combining accent (what Word stores in m:acc), which
// MathML renderers draw and stretch over the base.
std::string_view accent_form(std::string_view chr);

// Integral signs keep their limits at the side by default.
bool is_integral(std::string_view chr);

// The letter shape for a script (m:scr) and weight/slant; normal for plain roman.
math_variant variant(std::string_view scr, bool bold, bool italic);

}  // namespace docx

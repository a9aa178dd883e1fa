// Equations: the math tree → TeX, as MathJax 3 and KaTeX read it.
#pragma once

#include "model/math.h"

#include <string>

namespace docx {

// Appends each equation of m as TeX: \( ... \) when inline, \[ ... \] when
// display. The result is TeX, not HTML: the caller escapes it as text.
void write_tex(std::string& out, const math_expr& m);

}  // namespace docx

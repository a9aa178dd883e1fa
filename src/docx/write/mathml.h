// Equations: the math tree → presentation MathML.
#pragma once

#include "model/math.h"

#include <string>

namespace docx {

// Appends one <math> element per equation of m.
void write_mathml(std::string& out, const math_expr& m);

}  // namespace docx

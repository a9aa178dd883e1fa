// Equations: OMML (m:oMath, m:oMathPara) → the math tree.
#pragma once

#include "messages.h"
#include "model/math.h"

#include <pugixml.hpp>

#include <string>

namespace docx {

// Reads an m:oMath as one equation, or each m:oMath of an m:oMathPara as one
// (display) equation: the root's children. display: block math rather than
// inline. Unknown constructs keep their text and add a message.
math_expr read_omml(const pugi::xml_node& omml, bool display, messages& msgs);

}  // namespace docx

// Equations: OMML (m:oMath, m:oMathPara) → MathML.
#pragma once

#include "messages.h"

#include <pugixml.hpp>

#include <string>

namespace docx {

// Appends one <math> element for an m:oMath, or for each m:oMath of an
// m:oMathPara. display: block math (display="block") rather than inline.
// Unknown constructs keep their text and add a message.
void write_mathml(const pugi::xml_node& omml, bool display, std::string& out, messages& msgs);

}  // namespace docx

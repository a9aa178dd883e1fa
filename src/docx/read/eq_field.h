// Equations: Word's legacy EQ fields (EQ \f(1,2), EQ \r(3,x), ...) → the
// math tree the OMML reader builds, so they are written like any equation.
#pragma once

#include "model/math.h"

#include <string>
#include <string_view>

namespace docx {

// Reads an EQ field's instruction (starting with "EQ") as one inline
// equation. False with the reason in `why` when it is malformed, too long or
// nested too deeply; the caller then keeps the field's text.
bool read_eq_field(std::string_view instruction, math_expr& out, std::string& why);

}  // namespace docx

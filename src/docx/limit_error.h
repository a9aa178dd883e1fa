// Thrown from deep inside reading or writing when a document goes past a
// bound that only shows while its content is worked on (the HTML growing
// far beyond the input, one part copied over and over): too_large.
#pragma once

#include "conversion_error.h"

namespace docx {

struct limit_error : conversion_error {
    explicit limit_error(const std::string& what) : conversion_error(error_kind::too_large, what) {}
};

}  // namespace docx

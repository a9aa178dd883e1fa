// Thrown from deep inside reading or writing when a document goes past a
// bound that only shows while its content is worked on (the HTML growing
// far beyond the input, one part copied over and over). convert() turns it
// into error_kind::too_large; it never leaves the library.
#pragma once

#include <stdexcept>

namespace docx {

struct limit_error : std::runtime_error {
    using std::runtime_error::runtime_error;
};

}  // namespace docx

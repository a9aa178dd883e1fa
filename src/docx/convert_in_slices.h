// docx::convert with the body's slice size chosen by the caller (see
// read/body_slices.h): tests and fuzzers check that any slice size gives the
// same result.
#pragma once

#include "docx/convert.h"

#include <cstddef>
#include <string_view>

namespace docx {

result convert_in_slices(std::string_view bytes, const options& opts, std::size_t slice_bytes);

}  // namespace docx

// A check box form field's state, from the form field data the Data
// stream holds for it.
#pragma once

#include <cstdint>
#include <string_view>

namespace docx::doc {

// Whether the check box whose data lies at `at` in the Data stream is
// checked. Throws doc_error when the data is not there or is not a check
// box's.
bool check_box_checked(std::string_view data, std::uint32_t at);

}  // namespace docx::doc
